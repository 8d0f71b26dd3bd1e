// The preferences of the desktop's session, for the code that shows them
// without the Desktop record at hand: the texts' language, the picture's
// zoom and smoothing, the boxes' questions. The Desktop record names its
// session's when it is made; until then they are the defaults.
#pragma once

#include "core/settings/settings.h"

void UsePreferences(Settings& settings);
Settings& Preferences();
