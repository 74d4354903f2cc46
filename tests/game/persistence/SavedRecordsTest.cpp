/*
 * Checks the saved records as plain values, with no store or queue involved: their defaults, the
 * conversion to and from PlayerInfo, the cutting of nicknames, the repair of impossible values and
 * the counters. Some checks look at raw bytes, because a record is stored as a block of memory,
 * gaps included. sanitize() returns whether it changed something, so it is tried on damaged and on
 * valid records. A new profile draws its style from the shared generator, which is why that test
 * seeds it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Random.h"
#include "game/persistence/GameSaveData.h"
#include "game/persistence/LevelSaveData.h"
#include "game/persistence/PlayerInfoSaveData.h"

TEST(SavedRecords, DefaultsAreTheFirstRunState) {
    GameSaveData g;
    EXPECT_EQ(g.tutorialPending, 1);
    EXPECT_EQ(g.levelHelpPending, 1);
    EXPECT_EQ(g.reservedFlag, 1);
    EXPECT_EQ(g.musicOn, 1);
    EXPECT_EQ(g.effectsOn, 1);
    EXPECT_EQ(g.musicVolume, 0.5f);
    EXPECT_EQ(g.effectsVolume, 0.5f);
    EXPECT_EQ(g.aiLevel, 1);
    EXPECT_EQ(g.eightWins + g.eightLosses + g.nineWins + g.nineLosses, 0);
    const auto* gb = reinterpret_cast<const uint8_t*>(&g);
    // These offsets belong to the present field layout; adding, moving or resizing a field means
    // working them out again.
    EXPECT_EQ(gb[3] + gb[46] + gb[47], 0) << "padding is stored: it must be zero";

    LevelSaveData l;
    EXPECT_EQ(l.currentLevel, 0);
    EXPECT_EQ(l.unlockedLevel, 0);
    for (int i = 0; i < LevelSaveData::MAX_LEVELS; ++i)
        EXPECT_EQ(l.stars[i] + l.newMark[i] + l.reserved[i], 0);

    engine::Random::shared().seed(4);
    int expectedStyle = engine::Random(4).randInt(0, 7);
    // Has to be constructed after the seeding, since construction is what draws the style.
    PlayerInfoSaveData p;
    EXPECT_STREQ(p.nickname, "no name");
    EXPECT_EQ(p.icon, -1);
    EXPECT_EQ(p.style, expectedStyle) << "the style comes from the engine's generator";
    EXPECT_EQ(p.nicknamePending, 1);
    EXPECT_EQ(p.score + p.hasbuygun + p.successtimes + p.failedtimes + p.escaperate + p.coins, 0);
    const auto* pb = reinterpret_cast<const uint8_t*>(&p);
    // The default name and its terminator fill bytes 0 to 7. Everything after them up to byte 67
    // must be zero, so that no leftover memory ends up in the stored record.
    for (int i = 8; i < 68; ++i) ASSERT_EQ(pb[i], 0) << "byte " << i;
    EXPECT_EQ(pb[101] + pb[102] + pb[103], 0);
}

TEST(SavedRecords, ProfileConversionsCleanWhatTheServerSends) {
    PlayerInfo info;
    info.udid = "device";
    info.nickname = "Rita";
    info.icon = 12;
    info.score = 340;
    info.hasbuygun = 1;
    info.style = 5;
    info.successtimes = 3;
    info.failedtimes = 4;
    info.escaperate = 1;
    info.coins = 90;
    PlayerInfoSaveData saved(info);
    // Unlike setNickName(), which clears the flag.
    EXPECT_EQ(saved.nicknamePending, 1) << "conversion leaves the pending flag alone";
    PlayerInfo back;
    // The saved record holds no udid, so converting back must leave the target's own one in place.
    back.udid = "kept";
    saved.convertToPlayerInfo(&back);
    EXPECT_EQ(back.udid, "kept");
    EXPECT_EQ(back.nickname, "Rita");
    EXPECT_EQ(std::tie(back.icon, back.score, back.hasbuygun, back.style, back.successtimes, back.failedtimes,
                       back.escaperate, back.coins),
              std::make_tuple(12, 340, 1, 5, 3, 4, 1, 90));

    // A style outside 0 to 7 falls back to 0 and not to the nearest bound: 9 gives 0, not 7. A
    // negative score becomes 0.
    struct Case {
        int style, score, expectedStyle, expectedScore;
    } cases[] = {{9, 10, 0, 10}, {-1, 10, 0, 10}, {7, -5, 7, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        info.style = c.style;
        info.score = c.score;
        saved = info;
        EXPECT_EQ(saved.style, c.expectedStyle) << c.style;
        EXPECT_EQ(saved.score, c.expectedScore) << c.score;
    }
}

TEST(SavedRecords, NicknamesAreCutAtWholeCharactersWithin64Bytes) {
    const std::string a62(62, 'a'), a63(63, 'a'), a61(61, 'a'), a60(60, 'a');
    const std::string eAcute = "\xc3\xa9", euro = "\xe2\x82\xac", grin = "\xf0\x9f\x98\x80";
    struct Case {
        std::string name, stored;
    } cases[] = {
        {std::string(70, 'x'), std::string(64, 'x')},
        {std::string(64, 'y'), std::string(64, 'y')},
        {a63 + eAcute, a63},             // é would need bytes 63 and 64
        {a62 + euro + "b", a62},         // € would need bytes 62 to 64
        {a61 + grin, a61},               // the 4-byte character is cut whole
        {a60 + grin + "z", a60 + grin},  // exactly 64 bytes of whole characters
        {a62 + eAcute + "tail", a62 + eAcute},
        {"", ""},
    };
    for (const Case& c : cases) {
        PlayerInfoSaveData p;
        p.setNickName(c.name);
        EXPECT_EQ(p.getStoredNickName(), c.stored) << c.name;
        // Index 64 is kept for the terminator, even when the name fills all 64 bytes before it.
        EXPECT_EQ(p.nickname[64], 0);
        EXPECT_EQ(p.nicknamePending, 0);
    }
    PlayerInfoSaveData p;
    p.setNickName("abcdefghijklmnop");
    // getNickName() gives a shortened form: of these 16 letters the first 12 remain, followed by
    // three dots. getStoredNickName() returns the whole stored text.
    EXPECT_EQ(p.getNickName(), "abcdefghijkl...");
    p.setNickName("short");
    EXPECT_EQ(p.getNickName(), "short");
}

// Fields are repaired in two ways. Volumes that are NaN or outside 0 to 1 return to the default
// 0.5, while counts, levels and stars move to the nearest bound, so an aiLevel of 7 becomes 2 and
// -3 becomes 0.
TEST(SavedRecords, SanitizeBringsImpossibleValuesIntoRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameSaveData g;
    g.eightWins = -4;
    g.nineBestScore = -1;
    g.musicVolume = nan;
    g.effectsVolume = 3.0f;
    g.aiLevel = 7;
    EXPECT_TRUE(g.sanitize());
    EXPECT_EQ(g.eightWins, 0);
    EXPECT_EQ(g.nineBestScore, 0);
    EXPECT_EQ(g.musicVolume, 0.5f);
    EXPECT_EQ(g.effectsVolume, 0.5f);
    EXPECT_EQ(g.aiLevel, 2);
    g.aiLevel = -3;
    g.effectsVolume = -0.1f;
    g.sanitize();
    EXPECT_EQ(g.aiLevel, 0);
    EXPECT_EQ(g.effectsVolume, 0.5f);
    GameSaveData fine;
    // Both ends of the volume range are legal, so this record must come through with no byte
    // changed and a false result.
    fine.musicVolume = 0.0f;
    fine.effectsVolume = 1.0f;
    fine.eightWins = 12;
    GameSaveData copy = fine;
    EXPECT_FALSE(fine.sanitize());
    EXPECT_EQ(std::memcmp(&fine, &copy, sizeof fine), 0);

    LevelSaveData l;
    l.currentLevel = 60;
    l.unlockedLevel = -2;
    l.stars[0] = 4;
    // The stars array reaches past the last level, 59, and its unused tail is repaired too.
    l.stars[79] = -1;
    l.stars[5] = 3;
    EXPECT_TRUE(l.sanitize());
    EXPECT_EQ(l.currentLevel, 59);
    EXPECT_EQ(l.unlockedLevel, 0);
    EXPECT_EQ(l.stars[0], 3);
    EXPECT_EQ(l.stars[79], 0);
    EXPECT_EQ(l.stars[5], 3);
    // 59 is the highest valid level. The false result also shows that the first pass left nothing
    // to repair.
    l.unlockedLevel = 59;
    EXPECT_FALSE(l.sanitize());

    PlayerInfoSaveData p;
    // Overwrites the terminator as well, so sanitize() must put it back before the name can be
    // read as a string.
    std::memset(p.nickname, 'n', sizeof p.nickname);
    p.style = 8;
    // 255 and -2 both become -1, the value for no icon, while 254 is kept as the highest valid
    // one.
    p.icon = 255;
    p.hasbuygun = 3;
    p.score = -10;
    p.coins = -1;
    p.escaperate = -2;
    EXPECT_TRUE(p.sanitize());
    EXPECT_EQ(p.getStoredNickName(), std::string(64, 'n'));
    EXPECT_EQ(p.style, 0);
    EXPECT_EQ(p.icon, -1);
    EXPECT_EQ(p.hasbuygun, 1);
    EXPECT_EQ(p.score + p.coins + p.escaperate, 0);
    p.icon = 254;
    EXPECT_FALSE(p.sanitize());
    p.icon = -2;
    p.sanitize();
    EXPECT_EQ(p.icon, -1);
}

// A counter at its maximum stays there: no signed overflow, no negative count on disk.
TEST(SavedRecords, CountersSaturateAtTheirMaximum) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    for (int32_t start : {0, 41, max - 1, max}) {
        int32_t counter = start;
        GameSaveData::countOne(counter);
        // The maximum is handled apart so that the expected value does not itself overflow in
        // start + 1.
        EXPECT_EQ(counter, start == max ? max : start + 1) << start;
    }
    int32_t counter = max - 2;
    // Two of the five calls reach the maximum; the other three must change nothing.
    for (int i = 0; i < 5; ++i) GameSaveData::countOne(counter);
    EXPECT_EQ(counter, max);
}
