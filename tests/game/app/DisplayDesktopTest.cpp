// The game as the desktop sees it: its window's title, a quiet terminal without a sound card,
// and a screenshot anyone may open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DisplayDesktop, AWindowedRunSaysOneLineAboutSoundAndSavesAReadableScreenshot) {
    TempDir dir;
    // The real sound library, as a player runs the game (the test environment turns it off).
    const std::string command =
        std::string("env -u RACKMOOR_AUDIO " RACKMOOR_BINARY_DIR "/rackmoor --frames 5 --data-dir ") +
        dir.file("data") + " --screenshot " + dir.file("shot.png") + " >" + dir.file("out") + " 2>" +
        dir.file("err");
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 0) << readFile(dir.file("err"));
    const std::string err = readFile(dir.file("err"));
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    EXPECT_LE(lines, 1u) << "at most the one line saying that sound is unavailable:\n" << err;
    if (lines == 1) {
        EXPECT_NE(err.find("audio: "), std::string::npos) << err;
    }

    struct stat info {};
    ASSERT_EQ(::stat(dir.file("shot.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

}  // namespace
