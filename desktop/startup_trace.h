// KORVEX_TRACE_STARTUP=1 in the environment: the time from the process's
// start to the first emulated picture painted in the window goes to
// standard error, once.
#pragma once

// Called first in main().
void StartupTraceBegin();
// Called when a presented picture has been painted.
void StartupTraceFirstPicture();
