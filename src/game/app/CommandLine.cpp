/*
 * Turns the command line into LaunchOptions, or into a text to print when nothing is to be run.
 * One table describes the options: parse looks each argument up in it and lets the entry check and
 * store the value, and usage prints the help from the same entries. Rules that involve several
 * options are tested after the whole line has been read, so the order of typing does not matter to
 * them. The data folder is filled in last, and only then is the result marked to run.
 */
#include "game/app/CommandLine.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "engine/core/TextExcerpt.h"
#include "game/services/ServerSettings.h"

#ifndef RACKMOOR_VERSION
// Must be a string literal: parse joins it to the neighbouring literals to form the version line.
#define RACKMOOR_VERSION "unknown"
#endif

namespace {

// Applies an option's value; returns "" or what is wrong with the value.
using Apply = std::function<std::string(LaunchOptions&, const std::string&)>;

// One row of the option table. A valueName makes parse demand a value and also appears in the
// help. Rows whose apply is null, help and version, have to be handled by name in parse before it
// calls apply, because calling an empty std::function throws.
struct OptionSpec {
    const char* name;       // without the leading "--"
    const char* valueName;  // nullptr for a flag
    const char* help;
    Apply apply;
};

// Parses a whole decimal integer in [lo, hi].
template <class T>
bool parseInteger(const std::string& text, T lo, T hi, T& out) {
    // from_chars skips no blanks and takes no plus sign, and reports a number too large for T as
    // an error. The test of ptr refuses trailing text such as "12x". On failure out keeps its old
    // value, so callers may pass an option field directly.
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) return false;
    out = value;
    return true;
}

// Parses a plain decimal number (sign, digits, point, exponent; no "inf", "nan" or hex) in [lo, hi].
bool parseReal(const std::string& text, double lo, double hi, double& out) {
    // The character filter runs first because strtod itself would accept leading blanks, "inf" and
    // hex numbers.
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // A remainder means the text was not one number: "1-2" stops at the minus sign, and a lone "e"
    // converts nothing. The range is written as a negated test so that a NaN would fail it, and an
    // overflow such as "1e400" becomes infinite and falls outside it.
    if (*end || !(value >= lo && value <= hi)) return false;
    out = value;
    return true;
}

// Splits "A,B" at its first comma; false when there is no comma.
bool splitPair(const std::string& text, std::string& first, std::string& second) {
    // Only the first comma splits: "1,2,3" gives "1" and "2,3", and the number parser then refuses
    // the second half. Either half may be empty.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
    return true;
}

// The shared apply step of the folder and file options. It checks for emptiness only; whether the
// path can be used is not tested here.
std::string notEmpty(const std::string& value, std::string& field) {
    if (value.empty()) return "must not be empty";
    field = value;
    return "";
}

