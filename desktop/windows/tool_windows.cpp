/*
 * Routes main-menu command numbers to the functions that open the matching windows, and closes six
 * of those eight windows together; the settings dialog and the about box are opened here but not
 * closed here.
 */
#include "desktop/windows/tool_windows.h"

#include "desktop/windows/about_box.h"
#include "desktop/windows/debugger_window.h"
#include "desktop/windows/graphic_keyboard_window.h"
#include "desktop/windows/key_map_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop/windows/tape_window.h"

void OpenToolWindow(int id) {
    switch (id) {
        case 9009: OpenKeyboardSimWindow(); break;
        case 9101: RunSettingsDialog(); break;
        case 9102: OpenKeyMapWindow(); break;
        case 9201: OpenGraphicKeyboardWindow(); break;
        case 9202: OpenTapeWindow(); break;
        case 9203: OpenDebuggerWindow(); break;
        case 9301: OpenHelpWindow(); break;
        case 9302: RunAboutBox(); break;
        // An id without a case opens nothing and reports nothing.
        default: break;
    }
}

void CloseToolWindows() {
    CloseKeyboardSimWindow();
    CloseTapeWindow();
    CloseHelpWindow();
    // These three are reached through global pointers, so each is tested first, as a null one has
    // no window to close.
    if (debuggerWindow) debuggerWindow->close();
    if (keyMapWindow) keyMapWindow->close();
    if (graphicKeyboardWindow) graphicKeyboardWindow->close();
}
