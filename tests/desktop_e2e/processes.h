// Child processes for the end-to-end test: the X server, the emulator and
// the X tools, each bounded in time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The program's path through PATH (or as given when it holds a '/'); empty
// when it is not there or not executable.
std::string FindProgram(const std::string& name);

struct ChildOptions {
    std::string directory;                 // empty: the current one
    std::vector<std::string> environment;  // NAME=VALUE added to ours
    int stdoutFd = -1;                     // -1: /dev/null
    int extraFd = -1;                      // kept open in the child under its own number
    bool stderrToStdout = false;           // standard error goes with the output (else /dev/null)
};

// Starts argv[0] (a path) with argv; -1 when it cannot be started.
pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& options);
// Waits up to timeoutMs; the exit status, or -1 when it did not end in time
// (the child is then killed) or ended by a signal.
int WaitChild(pid_t pid, int timeoutMs);
// SIGTERM, then SIGKILL when it has not ended within graceMs; reaps it.
void StopChild(pid_t pid, int graceMs);
// Runs to the end (at most timeoutMs) and gives its exit status and output.
int RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& output,
               const ChildOptions& options = {});

// Milliseconds on the monotonic clock.
long long NowMs();
void SleepMs(int ms);
