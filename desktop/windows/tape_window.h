// The tape unit window (Tools > Tape unit): a cassette picture, and under it the
// counter, the tape's name, the programs on the tape and the deck's
// commands. One at a time; the deck refreshes it through
// m.host.storage while it is open.
#pragma once

#include <QImage>
#include <QMap>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QAbstractButton;
class QLabel;
class QListWidget;

class TapeWindow : public QWidget {
    Q_OBJECT
public:
    explicit TapeWindow(QWidget* parent = nullptr);
    ~TapeWindow() override;

    void RefreshCounter();
    void RefreshListing();
    void RefreshChecks();

    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    QAbstractButton* button(int id) const;
    QString counterText() const;
    QString nameText() const;
    // The listing's lines as the deck's listing gives them (tab included).
    QStringList listingLines() const;
    bool hasPicture() const { return !picture_.isNull(); }

    // Where the cassette picture is drawn, in the window's coordinates.
    QRect pictureRect() const;

private:
    void Command(int id);

    QImage picture_;
    QWidget* view_;
    QTimer listingCheck_;
    int32_t listedLength_ = -1;
    int32_t listedPosition_ = -1;
    QMap<int, QWidget*> controls_;
    QLabel* counter_;
    QLabel* name_;
    QListWidget* listing_;
};

// The cassette picture at the top of the window, 300 x 110; a null image
// when it cannot be made. Replaceable so that the failure can be shown.
extern QImage (*tapePictureSource)();
// Draws the recorder front.
QImage DrawTapePicture();
