#include "desktop/windows/key_button.h"

#include <QPainter>

#include "core/keyboard/key_table.h"
#include "desktop/windows/key_pictures.h"

KeyCapButton::KeyCapButton(int key, int capIndex, QWidget* parent)
    : QAbstractButton(parent), key_(key), capIndex_(capIndex) {
    // The keyboard windows keep the focus themselves: a button must not
    // take key presses meant for the emulated keyboard.
    setFocusPolicy(Qt::NoFocus);
}

void KeyCapButton::SetHeld(bool held) {
    if (held_ == held) return;
    held_ = held;
    update();
}

void KeyCapButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), KeyCapPicture(capIndex_ + (ShowsPressed() ? kMatrixKeyCount : 0)));
}
