// The central widget: shows the last presented picture stretched over its
// whole area. The picture is copied out of the frame buffer at presentation,
// so the widget never shows a half-drawn frame.
#pragma once

#include <QImage>
#include <QWidget>

class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);
    // Takes the frame buffer as it stands; doubleHeight shows buffer rows
    // 5-139 stretched over the whole area.
    void Present(bool doubleHeight);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
    bool doubleHeight_ = false;
};
