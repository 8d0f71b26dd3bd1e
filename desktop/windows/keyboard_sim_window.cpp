/*
 * Types a text file or the clipboard on the emulated keyboard and shows the progress. TypeFile and
 * TypeClipboard load the text into the machine's typing state and then call Started, which starts
 * the typing and notes the buffer and its length. No signal comes back from the core, so a timer
 * calls RefreshProgress, which compares the buffer's address with text_ to notice that the text
 * has ended or been replaced. Closing or destroying the window stops the typing.
 */
#include "desktop/windows/keyboard_sim_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "core/keyboard/typing.h"
#include "core/settings/settings.h"
#include "desktop/window_texts.h"
#include "desktop/desktop.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/windows/window_support.h"

namespace {
constexpr Command kGrayedWhileOpen[] = {Command::Settings, Command::KeyMap};
// Both languages must keep %1 and %2: two arg() calls fill them in, the lowest number first.
const TextPair kProgressText = {"%1 caractères envoyés sur %2", "%1 of %2 characters sent"};
const TextPair kIdleText = {"Aucun texte en cours", "No text being typed"};

// Called with true from both closeEvent and the destructor, so it has to stay harmless when
// repeated.
void SetCommandsEnabled(bool on) {
    if (!mainWindow) return;
    if (on && mainWindow->tools().keyMap()) return;  // the mapping window keeps them grayed while open
    for (Command command : kGrayedWhileOpen) mainWindow->action(command)->setEnabled(on);
}
}  // namespace

KeyboardSimWindow::KeyboardSimWindow(Desktop& desktop, QWidget* parent) : QDialog(parent), desktop_(desktop) {
    SetDialogFrame(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto text = [](KeyboardSimText t) { return QString::fromUtf8(Text(keyboardSimTexts[t])); };
    setWindowTitle(text(kKeyboardSimTitle));

    auto* column = new QVBoxLayout(this);
    auto* fileBox = new QGroupBox(text(kKeyboardSimFile));
    auto* fileRow = new QHBoxLayout(fileBox);
    browse_ = new QPushButton(text(kKeyboardSimBrowse));
    // Push buttons in a dialog are auto-default, so a focused one would take Enter. Turning that
    // off here and on the two buttons below leaves Enter to typeFile_.
    browse_->setAutoDefault(false);
    file_ = new QLineEdit(QFile::decodeName(desktop_.session.media.keyboardTextPath.c_str()));
    fileRow->addWidget(browse_);
    fileRow->addWidget(file_, 1);
    column->addWidget(fileBox);
    auto* help = new QLabel(text(kKeyboardSimHowTo));
    help->setWordWrap(true);
    // Each way on a line of its own where the screen allows.
    help->setMinimumWidth(help->fontMetrics().averageCharWidth() * 90);
    column->addWidget(help);
    perKey_ = new QRadioButton(text(kKeyboardSimPerKey));
    perLine_ = new QRadioButton(text(kKeyboardSimPerLine));
    column->addWidget(perKey_);
    column->addWidget(perLine_);

    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progressLabel_ = new QLabel;
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(progressLabel_);
    column->addLayout(progressRow);

    quit_ = new QPushButton(text(kKeyboardSimQuit));
    typeClipboard_ = new QPushButton(text(kKeyboardSimClipboard));
    typeFile_ = new QPushButton(text(kKeyboardSimTextFile));
    quit_->setAutoDefault(false);
    typeClipboard_->setAutoDefault(false);
    typeFile_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(quit_);
    buttons->addStretch();
    buttons->addWidget(typeClipboard_);
    buttons->addWidget(typeFile_);
    column->addLayout(buttons);

    connect(browse_, &QPushButton::clicked, this, &KeyboardSimWindow::Browse);
    connect(typeFile_, &QPushButton::clicked, this, &KeyboardSimWindow::TypeFile);
    connect(typeClipboard_, &QPushButton::clicked, this, &KeyboardSimWindow::TypeClipboard);
    connect(quit_, &QPushButton::clicked, this, &KeyboardSimWindow::close);
    // toggled also fires for the button being switched off; without the test on "on", that signal
    // would write its own batch value as well.
    connect(perKey_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) desktop_.machine().typing.batch = 1;
    });
    connect(perLine_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) desktop_.machine().typing.batch = 256;
    });
    // Each new window starts in per-line mode, whatever batch value an earlier one left in the
    // machine.
    perLine_->setChecked(true);
    desktop_.machine().typing.batch = 256;

    SetCommandsEnabled(false);
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &KeyboardSimWindow::RefreshProgress);
    poll_.start();
    // Fills the bar and its label at once instead of leaving them blank until the first timer
    // tick.
    RefreshProgress();
}

