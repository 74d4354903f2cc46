#pragma once

// Runs a child process that reports numbers through a pipe until it is killed with SIGKILL at a
// chosen moment: for tests that a writer killed at any point leaves loadable files behind.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>

struct KilledChild {
    std::string failure;            // empty when the child ran until it was killed
    std::optional<int> lastReport;  // the last number the child wrote, if any
};

// Forks; the child runs body(reportFd), which writes ints to reportFd and must not return (it
// loops until killed, or _exits with a code of its own when something fails). The delay counts
// from the child's first report (waited for up to ten seconds), so every run makes progress even
// on a slow, busy disk; then the child is killed and reaped, and the numbers it wrote are read
// back.
inline KilledChild runAndKill(const std::function<void(int reportFd)>& body,
                              std::chrono::milliseconds delay) {
    KilledChild result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.failure = "no pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.failure = "no fork";
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(1);
    }
    ::close(fds[1]);
    pollfd first{fds[0], POLLIN, 0};
    ::poll(&first, 1, 10000);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status))
        result.failure = "stopped by itself with " + std::to_string(WEXITSTATUS(status));
    for (int n = 0; ::read(fds[0], &n, sizeof n) == sizeof n;) result.lastReport = n;
    ::close(fds[0]);
    return result;
}
