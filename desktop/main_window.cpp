#include "desktop/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/host/sound.h"
#include "core/keyboard/evdev_scan_codes.h"
#include "core/keyboard/key_events.h"
#include "core/keyboard/key_table.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/settings_file.h"
#include "desktop/window_texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "desktop/desktop.h"
#include "desktop/app.h"
#include "desktop/media_commands.h"
#include "desktop/platform/modal.h"
#include "desktop/platform/joysticks.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/platform/sound_device.h"
#include "desktop/platform/sound_ring.h"
#include "desktop/screen_view.h"
#include "desktop/windows/window_support.h"

MainWindow* mainWindow = nullptr;

namespace {
const TextPair kPauseSign = {"Pause", "Pause"};
const TextPair kWarpSign = {"Vitesse maximale %1 %", "Maximum speed %1 %"};
const TextPair kRewindStartText = {
    "Début de l'historique : il commence à la dernière restauration, au dernier changement de cassette "
    "ou de carte SD, ou au lancement",
    "Start of the history: it begins at the last restore, the last change of tape or SD card, or the start"};
constexpr QEvent::Type kWarningEvent = QEvent::User;
// The emulation's beat at real time: one picture. Busy ticks (maximum speed,
// typing) come one after the other and each runs this long.
constexpr int kTickMs = 20;
constexpr qint64 kBusyTickMs = 12;

struct WarningEvent : QEvent {
    explicit WarningEvent(int n) : QEvent(kWarningEvent), number(n) {}
    int number;
};
// How often the measured speed shown at maximum speed is renewed.
constexpr qint64 kWarpSpeedPeriodMs = 500;
// Room the status bar keeps around and between its parts (its frames and
// layout spacing).
constexpr int kStatusBarMargin = 8;
constexpr int kStatusBarSpacing = 12;
// The firmware's key repeat in real time: 25 scans before the first
// repeat, then one every 3 (a scan a picture, 20 ms).
constexpr qint64 kRepeatDelayMs = 25 * 20;
constexpr qint64 kRepeatPeriodMs = 3 * 20;
// The system ROM's keyboard flags: bit 0 is the lower-case mode.
constexpr uint16_t kKeyboardFlags = 0x400C;

// Keys a press at maximum speed taps: the keyboard's own, not SHIFT and
// CTRL (they stay down for the keys pressed with them) nor the joysticks.
bool Tappable(int index) {
    if (index < 0 || index >= kKeyCount) return false;
    uint8_t code = keyTable[index].matrixCode;
    return code < 0x80 && code != 0x02 && code != 0x06;
}
}  // namespace