const std::vector<OptionSpec>& optionTable() {
    // Built on the first call and constant from then on, so the pointers findOption returns stay
    // valid. The order of the rows is the order of the help text.
    static const std::vector<OptionSpec> table = {
        {"help", nullptr, "print this help and exit", nullptr},
        {"version", nullptr, "print the version and exit", nullptr},
        {"headless", nullptr, "run without a window, as fast as possible",
         [](LaunchOptions& o, const std::string&) {
             o.headless = true;
             return std::string();
         }},
        {"frames", "N", "run N frames (1-1000000000), then exit",
         [](LaunchOptions& o, const std::string& v) {
             return parseInteger<uint64_t>(v, 1, 1000000000, o.frames)
                        ? std::string()
                        : "expects a whole number from 1 to 1000000000";
         }},
        {"seed", "N", "seed every random draw with N (0-4294967295), so a run repeats",
         [](LaunchOptions& o, const std::string& v) {
             // Parsed into a local first, so the option is assigned only from a valid number.
             uint32_t seed = 0;
             if (!parseInteger<uint32_t>(v, 0, UINT32_MAX, seed))
                 return std::string("expects a whole number from 0 to 4294967295");
             o.seed = seed;
             return std::string();
         }},
        {"data-dir", "DIR", "folder for the settings store and written files",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.dataDir); }},
        {"server", "URL", "game-server base address (http:// or https://)",
         [](LaunchOptions& o, const std::string& v) {
             // rfind with position 0 is a test for a prefix. It is case-sensitive and looks at
             // nothing beyond the scheme.
             if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                 return std::string("expects an address starting with http:// or https://");
             o.server = v;
             return std::string();
         }},
        {"screenshot", "FILE", "write the last frame as a PNG picture",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.screenshot); }},
        {"rule", "R", "rule set: 1 eight-ball, 2 nine-ball, 4 challenge level",
         [](LaunchOptions& o, const std::string& v) {
             // The range check lets 3 through, so it is excluded separately. 0 is refused, which
             // leaves it free to mean "no rule given" in the checks of parse.
             int rule = 0;
             if (!parseInteger<int>(v, 1, 4, rule) || rule == 3) return std::string("expects 1, 2 or 4");
             o.rule = rule;
             return std::string();
         }},
        {"level", "N", "challenge level (1-60)",
         [](LaunchOptions& o, const std::string& v) {
             // 0 cannot be typed, so parse can take a level of 0 as "not given".
             return parseInteger<int>(v, 1, 60, o.level) ? std::string()
                                                         : "expects a whole number from 1 to 60";
         }},
        {"opponent", "WHO", "opponent: human, easy, medium, hard or online",
         [](LaunchOptions& o, const std::string& v) {
             if (v != "human" && v != "easy" && v != "medium" && v != "hard" && v != "online")
                 return std::string("expects human, easy, medium, hard or online");
             o.opponent = v;
             return std::string();
         }},
        {"records", nullptr, "print the saved records as JSON and exit",
         [](LaunchOptions& o, const std::string&) {
             o.records = true;
             return std::string();
         }},
        {"setting", "KEY=VALUE",
         "store a setting (server_base, server_constants, share_link_base; the shop's gunPrice, "
         "clearEscapePrice, clearFailedPrice; an empty VALUE removes it) and exit; may be given more than "
         "once",
         [](LaunchOptions& o, const std::string& v) {
             // The first equals sign splits, so a value may contain more of them: "a=b=c" has the
             // key a and the value "b=c". An empty key is refused here, while an empty value goes
             // on to the check.
             const size_t eq = v.find('=');
             if (eq == std::string::npos || eq == 0) return std::string("expects KEY=VALUE");
             const std::string key = v.substr(0, eq), value = v.substr(eq + 1);
             std::string problem = ServerSettings::check(key, value);
             if (!problem.empty()) return problem;
             // Nothing is stored yet. The pairs are collected in the order typed, a repeated key
             // included, and one bad pair makes parse fail as a whole.
             o.settings.emplace_back(key, value);
             return std::string();
         }},
        {"probe", nullptr,
         "send the four game-server requests for this install's profile, print one JSON line each and exit "
         "(0: all succeeded)",
         [](LaunchOptions& o, const std::string&) {
             o.probe = true;
             return std::string();
         }},
        {"mode", "WHAT",
         "open a screen: levels (the challenge level selection) or tutorial (the guided shot)",
         [](LaunchOptions& o, const std::string& v) {
             if (v != "levels" && v != "tutorial") return std::string("expects levels or tutorial");
             o.mode = v;
             return std::string();
         }},
        {"showcase", nullptr, "show the renderer showcase table",
         [](LaunchOptions& o, const std::string&) {
             o.showcase = true;
             return std::string();
         }},
        {"events", "FILE", "write one JSON line per notable moment to FILE (see docs/events.md)",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.eventsFile); }},
        {"input", "FILE", "inject the keys and touches listed in FILE (see docs/input-script.md)",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.inputFile); }},
        {"shots", "FILE", "play the shots listed in FILE (see docs/shot-script.md)",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.shotsFile); }},
        {"bots", "A,B",
         "headless: two computer players of strengths A and B (0-2) play --games games, then a JSON summary",
         [](LaunchOptions& o, const std::string& v) {
             std::string as, bs;
             int a = 0, b = 0;
             // Both halves must be valid before o.bots is set, so a half-read pair never reaches
             // the options.
             if (!splitPair(v, as, bs) || !parseInteger<int>(as, 0, 2, a) || !parseInteger<int>(bs, 0, 2, b))
                 return std::string("expects two strengths from 0 to 2, as in 0,2");
             o.bots = std::array<int, 2>{a, b};
             return std::string();
         }},
        {"style", "S", "with --opponent online: an opponent of play style S (0-7) made up locally",
         [](LaunchOptions& o, const std::string& v) {
             int style = 0;
             if (!parseInteger<int>(v, 0, 7, style)) return std::string("expects a style from 0 to 7");
             o.style = style;
             return std::string();
         }},
        {"bots-online", "S",
         "headless: the online opponent of style S (0-7, or all) plays --games matches against the Hard "
         "computer, then a JSON summary per style",
         [](LaunchOptions& o, const std::string& v) {
             // "all" becomes -1, a value that cannot be typed as a number because the range starts
             // at 0.
             int style = 0;
             if (v == "all")
                 style = -1;
             else if (!parseInteger<int>(v, 0, 7, style))
                 return std::string("expects a style from 0 to 7, or all");
             o.botsOnline = style;
             return std::string();
         }},
        {"opponent-score", "N", "experience of the online opponent (0-1000000)",
         [](LaunchOptions& o, const std::string& v) {
             // 0 is a valid score, so "given" is recognised in parse by a value of 0 or more, not
             // by a non-zero one.
             return parseInteger<int>(v, 0, 1000000, o.opponentScore)
                        ? std::string()
                        : "expects a whole number from 0 to 1000000";
         }},
        {"games", "N", "games played by --bots or --bots-online (1-1000000)",
         [](LaunchOptions& o, const std::string& v) {
             return parseInteger<int>(v, 1, 1000000, o.games) ? std::string()
                                                              : "expects a whole number from 1 to 1000000";
         }},
        {"aim", "X,Y",
         "open the match with the local player's sight aimed at table point X,Y (0-1068, 0-528); nothing is "
         "shot",
         [](LaunchOptions& o, const std::string& v) {
             std::string xs, ys;
             double x = 0.0, y = 0.0;
             // Each half is checked against its own side of the table before the pair is narrowed
             // to float: "534,264" is accepted, whereas "264,534" fails because Y exceeds 528.
             if (!splitPair(v, xs, ys) || !parseReal(xs, 0.0, 1068.0, x) || !parseReal(ys, 0.0, 528.0, y))
                 return std::string("expects a table point X,Y with X from 0 to 1068 and Y from 0 to 528");
             o.aim = std::array<float, 2>{static_cast<float>(x), static_cast<float>(y)};
             return std::string();
         }},
        {"window", "WxH", "open the window W x H pixels large (320-7680 x 240-4320; default 1280x720)",
         [](LaunchOptions& o, const std::string& v) {
             const size_t x = v.find('x');
             int w = 0, h = 0;
             // The test for a missing x must come first, as the two substr calls use its position.
             // The separator is a small x only, and each side has its own limits: 320x240 is the
             // smallest size accepted.
             if (x == std::string::npos || !parseInteger<int>(v.substr(0, x), 320, 7680, w) ||
                 !parseInteger<int>(v.substr(x + 1), 240, 4320, h))
                 return std::string("expects a size WxH, as in 1280x720, from 320x240 to 7680x4320");
             o.window = std::array<int, 2>{w, h};
             return std::string();
         }},
        {"trace", "OUT", "write one JSON line per scripted shot to OUT",
         [](LaunchOptions& o, const std::string& v) { return notEmpty(v, o.traceFile); }},
    };
    return table;
}

