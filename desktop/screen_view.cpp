#include "desktop/screen_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

#include "core/host/frame_buffer.h"
#include "desktop/startup_trace.h"

namespace {
// Buffer rows shown in double height: the top half of the screen.
constexpr int kDoubleHeightFirstRow = 5;
constexpr int kDoubleHeightRows = 135;
constexpr int kCellHeight = 10;
constexpr size_t kRowBytes = kFrameWidth * 4;
}  // namespace

ScreenView::ScreenView(QWidget* parent)
    : QWidget(parent), picture_(kFrameWidth, kFrameHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void ScreenView::Present(bool doubleHeight) {
    // Only the cell rows the renderer changed are copied; the buffer rows are
    // whole pictures here, so the copy is never half a frame.
    uint32_t changes = FrameBufferTakeChanges();
    presented_ = true;
    if (doubleHeight != doubleHeight_) {
        doubleHeight_ = doubleHeight;
        staleRows_ = kAllCellRows;
        sourceRow_.clear();  // the row mapping changes
        update();
    }
    if (changes == 0) return;
    // Format_RGB32 is 0xffRRGGBB; the unused top byte of our pixels is ignored.
    for (int r = 0; r < kCellRows; ++r) {
        if (!(changes & (1u << r))) continue;
        std::memcpy(picture_.scanLine(r * kCellHeight), frameBuffer.pixels + r * kCellHeight * kFrameWidth,
                    kRowBytes * kCellHeight);
    }
    staleRows_ |= changes;
    if (sourceRow_.size() != static_cast<size_t>(height()) || scaled_.size() != size()) {
        update();
        return;
    }
    // Repaint only the widget rows that show a changed cell row.
    int top = -1, bottom = -1;
    for (int y = 0; y < height(); ++y) {
        if (!(changes & (1u << (sourceRow_[static_cast<size_t>(y)] / kCellHeight)))) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top >= 0) update(QRect(0, top, width(), bottom - top + 1));
}

void ScreenView::Rescale() {
    int width = this->width(), height = this->height();
    if (scaled_.size() != size() || sourceRow_.size() != static_cast<size_t>(height)) {
        if (scaled_.size() != size()) scaled_ = QImage(width, height, QImage::Format_RGB32);
        // The source pixel under the centre of each widget pixel.
        sourceColumn_.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            sourceColumn_[static_cast<size_t>(x)] = static_cast<int>((2LL * x + 1) * kFrameWidth / (2LL * width));
        int firstRow = doubleHeight_ ? kDoubleHeightFirstRow : 0;
        int rows = doubleHeight_ ? kDoubleHeightRows : kFrameHeight;
        sourceRow_.resize(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            sourceRow_[static_cast<size_t>(y)] = firstRow + static_cast<int>((2LL * y + 1) * rows / (2LL * height));
        staleRows_ = kAllCellRows;
    }
    int lastSource = -1;
    for (int y = 0; y < height; ++y) {
        int source = sourceRow_[static_cast<size_t>(y)];
        if (!(staleRows_ & (1u << (source / kCellHeight)))) {
            lastSource = -1;
            continue;
        }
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
    staleRows_ = 0;
}

void ScreenView::paintEvent(QPaintEvent* e) {
    if (width() <= 0 || height() <= 0) return;
    if (staleRows_ || scaled_.size() != size() || sourceRow_.size() != static_cast<size_t>(height())) Rescale();
    QPainter painter(this);
    QRect area = e->rect();
    painter.drawImage(area, scaled_, area);
    if (presented_) StartupTraceFirstPicture();
}
