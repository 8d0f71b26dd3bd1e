/*
 * Builds the application's message boxes and turns their outcome into a plain answer. All but
 * AskColdStart go through RunBox; that one makes its own box because it needs a check box. The two
 * questions that take a session pause its machine first and restore the earlier pause state
 * afterwards. A box that vanishes or closes without a clicked button counts as a refusal.
 */
#include "desktop/platform/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "desktop/window_texts.h"
#include "core/shell/session.h"
#include "desktop/main_window.h"
#include "desktop/platform/modal.h"

namespace {
constexpr int kTitleButtonsRoom = 140;

// The answer, QMessageBox::Cancel when the box was closed without one (a
// signal, its owner gone).
int RunBox(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
    HeapModal<QMessageBox> box(new QMessageBox(icon, title, text, buttons, BoxOwner()));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Wide enough for the whole title beside the window manager's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        int width = QFontMetrics(box->font()).horizontalAdvance(title) + kTitleButtonsRoom;
        // The zero-height spacer goes in a new last row across all columns, so it only sets a
        // minimum width: a title 200 pixels wide asks for 340.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    int answer = box.Exec();
    // The owner may have deleted the box during Exec, so the guard is tested before clickedButton
    // is read.
    return box.get() && box->clickedButton() ? answer : QMessageBox::Cancel;
}
}  // namespace

QWidget* BoxOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return mainWindow;
}

bool AskYesNo(const QString& question) {
    return RunBox(QMessageBox::Question, QString::fromUtf8(Text(windowTexts[kConfirmTitle])), question,
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ShowWarning(int messageNumber) {
    char text[1024];
    WarningBoxText(messageNumber, text, sizeof text);
    RunBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kWarningTitle])), QString::fromUtf8(text),
           QMessageBox::Ok);
}

bool AskConfirmation(Session& s, const TextPair& question) {
    bool wasPaused = s.pause.paused;
    SetPause(s.pause, s.host, true);
    int answer = RunBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kConfirmTitle])),
                        QString::fromUtf8(Text(question)), QMessageBox::Ok | QMessageBox::Cancel);
    // Puts back the state found on entry, so a machine the user had already paused stays paused.
    SetPause(s.pause, s.host, wasPaused);
    return answer == QMessageBox::Ok;
}

bool AskColdStart(Session& s) {
    if (!s.settings.confirmColdStart) return true;
    static const TextPair question = {
        "Démarrage à froid : la mémoire est effacée et la machine repart de zéro.\n"
        "« Revenir en arrière » ramène ensuite là où vous en étiez.\nContinuer ?",
        "Hard reset: the memory is cleared and the machine starts afresh.\n"
        "Rewind takes you back to where you were afterwards.\nGo on?"};
    static const TextPair dontAsk = {"Ne plus demander", "Don't ask again"};
    bool wasPaused = s.pause.paused;
    SetPause(s.pause, s.host, true);
    HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::Question, QString::fromUtf8(Text(windowTexts[kConfirmTitle])),
                                               QString::fromUtf8(Text(question)),
                                               QMessageBox::Ok | QMessageBox::Cancel, BoxOwner()));
    box->setCheckBox(new QCheckBox(QString::fromUtf8(Text(dontAsk))));
    int answer = box.Exec();
    bool yes = box.get() && box->clickedButton() && answer == QMessageBox::Ok;
    // The tick counts only together with OK; after Cancel the question is still asked next time.
    if (yes && box->checkBox()->isChecked()) s.settings.confirmColdStart = false;
    SetPause(s.pause, s.host, wasPaused);
    return yes;
}

void ShowPlainBox(const char* text, const char* title) {
    // The two strings are decoded differently: the title has to be UTF-8, the text in the locale's
    // 8-bit encoding.
    RunBox(QMessageBox::NoIcon, QString::fromUtf8(title), QString::fromLocal8Bit(text), QMessageBox::Ok);
}
