// The keyboard simulation window (File > Simulate keyboard): types a text file or the
// clipboard into the machine through the core's typing (core/keyboard/
// typing.h). While it is open the settings and keyboard-mapping commands are
// grayed. It shows how far the text has been typed; closing it stops the
// typing at once.
#pragma once

#include <QDialog>
#include <QMap>
#include <QTimer>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;

class KeyboardSimWindow : public QDialog {
    Q_OBJECT
public:
    explicit KeyboardSimWindow(QWidget* parent = nullptr);
    ~KeyboardSimWindow() override;

    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    QAbstractButton* button(int id) const;
    QLineEdit* fileField() const;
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

    QMap<int, QWidget*> controls_;
    QProgressBar* progress_;
    QLabel* progressLabel_;
    QTimer poll_;
    const uint8_t* text_ = nullptr;  // the buffer being typed, to tell a new load
    int total_ = 0;
};
