#include "desktop/windows/key_button.h"

#include <QFontMetrics>
#include <algorithm>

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
    if (capIndex_ < 0) {
        // No cap of its own (a fire button): its caption on a plain key,
        // at the largest size the key holds.
        p.fillRect(rect(), ShowsPressed() ? QColor(0x90, 0x28, 0x20) : QColor(0xB0, 0x30, 0x28));
        p.setPen(QColor(0x20, 0x1C, 0x1A));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(6, height() - 4));
        while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(text()) > width() - 4)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.setPen(QColor(0xF4, 0xEE, 0xE0));
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), KeyCapPicture(capIndex_ + (ShowsPressed() ? kMatrixKeyCount : 0)));
}
