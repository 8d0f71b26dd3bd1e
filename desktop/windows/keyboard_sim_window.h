// The keyboard simulation window (File > Simulate keyboard): types a text file or the
// clipboard into the machine through the core's typing (core/keyboard/
// typing.h). While it is open the settings and keyboard-mapping commands are
// grayed. It shows how far the text has been typed; closing it stops the
// typing at once.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct Desktop;

class KeyboardSimWindow : public QDialog {
    Q_OBJECT
public:
    KeyboardSimWindow(Desktop& desktop, QWidget* parent);
    ~KeyboardSimWindow() override;

    QLineEdit* fileField() const { return file_; }
    QPushButton* browseButton() const { return browse_; }
    QRadioButton* perKeyRadio() const { return perKey_; }    // the screen refreshed after each character
    QRadioButton* perLineRadio() const { return perLine_; }  // after each line
    QPushButton* quitButton() const { return quit_; }
    QPushButton* clipboardButton() const { return typeClipboard_; }
    QPushButton* textFileButton() const { return typeFile_; }
    // "typed of total" as the window shows it now.
    QString progressText() const;
    void RefreshProgress();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Escape closes, like Quit

private:
    void Browse();
    void TypeFile();
    void TypeClipboard();
    void Started();

    Desktop& desktop_;
    QLineEdit* file_;
    QPushButton* browse_;
    QRadioButton* perKey_;
    QRadioButton* perLine_;
    QPushButton* quit_;
    QPushButton* typeClipboard_;
    QPushButton* typeFile_;
    QProgressBar* progress_;
    QLabel* progressLabel_;
    QTimer poll_;
    const uint8_t* text_ = nullptr;  // the buffer being typed, to tell a new load
    int total_ = 0;
};
