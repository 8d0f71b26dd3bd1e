// The graphic keyboard: the keyboard picture with a button on each key. A
// mouse press on a key presses the emulated key; releasing the mouse button
// over the same key releases it, releasing it elsewhere leaves the key held
// (so CTRL or a shift can be held while another key is clicked).
#pragma once

#include <QImage>
#include <QWidget>

#include "core/keyboard/key_table.h"

class KeyCapButton;
struct Desktop;

class GraphicKeyboardWindow : public QWidget {
    Q_OBJECT
public:
    GraphicKeyboardWindow(Desktop& desktop, QWidget* owner);
    ~GraphicKeyboardWindow() override;

    KeyCapButton* button(int key) const { return buttons_[key]; }
    // 0 while this window holds the key down, -1 otherwise.
    int keyDownState(int key) const { return keyDownState_[key]; }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Press(int key);
    void Click(int key);

    Desktop& desktop_;
    QImage picture_;
    class QLabel* hint_;
    KeyCapButton* buttons_[kMatrixKeyCount];
    int keyDownState_[kMatrixKeyCount];
};

// Opens a window owned by owner (the Graphic keyboard command). A picture
// that cannot be made is reported once; the keys still work.
GraphicKeyboardWindow* OpenGraphicKeyboardWindow(Desktop& desktop, QWidget* owner);
