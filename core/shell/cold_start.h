// The cold start: the machine powered on with the configuration in force,
// the key map and both media read again from their files, the program reset.
#pragma once

struct Vg5000;

void ColdStart(Vg5000& m);
