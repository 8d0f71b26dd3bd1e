// The tape unit window (Tools > Tape unit): a cassette picture, and under it the
// counter, the tape's name, the programs on the tape and the deck's
// commands. One at a time; the deck refreshes it through
// the session's host interface while it is open.
#pragma once

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
struct Desktop;

class TapeWindow : public QWidget {
    Q_OBJECT
public:
    TapeWindow(Desktop& desktop, QWidget* parent);
    ~TapeWindow() override;

    void RefreshCounter();
    void RefreshListing();
    void RefreshChecks();

    QPushButton* toStartButton() const { return toStart_; }
    QPushButton* toEndButton() const { return toEnd_; }
    QPushButton* stepBackButton() const { return stepBack_; }
    QPushButton* stepForwardButton() const { return stepForward_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* unloadButton() const { return unload_; }
    QCheckBox* writeEnabledBox() const { return writeEnabled_; }
    QCheckBox* actualSpeedBox() const { return actualSpeed_; }
    // Every control under the picture: the buttons, boxes and displays.
    QList<QWidget*> controls() const;
    QString counterText() const;
    QString nameText() const;
    // The listing's lines as the deck's listing gives them (tab included).
    QStringList listingLines() const;
    bool hasPicture() const { return !picture_.isNull(); }

    // Where the cassette picture is drawn, in the window's coordinates.
    QRect pictureRect() const;

private:
    // After a command: the counter and the status bar, the menu after a load.
    void Refresh(bool mediumChanged);

    Desktop& desktop_;
    QImage picture_;
    QWidget* view_;
    QTimer listingCheck_;
    int32_t listedLength_ = -1;
    int32_t listedPosition_ = -1;
    QLabel* counter_;
    QLabel* name_;
    QListWidget* listing_;
    QPushButton* toStart_;
    QPushButton* toEnd_;
    QPushButton* stepBack_;
    QPushButton* stepForward_;
    QPushButton* load_;
    QPushButton* unload_;
    QCheckBox* writeEnabled_;
    QCheckBox* actualSpeed_;
};

// The cassette picture at the top of the window, 300 x 110; a null image
// when it cannot be made. Replaceable so that the failure can be shown.
extern QImage (*tapePictureSource)();
// Draws the recorder front.
QImage DrawTapePicture();
