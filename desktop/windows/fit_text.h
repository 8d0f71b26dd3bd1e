// Texts laid out for the original dialogs' narrow font may not fit their
// controls in the host's font: the control's font is made smaller until the
// text fits (down to 6 points) rather than cutting the text.
#pragma once

class QWidget;

// Every label, push button, radio button and check box under window.
void FitTexts(QWidget* window);
