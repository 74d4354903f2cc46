// The level selection: pages of ten buttons with numbers, stars, locks and new marks, the page
// buttons and counter, the back key, the blurred background and its cached file; and the way a
// new player goes through it: level 1 won with its stored solution, three stars and level 2
// unlocked with its mark, level 2 failed, retried, then next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Actions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/KeyCode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/match/GameFixture.h"
#include "game/match/ShotRunner.h"
#include "game/match/ShotScript.h"
#include "game/players/Player.h"
#include "game/rules/GameManagerLevel.h"
#include "game/scenes/Level.h"
#include "game/scenes/Main.h"

namespace {

// Shot scripts and the angles written in this test are in degrees, while shootBall and
// setSightAngle are given radians.
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The helpers reach widgets by node name and act through the event dispatcher, so the tests go the
// way a player's taps and keys do. Matches are opened by the selection itself, not by start(),
// which is why the running game is looked up from the Director's scene.
class LevelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Read before the path is redirected, so that TearDown can put it back.
        savedWritable = engine::FileUtils::getInstance().getWritablePath();
        std::string error;
        // The blur file goes to the test's own folder.
        ASSERT_TRUE(engine::FileUtils::getInstance().setWritablePath(dataDir.file("files"), &error)) << error;
        // Fills the level table from the real asset; the last test reads Config::levels to know
        // where a ball must stand.
        ASSERT_TRUE(GameManagerLevel::loadTable(RACKMOOR_SOURCE_DIR "/assets/levels.json", error)) << error;
        Config::gMode = 0;
        Config::gRule = 4;
        // Progress is global, so stars and unlocked levels set by one test would otherwise show up
        // in the next.
        Config::levelSaveData = LevelSaveData{};
        Config::gameSaveData.levelHelpPending = 0;
    }
    void TearDown() override {
        GameFixture::TearDown();
        // An empty path means SetUp never got as far as reading one, so there is nothing to
        // restore.
        if (!savedWritable.empty()) engine::FileUtils::getInstance().setWritablePath(savedWritable);
        Config::gMode = 2;
        Config::gRule = 1;
    }

    std::string savedWritable;

    // The writer is a thread of its own: give it real time to finish.
    static void waitForWriter(Level* level) {
        // Sleeps at least 2 ms up to 500 times, about a second at the least, without advancing a
        // frame. It returns quietly if the file is still not written, so callers check
        // isBlurWritten themselves, and they run frames afterwards to let the selection react.
        for (int i = 0; i < 500 && !level->isBlurWritten(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Expects the Level to be the scene's first child, and returns null if it is not or the scene
    // is empty.
    Level* openSelection() {
        engine::Scene* scene = Level::createScene();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
        return scene->getChildren().empty() ? nullptr : dynamic_cast<Level*>(scene->getChildren().front());
    }
    static Level* runningSelection() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        // The empty list stands in for a missing scene, so the search then simply finds nothing.
        // Null is also the answer when another scene is running, which the back key test relies
        // on.
        for (engine::Node* child : scene ? scene->getChildren() : std::vector<engine::Node*>{})
            if (auto* level = dynamic_cast<Level*>(child)) return level;
        return nullptr;
    }
    static engine::PageView* pages(Level* level) {
        return dynamic_cast<engine::PageView*>(findDeep(level, "page_view"));
    }
    // Depth first, testing a node before its children, and the first match wins. A null node is
    // accepted and gives null.
    static engine::Node* findDeep(engine::Node* node, const std::string& name) {
        if (!node) return nullptr;
        if (node->getName() == name) return node;
        for (engine::Node* child : node->getChildren())
            if (engine::Node* found = findDeep(child, name)) return found;
        return nullptr;
    }
    // The index counts from 0: level 1 is btn_00 and the last of the sixty is btn_59.
    static engine::Button* levelButton(Level* level, int index) {
        char name[16];
        std::snprintf(name, sizeof name, "btn_%02d", index);
        return dynamic_cast<engine::Button*>(findDeep(level, name));
    }
    // Counts direct children that show the normal star picture; sprites showing any other picture
    // are left out.
    static int starsShown(engine::Node* button) {
        int n = 0;
        for (engine::Node* child : button->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(child))
                if (shows(s, "little_star_normal.png")) ++n;
        return n;
    }
    static bool hasNewMark(engine::Node* button) {
        for (engine::Node* child : button->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(child))
                if (shows(s, "new.png")) return s->getNumberOfRunningActions() > 0;
        return false;
    }
    static bool shows(engine::Sprite* s, const char* frame) {
        // A frame missing from the cache gives false, so a missing picture reads as no star or no
        // mark.
        engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
        return f && s->isFrameDisplayed(f);
    }
    // Taps the middle of a node where it is drawn.
    static void click(engine::Node* node) {
        // Fatal for this helper alone: the test that called it goes on, and fails again at the
        // check that follows the tap.
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        // Converted to world coordinates, so a button on a scrolled page is tapped where it now
        // stands.
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        // Press and release land on the same point with no frame between them, which makes a tap
        // and not a drag.
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    }
    static void key(engine::KeyCode code) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchKey(code, true);
        events->dispatchKey(code, false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    Game* runningGame() { return Game::fromScene(engine::Director::getInstance()->getRunningScene()); }
    // Waits (at most seconds) until the running match hands the turn over.
    bool settle(float seconds = 10.0f) {
        // Tests before it advances, so a match already settled costs no frame. The default 10
        // seconds allow 600 tries.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (ShotRunner::isTurnSettled(runningGame())) return true;
            frame();
        }
        return false;
    }
    // Plays a stored solution's shots as the shot runner does; the frames until the last rests.
    void playScript(const std::string& file) {
        ShotScript script;
        std::string error;
        ASSERT_TRUE(script.loadFile(file, error)) << error;
        for (const ScriptedShot& shot : script.getShots()) {
            // Also covers the opening or a retry still under way, so callers need not wait before
            // playing a script.
            ASSERT_TRUE(settle());
            Game* g = runningGame();
            const float angle = static_cast<float>(shot.angleDegrees * kDegreesToRadians);
            g->setSightAngle(angle);
            // The script gives the hit point in ball radii, turned here into physics units: 0.5
            // becomes half a radius divided by PHYSICS_SCALE.
            g->shootBall(shot.force, angle, shot.shotPoint * (BALL_RADIUS / PHYSICS_SCALE));
            // The shot goes straight to the game without the player's attack(), so the flag is set
            // by hand.
            g->getGameManager()->getAttacker()->attackDone = true;
            // runShot takes no argument, so the fixture's own pointer is first set to the match
            // opened by the selection.
            game = g;
            ASSERT_GT(runShot(), 0);
        }
    }
    // Runs until the result dialog of the running match is open.
    WinMsgBox* awaitResult() {
        // Waits up to 900 frames, 15 seconds at 60 a second, then gives null. The game is looked
        // up afresh each time because the running scene may change meanwhile.
        for (int i = 0; i < 900; ++i) {
            Game* g = runningGame();
            if (g && g->getWinMsgBox() && !g->getWinMsgBox()->isClosed()) return g->getWinMsgBox();
            frame();
        }
        return nullptr;
    }
};

TEST_F(LevelTest, PagesOfTenWithNumbersStarsLocksAndNewMarks) {
    // Indices count from 0, so 12 is the thirteenth level: 0 to 12 are open and 13 is the first
    // locked one. As the current level it also decides the page, 12 / 10 = 1, the second.
    Config::levelSaveData.unlockedLevel = 12;
    Config::levelSaveData.stars[0] = 3;
    Config::levelSaveData.stars[11] = 2;
    Config::levelSaveData.newMark[12] = 1;
    Config::levelSaveData.currentLevel = 12;
    Level* level = openSelection();
    ASSERT_NE(level, nullptr);
    frames(15);  // the buttons come back after their delay
    engine::PageView* view = pages(level);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getPageCount(), 6u);
    EXPECT_EQ(view->getCurrentPageIndex(), 1) << "opens on the current level's page";
    for (size_t p = 0; p < 6; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "page_%02zu", p);
        EXPECT_EQ(view->getPages()[p]->getName(), name);
        EXPECT_EQ(view->getPages()[p]->getChildren().size(), 10u);
    }
    struct Expect {
        int index;
        bool enabled;
        int stars;
        bool mark;
        const char* picture;
    };
    // One button for each state: played levels on the first and second page, the open current
    // level with its mark, the first locked level, and the last button of the last page.
    for (const Expect& e :
         {Expect{0, true, 3, false, "level_btn_back.png"}, Expect{11, true, 2, false, "level_btn_back.png"},
          Expect{12, true, 0, true, "level_btn_back_current.png"},
          Expect{13, false, 0, false, "level_btn_back.png"},
          Expect{59, false, 0, false, "level_btn_back.png"}}) {
        SCOPED_TRACE(e.index);
        engine::Button* button = levelButton(level, e.index);
        ASSERT_NE(button, nullptr);
        // The tag carries the level index shifted by kTagBase.
        EXPECT_EQ(button->getTag(), e.index + Level::kTagBase);
        EXPECT_EQ(button->isEnabled(), e.enabled);
        EXPECT_EQ(starsShown(button), e.stars);
        EXPECT_EQ(hasNewMark(button), e.mark);
        EXPECT_EQ(button->getNormalFile(), e.picture);
        EXPECT_EQ(button->getPosition(), level->index2pos(e.index));
    }
    // Columns at 10 % ... 90 % of the width less 180 (shifted by 90), rows at 75 % and 25 %.
    const float h = view->getContentSize().height;
    // The width is 1280 - 180 = 1100, so index 0 lies at 110 + 90 = 200 and index 4 at 990 + 90 =
    // 1080.
    EXPECT_FLOAT_EQ(level->index2pos(0).x, 1100.0f * 0.1f + 90.0f);
    EXPECT_FLOAT_EQ(level->index2pos(4).x, 1100.0f * 0.9f + 90.0f);
    EXPECT_FLOAT_EQ(level->index2pos(3).y, h * 0.75f);
    // Positions start again on each page: 17 is the eighth button of the second page, in the lower
    // row.
    EXPECT_FLOAT_EQ(level->index2pos(17).y, h * 0.25f);
}

