/*
 * Starts a program with fork and execv, with its output sent to files and root given up on
 * request, and collects its exit status. The constructor forks, wait() polls for the end, and
 * run() joins the two. Once wait() has collected the status, _reaped stops signal() and the
 * destructor from touching the pid, which the system may by then have given to another process.
 */
#include "server/support/ChildProcess.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace servertest {

uid_t ChildProcess::unprivilegedUid() {
    if (geteuid() != 0) {
        return geteuid();
    }
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

gid_t ChildProcess::unprivilegedGid() {
    if (geteuid() != 0) {
        return getegid();
    }
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Looked up before the fork: getpwnam may need a lock that another thread holds, and in the
    // child that thread would no longer exist to release it.
    uid_t uid = unprivilegedUid();
    gid_t gid = unprivilegedGid();
    bool drop = options.dropRoot && geteuid() == 0;
    _pid = fork();
    if (_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (_pid == 0) {
        // Opened before root is given up, so the files can lie where the unprivileged account may
        // not write.
        int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) dup2(out, 1);
        if (err >= 0) dup2(err, 2);
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        // The signal mask survives fork and exec. A signal blocked in the test program would
        // otherwise stay blocked in the server.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The group goes first, because after setuid the process may no longer change it. Both
        // come before prctl, since a change of credentials clears the parent-death signal.
        if (drop && (setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(126);
        }
        // A test program that dies (a crash, a kill) takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Catches a parent that died before prctl took effect, for which no signal would come.
        if (getppid() == 1) {
            _exit(125);
        }
        // execv returns only when it fails.
        execv(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (_pid > 0 && !_reaped) {
        ::kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

void ChildProcess::signal(int number) {
    if (_pid > 0 && !_reaped) {
        ::kill(_pid, number);
    }
}

int ChildProcess::wait(int timeoutMs) {
    if (_reaped || _pid <= 0) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Checked before the deadline, so wait(0) is a single poll without sleeping.
        pid_t done = waitpid(_pid, &status, WNOHANG);
        if (done == _pid) {
            _reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::run(const std::vector<std::string>& argv, const Options& options, int timeoutMs) {
    ChildProcess child(argv, options);
    // After a time-out the destructor kills and reaps the child.
    return child.wait(timeoutMs);
}

}  // namespace servertest
