// The events log: one valid JSON object per line with the frame, whatever the text holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Director.h"
#include "game/ui/EventLog.h"
#include "support/TempDir.h"

namespace {

// Checks the log by its exact bytes on disk: events are emitted, the file is closed and its whole
// text is compared. The log and the Director are shared by the whole program, so the fixture
// resets them around each test.
std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EventLogTest : public ::testing::Test {
protected:
    // Puts the frame count back to 0, the number the first logged line must carry.
    void SetUp() override { engine::Director::getInstance()->reset(); }
    void TearDown() override {
        // Runs before dir is destroyed, so the log has let go of its file when the folder goes.
        EventLog::close();
        engine::Director::getInstance()->reset();
    }
    TempDir dir;
};

TEST_F(EventLogTest, WritesOneObjectPerMomentWithItsFrame) {
    EventLog::emit("lost", {{"text", "before the log opens"}});
    const std::string path = dir.file("events.jsonl");
    std::string error;
    ASSERT_TRUE(EventLog::open(path, &error)) << error;
    EXPECT_TRUE(EventLog::isOpen());
    EventLog::emit("scene", {{"name", "match"}});
    // Two steps of the loop, hence frame 2 in the later lines.
    engine::Director::getInstance()->mainLoop(1.0f / 60.0f);
    engine::Director::getInstance()->mainLoop(1.0f / 60.0f);
    EventLog::emit("mixed", {{"n", 7},
                             {"big", uint64_t(1) << 40},
                             {"yes", true},
                             {"none", nullptr},
                             {"args", std::vector<int>{1, -2}},
                             {"empty", std::vector<int>{}}});
    // Quotes, backslashes, controls and bytes that are not UTF-8 never break the line.
    EventLog::emit("toast", {{"text", std::string("say \"hi\"\\\n\t\x01 caf\xC3\xA9 \xFF!")}});
    // Closed before reading, so the file is complete. Events emitted before open or after close
    // are dropped, and neither "lost" line may appear below.
    EventLog::close();
    EventLog::emit("lost", {});
    EXPECT_EQ(
        read(path),
        "{\"frame\":0,\"event\":\"scene\",\"name\":\"match\"}\n"
        "{\"frame\":2,\"event\":\"mixed\",\"n\":7,\"big\":1099511627776,\"yes\":true,\"none\":null,"
        "\"args\":[1,-2],\"empty\":[]}\n"
        "{\"frame\":2,\"event\":\"toast\",\"text\":\"say \\\"hi\\\"\\\\\\n\\t\\u0001 caf\xC3\xA9 !\"}\n");
}

TEST_F(EventLogTest, AFileThatCannotBeWrittenIsRefusedWithAReason) {
    std::string error;
    // The parent folders don't exist, and open must not create them.
    EXPECT_FALSE(EventLog::open(dir.file("no/such/folder/events.jsonl"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(EventLog::isOpen());
}

}  // namespace