// Names must match in full; abbreviations are not recognised. The returned pointer leads into the
// static table, so the caller does not own it, and null means the option is unknown.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : optionTable())
        if (name == spec.name) return &spec;
    return nullptr;
}

// One line saying what is wrong and a pointer to the help: the whole usage would bury the line.
CommandLineResult failure(const std::string& message) {
    // Starts from a fresh result, so the options read before the error are dropped and the caller
    // cannot act on half a command line.
    CommandLineResult result;
    result.exitCode = 2;
    result.err = "rackmoor: " + message + "\ntry 'rackmoor --help'\n";
    return result;
}

// What the user typed, as a message may quote it.
std::string shown(const std::string& text) {
    return engine::TextExcerpt::of(text);
}

// The first option of a run that --records (which only reads) would silently ignore, or "".
std::string firstRunOption(const LaunchOptions& o) {
    // The tests run in a fixed order, so the option named need not be the first one typed. Some
    // run options are not listed because parse has already insisted on a listed one beside them:
    // --style needs --opponent, --bots-online needs --rule, and --games and --opponent-score need
    // one of these or --bots. An option added without such a partner needs its own line here.
    if (o.frames) return "--frames";
    if (!o.inputFile.empty()) return "--input";
    if (!o.eventsFile.empty()) return "--events";
    if (!o.shotsFile.empty()) return "--shots";
    if (o.bots) return "--bots";
    if (!o.screenshot.empty()) return "--screenshot";
    if (o.showcase) return "--showcase";
    if (o.aim) return "--aim";
    if (o.rule) return "--rule";
    if (o.level) return "--level";
    if (!o.mode.empty()) return "--mode";
    if (!o.opponent.empty()) return "--opponent";
    if (o.seed) return "--seed";
    if (!o.traceFile.empty()) return "--trace";
    if (!o.server.empty()) return "--server";
    if (o.window) return "--window";
    return "";
}

}  // namespace

CommandLineResult CommandLine::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // argv[0] is the program's name and is skipped.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args);
}

