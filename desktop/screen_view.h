// The central widget: shows the last presented picture stretched over its
// whole area. The picture is copied out of the frame buffer at presentation,
// so the widget never shows a half-drawn frame; only the cell rows the
// renderer changed are copied, rescaled and repainted.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/host/frame_buffer.h"

class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);
    // Takes the frame buffer as it stands; doubleHeight shows buffer rows
    // 5-139 stretched over the whole area. A picture like the one shown
    // repaints nothing. This view is the one taker of FrameBufferTakeChanges.
    void Present(bool doubleHeight);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The picture at the widget's size, nearest pixel: the rows showing a
    // stale cell row are remade (all of them after a resize), so painting
    // is then a plain copy.
    void Rescale();

    QImage picture_;
    QImage scaled_;
    std::vector<int> sourceColumn_;  // per widget column
    std::vector<int> sourceRow_;     // per widget row; empty: to be made
    uint32_t staleRows_ = kAllCellRows;  // cell rows of picture_ not yet in scaled_
    bool doubleHeight_ = false;
    bool presented_ = false;  // a frame has been taken since the start
};
