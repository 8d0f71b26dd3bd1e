/*
 * Hands out the settings record registered last, or built-in defaults before that.
 */
#include "desktop/preferences.h"

namespace {
Settings defaults{};
Settings* inForce = &defaults;
}  // namespace

void UsePreferences(Settings& settings) { inForce = &settings; }

Settings& Preferences() { return *inForce; }
