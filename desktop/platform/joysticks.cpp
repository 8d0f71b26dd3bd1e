/*
 * Feeds up to two SDL joysticks into the emulated machine's inputs. Initialisation fills the two
 * slots; after that each poll drains SDL's events, reassigns the slots when a device came or went,
 * and passes on only the values that differ from the last ones sent. InitJoysticks has to succeed
 * first, since polling does nothing until ready is set.
 */
#include "desktop/platform/joysticks.h"

#include <SDL.h>

#include "core/machine/machine.h"

namespace {
SDL_Joystick* pads[2] = {nullptr, nullptr};
bool ready = false;
// -1 lies outside the values read (0..65535 for an axis, 0 or 1 for the buttons), so a newly
// opened pad's first poll is always passed on.
int lastPosition[2][2] = {{-1, -1}, {-1, -1}};
int lastButton[2] = {-1, -1};

// Opens pads for free slots among the devices SDL sees now.
void Attach() {
    for (int slot = 0; slot < 2; ++slot) {
        if (pads[slot] && !SDL_JoystickGetAttached(pads[slot])) {
            SDL_JoystickClose(pads[slot]);
            pads[slot] = nullptr;
            lastPosition[slot][0] = lastPosition[slot][1] = -1;
            lastButton[slot] = -1;
        }
    }
    int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        bool inUse = false;
        for (SDL_Joystick* p : pads)
            if (p && SDL_JoystickInstanceID(p) == id) inUse = true;
        // Device indexes shift as pads come and go, so the instance id decides whether one is
        // already open; without this check one pad could fill both slots.
        if (inUse) continue;
        for (int slot = 0; slot < 2; ++slot) {
            if (!pads[slot]) {
                pads[slot] = SDL_JoystickOpen(device);
                break;
            }
        }
    }
}
}  // namespace

void InitJoysticks() {
    // SDL would turn SIGINT and SIGTERM into a quit event nobody reads, and
    // the program could then not be stopped that way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (ready) Attach();
}

void PollJoysticks(Vg5000& m) {
    if (!ready) return;
    SDL_Event event;
    bool changed = false;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) changed = true;
    if (changed) Attach();
    SDL_JoystickUpdate();
    for (int slot = 0; slot < 2; ++slot) {
        SDL_Joystick* p = pads[slot];
        if (!p) continue;
        // SDL axes run -32768..32767; the machine expects 0..65535.
        int x = SDL_JoystickGetAxis(p, 0) + 32768;
        int y = SDL_JoystickGetAxis(p, 1) + 32768;
        if (x != lastPosition[slot][0] || y != lastPosition[slot][1]) {
            SetJoystickPosition(m, slot, x, y);
            lastPosition[slot][0] = x;
            lastPosition[slot][1] = y;
        }
        int buttons = SDL_JoystickNumButtons(p);
        int pressed = 0;
        for (int b = 0; b < buttons; ++b) pressed |= SDL_JoystickGetButton(p, b);
        if (pressed != lastButton[slot]) {
            uint8_t& latch = m.portLatch[7 + slot];
            // Bit 0x10 is low while any button is held: 0xFF becomes 0xEF, and the latch's other
            // bits stay as they are.
            latch = pressed ? (latch & ~0x10) : (latch | 0x10);
            lastButton[slot] = pressed;
        }
    }
}
