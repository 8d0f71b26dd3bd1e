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
#include "desktop/machine_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/windows/window_support.h"

namespace {
constexpr Command kGrayedWhileOpen[] = {Command::Settings, Command::KeyMap};
const TextPair kProgressText = {"%1 caractères envoyés sur %2", "%1 of %2 characters sent"};
const TextPair kIdleText = {"Aucun texte en cours", "No text being typed"};

void SetCommandsEnabled(bool on) {
    if (!mainWindow) return;
    if (on && mainWindow->tools().keyMap()) return;  // the mapping window keeps them grayed while open
    for (Command command : kGrayedWhileOpen) mainWindow->action(command)->setEnabled(on);
}
}  // namespace

KeyboardSimWindow::KeyboardSimWindow(QWidget* parent) : QDialog(parent) {
    SetDialogFrame(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const CaptionTable& c = keyboardSimCaptions;
    setWindowTitle(CaptionOf(c, kCaptionTitle));

    auto* column = new QVBoxLayout(this);
    auto* fileBox = new QGroupBox(CaptionOf(c, 750));
    auto* fileRow = new QHBoxLayout(fileBox);
    auto* browse = new QPushButton(CaptionOf(c, 751));
    browse->setAutoDefault(false);
    auto* field = new QLineEdit(QFile::decodeName(settings.keyboardTextPath));
    fileRow->addWidget(browse);
    fileRow->addWidget(field, 1);
    column->addWidget(fileBox);
    auto* help = new QLabel(CaptionOf(c, 753));
    help->setWordWrap(true);
    // Each way on a line of its own where the screen allows.
    help->setMinimumWidth(help->fontMetrics().averageCharWidth() * 90);
    column->addWidget(help);
    auto* perKey = new QRadioButton(CaptionOf(c, 754));
    auto* perLine = new QRadioButton(CaptionOf(c, 755));
    column->addWidget(perKey);
    column->addWidget(perLine);

    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progressLabel_ = new QLabel;
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(progressLabel_);
    column->addLayout(progressRow);

    auto* quit = new QPushButton(CaptionOf(c, 2));
    auto* clipboard = new QPushButton(CaptionOf(c, 4));
    auto* file = new QPushButton(CaptionOf(c, 1));
    quit->setAutoDefault(false);
    clipboard->setAutoDefault(false);
    file->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(quit);
    buttons->addStretch();
    buttons->addWidget(clipboard);
    buttons->addWidget(file);
    column->addLayout(buttons);

    controls_ = {{750, fileBox}, {751, browse},     {752, field},    {753, help}, {754, perKey},
                 {755, perLine}, {2, quit},         {4, clipboard},  {1, file}};
    connect(browse, &QPushButton::clicked, this, &KeyboardSimWindow::Browse);
    connect(file, &QPushButton::clicked, this, &KeyboardSimWindow::TypeFile);
    connect(clipboard, &QPushButton::clicked, this, &KeyboardSimWindow::TypeClipboard);
    connect(quit, &QPushButton::clicked, this, &KeyboardSimWindow::close);
    connect(perKey, &QRadioButton::toggled, this, [](bool on) {
        if (on) DesktopMachine().typing.batch = 1;
    });
    connect(perLine, &QRadioButton::toggled, this, [](bool on) {
        if (on) DesktopMachine().typing.batch = 256;
    });
    perLine->setChecked(true);
    DesktopMachine().typing.batch = 256;

    SetCommandsEnabled(false);
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &KeyboardSimWindow::RefreshProgress);
    poll_.start();
    RefreshProgress();
}

KeyboardSimWindow::~KeyboardSimWindow() {
    // However the window goes, the typing stops with it.
    TypingStop(DesktopMachine());
    SetCommandsEnabled(true);
}

QAbstractButton* KeyboardSimWindow::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }
QLineEdit* KeyboardSimWindow::fileField() const { return qobject_cast<QLineEdit*>(control(752)); }

void KeyboardSimWindow::Browse() {
    if (AskFileName(kFileText, settings.keyboardTextPath, kDialogOpenExisting))
        fileField()->setText(QFile::decodeName(settings.keyboardTextPath));
}

void KeyboardSimWindow::TypeFile() {
    QByteArray path = QFile::encodeName(fileField()->text());
    std::strncpy(settings.keyboardTextPath, path.constData(), kPathSize - 1);
    settings.keyboardTextPath[kPathSize - 1] = 0;
    LoadTextFile(DesktopMachine());
    Started();
}

void KeyboardSimWindow::TypeClipboard() {
    // Qt hands the clipboard over as Unicode: the core converts it.
    QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    LoadTypingText(DesktopMachine(), text.constData());
    Started();
}

void KeyboardSimWindow::Started() {
    DesktopMachine().typing.state = 1;
    text_ = DesktopMachine().typing.buffer;
    total_ = DesktopMachine().typing.buffer ? static_cast<int>(std::strlen(reinterpret_cast<const char*>(DesktopMachine().typing.buffer))) : 0;
    RefreshProgress();
}

void KeyboardSimWindow::RefreshProgress() {
    if (DesktopMachine().typing.buffer != text_) {
        // The text ended (the core released it) or another one was loaded
        // elsewhere, e.g. a dropped file.
        if (DesktopMachine().typing.buffer) {
            text_ = DesktopMachine().typing.buffer;
            total_ = static_cast<int>(std::strlen(reinterpret_cast<const char*>(DesktopMachine().typing.buffer)));
        } else {
            text_ = nullptr;
            progress_->setRange(0, qMax(total_, 1));
            progress_->setValue(qMax(total_, 1));
            progressLabel_->setText(QString::fromUtf8(Text(kProgressText)).arg(total_).arg(total_));
            return;
        }
    }
    if (!DesktopMachine().typing.buffer) {
        if (total_ == 0) {
            progress_->setRange(0, 1);
            progress_->setValue(0);
            progressLabel_->setText(QString::fromUtf8(Text(kIdleText)));
        }
        return;
    }
    progress_->setRange(0, qMax(total_, 1));
    progress_->setValue(DesktopMachine().typing.pos);
    progressLabel_->setText(QString::fromUtf8(Text(kProgressText)).arg(DesktopMachine().typing.pos).arg(total_));
}

QString KeyboardSimWindow::progressText() const { return progressLabel_->text(); }

void KeyboardSimWindow::closeEvent(QCloseEvent* e) {
    TypingStop(DesktopMachine());
    SetCommandsEnabled(true);
    poll_.stop();
    e->accept();  // not QDialog's, which would come back through reject()
}

void KeyboardSimWindow::reject() { close(); }
