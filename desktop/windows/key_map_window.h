// The keyboard mapping window: a button for each emulated key; click one,
// then press the PC key to give it. Changes act on keyMap at once; OK writes
// korvex.key (only for a map that differs from the defaults), the default
// values button restores the defaults and deletes the file.
//
// The window takes every key press itself: no shortcut, no Tab focus move
// and no button may steal one.
#pragma once

#include <vector>

#include <QWidget>

#include "core/keyboard/key_table.h"

class QLineEdit;
class QLabel;
class QGroupBox;
class QPushButton;
class KeyCapButton;
struct Desktop;

class KeyMapWindow : public QWidget {
    Q_OBJECT
public:
    // selectedKey: the key being assigned (0-74), kept by the owner while
    // the window is closed.
    KeyMapWindow(Desktop& desktop, QWidget* owner, int& selectedKey);
    ~KeyMapWindow() override;

    // Grays the settings and mapping menu items, empties the key fields and
    // sets the texts of the current language.
    void ShowWindow();
    // Fields 501-503 for key index, empty for -1.
    void ShowKeyInfo(int index);
    // A PC key (set-1 code) pressed while the window has the focus.
    void AssignPcKey(int code);

    KeyCapButton* button(int key) const { return buttons_[key]; }
    QLineEdit* field(int id) const;  // 501, 502, 503
    QPushButton* defaultButton() const { return defaults_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SelectKey(int key);
    void Unselect();
    void RestoreDefaults();

    KeyCapButton* buttons_[kKeyCount] = {};
    QLineEdit* code_;
    QLineEdit* pcKey_;
    QLineEdit* keyName_;
    QLabel* labels_[4];  // 500, "PC", 510, 511
    QGroupBox* groups_[3];
    std::vector<KeyCapButton*> fireButtons_;
    QPushButton* defaults_;
    QPushButton* cancel_;
    QPushButton* ok_;
    Desktop& desktop_;
    int& selectedKey_;
};
