// The commands of the main window: the menu items, the quick keys (F8,
// F11, F12) and the maximum speed. The main window holds one QAction for
// each; the menu bar is laid out from the table below.
#pragma once

#include "core/shell/texts.h"

enum class Command : int {
    LoadTape,
    UnloadTape,
    LoadSd,
    UnloadSd,
    SimulateKeyboard,
    SaveScreenshot,
    SaveSnapshot,
    RestoreSnapshot,
    OpenFilesFolder,
    Pause,
    InitProgram,
    ColdStart,
    MaximumSpeed,
    Rewind,
    Quit,
    Settings,
    KeyMap,
    GraphicKeyboard,
    TapeUnit,
    Debugger,
    Help,
    About,
    QuickRestore,     // F8
    QuickSnapshot,    // F11
    QuickScreenshot,  // F12
};
constexpr int kCommandCount = static_cast<int>(Command::QuickScreenshot) + 1;

// The menu bar's four menus, File, Options, Tools and Help.
constexpr int kMenuCount = 4;
extern const TextPair menuTitles[kMenuCount];

// An item of the menu bar, in the order the items appear. The shortcut is
// shown beside the item; the window's own keys (F-keys, Esc, Pause) are
// handled by the main window, the Alt combinations by the action.
struct MenuItem {
    int menu;  // 0-3, index of menuTitles
    Command command;
    TextPair text;
    const char* shortcut = nullptr;  // key name in the portable form ("F12", "Esc"); null: none
    bool separatorBefore = false;
    bool initiallyGrayed = false;
    bool checkable = false;
    bool everyWindow = false;  // the shortcut also works from the tool windows
};
constexpr int kMenuItemCount = 22;
extern const MenuItem menuItems[kMenuItemCount];

// The menu item of a command; null for the quick keys, which have none.
const MenuItem* MenuItemOf(Command command);
