// The central widget: shows the last presented picture in the shape of the
// zoom the user set (equal percentages give square dots), at the zoom's size
// or the largest whole factor of it that fits, centred, the rest in the
// border's colour; with smooth scaling, as large as fits, filtered. The
// picture is copied out of the frame buffer at presentation, so the widget
// never shows a half-drawn frame; only the cell rows the renderer changed are
// copied, rescaled and repainted.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/host/frame_buffer.h"

class ScreenView : public QWidget {
    Q_OBJECT
public:
    // Shows the pictures the runs draw into screen.
    ScreenView(FrameBuffer& screen, QWidget* parent);
    // Takes the frame buffer as it stands; doubleHeight shows buffer rows
    // 5-139 stretched over the whole area. A picture like the one shown
    // repaints nothing. This view is the one taker of FrameBufferTakeChanges.
    void Present(bool doubleHeight);
    const QImage& picture() const { return picture_; }
    // Where the picture goes in an area of that size (settings' zoom and
    // smoothing).
    static QRect PictureRect(QSize area);
    // The zoom or the smoothing changed.
    void SettingsChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The picture at target_'s size, nearest pixel: the rows showing a
    // stale cell row are remade (all of them after a resize), so painting
    // is then a plain copy.
    void Rescale();

    FrameBuffer& screen_;

    QImage picture_;
    QImage scaled_;  // the picture at target_'s size
    QRect target_;   // the picture's place in the widget
    uint32_t border_ = 0;
    std::vector<int> sourceColumn_;  // per widget column
    std::vector<int> sourceRow_;     // per widget row; empty: to be made
    uint32_t staleRows_ = kAllCellRows;  // cell rows of picture_ not yet in scaled_
    bool doubleHeight_ = false;
    bool presented_ = false;  // a frame has been taken since the start
};
