#include "desktop/screen_view.h"

#include <QPainter>
#include <cstring>

#include "core/host/frame_buffer.h"

ScreenView::ScreenView(QWidget* parent)
    : QWidget(parent), picture_(kFrameWidth, kFrameHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void ScreenView::Present(bool doubleHeight) {
    // Format_RGB32 is 0xffRRGGBB; the unused top byte of our pixels is ignored.
    for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(picture_.scanLine(y), frameBuffer.pixels + y * kFrameWidth, kFrameWidth * 4);
    doubleHeight_ = doubleHeight;
    update();
}

void ScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect source = doubleHeight_ ? QRect(0, 5, kFrameWidth, 135) : QRect(0, 0, kFrameWidth, kFrameHeight);
    painter.drawImage(rect(), picture_, source);
}
