// The dialogs and tool windows opened from the main window's commands. The
// main window owns one ToolWindows; it opens each modeless tool window once
// at most, as a child of the main window that deletes itself on closing,
// and runs the modal dialogs (settings, About) until they close.
#pragma once

#include <QPointer>

#include "desktop/commands.h"

class DebuggerWindow;
class GraphicKeyboardWindow;
class HelpWindow;
class KeyMapWindow;
class KeyboardSimWindow;
class TapeWindow;
class QWidget;
struct Desktop;

class ToolWindows {
public:
    // The windows are owned by owner and work on desktop's machine.
    ToolWindows(QWidget* owner, Desktop& desktop) : owner_(owner), desktop_(desktop) {}

    // Opens the window of a command (keyboard simulation, settings, key map,
    // graphic keyboard, tape unit, debugger, help, About); a window already
    // open is raised, the key map refreshed, the debugger and the graphic
    // keyboard left as they are. Other commands do nothing.
    void Open(Command command);
    // Closes every open tool window (program exit).
    void CloseAll();

    // The open windows, null when closed.
    KeyboardSimWindow* keyboardSim() const;
    TapeWindow* tape() const;
    KeyMapWindow* keyMap() const;
    GraphicKeyboardWindow* graphicKeyboard() const;
    DebuggerWindow* debugger() const;
    HelpWindow* help() const;

    // The key the mapping window assigns (0-74), kept while it is closed.
    int keyMapSelection = 0;

private:
    void OpenKeyboardSim();
    void OpenTape();
    void OpenKeyMap();
    void OpenGraphicKeyboard();
    void OpenDebugger();
    void OpenHelp();

    QWidget* owner_;
    Desktop& desktop_;
    QPointer<KeyboardSimWindow> keyboardSim_;
    QPointer<TapeWindow> tape_;
    QPointer<KeyMapWindow> keyMap_;
    QPointer<GraphicKeyboardWindow> graphicKeyboard_;
    QPointer<DebuggerWindow> debugger_;
    QPointer<HelpWindow> help_;
};
