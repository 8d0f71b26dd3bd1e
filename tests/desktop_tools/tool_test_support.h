// Shared set-up of the tool window tests: a machine after a cold start in a
// scratch directory, the main window as owner, and answers to the modal
// message boxes the windows open.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "core/shell/settings_file.h"
#include "desktop/main_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/desktop_record.h"

// What the answered box showed.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
};

// Polls still waiting for a box; a test ends them all in its clean-up.
inline QList<QPointer<QTimer>>& PendingBoxAnswers() {
    static QList<QPointer<QTimer>> polls;
    return polls;
}

// Clicks button on the next modal message box (looked for every 10 ms for
// up to a minute: a loaded machine can be slow to show it); the result
// records what the box showed.
inline std::shared_ptr<BoxSeen> AnswerNextBox(QMessageBox::StandardButton button) {
    auto seen = std::make_shared<BoxSeen>();
    auto* poll = new QTimer;
    PendingBoxAnswers() << poll;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++*tries > 6000) poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
    poll->start(10);
    return seen;
}

// Chooses path in the next modal file dialog, or cancels it for an empty
// path; the result tells whether a dialog was seen.
inline std::shared_ptr<bool> AnswerNextFileDialog(const QString& path) {
    auto seen = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    PendingBoxAnswers() << poll;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, path, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        // A file dialog whose list has not caught up with a file just made
        // answers the accept with its own "file not found" box: close that
        // box and answer the dialog again at the next tick.
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && qobject_cast<QFileDialog*>(box->parentWidget())) {
            box->done(QMessageBox::Ok);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            // Shown but not (yet) at the top of the modal stack.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        }
        if (!dialog) {
            // Answered and closed, or never came. On a loaded machine the
            // dialog can take many seconds to appear: wait up to a minute.
            if (*seen || ++*tries > 6000) {
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        *seen = true;
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // selectFile clears the list's selection but leaves the name field
        // alone while the field has the focus (it has once the dialog is
        // active), so the name is also typed into the field, as a user
        // would; accepted only once the dialog holds it.
        dialog->selectFile(path);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.size() == 1 && QFileInfo(chosen.first()) == QFileInfo(path))
            QMetaObject::invokeMethod(dialog, "accept");  // a protected slot
    });
    poll->start(10);
    return seen;
}

inline void CancelBoxAnswers() {
    for (QPointer<QTimer>& poll : PendingBoxAnswers())
        if (poll) delete poll.data();
    PendingBoxAnswers().clear();
}

// Settings at their defaults, the scratch directory entered (no korvex.key
// of the developer's is read), a cold-started machine and a main window.
struct ToolTestMachine {
    std::unique_ptr<TempDir> scratch;
    MainWindow* window = nullptr;

    TempDir& dir() { return *scratch; }
    void SetUp(Language language = kEnglish) {
        scratch = std::make_unique<TempDir>();
        scratch->Enter();
        SettingsDefaults(DesktopSession());
        DesktopSession().settings.language = language;
        DesktopMachine().ramTop = RamTopFor(DesktopMachine().config.ramExtension);
        DesktopMachine().writeFloor = 0x4000;
        MachineMapMemory(DesktopMachine());
        window = new MainWindow(TestDesktop());
        window->ApplyLanguage();
        ColdStart(DesktopSession());
        SetPause(DesktopSession().pause, DesktopSession().host, false);
    }
    void TearDown() {
        CancelBoxAnswers();
        delete window;
        window = nullptr;
        scratch.reset();  // back to the previous directory, files removed
    }
};
