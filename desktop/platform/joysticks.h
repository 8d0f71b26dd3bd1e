// Host joysticks 0 and 1 through SDL, polled from the emulation timer;
// pads connected later are picked up.
#pragma once

void InitJoysticks();
void PollJoysticks();
