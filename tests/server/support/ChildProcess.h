#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace servertest {

// A program the tests start: its output goes to files, it is stopped (and reaped) by the end
// of the object at the latest.
class ChildProcess {
public:
    struct Options {
        std::string stdoutFile = "/dev/null";
        std::string stderrFile = "/dev/null";
        // When running as root: the unprivileged account to run as (PostgreSQL refuses root).
        bool dropRoot = false;
    };

    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    void signal(int number);
    // Waits up to timeoutMs for the exit; gives the exit status, -1 for a time-out, 128+n for
    // a death by signal n.
    int wait(int timeoutMs);

    // Runs argv to its end (at most timeoutMs) and gives its exit status as wait() does.
    static int run(const std::vector<std::string>& argv, const Options& options, int timeoutMs);

    // The uid and gid dropRoot switches to (the caller's own when not root).
    static uid_t unprivilegedUid();
    static gid_t unprivilegedGid();

private:
    pid_t _pid = -1;
    bool _reaped = false;
};

}  // namespace servertest
