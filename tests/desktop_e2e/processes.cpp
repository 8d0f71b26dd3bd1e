/*
 * Starts programs with fork and exec, and bounds each wait by a deadline on the monotonic clock.
 * RunCapture joins the parts: it gives StartChild the write end of a pipe, drains the read end,
 * then leaves WaitChild the time that remains. No state is kept between calls, so whoever holds a
 * pid must see that it is reaped.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= gives an empty last entry its turn: with "/bin:" start reaches 5, the size, and the
    // current directory is tried, as for any empty entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate(dirs, start, end - start);
        if (candidate.empty()) candidate.push_back('.');
        candidate.push_back('/');
        candidate.append(name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) return -1;
    // Built before the fork, since allocating in the child would not be async-signal-safe.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;  // the parent, or -1
    // The child: only async-signal-safe work until exec, then _exit. It
    // dies with the test, so a test stopped by a timeout leaves no server.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) dup2(devNull, 0);
    // The copy made by dup2 lacks close-on-exec, so a pipe opened with O_CLOEXEC still reaches the
    // program as its output.
    dup2(options.stdoutFd >= 0 ? options.stdoutFd : devNull, 1);
    if (options.stderrToStdout)
        dup2(1, 2);
    else if (devNull >= 0)
        dup2(devNull, 2);
    if (options.extraFd >= 0) fcntl(options.extraFd, F_SETFD, 0);  // survives exec
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
    for (const std::string& e : options.environment) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    // A failed chdir or exec shows up as exit status 127 in WaitChild; StartChild has already
    // returned a pid.
    _exit(127);
}

int WaitChild(pid_t pid, int timeoutMs) {
    long long deadline = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        // Tested after waitpid, so a timeout of 0 still collects a child that has already ended.
        if (NowMs() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        SleepMs(10);
    }
}

void StopChild(pid_t pid, int graceMs) {
    // kill would take 0 or a negative pid as a group of processes.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    WaitChild(pid, graceMs);  // kills it when it is still there after the grace
}

int RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& output,
               const ChildOptions& given) {
    output.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    ChildOptions options = given;
    options.stdoutFd = fds[1];
    pid_t pid = StartChild(argv, options);
    // Without this close the parent would hold a writer itself and read would never report the
    // end.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    long long deadline = NowMs() + timeoutMs;
    char buffer[4096];
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    long long left = deadline - NowMs();
    return WaitChild(pid, left > 0 ? static_cast<int>(left) : 0);
}
