#include <unistd.h>

#include <random>

#include "RecordsFixture.h"
#include "support/KilledChild.h"

namespace {

using SaveKill = RecordsFixture;

// State number n of the three records; each record can tell which state it holds.
void setState(int n) {
    GameSaveData& g = Config::gameSaveData;
    g.eightWins = n;
    g.nineBestScore = n * 3;
    g.musicVolume = static_cast<float>(n % 11) / 10.0f;
    LevelSaveData& l = Config::levelSaveData;
    l.currentLevel = n % 60;
    l.unlockedLevel = (n * 7) % 60;
    for (int i = 0; i < LevelSaveData::MAX_LEVELS; ++i) {
        l.stars[i] = (n + i) % 4;
        l.newMark[i] = (n + i) % 5 == 0;
    }
    PlayerInfoSaveData& p = Config::playerInfoSaveData;
    p.setNickName("player " + std::to_string(n));
    p.coins = n;
    p.score = 2 * n;
    p.style = n % 8;
}

// The state number a loaded game record holds, or -1 when it matches no state.
int gameState(const GameSaveData& g) {
    int n = g.eightWins;
    bool ok = g.nineBestScore == n * 3 && g.musicVolume == static_cast<float>(n % 11) / 10.0f;
    return ok ? n : -1;
}

int levelState(const LevelSaveData& l, int n) {
    bool ok = l.currentLevel == n % 60 && l.unlockedLevel == (n * 7) % 60;
    for (int i = 0; ok && i < LevelSaveData::MAX_LEVELS; ++i)
        ok = l.stars[i] == (n + i) % 4 && l.newMark[i] == ((n + i) % 5 == 0);
    return ok ? n : -1;
}

int playerState(const PlayerInfoSaveData& p) {
    int n = p.coins;
    bool ok = p.getStoredNickName() == "player " + std::to_string(n) && p.score == 2 * n && p.style == n % 8;
    return ok ? n : -1;
}

// The child: saves state after state, reporting each one that drain() confirmed stored.
[[noreturn]] void saveLoop(const std::string& folder, int reportFd) {
    if (!engine::SettingsStore::getInstance().open(folder)) ::_exit(2);
    Config::loadData();
    Save::drain();
    for (int n = Config::gameSaveData.eightWins + 1;; ++n) {
        setState(n);
        Config::saveData();
        if (n % 3 == 0) {
            // Sometimes a second save right behind the first.
            setState(++n);
            Config::saveData();
        }
        if (!Save::drain()) ::_exit(3);
        if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(4);
    }
}

}  // namespace

// A real process saves in a loop and is killed with SIGKILL at random moments: each restart loads,
// for every record, the last confirmed state or a newer one, never garbage and never the defaults
// once a save was confirmed.
TEST_F(SaveKill, KilledSaverLeavesTheOldOrNewStateOfEachRecord) {
    store().close();
    std::mt19937 rng(77);
    int confirmed = 0, previousLoaded = 0;
    for (int round = 0; round < 15; ++round) {
        const KilledChild run = runAndKill([&](int reportFd) { saveLoop(dir.path(), reportFd); },
                                           std::chrono::milliseconds(5 + rng() % 50));
        ASSERT_TRUE(run.failure.empty()) << "saver: " << run.failure;
        confirmed = run.lastReport.value_or(confirmed);

        // Restart: load as the game does.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(store().open(dir.path()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "round " << round;
        resetRecords();
        Config::loadData();
        ASSERT_TRUE(Save::drain());
        SCOPED_TRACE("round " + std::to_string(round) + ", confirmed " + std::to_string(confirmed));
        store().close();
        // The next saver goes on from the state this restart loaded.
        int loaded = Config::gameSaveData.eightWins;
        int upper = std::max(confirmed, previousLoaded) + 2;
        previousLoaded = std::max(previousLoaded, loaded);
        if (confirmed == 0) continue;  // killed before the first confirmed save: nothing to hold it to
        int g = gameState(Config::gameSaveData);
        int p = playerState(Config::playerInfoSaveData);
        // A saver may have stored up to two states past the last one confirmed or loaded.
        int l = -1;
        for (int candidate = confirmed; candidate <= upper; ++candidate)
            if (levelState(Config::levelSaveData, candidate) == candidate) l = candidate;
        for (int state : {g, l, p}) {
            EXPECT_GE(state, confirmed) << "a record holds garbage, defaults or an older state";
            EXPECT_LE(state, upper);
        }
        // Records are saved in order: game, level, profile.
        EXPECT_GE(g, l);
        EXPECT_GE(l, p);
    }
    EXPECT_GE(confirmed, 15) << "a saver confirmed no save in some round";
}
