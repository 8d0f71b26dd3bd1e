// A key button of the keyboard windows: draws its cap picture stretched over
// the button, the pressed picture while the mouse holds it or while its
// window marks it held.
#pragma once

#include <QAbstractButton>

class KeyCapButton : public QAbstractButton {
    Q_OBJECT
public:
    KeyCapButton(int key, int capIndex, QWidget* parent);
    int key() const { return key_; }
    void SetHeld(bool held);
    bool held() const { return held_; }
    bool ShowsPressed() const { return held_ || isDown(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int key_;
    int capIndex_;
    bool held_ = false;
};