MainWindow::MainWindow(Desktop& desktop) : desktop_(desktop) {
    mainWindow = this;
    rewind_.media = &desktop_.session.media;
    screen_ = new ScreenView(*desktop_.screen, this);
    setCentralWidget(screen_);
    setAcceptDrops(true);
    BuildMenu();
    // Machine, tape, SD card, then the pause or maximum speed sign; each part
    // as wide as its text, the window never narrower than the four.
    for (int k = 0; k < 4; ++k) {
        statusParts_[k] = new QLabel(this);
        statusParts_[k]->setTextFormat(Qt::PlainText);
        statusBar()->addWidget(statusParts_[k], k == 3 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(false);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::OnTick);
    screen_->setFocus();
    screen_->installEventFilter(this);  // what the input method composes on the picture
    wallClock_.start();
}

MainWindow::~MainWindow() {
    mainWindow = nullptr;
    desktop_.session.host.context = nullptr;  // the hooks now reach no window
}

void MainWindow::BuildMenu() {
    for (QMenu*& menu : menus_) menu = menuBar()->addMenu(QString());
    for (int k = 0; k < kCommandCount; ++k) {
        const auto command = static_cast<Command>(k);
        auto* a = new QAction(this);
        actions_[k] = a;
        if (command == Command::MaximumSpeed) {
            connect(a, &QAction::toggled, this, [this](bool on) { SetWarp(on); });
        } else {
            connect(a, &QAction::triggered, this, [this, command] { RunCommand(desktop_, command); });
        }
    }
    for (const MenuItem& item : menuItems) {
        QAction* a = action(item.command);
        if (item.separatorBefore) menus_[item.menu]->addSeparator();
        menus_[item.menu]->addAction(a);
        a->setEnabled(!item.initiallyGrayed);
        a->setCheckable(item.checkable);
        // Shown in the menu's shortcut column; the window's own keys reach
        // HandleKey, the Alt combinations the action.
        if (item.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        if (item.everyWindow) a->setShortcutContext(Qt::ApplicationShortcut);
    }
}

void MainWindow::ApplyLanguage() {
    // Qt's own texts first (standard buttons, key names in the menus).
    ApplyQtTranslations();
    char title[256];
    MainWindowTitle(title, sizeof title);
    setWindowTitle(QString::fromUtf8(title));
    for (int k = 0; k < kMenuCount; ++k) menus_[k]->setTitle(QString::fromUtf8(Text(menuTitles[k])));
    for (const MenuItem& item : menuItems) action(item.command)->setText(QString::fromUtf8(Text(item.text)));
}

QString MainWindow::statusText(int part) const { return statusParts_[part]->text(); }

void MainWindow::RefreshStatusBar() {
    if (fullScreen_) return;
    char text[512];
    std::snprintf(text, sizeof text, "VG5000 v1.%i  %iK  %ikHz", desktop_.machine().config.romChoice,
                  (desktop_.machine().config.ramExtension + 1) * 16, desktop_.machine().config.cpuKHz);
    statusParts_[0]->setText(QString::fromLocal8Bit(text));
    statusParts_[1]->setText(QString::fromLocal8Bit(TapeStatusText(desktop_.machine(), desktop_.session.media).c_str()));
    statusParts_[2]->setText(QString::fromLocal8Bit(SdStatusText(desktop_.machine(), desktop_.session.media).c_str()));
    RefreshSpeedSign();
}

void MainWindow::RefreshSpeedSign() {
    QString sign;
    if (desktop_.session.pause.paused)
        sign = QString::fromUtf8(Text(kPauseSign));
    else if (warp_)
        sign = QString::fromUtf8(Text(kWarpSign)).arg(warpPercent_);
    statusParts_[3]->setText(sign);
    FitStatusBar();
}

void MainWindow::FitStatusBar() {
    // The window is never narrower than the status bar's texts: at a small
    // zoom the picture is then centred in a wider area.
    int width = 2 * kStatusBarMargin;
    for (QLabel* part : statusParts_)
        if (!part->text().isEmpty()) width += part->sizeHint().width() + kStatusBarSpacing;
    if (statusBar()->minimumWidth() == width) return;
    bool narrower = width < statusBar()->minimumWidth();
    statusBar()->setMinimumWidth(width);
    // A shorter text lets a window widened for a longer one come back to
    // the width its zoom gave.
    const int given = shownPicture_.width();
    if (narrower && given > 0 && !isMaximized() && !isFullScreen() && !fullScreen_ && this->width() > given) {
        layout()->activate();  // the window's own minimum follows the status bar's first
        resize(std::max(given, minimumSizeHint().width()), height());
    }
}

void MainWindow::UpdateMenuState() {
    // Typing by character takes what the input method composes (dead keys);
    // by position every key goes to the machine as it is.
    if (screen_->testAttribute(Qt::WA_InputMethodEnabled) != desktop_.session.settings.typeByCharacter)
        screen_->setAttribute(Qt::WA_InputMethodEnabled, desktop_.session.settings.typeByCharacter);
    action(Command::LoadTape)->setEnabled(true);
    action(Command::LoadSd)->setEnabled(true);
    action(Command::UnloadTape)->setEnabled(desktop_.machine().tapeDeck.loaded);
    action(Command::UnloadSd)->setEnabled(desktop_.machine().sdCard.sdImage != nullptr);
}

void MainWindow::ResizeWindow() {
    if (fullScreen_) return;
    int width = (desktop_.session.settings.zoomWidthPercent * 336 + 50) / 100;
    int height = (desktop_.session.settings.zoomHeightPercent * 270 + 50) / 100;
    // The picture area is the central widget: size the window around it.
    int extraHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    requestedPicture_ = QSize(width, height);
    // Never larger than the screen: a zoom that does not fit shows at the
    // largest whole factor that does, the window sized to it, the setting
    // kept.
    QSize room = AvailableSize(this) - QSize(0, extraHeight);
    if (width > room.width() || height > room.height()) {
        QSize fitted = ScreenView::PictureRect(room).size();
        width = fitted.width();
        height = fitted.height();
    }
    shownPicture_ = QSize(width, height);
    screen_->SettingsChanged();
    resize(width, height + extraHeight);
}

bool MainWindow::ZoomFits(int widthPercent, int heightPercent) const {
    int extraHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    QSize room = AvailableSize(this) - QSize(0, extraHeight);
    return (widthPercent * 336 + 50) / 100 <= room.width() && (heightPercent * 270 + 50) / 100 <= room.height();
}

ZoomPercents MainWindow::NormalZoom() const {
    ZoomPercents kept = {desktop_.session.settings.zoomWidthPercent, desktop_.session.settings.zoomHeightPercent};
    // The normal window's size, also while maximised or in full screen.
    QRect normal = (isMaximized() || isFullScreen() || fullScreen_) ? normalGeometry() : geometry();
    if (normal.isEmpty()) return kept;
    int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    QSize picture(normal.width(), normal.height() - chrome);
    // The size the zoom gave, or only widened to the status bar's texts: the
    // zoom stands as it was set.
    for (QSize given : {requestedPicture_, shownPicture_}) {
        bool widenedOnly = picture.width() > given.width() && normal.width() <= minimumSizeHint().width();
        if (picture.height() == given.height() && (picture.width() == given.width() || widenedOnly)) return kept;
    }
    return ZoomFromWindowSize(picture.width(), picture.height(), 0, 0, 0);
}

void MainWindow::SetFullScreen(bool on) {
    if (fullScreen_ == on) return;
    fullScreen_ = on;
    desktop_.session.settings.fullScreen = on;
    menuBar()->setVisible(!on);
    statusBar()->setVisible(!on);
    if (on) {
        // Back to where it came from: maximised stays maximised.
        maximisedBeforeFullScreen_ = isMaximized();
        showFullScreen();
    } else if (maximisedBeforeFullScreen_) {
        showMaximized();
    } else {
        showNormal();
    }
}

void MainWindow::PresentFrame() {
    if (warp_) {
        // Faster than real time: show about 50 pictures a second.
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - lastWarpPresent_ < 20) return;
        lastWarpPresent_ = now;
    }
    screen_->Present((desktop_.machine().ef9345.mat & 0x80) != 0);
}

void MainWindow::PostWarning(int messageNumber) {
    QApplication::postEvent(this, new WarningEvent(messageNumber));
}

void MainWindow::ShowPendingWarning(int messageNumber) {
    if (warningShown_) return;  // one box at a time; later ones are dropped
    warningShown_ = true;
    ReleaseKeys();  // the box takes the key-ups
    ShowWarning(messageNumber);
    RefreshStatusBar();
    warningShown_ = false;
}

void MainWindow::SetUserPause(bool on) {
    if (desktop_.session.pause.locked) return;
    SetPause(desktop_.session.pause, desktop_.session.host, on);
}

void MainWindow::SetWarp(bool on) {
    ReleaseKeys();  // a key held across the change would stick or repeat
    warp_ = on;
    warpPercent_ = 100;
    warpSamples_ = 0;
    warpClock_.start();
    RefreshSpeedSign();
    if (action(Command::MaximumSpeed)->isChecked() != on) action(Command::MaximumSpeed)->setChecked(on);
    SoundResyncClock();
}

void MainWindow::Start() {
    KeyHoldReset(keys_, desktop_.machine());
    SoundResyncClock();
    timer_.start();
    QTimer::singleShot(0, this, &MainWindow::OnTick);  // the first picture without waiting a tick
}

void MainWindow::ReleaseKeys() {
    KeyHoldReleaseAll(keys_, desktop_.machine());
    chordsHeld_.clear();
    tapsHeld_.clear();
    desktop_.run.f1Held = false;
}

void MainWindow::OnTick() {
    PollJoysticks(desktop_.machine());
    if (warp_ && !desktop_.session.pause.paused) {
        // As fast as the host allows for most of each tick, sound muted;
        // typed text goes in as the machine runs.
        const RunSink muted{nullptr, nullptr, 0};
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < kBusyTickMs) {
            RepeatHeldTaps();
            KeyHoldPump(keys_, desktop_.machine());
            RewindNoteInput(desktop_.machine(), rewind_, desktop_.session.pause.paused);
            const int samples = RunFor(desktop_.machine(), kSoundBufferSamples, muted, desktop_.run).samples;
            RewindNoteRun(rewind_, samples);
            warpSamples_ += samples;
        }
        qint64 elapsed = warpClock_.elapsed();
        if (elapsed >= kWarpSpeedPeriodMs) {
            // Emulated time over wall time: 20,000 samples are one second.
            warpPercent_ = static_cast<int>(warpSamples_ * 100 * 1000 / (kSoundSampleRate * elapsed));
            warpSamples_ = 0;
            warpClock_.start();
            RefreshSpeedSign();
        }
    } else {
        // Real time, typed text included (it goes in as the machine runs,
        // with its sound): the time since the last tick in one go, as the
        // sound ring's free buffers (handed back by the device, or by the
        // clock without one).
        SoundClockTick();
        // Each run noted with its keys in the rewind's history, for the
        // debugger to replay.
        for (;;) {
            KeyHoldPump(keys_, desktop_.machine());
            RewindNoteInput(desktop_.machine(), rewind_, desktop_.session.pause.paused);
            if (!SoundRingFill(desktop_.soundRing, desktop_.machine(), desktop_.session.settings.volume, desktop_.run)) break;
            RewindNoteRun(rewind_, kSoundBufferSamples);
        }
    }
    // A state at each tick, one a second kept for the history setting;
    // not while the debugger runs the machine (it keeps its own).
    rewind_.seconds = desktop_.session.settings.rewindSeconds;
    if (!desktop_.session.pause.locked) RewindTick(desktop_.machine(), rewind_);
    // Busy work comes back at once; real time waits for the next picture.
    int interval = warp_ && !desktop_.session.pause.paused ? 0 : kTickMs;
    if (timer_.interval() != interval) timer_.setInterval(interval);
}

