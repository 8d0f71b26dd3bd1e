// The About box (menu 9302, and once at a first start) and the help window
// (menu 9301).
#pragma once

#include <QDialog>
#include <QWidget>

class QListWidget;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

// Modal, owned by the main window.
void RunAboutBox();

// The help text of the language chosen when it opens, one list entry per
// line; resizable, the list fills it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QListWidget* list_;
};

// Opens the help window, or raises the one already open.
void OpenHelpWindow();
void CloseHelpWindow();
// The open help window, null when closed.
HelpWindow* helpWindow();
