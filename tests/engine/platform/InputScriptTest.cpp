/*
 * Feeds scripted input text to InputScript and checks both outcomes: the event list for accepted
 * text, and the exact message for refused text. parse takes the text with a source name, loadFile
 * takes a path, and both report failure by returning false and filling the caller's error string,
 * which starts with that name or path. Several tests reuse one script across calls, so they also
 * show that a result replaces the one before it. Tests that need real files put them in a TempDir.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/InputScript.h"
#include "support/TempDir.h"

namespace engine {
namespace {

TEST(InputScriptTest, ParsesEveryKindWithCommentsAndBlankLines) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("# a comment\n"
                     "\n"
                     "0 key escape\n"
                     "  2 key backspace   # trailing comment\n"
                     "2 key enter\n"
                     "3 key q\n"
                     "5 down 640 360.5\n"
                     "6 move -1.5 2e1\n"
                     "7 up 10 20\r\n",
                     "s.txt", error))
        << error;
    const auto& ev = script.getEvents();
    ASSERT_EQ(ev.size(), 7u);
    EXPECT_EQ(ev[0].kind, InputScript::Kind::Key);
    EXPECT_EQ(ev[0].key, '\x1b');
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[1].key, '\b');
    // Two events may share a frame: this one and the next are both on frame 2 and keep their order
    // in the text.
    EXPECT_EQ(ev[1].frame, 2u);
    EXPECT_EQ(ev[2].key, '\n');
    EXPECT_EQ(ev[3].key, 'q');
    EXPECT_EQ(ev[4].kind, InputScript::Kind::Down);
    EXPECT_FLOAT_EQ(ev[4].x, 640.0f);
    EXPECT_FLOAT_EQ(ev[4].y, 360.5f);
    EXPECT_EQ(ev[5].kind, InputScript::Kind::Move);
    EXPECT_FLOAT_EQ(ev[5].x, -1.5f);
    // Coordinates accept a sign, a fraction and an exponent, so 2e1 reads as 20.
    EXPECT_FLOAT_EQ(ev[5].y, 20.0f);
    EXPECT_EQ(ev[6].kind, InputScript::Kind::Up);
    // This line ends in \r\n. The carriage return has to be dropped before the number check, or
    // "20\r" would fail as a coordinate.
    EXPECT_EQ(ev[6].frame, 7u);
}

TEST(InputScriptTest, TapsNameANodeAndTextRunsToTheEndOfTheLine) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("3 tap btn_ok\n4 text  two words \\x41\\\\ # comment\n5 text \\xC3\\xA9\n",
                             "s.txt", error))
        << error;
    const auto& ev = script.getEvents();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, InputScript::Kind::Tap);
    EXPECT_EQ(ev[0].text, "btn_ok");
    EXPECT_EQ(ev[0].frame, 3u);
    EXPECT_EQ(ev[1].kind, InputScript::Kind::Text);
    // One blank after the word goes; the others are typed, trailing blanks are not.
    EXPECT_EQ(ev[1].text, " two words A\\");
    EXPECT_EQ(ev[2].text, "\xC3\xA9");
    EXPECT_EQ(ev[2].line, 3);
    EXPECT_EQ(script.getName(), "s.txt");
}

TEST(InputScriptTest, WindowNetworkAndScreenshotLines) {
    InputScript script;
    std::string error;
    // A blank separates words here and there is no quoting, so "/tmp/a b.png" counts as two file
    // names.
    EXPECT_FALSE(script.parse("5 screenshot /tmp/a b.png\n", "s.txt", error));
    EXPECT_EQ(error, "s.txt:1: 'screenshot' expects one file name");
    // The same script is parsed again after a failure. The count of exactly five events shows that
    // nothing of the refused text stays behind.
    ASSERT_TRUE(
        script.parse("1 window minimize\n2 window restore\n3 network off\n4 network on\n"
                     "5 screenshot /tmp/a.png\n",
                     "s.txt", error))
        << error;
    const auto& ev = script.getEvents();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, InputScript::Kind::Window);
    // One flag serves both kinds: it is false for minimize and off, true for restore and on.
    EXPECT_FALSE(ev[0].on);
    EXPECT_TRUE(ev[1].on);
    EXPECT_EQ(ev[2].kind, InputScript::Kind::Network);
    EXPECT_FALSE(ev[2].on);
    EXPECT_TRUE(ev[3].on);
    EXPECT_EQ(ev[4].kind, InputScript::Kind::Screenshot);
    EXPECT_EQ(ev[4].text, "/tmp/a.png");
}

TEST(InputScriptTest, MalformedLinesNameFileAndLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x key a", "in.txt:1: frame 'x' is not a whole number"},
        {"-1 key a", "in.txt:1: frame '-1' is not a whole number"},
        {"5", "in.txt:1: missing event after the frame"},
        {"5 jump", "in.txt:1: unknown event 'jump'"},
        {"5 key", "in.txt:1: 'key' expects one key name"},
        {"5 key a b", "in.txt:1: 'key' expects one key name"},
        {"5 key space", "in.txt:1: unknown key 'space'"},
        {"5 key 1", "in.txt:1: unknown key '1'"},
        {"5 down 1", "in.txt:1: 'down' expects two coordinates X Y"},
        {"5 down 1 2 3", "in.txt:1: 'down' expects two coordinates X Y"},
        {"5 down a 2", "in.txt:1: coordinates 'a 2' are not numbers"},
        {"5 down nan 2", "in.txt:1: coordinates 'nan 2' are not numbers"},
        {"5 down 1 inf", "in.txt:1: coordinates '1 inf' are not numbers"},
        {"# ok\n\n5 move 1 2", "in.txt:3: 'move' without a touch down"},
        {"5 up 1 2", "in.txt:1: 'up' without a touch down"},
        {"5 down 1 2\n6 down 1 2", "in.txt:2: 'down' while the touch is already down"},
        {"5 key a\n4 key b", "in.txt:2: frame 4 comes after frame 5"},
        {"5 down 1 2\n6 up 1 2\n7 up 1 2", "in.txt:3: 'up' without a touch down"},
        {"5 tap", "in.txt:1: 'tap' expects one node name"},
        {"5 window hide", "in.txt:1: 'window' expects minimize or restore"},
        {"5 network", "in.txt:1: 'network' expects off or on"},
        {"5 tap a b", "in.txt:1: 'tap' expects one node name"},
        {"5 text", "in.txt:1: 'text' expects the text to type"},
        {"5 text   ", "in.txt:1: 'text' expects the text to type"},
        {"5 text a\\q", "in.txt:1: bad escape in the text"},
        {"5 text a\\x4", "in.txt:1: bad escape in the text"},
        {"5 text \\xzz", "in.txt:1: bad escape in the text"},
    };
    for (const auto& [text, message] : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(text, "in.txt", error)) << text;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        // Messages may run on after the part given in the table, as the one for an unknown event
        // does with its list of known events.
        EXPECT_EQ(error.rfind(message, 0), 0u) << "got: " << error;
        // Rows with a good first line and a bad later one must also end up empty: a script is
        // taken whole or not at all.
        EXPECT_TRUE(script.empty());
    }
}

TEST(InputScriptTest, LoadsFilesAndReportsUnreadableOnes) {
    TempDir dir;
    std::string path = dir.file("in.txt");
    // The temporary stream is destroyed at the end of the statement, which writes the text out
    // before loadFile opens the path.
    std::ofstream(path) << "1 key a\n2 key\n";
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.loadFile(path, error));
    EXPECT_EQ(error, path + ":2: 'key' expects one key name");

    // Opening the stream again truncates the file, so only the good line is left in it.
    std::ofstream(path) << "1 key a\n";
    EXPECT_TRUE(script.loadFile(path, error));
    EXPECT_EQ(script.getEvents().size(), 1u);

    EXPECT_FALSE(script.loadFile(dir.file("missing.txt"), error));
    EXPECT_EQ(error, dir.file("missing.txt") + ": cannot be read: No such file or directory");
    // The load before this one left one event, and a failed load must clear it.
    EXPECT_TRUE(script.empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Binary junk, a byte-order mark and huge fields are shown as a short printable excerpt; a
// leading byte-order mark is skipped; only regular files up to the cap are read.
TEST(InputScriptTest, HostileFilesGiveShortPrintableMessages) {
    InputScript script;
    std::string error;
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, \xBF3 would be a single escape too large for a char.
    ASSERT_TRUE(
        script.parse("\xEF\xBB\xBF"
                     "3 key a\n",
                     "in", error))
        << error;
    ASSERT_EQ(script.getEvents().size(), 1u);

    EXPECT_FALSE(
        script.parse("1 key a\n\xEF\xBB\xBF"
                     "2 key a\n",
                     "in", error));
    EXPECT_EQ(error, "in:2: frame '\\xef\\xbb\\xbf2' is not a whole number");
    EXPECT_FALSE(script.parse(std::string("1 \x01\xff\x7f key\n"), "in", error));
    EXPECT_EQ(error,
              "in:1: unknown event '\\x01\\xff\\x7f' (key, down, move, up, tap, text, window, network or "
              "screenshot)");
    // 10 << 20 makes a word of 10 MiB, yet the message must stay under 200 characters, with "..."
    // marking the cut.
    EXPECT_FALSE(script.parse("1 " + std::string(10 << 20, 'k') + "\n", "in", error));
    EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
    EXPECT_NE(error.find("..."), std::string::npos);

    TempDir dir;
    // The two devices have no end, so a loader that read until end of file would not return. The
    // directory stands for a path that exists but is not a regular file.
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), dir.path()}) {
        EXPECT_FALSE(script.loadFile(path, error)) << path;
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_LT(error.size(), 200u);
    }
    {
        // The inner block closes the stream, so the whole file is on disk before it is loaded.
        std::ofstream big(dir.file("big.txt"));
        const std::string line = "1 key a\n";
        // A line is 8 bytes and the loop also runs when written equals the cap, so the file ends
        // up just above it. The lines are valid in themselves, which leaves the size as the only
        // reason to refuse.
        for (size_t written = 0; written <= InputScript::MAX_FILE_BYTES; written += line.size()) big << line;
    }
    EXPECT_FALSE(script.loadFile(dir.file("big.txt"), error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_FALSE(script.loadFile(dir.file("missing.txt"), error));
    EXPECT_EQ(error, dir.file("missing.txt") + ": cannot be read: No such file or directory");
}

}  // namespace
}  // namespace engine