void MainWindow::Rewind() {
    if (desktop_.session.pause.locked) return;  // the debugger runs the machine
    ReleaseKeys();
    if (!WriteBackBeforeRestore(desktop_)) return;
    if (RewindBack(desktop_.machine(), rewind_, desktop_.run)) return;
    // Nothing older: the history starts at the last restore, at a change of
    // tape or SD image, or at the start of the program.
    statusBar()->showMessage(QString::fromUtf8(Text(kRewindStartText)), 5000);
}

bool MainWindow::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Keys typed on the picture belong to the VG5000, not to menu
            // shortcuts; only Alt combinations stay with the menus.
            auto* k = static_cast<QKeyEvent*>(e);
            if (!(k->modifiers() & Qt::AltModifier)) {
                e->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
            if (HandleKey(static_cast<QKeyEvent*>(e), true)) return true;
            break;
        case QEvent::KeyRelease:
            if (HandleKey(static_cast<QKeyEvent*>(e), false)) return true;
            break;

        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
            // The key-ups go elsewhere now (another window, a modal box).
            ReleaseKeys();
            break;
        default:
            if (e->type() == kWarningEvent) {
                ShowPendingWarning(static_cast<WarningEvent*>(e)->number);
                return true;
            }
            break;
    }
    return QMainWindow::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == screen_ && e->type() == QEvent::InputMethod) {
        // A character composed from a dead key, typing by character.
        HandleComposed(static_cast<QInputMethodEvent*>(e)->commitString());
        e->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

bool MainWindow::HandleKey(QKeyEvent* e, bool pressed) {
    if (e->isAutoRepeat()) return true;  // a held key is one press
    // F10 opens the menu bar, as the menus' own key.
    if (e->key() == Qt::Key_F10) {
        if (pressed && !(e->modifiers() & Qt::AltModifier) && !fullScreen_) {
            menuBar()->setActiveAction(menus_[0]->menuAction());
        }
        return true;
    }
    if (!pressed) {
        if (tapsHeld_.remove(e->nativeScanCode())) return true;  // its release is queued already
        if (HandleCharacterKey(e, false)) return true;
        int code = ScanCodeFromX11(static_cast<int>(e->nativeScanCode()));
        if (code) KeyHoldRelease(keys_, desktop_.machine(), KeyIndexForPcKey(desktop_.session.keyMap, code));
        desktop_.run.f1Held = false;
        return true;
    }
    if (e->modifiers() & Qt::AltModifier) return false;  // left to the menus
    switch (e->key()) {
        case Qt::Key_Pause: SetUserPause(!desktop_.session.pause.paused); return true;
        case Qt::Key_Escape: InitProgram(desktop_.machine()); return true;
        case Qt::Key_PageUp: SetFullScreen(true); return true;
        case Qt::Key_PageDown: SetFullScreen(false); return true;
        case Qt::Key_F1: desktop_.run.f1Held = true; return true;
        case Qt::Key_F8: action(Command::QuickRestore)->trigger(); return true;
        case Qt::Key_F9: action(Command::Debugger)->trigger(); return true;
        case Qt::Key_F11: action(Command::QuickSnapshot)->trigger(); return true;
        case Qt::Key_F12: action(Command::QuickScreenshot)->trigger(); return true;
        default: break;
    }
    SetUserPause(false);
    if (HandleCharacterKey(e, true)) return true;
    int code = ScanCodeFromX11(static_cast<int>(e->nativeScanCode()));
    if (!code) return true;
    int index = KeyIndexForPcKey(desktop_.session.keyMap, code);
    if (warp_ && Tappable(index))
        StartTap(e->nativeScanCode(), KeyChord{index, false, false});
    else
        KeyHoldPress(keys_, desktop_.machine(), index);
    return true;
}

bool MainWindow::ChordForCharacter(uint32_t character, KeyChord& chord) const {
    if (!KeyChordFor(character, chord)) return false;
    // A letter shows in the case it was typed: SHIFT gives the other case
    // than the machine's mode.
    bool upper = character >= 'A' && character <= 'Z';
    bool lower = character >= 'a' && character <= 'z';
    if (upper || lower) {
        bool lowerMode = (desktop_.machine().ram[kKeyboardFlags - 0x4000] & 1) != 0;
        chord.shift = upper == lowerMode;
    }
    return true;
}

void MainWindow::PressChord(const KeyChord& chord) {
    if (chord.shift) KeyHoldPress(keys_, desktop_.machine(), KeyChordShiftKey());
    if (chord.ctrl) KeyHoldPress(keys_, desktop_.machine(), KeyChordCtrlKey());
    KeyHoldPress(keys_, desktop_.machine(), chord.key);
}

void MainWindow::ReleaseChord(const KeyChord& chord) {
    KeyHoldRelease(keys_, desktop_.machine(), chord.key);
    if (chord.ctrl) KeyHoldRelease(keys_, desktop_.machine(), KeyChordCtrlKey());
    if (chord.shift) KeyHoldRelease(keys_, desktop_.machine(), KeyChordShiftKey());
}

void MainWindow::TapChord(const KeyChord& chord) {
    PressChord(chord);
    ReleaseChord(chord);
}

void MainWindow::StartTap(quint32 native, const KeyChord& chord) {
    TapChord(chord);
    tapsHeld_[native] = HeldTap{chord, wallClock_.elapsed() + (tapRepeatDelayMs_ > 0 ? tapRepeatDelayMs_ : kRepeatDelayMs)};
}

void MainWindow::RepeatHeldTaps() {
    qint64 now = wallClock_.elapsed();
    for (HeldTap& held : tapsHeld_) {
        if (now < held.nextRepeatMs) continue;
        TapChord(held.chord);
        held.nextRepeatMs = std::max(held.nextRepeatMs + kRepeatPeriodMs, now);
    }
}

void MainWindow::HandleComposed(const QString& text) {
    if (!desktop_.session.settings.typeByCharacter) return;
    SetUserPause(false);
    for (uint32_t character : text.toUcs4()) {
        KeyChord chord{};
        if (ChordForCharacter(character, chord)) TapChord(chord);
    }
}

bool MainWindow::HandleCharacterKey(QKeyEvent* e, bool pressed) {
    if (!desktop_.session.settings.typeByCharacter) return false;
    quint32 native = e->nativeScanCode();
    if (!pressed) {
        auto held = chordsHeld_.find(native);
        if (held == chordsHeld_.end()) return e->key() == Qt::Key_Shift;
        KeyChord chord = held.value();
        chordsHeld_.erase(held);
        ReleaseChord(chord);
        return true;
    }
    // The host's Shift only chooses the character; the chord says whether
    // the VG5000's SHIFT goes with it.
    if (e->key() == Qt::Key_Shift) return true;
    // A dead key types nothing by itself; the letter it makes comes next.
    if (e->key() >= Qt::Key_Dead_Grave && e->key() <= Qt::Key_Dead_Longsolidusoverlay) return true;
    QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) return false;
    // Special keys stay at their place: RET, arrows, DELTA, CTRL, function
    // keys, and the keypad (the joysticks).
    if (e->modifiers() & (Qt::ControlModifier | Qt::KeypadModifier)) return false;
    uint32_t character = text.toUcs4().value(0);
    KeyChord chord{};
    if (!ChordForCharacter(character, chord)) return true;  // nothing on the VG5000 types it
    if (warp_) {
        StartTap(native, chord);
        return true;
    }
    PressChord(chord);
    chordsHeld_[native] = chord;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Asked before anything is torn down: No keeps the window open and the
    // changes in memory. On a signal nobody is asked (they go beside).
    if (!ClosingOnSignal() && !WriteMediaBackOrAgree(desktop_.session) && !ClosingOnSignal()) {
        e->ignore();
        return;
    }
    timer_.stop();
    ShutDown(desktop_);
    e->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) OpenFile(urls.first().toLocalFile());
}

void MainWindow::OpenFile(const QString& path) { OpenDroppedFile(desktop_, path); }
