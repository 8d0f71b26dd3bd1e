// The central widget: shows the last presented picture stretched over its
// whole area. The picture is copied out of the frame buffer at presentation,
// so the widget never shows a half-drawn frame.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);
    // Takes the frame buffer as it stands; doubleHeight shows buffer rows
    // 5-139 stretched over the whole area. A picture like the one shown
    // repaints nothing.
    void Present(bool doubleHeight);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The picture at the widget's size, nearest pixel, made when the picture
    // or the size changed: painting is then a plain copy.
    void Rescale();

    QImage picture_;
    QImage scaled_;
    std::vector<int> sourceColumn_;  // per widget column
    bool doubleHeight_ = false;
    bool scaledStale_ = true;
    bool presented_ = false;  // a frame has been taken since the start
};