TEST_F(LevelTest, PageButtonsCounterAndBackKey) {
    Level* level = openSelection();
    ASSERT_NE(level, nullptr);
    engine::PageView* view = pages(level);
    auto* prev = dynamic_cast<engine::Button*>(findDeep(level, "btn_prev"));
    auto* next = dynamic_cast<engine::Button*>(findDeep(level, "btn_next"));
    auto* counter = dynamic_cast<engine::Text*>(findDeep(level, "page"));
    ASSERT_TRUE(prev && next && counter && view);
    frames(15);  // the buttons come back after their delay
    // The reset progress has level 0 as current, so the selection opens on the first page with
    // nothing before it.
    EXPECT_EQ(counter->getString(), "1/6");
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // The counter starts at 1 and the page index at 0. Five taps lead from page 1 to page 6, with
    // half a second after each for the page to turn.
    for (int page = 2; page <= 6; ++page) {
        click(next);
        frames(30);
        EXPECT_EQ(view->getCurrentPageIndex(), page - 1);
        EXPECT_EQ(counter->getString(), std::to_string(page) + "/6");
    }
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    click(prev);
    frames(30);
    EXPECT_EQ(counter->getString(), "5/6");

    // Back goes to the main menu; the game goes on.
    key(engine::KeyCode::ESCAPE);
    frames(2);
    EXPECT_NE(Main::running(), nullptr);
    EXPECT_EQ(runningSelection(), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
}

TEST_F(LevelTest, TheBlurGrowsThenComesFromItsCachedFile) {
    // Without this a file left from an earlier visit could be shown at once, and no growth would
    // be seen.
    std::filesystem::remove(Level::blurFilePath());
    Level* level = openSelection();
    ASSERT_NE(level, nullptr);
    frames(10);
    ASSERT_NE(level->getBlurBack(), nullptr);
    // Ten frames are about 0.17 s, some five steps of 0.032 s, so the radius must lie strictly
    // between start and end.
    EXPECT_GT(level->getBlurRadius(), Level::kBlurStart);
    EXPECT_LT(level->getBlurRadius(), Level::kBlurEnd);
    frames(50);  // 22 steps of 0.032 s, then the file is written...
    waitForWriter(level);
    frames(8);  // ... and read back
    EXPECT_GE(level->getBlurRadius(), Level::kBlurEnd);
    EXPECT_TRUE(level->isBlurWritten());
    EXPECT_TRUE(std::filesystem::exists(Level::blurFilePath()));
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(Level::blurFilePath() + ".tmp"));
    ASSERT_NE(level->getBlurBack()->getTexture(), nullptr);
    // The texture's path tells where the picture comes from: the cached file has this name in it,
    // a rendered picture does not.
    EXPECT_NE(level->getBlurBack()->getTexture()->getPath().find("blur_back.png"), std::string::npos);

    // A later visit whose cached file cannot be read keeps a rendered picture, then writes a
    // good file again and shows it.
    level = openSelection();
    frames(5);
    { std::ofstream(Level::blurFilePath(), std::ios::trunc) << "not a picture"; }
    // The stream above is closed at the end of its block, so the bad content is on disk before
    // this call tries to use it.
    level->createBlurBack(12.0f, true);
    ASSERT_NE(level->getBlurBack()->getTexture(), nullptr);
    EXPECT_EQ(level->getBlurBack()->getTexture()->getPath().find("blur_back.png"), std::string::npos);
    frames(50);
    waitForWriter(level);
    frames(8);
    EXPECT_TRUE(level->isBlurWritten());
    EXPECT_GE(level->getBlurRadius(), Level::kBlurEnd);
    EXPECT_NE(level->getBlurBack()->getTexture()->getPath().find("blur_back.png"), std::string::npos);
}

