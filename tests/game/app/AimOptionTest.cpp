// `--aim X,Y`: a table point that the opening sight is aimed at; bad points and runs that open no
// eight-ball or nine-ball match are refused with exit status 2.
#include <gtest/gtest.h>

#include "game/app/CommandLine.h"

namespace {

// Each row is parsed on its own, without a program name in front, so the first element is already
// an option.
TEST(AimOptionTest, ATablePointIsStored) {
    struct Case {
        std::vector<std::string> args;
        float x, y;
    };
    // The rows cover both spellings, either order of options, the limits 0, 528 and 1068, and
    // exponents: 5.25e2,1e1 must read as 525 and 10.
    const Case cases[] = {
        {{"--rule", "1", "--aim", "801,264"}, 801.0f, 264.0f},
        {{"--aim=0,528", "--rule", "2"}, 0.0f, 528.0f},
        {{"--aim", "1068,0.5", "--screenshot", "a.png"}, 1068.0f, 0.5f},
        {{"--headless", "--aim", "5.25e2,1e1"}, 525.0f, 10.0f},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = CommandLine::parse(c.args);
        ASSERT_TRUE(r.run) << r.err;
        // This has to stop the test, because the next lines dereference the optional.
        ASSERT_TRUE(r.options.aim.has_value()) << c.args[1];
        EXPECT_FLOAT_EQ((*r.options.aim)[0], c.x);
        EXPECT_FLOAT_EQ((*r.options.aim)[1], c.y);
    }
    // Without the option the optional stays empty, so no aim can be told from an aim at coordinate
    // 0.
    EXPECT_FALSE(CommandLine::parse(std::vector<std::string>{"--rule", "1"}).options.aim.has_value());
}

TEST(AimOptionTest, BadPointsAndCombinationsExitTwo) {
    const char* const point = "expects a table point X,Y with X from 0 to 1068 and Y from 0 to 528";
    const char* const combo = "'--aim' opens an eight-ball or nine-ball match";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several rows hold text that the C number parsers would take: nan, inf, hexadecimal 0x10 and
    // a leading blank. 1069 and -0.5 lie just outside the table.
    const Case cases[] = {
        {{"--aim", "801"}, point},
        {{"--aim", "801,"}, point},
        {{"--aim", ",264"}, point},
        {{"--aim", "1,2,3"}, point},
        {{"--aim", "nan,1"}, point},
        {{"--aim", "inf,1"}, point},
        {{"--aim", "1e999,1"}, point},
        {{"--aim", "0x10,1"}, point},
        {{"--aim", "1069,0"}, point},
        {{"--aim", "0,-0.5"}, point},
        {{"--aim", " 1,2"}, point},
        {{"--aim"}, "option '--aim' needs a value X,Y"},
        {{"--rule", "4", "--aim", "1,1"}, combo},
        {{"--level", "3", "--aim", "1,1"}, combo},
        {{"--showcase", "--aim", "1,1"}, combo},
        {{"--aim", "1,1", "--shots", "s.txt", "--headless"}, combo},
        {{"--aim", "1,1", "--bots", "0,1", "--rule", "1", "--headless"}, combo},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = CommandLine::parse(c.args);
        EXPECT_FALSE(r.run) << c.args.back();
        EXPECT_EQ(r.exitCode, 2) << c.args.back();
        // Only a part of the error text is compared, so what stands around it may change freely.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