KeyboardSimWindow::~KeyboardSimWindow() {
    // However the window goes, the typing stops with it.
    TypingStop(desktop_.machine());
    // A window deleted along with its parent gets no closeEvent, so the commands are enabled here
    // too.
    SetCommandsEnabled(true);
}

void KeyboardSimWindow::Browse() {
    if (AskFileName(kFileText, desktop_.session.media.keyboardTextPath, kDialogOpenExisting))
        fileField()->setText(QFile::decodeName(desktop_.session.media.keyboardTextPath.c_str()));
}

// The path comes from the field, so a name typed by hand works without Browse. It is kept in the
// session, where the next window finds it. encodeName and decodeName convert between Qt strings
// and the file system's byte encoding.
void KeyboardSimWindow::TypeFile() {
    desktop_.session.media.keyboardTextPath = QFile::encodeName(fileField()->text()).toStdString();
    LoadTextFile(desktop_.machine(), desktop_.session.media.keyboardTextPath);
    Started();
}

void KeyboardSimWindow::TypeClipboard() {
    // Qt hands the clipboard over as Unicode: the core converts it.
    QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    // constData() points into text, so the named variable must live until the call returns.
    LoadTypingText(desktop_.machine(), text.constData());
    Started();
}

// The length is measured with strlen, so the buffer must end in a zero byte. If the load left no
// buffer, total_ is 0 and RefreshProgress shows the idle text.
void KeyboardSimWindow::Started() {
    desktop_.machine().typing.state = 1;
    text_ = desktop_.machine().typing.buffer;
    total_ = desktop_.machine().typing.buffer ? static_cast<int>(std::strlen(reinterpret_cast<const char*>(desktop_.machine().typing.buffer))) : 0;
    RefreshProgress();
}

void KeyboardSimWindow::RefreshProgress() {
    if (desktop_.machine().typing.buffer != text_) {
        // The text ended (the core released it) or another one was loaded
        // elsewhere, e.g. a dropped file.
        if (desktop_.machine().typing.buffer) {
            text_ = desktop_.machine().typing.buffer;
            total_ = static_cast<int>(std::strlen(reinterpret_cast<const char*>(desktop_.machine().typing.buffer)));
        } else {
            // Clearing text_ makes this branch run once per text. If the last tick saw 97 of 120
            // characters, the end still shows 120 of 120, and later ticks leave that in place
            // because total_ is not 0.
            text_ = nullptr;
            progress_->setRange(0, qMax(total_, 1));
            progress_->setValue(qMax(total_, 1));
            progressLabel_->setText(QString::fromUtf8(Text(kProgressText)).arg(total_).arg(total_));
            return;
        }
    }
    if (!desktop_.machine().typing.buffer) {
        if (total_ == 0) {
            progress_->setRange(0, 1);
            progress_->setValue(0);
            progressLabel_->setText(QString::fromUtf8(Text(kIdleText)));
        }
        return;
    }
    // The maximum is at least 1 because a QProgressBar with the range 0 to 0 turns into a busy
    // indicator.
    progress_->setRange(0, qMax(total_, 1));
    progress_->setValue(desktop_.machine().typing.pos);
    progressLabel_->setText(QString::fromUtf8(Text(kProgressText)).arg(desktop_.machine().typing.pos).arg(total_));
}

QString KeyboardSimWindow::progressText() const { return progressLabel_->text(); }

// Stops the typing and the timer at once, since WA_DeleteOnClose deletes the window only later and
// a tick could still come in between.
void KeyboardSimWindow::closeEvent(QCloseEvent* e) {
    TypingStop(desktop_.machine());
    SetCommandsEnabled(true);
    poll_.stop();
    e->accept();  // not QDialog's, which would come back through reject()
}

// Escape reaches a dialog as reject(); sending it to close() makes it run closeEvent like the quit
// button.
void KeyboardSimWindow::reject() { close(); }
