// Runs the built `rackmoor` binary through the shell as a user would, capturing both streams.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
