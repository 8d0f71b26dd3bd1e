#include "desktop/windows/tool_windows.h"

void OpenToolWindow(int id) {
    switch (id) {
        default: break;
    }
}

void CloseToolWindows() {}
