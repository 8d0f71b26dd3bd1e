/*
 * Turns a menu command into a window on screen. Open picks the handler: modal dialogs run inside
 * the call, while modeless windows are kept in QPointer members. Those pointers turn null when
 * their window is destroyed, so a null test is enough to choose between building a window and
 * reusing it.
 */
#include "desktop/windows/tool_windows.h"

#include <initializer_list>

#include "desktop/windows/about_box.h"
#include "desktop/windows/debugger_window.h"
#include "desktop/windows/graphic_keyboard_window.h"
#include "desktop/windows/key_map_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop/windows/tape_window.h"

void ToolWindows::Open(Command command) {
    switch (command) {
        case Command::SimulateKeyboard: OpenKeyboardSim(); break;
        case Command::Settings: RunSettingsDialog(desktop_); break;
        case Command::KeyMap: OpenKeyMap(); break;
        case Command::GraphicKeyboard: OpenGraphicKeyboard(); break;
        case Command::TapeUnit: OpenTape(); break;
        case Command::Debugger: OpenDebugger(); break;
        case Command::Help: OpenHelp(); break;
        case Command::About: RunAboutBox(); break;
        default: break;
    }
}

// Uses close() rather than delete, so each window still gets its close event.
void ToolWindows::CloseAll() {
    // Each deletes itself on closing; the pointers follow.
    for (QWidget* w : std::initializer_list<QWidget*>{keyboardSim(), tape(), help(), debugger(), keyMap(),
                                                      graphicKeyboard()})
        if (w) w->close();
}

// The accessors are defined here because converting a QPointer needs the full window class, which
// the header only forward declares.
KeyboardSimWindow* ToolWindows::keyboardSim() const { return keyboardSim_; }
TapeWindow* ToolWindows::tape() const { return tape_; }
KeyMapWindow* ToolWindows::keyMap() const { return keyMap_; }
GraphicKeyboardWindow* ToolWindows::graphicKeyboard() const { return graphicKeyboard_; }
DebuggerWindow* ToolWindows::debugger() const { return debugger_; }
HelpWindow* ToolWindows::help() const { return help_; }

namespace {
// A modeless window shown in front and given the focus.
void Raise(QWidget* w) {
    // On a window already visible show() changes nothing; the next two calls bring it forward.
    w->show();
    w->raise();
    w->activateWindow();
}
}  // namespace

void ToolWindows::OpenKeyboardSim() {
    if (!keyboardSim_) keyboardSim_ = new KeyboardSimWindow(desktop_, owner_);
    Raise(keyboardSim_);
}

void ToolWindows::OpenTape() {
    if (!tape_) tape_ = new TapeWindow(desktop_, owner_);
    Raise(tape_);
}

void ToolWindows::OpenHelp() {
    if (!help_) help_ = new HelpWindow(owner_);
    Raise(help_);
}

// ShowWindow stands in for Raise and runs for new and open windows alike.
void ToolWindows::OpenKeyMap() {
    if (!keyMap_) keyMap_ = new KeyMapWindow(desktop_, owner_, keyMapSelection);
    keyMap_->ShowWindow();
}

// A null result leaves the pointer empty, so the next command tries again.
void ToolWindows::OpenGraphicKeyboard() {
    if (!graphicKeyboard_) graphicKeyboard_ = OpenGraphicKeyboardWindow(desktop_, owner_);
}

// Storing a refusal's null would lose the first window for CloseAll.
void ToolWindows::OpenDebugger() {
    // One at a time: the debugger refuses a second opening while the first
    // holds the machine.
    if (DebuggerWindow* window = OpenDebuggerWindow(desktop_, owner_)) debugger_ = window;
}
