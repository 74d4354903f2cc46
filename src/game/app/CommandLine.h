#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// LaunchOptions is what the `rackmoor` command was asked to do. Fields that later subsystems
// consume (rule, level, opponent, server, screenshot) are only stored here.
struct LaunchOptions {
    bool headless = false;
    uint64_t frames = 0;           // 0: run until the window closes or the game ends
    std::optional<uint32_t> seed;  // unset: seeded from the system's entropy
    std::string dataDir;           // "": $XDG_DATA_HOME/rackmoor, else ~/.local/share/rackmoor
    std::string server;            // game-server base address; "": the built-in default
    std::string screenshot;        // PNG file written from the last frame
    int rule = 0;                  // 0: not given; 1 eight-ball, 2 nine-ball, 4 challenge level
    int level = 0;                 // 0: not given; challenge level 1-60
    std::string opponent;          // "": not given; human, easy, medium, hard or online
    bool records = false;          // print the saved records and exit
    bool probe = false;            // send the four server requests, print them as JSON lines, exit
    std::vector<std::pair<std::string, std::string>> settings;  // --setting KEY=VALUE: store them, exit
    std::string inputFile;                                      // injected keys and touches
    std::string eventsFile;  // JSON lines of notable moments (docs/events.md); "": none
    std::string shotsFile;   // shot script played headless (docs/shot-script.md)
    std::string traceFile;   // where the shot trace goes; "": standard output
    bool showcase = false;   // open the renderer showcase instead of the menu
    std::string mode;        // "": not given; "levels" opens the level selection, "tutorial" the guided shot
    std::optional<std::array<int, 2>> bots;  // strengths (0-2) of two computer players, headless
    int games = 0;                  // games played by --bots or --bots-online; 0: not given (one game)
    std::optional<int> style;       // --style: play style (0-7) of a locally made-up online opponent
    std::optional<int> botsOnline;  // --bots-online: style 0-7 measured headless, -1 all eight
    int opponentScore = -1;         // --opponent-score: the online opponent's experience; -1 not given
    std::optional<std::array<float, 2>> aim;   // table point the opening sight is aimed at; nothing is shot
    std::optional<std::array<int, 2>> window;  // window client size in pixels; unset: 1280 x 720
};

// CommandLineResult is the outcome of parsing: either options to run with, or text to print and
// the exit status to end with (help, version, a bad command line).
struct CommandLineResult {
    bool run = false;
    LaunchOptions options;
    int exitCode = 0;
    std::string out;  // for stdout
    std::string err;  // for stderr
};

// CommandLine turns the arguments of `rackmoor` into LaunchOptions. The options are one table, so
// adding one is one entry. Both "--opt VALUE" and "--opt=VALUE" are accepted; an unknown option,
// a missing value, a bad value or options that do not go together give exit status 2 with one
// error line (quoting at most a short, printable excerpt of what was typed) and a pointer to
// --help.
class CommandLine {
public:
    // argv[0] is the program name and is skipped.
    static CommandLineResult parse(int argc, const char* const* argv);
    static CommandLineResult parse(const std::vector<std::string>& args);
    // The usage text listing every option.
    static std::string usage();
    // The default data folder: $XDG_DATA_HOME/rackmoor, else $HOME/.local/share/rackmoor, else the
    // same under the home folder of the password database; "" when there is no home at all.
    static std::string defaultDataDir();
};
