// The main window: the emulated screen between the menu bar and a status
// bar of four parts (machine, tape, SD card, pause or maximum speed), the
// 20 ms timer that drives the emulation, the PC
// keyboard, the menu commands and the shortcuts.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <array>

#include "core/keyboard/key_chords.h"
#include "core/keyboard/key_hold.h"
#include "core/shell/rewind.h"
#include "core/shell/settings_file.h"
#include "desktop/commands.h"
#include "desktop/windows/tool_windows.h"

class QAction;
class QMenu;
class ScreenView;
struct Desktop;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window of desktop's machine; every window it opens gets desktop too.
    explicit MainWindow(Desktop& desktop);
    ~MainWindow() override;

    Desktop& desktop() const { return desktop_; }

    void ApplyLanguage();
    void RefreshStatusBar();
    // The last part: "Pause", the measured speed at maximum speed, or nothing.
    void RefreshSpeedSign();
    void UpdateMenuState();
    void ResizeWindow();
    // Whether a zoom's picture fits the screen with the window around it.
    bool ZoomFits(int widthPercent, int heightPercent) const;
    // The zoom the normal (not maximised, not full-screen) window shows: the
    // settings' own unless the user resized the window.
    ZoomPercents NormalZoom() const;
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen_; }
    void PresentFrame();
    void PostWarning(int messageNumber);
    // Pause as the user sees it: menu check mark and the machine's flag.
    void SetUserPause(bool on);
    // A file handed over on the command line or dropped on the window.
    void OpenFile(const QString& path);
    // Starts the emulation timer (after the first ColdStart).
    void Start();
    // Every emulated key the PC keyboard holds goes up (focus lost, a modal
    // box, the pause).
    void ReleaseKeys();
    const KeyHold& keyHold() const { return keys_; }
    // The wall-clock delay before a key tapped at maximum speed and still
    // held repeats; 0 is the firmware's (tests lengthen it, so that a slow
    // machine cannot reach it while they hold a key).
    void SetTapRepeatDelay(qint64 ms) { tapRepeatDelayMs_ = ms; }
    // One second back through the ring of the last minute; the picture
    // shows where it lands and the run goes on from there.
    void Rewind();
    const RewindRing& rewindRing() const { return rewind_; }
    RewindRing& rewindRing() { return rewind_; }

    ScreenView* screen() const { return screen_; }
    // The dialogs and tool windows the commands open.
    ToolWindows& tools() { return tools_; }
    // The action of a command (the window holds one for each).
    QAction* action(Command command) const { return actions_[static_cast<int>(command)]; }
    QString statusText(int part) const;
    bool warpEnabled() const { return warp_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a VG5000 key
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildMenu();
    void FitStatusBar();
    void OnTick();
    bool HandleKey(QKeyEvent* e, bool pressed);
    // Typing by character: the chord of the key's text, pressed or released;
    // false when the key is left to its position.
    bool HandleCharacterKey(QKeyEvent* e, bool pressed);
    // Typing by character: a composed character (a dead key and a letter)
    // from the input method, typed as a tap.
    void HandleComposed(const QString& text);
    // The chord for a character as the PC typed it, letters in their case.
    bool ChordForCharacter(uint32_t character, KeyChord& chord) const;
    void PressChord(const KeyChord& chord);
    void ReleaseChord(const KeyChord& chord);
    // Press and release queued at once: the machine sees one key stroke,
    // however long the host key stays down.
    void TapChord(const KeyChord& chord);
    // At maximum speed a press is a tap (the emulated seconds of a real press
    // would repeat it), followed by repeats in real time while held.
    void StartTap(quint32 native, const KeyChord& chord);
    void RepeatHeldTaps();
    void ShowPendingWarning(int messageNumber);
    void SetWarp(bool on);

    Desktop& desktop_;
    ScreenView* screen_;
    QLabel* statusParts_[4];
    QMenu* menus_[kMenuCount];
    std::array<QAction*, kCommandCount> actions_{};
    ToolWindows tools_{this, desktop_};
    QTimer timer_;
    KeyHold keys_;
    RewindRing rewind_;
    // Typing by character: the keys each held host key pressed, by its
    // native scan code, so its release lifts them whatever the text says then.
    QMap<quint32, KeyChord> chordsHeld_;
    // Keys tapped at maximum speed and still held, with the wall-clock time
    // (ms) of their next repeat.
    struct HeldTap {
        KeyChord chord;
        qint64 nextRepeatMs;
    };
    QMap<quint32, HeldTap> tapsHeld_;
    QElapsedTimer wallClock_;
    qint64 tapRepeatDelayMs_ = 0;  // 0: the firmware's delay
    QSize requestedPicture_;  // picture area asked for by the last ResizeWindow
    QSize shownPicture_;      // the area it gave: the largest that fits the screen
    bool fullScreen_ = false;
    bool maximisedBeforeFullScreen_ = false;
    bool warp_ = false;
    bool warningShown_ = false;
    qint64 lastWarpPresent_ = 0;
    QElapsedTimer warpClock_;
    long long warpSamples_ = 0;  // emulated since warpClock_ started
    int warpPercent_ = 100;
};

extern MainWindow* mainWindow;
