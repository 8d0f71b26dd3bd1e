#include "desktop/screen_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "desktop/preferences.h"
#include "desktop/desktop.h"
#include "desktop/startup_trace.h"

namespace {
// Buffer rows shown in double height: the top half of the screen.
constexpr int kDoubleHeightFirstRow = 5;
constexpr int kDoubleHeightRows = 135;
constexpr int kCellHeight = 10;
constexpr size_t kRowBytes = kFrameWidth * 4;
// The picture in dots: the buffer's 1008 columns are 336 dots of 40
// columns (504 of 80 columns).
constexpr int kDotsWide = 336;
constexpr int kDotsHigh = 270;
}  // namespace

ScreenView::ScreenView(FrameBuffer& screen, QWidget* parent)
    : QWidget(parent), screen_(screen), picture_(kFrameWidth, kFrameHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

QRect ScreenView::PictureRect(QSize area) {
    int zoomWidth = std::max(1, Preferences().zoomWidthPercent), zoomHeight = std::max(1, Preferences().zoomHeightPercent);
    // The zoom's shape at whole dots along its shorter side.
    int shorter = std::min(zoomWidth, zoomHeight);
    double baseWidth = static_cast<double>(kDotsWide) * zoomWidth / shorter;
    double baseHeight = static_cast<double>(kDotsHigh) * zoomHeight / shorter;
    QSize fitted = QSizeF(baseWidth, baseHeight).scaled(QSizeF(area), Qt::KeepAspectRatio).toSize();
    QSize size = fitted;
    if (!Preferences().smoothScaling) {
        int factor = static_cast<int>(std::floor(std::min(area.width() / baseWidth, area.height() / baseHeight)));
        if (factor >= 1)
            size = QSize(static_cast<int>(std::lround(baseWidth * factor)),
                         static_cast<int>(std::lround(baseHeight * factor)));
        // The zoom the user set, when it fits and is larger.
        QSize zoom((zoomWidth * kDotsWide + 50) / 100, (zoomHeight * kDotsHigh + 50) / 100);
        if (zoom.width() <= area.width() && zoom.height() <= area.height() && zoom.width() >= size.width() &&
            zoom.height() >= size.height())
            size = zoom;
    }
    size = size.boundedTo(area);
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

void ScreenView::SettingsChanged() {
    sourceRow_.clear();
    staleRows_ = kAllCellRows;
    update();
}

void ScreenView::Present(bool doubleHeight) {
    // Only the cell rows the renderer changed are copied; the buffer rows are
    // whole pictures here, so the copy is never half a frame.
    uint32_t changes = FrameBufferTakeChanges(screen_);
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
        std::memcpy(picture_.scanLine(r * kCellHeight), screen_.pixels + r * kCellHeight * kFrameWidth,
                    kRowBytes * kCellHeight);
    }
    staleRows_ |= changes;
    uint32_t border = picture_.pixel(0, 0);
    QRect target = PictureRect(size());
    if (border != border_ || target != target_ || Preferences().smoothScaling ||
        sourceRow_.size() != static_cast<size_t>(target.height())) {
        border_ = border;  // the margin around the picture is the border's colour
        update();
        return;
    }
    // Repaint only the widget rows that show a changed cell row.
    int top = -1, bottom = -1;
    for (int y = 0; y < target.height(); ++y) {
        if (!(changes & (1u << (sourceRow_[static_cast<size_t>(y)] / kCellHeight)))) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top >= 0) update(QRect(target.left(), target.top() + top, target.width(), bottom - top + 1));
}

void ScreenView::Rescale() {
    int width = target_.width(), height = target_.height();
    if (scaled_.size() != target_.size() || sourceRow_.size() != static_cast<size_t>(height)) {
        if (scaled_.size() != target_.size()) scaled_ = QImage(target_.size(), QImage::Format_RGB32);
        // The source pixel under the centre of each picture pixel.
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
    // A whole factor across: each dot that many times (the column table
    // says the same, x / factor).
    const int factor = width % kFrameWidth == 0 ? width / kFrameWidth : 0;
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
        if (factor == 2) {
            // The common zoom: each dot twice, without the column table.
            for (int x = 0; x < kFrameWidth; ++x) out[2 * x] = out[2 * x + 1] = in[x];
        } else if (factor > 0) {
            for (int x = 0; x < kFrameWidth; ++x)
                for (int k = 0; k < factor; ++k) *out++ = in[x];
        } else {
            for (int x = 0; x < width; ++x) out[x] = in[sourceColumn_[static_cast<size_t>(x)]];
        }
        lastSource = source;
    }
    staleRows_ = 0;
}

void ScreenView::paintEvent(QPaintEvent* e) {
    if (width() <= 0 || height() <= 0) return;
    QRect target = PictureRect(size());
    if (target != target_) {
        target_ = target;
        sourceRow_.clear();
    }
    QPainter painter(this);
    QRect area = e->rect();
    border_ = picture_.pixel(0, 0);
    QRegion margin = QRegion(area).subtracted(QRegion(target_));
    for (const QRect& r : margin) painter.fillRect(r, QColor::fromRgb(border_));
    if (target_.isEmpty()) return;
    if (Preferences().smoothScaling) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect source = doubleHeight_ ? QRect(0, kDoubleHeightFirstRow, kFrameWidth, kDoubleHeightRows)
                                     : QRect(0, 0, kFrameWidth, kFrameHeight);
        painter.drawImage(target_, picture_, source);
    } else {
        if (staleRows_ || scaled_.size() != target_.size() ||
            sourceRow_.size() != static_cast<size_t>(target_.height()))
            Rescale();
        QRect shown = area.intersected(target_);
        painter.drawImage(shown, scaled_, shown.translated(-target_.topLeft()));
    }
    if (presented_) StartupTraceFirstPicture();
}
