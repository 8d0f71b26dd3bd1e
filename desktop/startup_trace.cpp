/*
 * Measures how long the program takes to show its first picture and prints that once to standard
 * error. The begin call reads the environment switch and notes the time; the first-picture call,
 * made for later pictures too, reports two spans: from that note, and from the process's creation
 * as /proc tells it.
 */
#include "desktop/startup_trace.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
bool tracing = false;
bool reported = false;
std::chrono::steady_clock::time_point mainEntered;

// Seconds since boot of the process's start (field 22 of /proc/self/stat)
// and of now, in clock ticks; -1 where /proc cannot tell.
long long ProcessAgeMs() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buffer[1024];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The command name may hold blanks: fields are counted after its ')'.
    char* p = buffer;
    // The last ')' counts, as the name may itself hold brackets.
    for (char* q = buffer; *q; ++q)
        if (*q == ')') p = q + 1;
    unsigned long long start = 0;
    // The name is field 2, so the first turn of the loop makes this 3.
    int field = 2;
    while (*p && field < 22) {
        while (*p == ' ') ++p;
        ++field;
        if (field == 22) {
            start = std::strtoull(p, nullptr, 10);
            break;
        }
        while (*p && *p != ' ') ++p;
    }
    if (field != 22) return -1;
    double uptime = 0;
    f = std::fopen("/proc/uptime", "r");
    if (!f) return -1;
    bool read = std::fscanf(f, "%lf", &uptime) == 1;
    std::fclose(f);
    long ticks = sysconf(_SC_CLK_TCK);
    if (!read || ticks <= 0) return -1;
    // With 100 ticks a second, an uptime of 100.50 s and a start at tick 10000 give 100500 -
    // 100000 = 500 ms.
    return static_cast<long long>(uptime * 1000.0) - static_cast<long long>(start) * 1000 / ticks;
}
}  // namespace

void StartupTraceBegin() {
    const char* value = std::getenv("KORVEX_TRACE_STARTUP");
    // Unset, empty or beginning with 0 means off.
    tracing = value && *value && *value != '0';
    mainEntered = std::chrono::steady_clock::now();
}

void StartupTraceFirstPicture() {
    if (!tracing || reported) return;
    reported = true;
    auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           mainEntered)
                         .count();
    std::fprintf(stderr, "korvex: first picture %lld ms after main(), %lld ms after the process started\n",
                 static_cast<long long>(sinceMain), ProcessAgeMs());
}