CommandLineResult CommandLine::parse(const std::vector<std::string>& args) {
    // Options are applied from left to right into this result, so a repeated option replaces its
    // earlier value, except --setting, which adds to a list.
    CommandLineResult result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Each argument here has to be an option. A lone "--" is refused too: there are no
        // positional arguments it could introduce.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2)
            return failure("unexpected argument '" + shown(arg) + "'");
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Handles the form "--rule=1", which becomes the name "rule" and the value "1". Only the
        // first equals sign counts, so "--setting=a=b" leaves "a=b" as the value. "--rule="
        // carries an empty value, which is not the same as having none. The value is copied out
        // before the name is cut.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* spec = findOption(name);
        if (!spec) return failure("unknown option '--" + shown(name) + "'");
        // help and version return here because their rows have no apply. Later arguments are not
        // looked at, but an error in an earlier one has already been reported.
        if (name == "help") {
            result.out = usage();
            return result;
        }
        if (name == "version") {
            result.out = "rackmoor " RACKMOOR_VERSION "\n";
            return result;
        }
        std::string value;
        if (spec->valueName) {
            if (inlineValue) {
                value = *inlineValue;
            } else {
                if (i + 1 >= args.size())
                    return failure("option '--" + name + "' needs a value " + spec->valueName);
                // Advancing i consumes the next argument, so the loop does not read the value as
                // an option of its own.
                value = args[++i];
            }
        } else if (inlineValue) {
            return failure("option '--" + shown(name) + "' takes no value");
        }
        // A flag arrives here with an empty value, which its apply ignores.
        std::string problem = spec->apply(result.options, value);
        if (!problem.empty())
            return failure("bad value '" + shown(value) + "' for '--" + name + "': " + problem);
    }
    if (result.options.headless && !result.options.screenshot.empty())
        return failure("'--screenshot' needs the window: leave out '--headless'");
    // The rule is compared with 1 and 2 rather than with 4, so leaving --rule out, which keeps it
    // at 0, is refused as well.
    if (result.options.bots &&
        (!result.options.headless || (result.options.rule != 1 && result.options.rule != 2)))
        return failure("'--bots' needs '--headless' and '--rule 1' or '--rule 2'");
    // A reference, not a copy: the checks further down that read o.rule see the 4 that --level
    // puts there. That is how --showcase together with --level is refused although only the rule
    // is tested.
    const LaunchOptions& o = result.options;
    if (o.botsOnline && (!o.headless || (o.rule != 1 && o.rule != 2)))
        return failure("'--bots-online' needs '--headless' and '--rule 1' or '--rule 2'");
    if (o.botsOnline && (o.bots || !o.shotsFile.empty() || !o.opponent.empty() || o.style))
        return failure(
            "'--bots-online' runs on its own: not with '--bots', '--shots', '--opponent' or '--style'");
    // --style with --bots-online has been refused just above, so a style that gets this far can
    // only belong to a single online match.
    if (o.style && o.opponent != "online") return failure("'--style' needs '--opponent online'");
    if (o.opponent == "online" && (o.rule != 1 && o.rule != 2))
        return failure("'--opponent online' needs '--rule 1' or '--rule 2'");
    if (o.opponent == "online" && (o.bots || !o.shotsFile.empty() || o.aim))
        return failure("'--opponent online' cannot be used with '--bots', '--shots' or '--aim'");
    // The score counts as given from 0 upwards, so its default has to be negative for this check
    // to stay quiet.
    if (o.opponentScore >= 0 && !o.botsOnline && o.opponent != "online")
        return failure("'--opponent-score' needs '--bots-online' or '--opponent online'");
    if (result.options.games > 0 && !result.options.bots && !result.options.botsOnline)
        return failure("'--games' needs '--bots' or '--bots-online'");
    if (result.options.bots && !result.options.shotsFile.empty())
        return failure("'--bots' and '--shots' cannot be used together");
    // --level is tested beside rule 4 because it has not been turned into that rule yet at this
    // point.
    if (result.options.aim && (result.options.rule == 4 || result.options.level || result.options.showcase ||
                               result.options.bots || !result.options.shotsFile.empty()))
        return failure(
            "'--aim' opens an eight-ball or nine-ball match: it cannot be used with '--rule 4', '--level', "
            "'--showcase', '--bots' or '--shots'");
    if (result.options.probe && (result.options.records || result.options.showcase || result.options.bots ||
                                 !result.options.shotsFile.empty() || !result.options.screenshot.empty()))
        return failure("'--probe' runs on its own: only '--server', '--data-dir' and '--seed' go with it");
    // A level is a challenge match: the rule follows from it, and no other rule takes one.
    if (result.options.level && result.options.rule != 0 && result.options.rule != 4)
        return failure("'--level' starts a challenge level: it needs '--rule 4' or no '--rule'");
    // Has to follow the check above, or it would overwrite a conflicting --rule unnoticed. From
    // here on a test of the rule covers --level too: "--mode levels --level 5" fails the next
    // check because the rule is now 4.
    if (result.options.level) result.options.rule = 4;
    if (!result.options.mode.empty() && (result.options.rule || result.options.showcase ||
                                         !result.options.shotsFile.empty() || result.options.bots))
        return failure(std::string(result.options.mode == "levels"
                                       ? "'--mode levels' opens the level selection"
                                       : "'--mode tutorial' opens the tutorial") +
                       ": it cannot be used with '--rule', '--level', '--showcase', '--shots' or '--bots'");
    // A trace has one line per scripted shot, so without shots or bots there would be nothing to
    // write.
    if (!result.options.traceFile.empty() && result.options.shotsFile.empty() && !result.options.bots)
        return failure("'--trace' needs '--shots' or '--bots'");
    if (!result.options.settings.empty() &&
        (result.options.probe || result.options.records || result.options.showcase || result.options.bots ||
         !result.options.shotsFile.empty() || !result.options.screenshot.empty() || result.options.frames))
        return failure("'--setting' runs on its own: only '--data-dir' goes with it");
    const bool scripted = o.bots || !o.shotsFile.empty();
    // A bots or shots run plays by itself from its first frame to its last shot: keys, a frame
    // limit, the showcase or a chosen opponent would be ignored or break it.
    if (scripted && !o.inputFile.empty())
        return failure("'--input' cannot be used with '--bots' or '--shots'");
    if (scripted && o.frames) return failure("'--frames' cannot be used with '--bots' or '--shots'");
    if (scripted && o.showcase) return failure("'--showcase' cannot be used with '--bots' or '--shots'");
    if (scripted && !o.opponent.empty())
        return failure("'--opponent' cannot be used with '--bots' or '--shots'");
    if (scripted && !o.screenshot.empty())
        return failure("'--screenshot' cannot be used with '--bots' or '--shots'");
    if (o.showcase && (o.rule || !o.opponent.empty()))
        return failure(
            "'--showcase' opens the renderer showcase: it cannot be used with '--rule' or '--opponent'");
    if (o.records) {
        // The earlier checks have already dealt with --probe and --setting, so firstRunOption does
        // not look for them.
        if (const std::string other = firstRunOption(o); !other.empty())
            return failure("'--records' only reads the records: it cannot be used with '" + other + "'");
    }
    // The default is looked up only when no folder was given, so a user without a home can still
    // run with --data-dir. --help and --version returned earlier and never need a folder.
    if (result.options.dataDir.empty()) {
        result.options.dataDir = defaultDataDir();
        if (result.options.dataDir.empty())
            return failure(
                "no home folder to keep the records in (HOME is not set and the user has none): give "
                "'--data-dir DIR'");
    }
    // The only place that sets run: each failure, the help and the version return without it.
    result.run = true;
    return result;
}

