// Support of the desktop tests: suites registered by name, and an answerer
// for the modal boxes a command opens.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include "tests/support/desktop_record.h"

// A suite is a QTest object; the harness makes it after the start-up (or
// before it, for a suite that runs the start-up itself).
struct DesktopSuite {
    const char* name;
    QObject* (*make)();
    bool startUp;         // the harness runs StartUp first
    bool settingsFile;    // a korvex.ini with the defaults is written first
};
struct DesktopSuiteRegistration {
    explicit DesktopSuiteRegistration(const DesktopSuite& suite);
};

// The start directory of the run (ends with '/').
QString TestDirectory();

// What a modal window looked like when it appeared.
struct SeenBox {
    QString kind;  // class name
    QString title;
    QString text;  // a message box's text
    bool paused;   // DesktopSession().pause.paused while it was open
};

// Watches for modal windows and answers each one: a message box by the
// button given, any other dialog through `answer` (default: accept). A
// delay keeps each box open that long, so that later events meet it open.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok, int delayMs = 0);
    QList<SeenBox> seen;
    std::function<void(QWidget*)> answer;
    // Only windows for which this is true are answered (default: all).
    std::function<bool(QWidget*)> accepts;

private:
    void Poll();
    QMessageBox::StandardButton button_;
    int delayMs_;
    QTimer timer_;
    QElapsedTimer since_;
    QPointer<QWidget> current_;
};
