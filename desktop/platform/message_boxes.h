// The message boxes, on top of every window: the warnings the core posts,
// the window's questions and plain boxes.
#pragma once

#include <QString>

class QWidget;
struct Session;
struct TextPair;

void ShowWarning(int messageNumber);
// Pauses the session's machine while the box is open; true when OK was chosen.
bool AskConfirmation(Session& s, const TextPair& question);
// A plain box (no icon) with a text and a title, as the quick commands use.
void ShowPlainBox(const char* text, const char* title);
// Asks a yes-or-no question (the confirmation title); true for yes.
bool AskYesNo(const QString& question);
// The hard reset's question, with "don't ask again" (settings.confirmColdStart);
// true to go on. Answered yes at once when the user said not to ask.
bool AskColdStart(Session& s);
// The window a box or a file dialog belongs to: the active one, else the
// main window, so that it is a dialog over it.
QWidget* BoxOwner();
