// Headless computer matches in real match scenes: shots without the controls' animations and the
// cue's strike change nothing but the frames a turn takes.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/TextureCache.h"
#include "game/app/AppDelegate.h"
#include "game/app/BotMatchRunner.h"
#include "game/app/LiveBotMatch.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/persistence/Save.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "support/TempDir.h"

namespace {

struct BotRun {
    std::vector<BotPlayer::Turn> turns;
    uint64_t frames = 0;
    std::string trace;
    BotSummary summary;
};

// A launched headless game over a temporary data folder, eight-ball between two computer
// players, with everything put back when it goes.
class LaunchedGame {
public:
    LaunchedGame() {
        engine::Director::getInstance()->reset();
        engine::FileUtils& files = engine::FileUtils::getInstance();
        _savedRoot = files.getResourceRoot();
        _savedPaths = files.getSearchPaths();
        files.setResourceRoot(RACKMOOR_BINARY_DIR);
        std::string error;
        EXPECT_TRUE(engine::SettingsStore::getInstance().open(_dir.path(), &error)) << error;
        engine::Random::shared().seed(11);
        Config::gMode = 2;
        Config::gRule = 1;
        Config::bOnlineMode = false;
        _launched = platform.launch(_app, engine::Platform::RunOptions());
        if (!_launched) ADD_FAILURE() << "the game did not launch";
    }
    ~LaunchedGame() {
        platform.shutdown();
        Save::drain();
        engine::TextureCache::getInstance().unbindAllImageAsync();
        engine::TextureCache::getInstance().shutdown();
        engine::Director::getInstance()->reset();
        engine::SettingsStore::getInstance().close();
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setResourceRoot(_savedRoot);
        files.setSearchPaths(_savedPaths);
    }
    bool launched() const { return _launched; }

    engine::HeadlessPlatform platform;

private:
    TempDir _dir;
    AppDelegate _app;
    std::string _savedRoot;
    std::vector<std::string> _savedPaths;
    bool _launched = false;
};

// Two eight-ball games, Hard against Easy, from the same seed, as `--bots 2,0 --games 2` plays them.
BotRun playTwoGames(bool instantShots) {
    BotRun run;
    std::ostringstream trace;
    {
        LaunchedGame launched;
        if (!launched.launched()) return run;
        LiveBotMatch match(launched.platform, {2, 0}, &trace);
        match.setInstantShots(instantShots);
        BotMatchRunner runner(match);
        std::string error;
        EXPECT_TRUE(runner.run(2, error)) << error;
        run.turns = match.turns();
        run.frames = match.framesRun();
        run.summary = runner.summary();
    }
    run.trace = trace.str();
    return run;
}

// The trace without the frame counts, which the animations change.
std::string withoutFrames(const std::string& trace) {
    return std::regex_replace(trace, std::regex("\"frames\":[0-9]+"), "");
}

}  // namespace

TEST(LiveBotMatchTest, InstantShotsChooseTheSameShotsInFewerFrames) {
    const BotRun animated = playTwoGames(false);
    const BotRun instant = playTwoGames(true);

    ASSERT_GT(animated.turns.size(), 2u);
    ASSERT_EQ(instant.turns.size(), animated.turns.size());
    for (size_t i = 0; i < animated.turns.size(); ++i) {
        const BotPlayer::Turn& a = animated.turns[i];
        const BotPlayer::Turn& b = instant.turns[i];
        EXPECT_EQ(b.kind, a.kind) << "turn " << i;
        EXPECT_EQ(b.aimPoint.x, a.aimPoint.x) << "turn " << i;
        EXPECT_EQ(b.aimPoint.y, a.aimPoint.y) << "turn " << i;
        EXPECT_EQ(b.force, a.force) << "turn " << i;
        EXPECT_EQ(b.spot.x, a.spot.x) << "turn " << i;
        EXPECT_EQ(b.spot.y, a.spot.y) << "turn " << i;
    }
    EXPECT_EQ(instant.summary.wins, animated.summary.wins);
    EXPECT_EQ(instant.summary.shots, animated.summary.shots);
    // The balls came to rest at the same places after every shot.
    ASSERT_FALSE(animated.trace.empty());
    EXPECT_EQ(withoutFrames(instant.trace), withoutFrames(animated.trace));

    // The sight's turn, the force bar's fill and the strike's stroke are the waits left out:
    // every turn is shorter by them (some 25 frames).
    EXPECT_LT(instant.frames, animated.frames);
    EXPECT_LE(instant.frames + animated.turns.size() * 20, animated.frames);
}

TEST(LiveBotMatchTest, ABallOutsideTheCushionsFailsTheShotItIsFoundIn) {
    LaunchedGame launched;
    ASSERT_TRUE(launched.launched());
    LiveBotMatch match(launched.platform, {2, 0}, nullptr);
    std::string error;
    ASSERT_TRUE(match.startGame(error)) << error;
    Game* game = Game::fromScene(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(game, nullptr);
    // A ball beyond the far cushion, as a ball through it would be once the shot rests.
    BallSprite2D* fifteen = game->getGameManager()->getBall(15);
    ASSERT_NE(fifteen, nullptr);
    fifteen->setBallPosition(engine::Vec2(-300.0f, -300.0f));
    const BotShot shot = match.playShot();
    EXPECT_EQ(shot.failure, "ball 15 left the table in shot 0");
}