std::string CommandLine::usage() {
    std::string text = "usage: rackmoor [options]\noptions:\n";
    for (const OptionSpec& spec : optionTable()) {
        std::string left = std::string("  --") + spec.name;
        if (spec.valueName) left += std::string(" ") + spec.valueName;
        // Pads the left column to 22 characters so that the help texts line up. "  --frames N" has
        // 12 and gets 10 blanks; "  --setting KEY=VALUE" has 21 and gets one. An entry of 22 or
        // more would still be parted from its text by a single blank.
        if (left.size() < 22)
            left.resize(22, ' ');
        else
            left += ' ';
        text += left + spec.help + "\n";
    }
    return text;
}

// Tries XDG_DATA_HOME, then HOME, then the password database, and builds the path without creating
// anything. An empty result means none of them gave an absolute folder; parse turns that into an
// error asking for --data-dir.
std::string CommandLine::defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Testing the first character for a slash rules out an empty variable and a relative path at
    // once. A relative one would make the records depend on the folder the program was started
    // from.
    if (xdg && *xdg == '/') return std::string(xdg) + "/rackmoor";
    const char* home = std::getenv("HOME");
    // HOME is the base for the usual fallback: "/srv/pool" gives
    // "/srv/pool/.local/share/rackmoor".
    if (home && *home == '/') return std::string(home) + "/.local/share/rackmoor";
    // No HOME (a service, a cron job): the user's home from the password database, never the
    // current folder.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return std::string(entry->pw_dir) + "/.local/share/rackmoor";
    return "";
}
