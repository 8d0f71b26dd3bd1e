// Host joysticks 0 and 1 through SDL, polled from the emulation timer;
// pads connected later are picked up.
#pragma once

struct Vg5000;

void InitJoysticks();
// Sets the machine's joystick inputs from the pads.
void PollJoysticks(Vg5000& m);