// The stages build on each other: the progress left by one match decides what the next one offers,
// so they cannot be reordered or split without setting up that progress by hand.
TEST_F(LevelTest, ANewPlayerWinsLevelOneFailsLevelTwoRetriesAndGoesOn) {
    Level* level = openSelection();
    ASSERT_NE(level, nullptr);
    frames(15);
    click(levelButton(level, 0));
    frames(2);
    ASSERT_NE(runningGame(), nullptr);
    EXPECT_EQ(Config::levelSaveData.currentLevel, 0);
    playScript(RACKMOOR_SOURCE_DIR "/tests/data/levels/01.shots");
    WinMsgBox* result = awaitResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(runningGame()->getGameManager()->getStar(), 3);
    EXPECT_EQ(Config::levelSaveData.stars[0], 3);
    // An index again: 1 means level 2 is open.
    EXPECT_EQ(Config::levelSaveData.unlockedLevel, 1);
    EXPECT_EQ(Config::levelSaveData.newMark[1], 1);
    ASSERT_NE(findDeep(result, "btn_next"), nullptr);
    EXPECT_TRUE(findDeep(result, "btn_next")->isVisible()) << "a won level offers the next";

    // Next: level 2, whose balls already stand while its opening plays, and whose new mark
    // goes once it starts. A shot into nothing fails it.
    result->btnNextCallback(nullptr);
    frames(2);
    {
        // The table holds positions as fractions of the panel, so they are scaled by its size
        // before comparing. This runs before settle(), while the opening is still playing, to show
        // that the balls are placed from the start.
        const LevelInfo& second = Config::levels[1];
        const engine::Size size = runningGame()->getTablePanel()->getContentSize();
        BallSprite2D* black = runningGame()->getGameManager()->getBall(5);
        ASSERT_NE(black, nullptr);
        EXPECT_LT(black->getPosition().distance(
                      engine::Vec2(second.blackPos[0].x * size.width, second.blackPos[0].y * size.height)),
                  0.01f);
    }
    ASSERT_TRUE(settle());
    // This pointer is used again after the retry and after going on to level 3, so the test needs
    // one manager to serve the whole match.
    auto* manager = dynamic_cast<GameManagerLevel*>(runningGame()->getGameManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getLevelIndex(), 1);
    EXPECT_EQ(Config::levelSaveData.newMark[1], 0);
    Game* g = runningGame();
    // Straight down the table and weakly, a line on which the cue ball must meet no ball for the
    // shot to count as hitting nothing.
    g->setSightAngle(static_cast<float>(-90.0 * kDegreesToRadians));
    g->shootBall(10.0f, static_cast<float>(-90.0 * kDegreesToRadians), engine::Vec2());
    manager->getAttacker()->attackDone = true;
    game = g;
    ASSERT_GT(runShot(), 0);
    result = awaitResult();
    ASSERT_NE(result, nullptr);
    // Makes sure the level was lost for the intended reason and not, say, by potting a wrong ball.
    EXPECT_EQ(manager->getLastJudgement().foul, GameManagerLevel::kNothingHit);
    EXPECT_FALSE(findDeep(result, "btn_next")->isVisible()) << "a lost level offers no next";
    // Losing must neither unlock level 3 nor take level 2 away.
    EXPECT_EQ(Config::levelSaveData.unlockedLevel, 1);

    // Retry plays level 2 again; its solution wins it and next goes to level 3.
    result->btnRetryCallback(nullptr);
    playScript(RACKMOOR_SOURCE_DIR "/tests/data/levels/02.shots");
    result = awaitResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Config::levelSaveData.stars[1], 3);
    result->btnNextCallback(nullptr);
    ASSERT_TRUE(settle());
    // Index 2 is level 3, reached without leaving the match.
    EXPECT_EQ(manager->getLevelIndex(), 2);

    // Leaving the match comes back to the selection, with level 3 current.
    runningGame()->leaveMatch();
    frames(3);
    level = runningSelection();
    ASSERT_NE(level, nullptr);
    // The selection is built anew here, so it must take the current level and the new stars from
    // the saved progress.
    EXPECT_EQ(levelButton(level, 2)->getNormalFile(), "level_btn_back_current.png");
    EXPECT_EQ(starsShown(levelButton(level, 1)), 3);
}

}  // namespace
