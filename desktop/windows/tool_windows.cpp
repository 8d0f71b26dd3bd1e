#include "desktop/windows/tool_windows.h"

#include "desktop/windows/about_box.h"
#include "desktop/windows/debugger_window.h"
#include "desktop/windows/graphic_keyboard_window.h"
#include "desktop/windows/key_map_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop/windows/tape_window.h"

void OpenToolWindow(Command command) {
    switch (command) {
        case Command::SimulateKeyboard: OpenKeyboardSimWindow(); break;
        case Command::Settings: RunSettingsDialog(); break;
        case Command::KeyMap: OpenKeyMapWindow(); break;
        case Command::GraphicKeyboard: OpenGraphicKeyboardWindow(); break;
        case Command::TapeUnit: OpenTapeWindow(); break;
        case Command::Debugger: OpenDebuggerWindow(); break;
        case Command::Help: OpenHelpWindow(); break;
        case Command::About: RunAboutBox(); break;
        default: break;
    }
}

void CloseToolWindows() {
    CloseKeyboardSimWindow();
    CloseTapeWindow();
    CloseHelpWindow();
    if (debuggerWindow) debuggerWindow->close();
    if (keyMapWindow) keyMapWindow->close();
    if (graphicKeyboardWindow) graphicKeyboardWindow->close();
}
