/*
 * Checks how a list of arguments becomes a result: either options to start the game with, or text
 * and an exit code to leave with. The accepted cases look for run set and then read options; help
 * and version leave run false with exit code 0 and fill out; a bad command line leaves run false
 * with exit code 2 and fills err. The data folder tests change HOME and XDG_DATA_HOME for the
 * whole process, so each one saves the old values first and puts them back at its end.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "game/app/CommandLine.h"

namespace {

// The list starts with the first real argument: no program name goes in front, so a test that
// added one would have it parsed as an argument.
CommandLineResult parseArgs(std::vector<std::string> args) {
    return CommandLine::parse(args);
}

TEST(CommandLineTest, EveryOptionIsStored) {
    // Mixes the two spellings on purpose: '--seed=7' carries its value after the equals sign,
    // while '--frames' takes the next argument. The options are also chosen to be allowed
    // together; adding '--records' here, for instance, would be refused because of '--frames'.
    CommandLineResult r = parseArgs({"--frames", "120", "--seed=7", "--data-dir", "/tmp/d", "--server",
                                     "http://127.0.0.1:8080", "--screenshot", "s.png", "--rule", "2",
                                     "--opponent", "hard", "--input", "in.txt", "--window", "1600x600"});
    ASSERT_TRUE(r.run) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    const LaunchOptions& o = r.options;
    EXPECT_EQ(o.frames, 120u);
    // Stops the test when there is no seed, since reading an empty optional on the next line would
    // be undefined behaviour.
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.server, "http://127.0.0.1:8080");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.rule, 2);
    ASSERT_TRUE(o.window.has_value());
    // '1600x600' is cut at the 'x': the width goes to index 0 and the height to index 1.
    EXPECT_EQ((*o.window)[0], 1600);
    EXPECT_EQ((*o.window)[1], 600);
    EXPECT_EQ(o.opponent, "hard");
    EXPECT_EQ(o.inputFile, "in.txt");
    EXPECT_FALSE(o.records);
}

TEST(CommandLineTest, ALevelIsAChallengeMatchAndLevelsOpensTheSelection) {
    // Only '--level' is given, so the rule 4 checked below must be filled in by the parser. An
    // explicit other rule is not overridden but refused, as the '--rule 1 --level 3' row of the
    // bad cases shows.
    CommandLineResult level = parseArgs({"--level", "12"});
    ASSERT_TRUE(level.run) << level.err;
    EXPECT_EQ(level.options.rule, 4);
    EXPECT_EQ(level.options.level, 12);
    CommandLineResult selection = parseArgs({"--mode=levels"});
    ASSERT_TRUE(selection.run) << selection.err;
    EXPECT_EQ(selection.options.mode, "levels");
    // Unlike '--level', opening the selection picks no rule: it stays 0.
    EXPECT_EQ(selection.options.rule, 0);
}

TEST(CommandLineTest, FlagsAndRecords) {
    CommandLineResult r = parseArgs({"--headless", "--records"});
    ASSERT_TRUE(r.run) << r.err;
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(r.options.records);

    // '--probe' accepts a server to go with it, although it refuses '--records' and '--setting'.
    CommandLineResult probe = parseArgs({"--server", "http://127.0.0.1:9", "--probe"});
    ASSERT_TRUE(probe.run) << probe.err;
    EXPECT_TRUE(probe.options.probe);
    EXPECT_EQ(probe.options.server, "http://127.0.0.1:9");
    EXPECT_FALSE(parseArgs({}).options.probe);

    // Only the first equals sign may separate an option from its value.
    // '--setting=share_link_base=' gives the value 'share_link_base=', which is then cut again
    // into the key 'share_link_base' and an empty text. An empty value is therefore legal here,
    // while '--frames=' is an error.
    CommandLineResult set =
        parseArgs({"--setting", "server_base=https://a.example/", "--setting=share_link_base="});
    ASSERT_TRUE(set.run) << set.err;
    // The size is asserted before the entries are indexed; the order of the command line is kept.
    ASSERT_EQ(set.options.settings.size(), 2u);
    EXPECT_EQ(set.options.settings[0],
              std::make_pair(std::string("server_base"), std::string("https://a.example/")));
    EXPECT_EQ(set.options.settings[1], std::make_pair(std::string("share_link_base"), std::string()));
}

TEST(CommandLineTest, DefaultsWithoutOptions) {
    CommandLineResult r = parseArgs({});
    ASSERT_TRUE(r.run);
    EXPECT_FALSE(r.options.headless);
    // 0 stands for no frame count given. It cannot be confused with a typed value, because
    // '--frames 0' is refused.
    EXPECT_EQ(r.options.frames, 0u);
    EXPECT_FALSE(r.options.seed.has_value());
    // Compared with the function rather than a fixed path, as the folder depends on the
    // environment the tests run in.
    EXPECT_EQ(r.options.dataDir, CommandLine::defaultDataDir());
}

TEST(CommandLineTest, DefaultDataDirFollowsXdg) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the text getenv points to.
    // Afterwards the old pointer serves only to tell whether the variable was set.
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/srv/xdg", 1);
    EXPECT_EQ(CommandLine::defaultDataDir(), "/srv/xdg/rackmoor");
    // A relative XDG_DATA_HOME counts as not set, so the answer must come from HOME, which is
    // given a known value below.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(CommandLine::defaultDataDir(), "/home/player/.local/share/rackmoor");
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restoring code. A
    // variable that was missing is removed again rather than left empty.
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(CommandLineTest, HelpAndVersionExitZero) {
    // '--help' wins even after a valid option that would otherwise start a run.
    CommandLineResult help = parseArgs({"--frames", "3", "--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: rackmoor"), std::string::npos);
    for (const char* name :
         {"--headless", "--frames", "--seed", "--data-dir", "--server", "--screenshot", "--rule", "--level",
          "--opponent", "--records", "--input", "--version", "--probe"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;

    CommandLineResult version = parseArgs({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the output must begin with the name and a space, whatever version follows.
    EXPECT_EQ(version.out.rfind("rackmoor ", 0), 0u);
}

// One refused command line and the beginning of the error it must give. The message may stop
// early, as the loop compares only the start of err.
struct BadCase {
    std::vector<std::string> args;
    std::string message;
};

TEST(CommandLineTest, BadCommandLinesExitTwoWithOneLineAndAPointerToHelp) {
    // Several rows sit just past a limit: the seed 4294967296 is 2^32, one more than 32 unsigned
    // bits hold, and levels 0 and 61 are both refused. In the excerpt rows, 100000 letters are cut
    // to 40 and '...', and unprintable bytes appear as hex escapes. The literal holding those
    // bytes is split before '12' because a hex escape would otherwise swallow the digits.
    const std::vector<BadCase> cases = {
        {{"--bogus"}, "rackmoor: unknown option '--bogus'"},
        {{"-x"}, "rackmoor: unexpected argument '-x'"},
        {{"stray"}, "rackmoor: unexpected argument 'stray'"},
        {{"--"}, "rackmoor: unexpected argument '--'"},
        {{"--frames"}, "rackmoor: option '--frames' needs a value N"},
        {{"--frames", "abc"}, "rackmoor: bad value 'abc' for '--frames'"},
        {{"--frames", "0"}, "rackmoor: bad value '0' for '--frames'"},
        {{"--frames", "-5"}, "rackmoor: bad value '-5' for '--frames'"},
        {{"--frames", "12x"}, "rackmoor: bad value '12x' for '--frames'"},
        {{"--frames", "99999999999999999999"}, "rackmoor: bad value '99999999999999999999' for '--frames'"},
        {{"--frames="}, "rackmoor: bad value '' for '--frames'"},
        {{"--seed", "-1"}, "rackmoor: bad value '-1' for '--seed'"},
        {{"--seed", "4294967296"}, "rackmoor: bad value '4294967296' for '--seed'"},
        {{"--rule", "3"}, "rackmoor: bad value '3' for '--rule'"},
        {{"--rule", "5"}, "rackmoor: bad value '5' for '--rule'"},
        {{"--level", "0"}, "rackmoor: bad value '0' for '--level'"},
        {{"--level", "61"}, "rackmoor: bad value '61' for '--level'"},
        {{"--opponent", "god"}, "rackmoor: bad value 'god' for '--opponent'"},
        {{"--server", "ftp://x"}, "rackmoor: bad value 'ftp://x' for '--server'"},
        {{"--data-dir", ""}, "rackmoor: bad value '' for '--data-dir'"},
        {{"--headless=yes"}, "rackmoor: option '--headless' takes no value"},
        {{"--input"}, "rackmoor: option '--input' needs a value FILE"},
        {{"--screenshot", "a.png", "--headless"}, "rackmoor: '--screenshot' needs the window"},
        {{"--probe", "--records"}, "rackmoor: '--probe' runs on its own"},
        {{"--probe=1"}, "rackmoor: option '--probe' takes no value"},
        {{"--rule", "1", "--level", "3"},
         "rackmoor: '--level' starts a challenge level: it needs '--rule 4'"},
        {{"--mode", "menu"}, "rackmoor: bad value 'menu' for '--mode'"},
        {{"--mode", "levels", "--level", "2"}, "rackmoor: '--mode levels' opens the level selection"},
        {{"--rule", "1", "--trace", "t.jsonl"}, "rackmoor: '--trace' needs '--shots' or '--bots'"},
        {{"--window", "1280"}, "rackmoor: bad value '1280' for '--window'"},
        {{"--window", "100x100"}, "rackmoor: bad value '100x100' for '--window'"},
        // Options that would be silently ignored, or break each other, together.
        {{"--headless", "--rule", "1", "--bots", "0,1", "--input", "in.txt"},
         "rackmoor: '--input' cannot be used with '--bots' or '--shots'"},
        {{"--headless", "--shots", "s.txt", "--input", "in.txt"},
         "rackmoor: '--input' cannot be used with '--bots' or '--shots'"},
        {{"--headless", "--rule", "2", "--bots", "0,1", "--frames", "10"},
         "rackmoor: '--frames' cannot be used with '--bots' or '--shots'"},
        {{"--shots", "s.txt", "--frames", "10"},
         "rackmoor: '--frames' cannot be used with '--bots' or '--shots'"},
        {{"--shots", "s.txt", "--showcase"},
         "rackmoor: '--showcase' cannot be used with '--bots' or '--shots'"},
        {{"--shots", "s.txt", "--opponent", "hard"},
         "rackmoor: '--opponent' cannot be used with '--bots' or '--shots'"},
        {{"--headless", "--rule", "1", "--bots", "0,1", "--opponent", "easy"},
         "rackmoor: '--opponent' cannot be used with '--bots' or '--shots'"},
        {{"--records", "--frames", "5"},
         "rackmoor: '--records' only reads the records: it cannot be used with '--frames'"},
        {{"--records", "--shots", "s.txt"},
         "rackmoor: '--records' only reads the records: it cannot be used with '--shots'"},
        {{"--records", "--opponent", "easy"},
         "rackmoor: '--records' only reads the records: it cannot be used with '--opponent'"},
        {{"--records", "--seed", "4"},
         "rackmoor: '--records' only reads the records: it cannot be used with '--seed'"},
        {{"--shots", "s.txt", "--screenshot", "a.png"},
         "rackmoor: '--screenshot' cannot be used with '--bots' or '--shots'"},
        {{"--showcase", "--rule", "2"}, "rackmoor: '--showcase' opens the renderer showcase"},
        {{"--showcase", "--opponent", "easy"}, "rackmoor: '--showcase' opens the renderer showcase"},
        // Messages show a short, printable excerpt of what was given.
        {{"--frames", std::string("\xEF\xBB\xBF"
                                  "12")},
         "rackmoor: bad value '\\xef\\xbb\\xbf12' for '--frames'"},
        {{"--" + std::string(100000, 'z')}, "rackmoor: unknown option '--" + std::string(40, 'z') + "...'"},
        {{"--probe", "--records"}, "rackmoor: '--probe' runs on its own"},
        {{"--probe=1"}, "rackmoor: option '--probe' takes no value"},
        {{"--setting", "server_base"},
         "rackmoor: bad value 'server_base' for '--setting': expects KEY=VALUE"},
        {{"--setting", "server_base=ftp://x"}, "rackmoor: bad value 'server_base=ftp://x' for '--setting'"},
        {{"--setting", "server_constants=a,b,c"},
         "rackmoor: bad value 'server_constants=a,b,c' for '--setting'"},
        {{"--setting", "volume=3"}, "rackmoor: bad value 'volume=3' for '--setting': unknown setting"},
        {{"--setting", "server_base=", "--probe"}, "rackmoor: '--setting' runs on its own"},
    };
    for (const BadCase& c : cases) {
        CommandLineResult r = parseArgs(c.args);
        // Many rows share their first argument, so the label alone may not identify a row; the
        // message check below prints the full error instead.
        std::string label = c.args.empty() ? "" : c.args[0];
        EXPECT_FALSE(r.run) << label;
        EXPECT_EQ(r.exitCode, 2) << label;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // One line saying what is wrong, then where to read more: not the whole usage.
        size_t newline = r.err.find('\n');
        // Must stop here when there is no newline: npos + 1 wraps to 0, and the next line would
        // compare the whole text.
        ASSERT_NE(newline, std::string::npos);
        // Takes everything after the first newline, so any further line would fail the comparison
        // too.
        EXPECT_EQ(r.err.substr(newline + 1), "try 'rackmoor --help'\n") << label;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace

namespace {

// Without HOME the records go to the home folder the password database gives.
TEST(CommandLineTest, DefaultDataDirWithoutHomeComesFromThePasswordDatabase) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    // The entry lives in storage that a later password lookup may overwrite, so the path is copied
    // into a string before the code under test runs.
    const passwd* entry = ::getpwuid(::getuid());
    // The tests run left to right, so a missing entry or a null folder is never dereferenced.
    // Without an absolute home folder the expected answer is an empty string.
    const std::string expected = entry && entry->pw_dir && entry->pw_dir[0] == '/'
                                     ? std::string(entry->pw_dir) + "/.local/share/rackmoor"
                                     : "";
    EXPECT_EQ(CommandLine::defaultDataDir(), expected);
    // Set but empty is a different state from unset: getenv returns an empty text, not null.
    setenv("HOME", "", 1);
    EXPECT_EQ(CommandLine::defaultDataDir(), expected) << "an empty HOME is no home";
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    // Needs no else branch: the variable is still unset from above, whereas HOME was set to an
    // empty text in between.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

}  // namespace
