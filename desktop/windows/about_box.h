// The About box (Help > About, and once at a first start) and the help
// window (Help > KORVEX help).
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
