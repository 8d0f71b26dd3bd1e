#include "desktop/screen_view.h"

#include <QPainter>
#include <cstring>

#include "core/host/frame_buffer.h"
#include "desktop/startup_trace.h"

namespace {
// Buffer rows shown in double height: the top half of the screen.
constexpr int kDoubleHeightFirstRow = 5;
constexpr int kDoubleHeightRows = 135;
constexpr size_t kRowBytes = kFrameWidth * 4;
}  // namespace

ScreenView::ScreenView(QWidget* parent)
    : QWidget(parent), picture_(kFrameWidth, kFrameHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void ScreenView::Present(bool doubleHeight) {
    // Format_RGB32 is 0xffRRGGBB; the unused top byte of our pixels is ignored.
    bool changed = doubleHeight != doubleHeight_;
    for (int y = 0; y < kFrameHeight; ++y) {
        const uint32_t* source = frameBuffer.pixels + y * kFrameWidth;
        const uchar* shown = picture_.constScanLine(y);
        if (std::memcmp(shown, source, kRowBytes) == 0) continue;
        std::memcpy(picture_.scanLine(y), source, kRowBytes);
        changed = true;
    }
    doubleHeight_ = doubleHeight;
    presented_ = true;
    if (!changed) return;
    scaledStale_ = true;
    update();
}

void ScreenView::Rescale() {
    int width = this->width(), height = this->height();
    if (scaled_.size() != size()) {
        scaled_ = QImage(width, height, QImage::Format_RGB32);
        // The source pixel under the centre of each widget pixel.
        sourceColumn_.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            sourceColumn_[static_cast<size_t>(x)] = static_cast<int>((2LL * x + 1) * kFrameWidth / (2LL * width));
    }
    int firstRow = doubleHeight_ ? kDoubleHeightFirstRow : 0;
    int rows = doubleHeight_ ? kDoubleHeightRows : kFrameHeight;
    int lastSource = -1;
    for (int y = 0; y < height; ++y) {
        int source = firstRow + static_cast<int>((2LL * y + 1) * rows / (2LL * height));
        auto* out = reinterpret_cast<uint32_t*>(scaled_.scanLine(y));
        if (source == lastSource) {
            // Rows showing the same buffer row are copies of the one above.
            std::memcpy(out, scaled_.constScanLine(y - 1), static_cast<size_t>(width) * 4);
            continue;
        }
        auto* in = reinterpret_cast<const uint32_t*>(picture_.constScanLine(source));
        for (int x = 0; x < width; ++x) out[x] = in[sourceColumn_[static_cast<size_t>(x)]];
        lastSource = source;
    }
    scaledStale_ = false;
}

void ScreenView::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    if (scaledStale_ || scaled_.size() != size()) Rescale();
    QPainter painter(this);
    painter.drawImage(0, 0, scaled_);
    if (presented_) StartupTraceFirstPicture();
}
