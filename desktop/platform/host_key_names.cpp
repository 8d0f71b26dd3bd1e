#include "desktop/platform/host_key_names.h"

#include <QGuiApplication>
#include <X11/XKBlib.h>

#include "core/keyboard/evdev_scan_codes.h"

QString HostKeyCharacter(int32_t code) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || code <= 0) return QString();
    // The evdev key of the code; X11 numbers keys as evdev + 8.
    int evdev = 0;
    for (int e = 1; e < 248 && !evdev; ++e)
        if (ScanCodeFromEvdev(e) == code) evdev = e;
    if (!evdev) return QString();
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return QString();
    // The map as the server has it now: a layout changed since start-up
    // included (Xlib's own copy follows only the events Qt reads itself).
    XkbDescPtr map = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!map) return QString();
    KeyCode key = static_cast<KeyCode>(evdev + 8);
    KeySym symbol = NoSymbol;
    if (key >= map->min_key_code && key <= map->max_key_code && XkbKeyNumGroups(map, key) > 0) {
        int group = state.group < XkbKeyNumGroups(map, key) ? state.group : 0;
        symbol = XkbKeySymEntry(map, key, 0, group);
    }
    XkbFreeKeyboard(map, 0, True);
    // Latin-1 key symbols are their code points; others carry theirs above 0x01000000.
    char32_t character = 0;
    if (symbol >= 0x21 && symbol <= 0x7E)
        character = static_cast<char32_t>(symbol);
    else if (symbol >= 0xA1 && symbol <= 0xFF)
        character = static_cast<char32_t>(symbol);
    else if (symbol >= 0x01000100 && symbol <= 0x0110FFFF)
        character = static_cast<char32_t>(symbol - 0x01000000);
    if (!character) return QString();
    return QString::fromUcs4(&character, 1).toUpper();
}
