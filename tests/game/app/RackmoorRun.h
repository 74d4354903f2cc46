// Runs the built `rackmoor` binary through the shell as a user would, capturing both streams.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace rackmoor_run {

struct Outcome {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The non-empty lines of text (an --events file: one event a line).
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The first of events, from `from` on, holding every one of the parts; npos when none does.
inline size_t find(const std::vector<std::string>& events, std::initializer_list<const char*> parts,
                   size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i) {
        bool all = true;
        for (const char* p : parts) all = all && events[i].find(p) != std::string::npos;
        if (all) return i;
    }
    return std::string::npos;
}

// Runs `env rackmoor args`; the streams go through files in scratch.
inline Outcome runRackmoor(const TempDir& scratch, const std::string& args, const std::string& env = "") {
    const std::string command = env + " " + RACKMOOR_BINARY_DIR "/rackmoor " + args + " >" +
                                scratch.file("out") + " 2>" + scratch.file("err");
    Outcome outcome;
    const int raw = std::system(command.c_str());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(scratch.file("out"));
    outcome.err = readFile(scratch.file("err"));
    return outcome;
}

}  // namespace rackmoor_run

// Running the binary as a separate process that the test signals and waits for.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace rackmoor_run {

// Starts `rackmoor args` with its streams in scratch's "out" and "err". env holds "NAME=VALUE"
// to set and "-NAME" to unset; `blocked` signals stay blocked in the child across exec, so they
// stay pending until the program unblocks them. Returns the child's pid.
inline pid_t spawnRackmoor(const TempDir& scratch, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}, const std::vector<int>& blocked = {}) {
    const std::string binary = RACKMOOR_BINARY_DIR "/rackmoor";
    const std::string out = scratch.file("out"), err = scratch.file("err");
    // Blocked before the fork, so that the child holds them blocked from its first instruction.
    sigset_t set, old;
    sigemptyset(&set);
    for (int signal : blocked) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        return pid;
    }
    for (const std::string& change : env) {
        if (!change.empty() && change[0] == '-')
            ::unsetenv(change.c_str() + 1);
        else if (size_t eq = change.find('='); eq != std::string::npos)
            ::setenv(change.substr(0, eq).c_str(), change.c_str() + eq + 1, 1);
    }
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
}

// Polls until done() holds; false when it did not within the timeout (generous: the machine may
// be loaded).
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for the child to end; its raw wait status, or -1 when it had to be killed (timeout).
inline int waitForExit(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    int raw = 0;
    const bool ended = waitUntil([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, timeout);
    if (ended) return raw;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    return -1;
}

}  // namespace rackmoor_run
