/*
 * Exercises the match result dialog through its scene nodes: button layout, pictures and sounds,
 * the counting score, the turning rays, the combo panel, the stars and the button actions. A test
 * feeds a result in with setState(), usually calls open(), advances time frame by frame and then
 * reads the named children back. The fixture tests start with a new box already in the scene,
 * while Config::gMode is global, so tests that depend on the mode set it themselves. The last test
 * does without the fixture and builds its own engine state around a deliberately sparse scene
 * file.
 */
#include <fstream>

#include "DialogFixture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/dialogs/WinMsgBox.h"

namespace {

using engine::Vec2;

class WinMsgBoxTest : public DialogFixture {
protected:
    // The base SetUp() has to run first because the box is added to the fixture's scene. A failed
    // ASSERT here makes GoogleTest skip the test body, so the tests can use box without checking
    // it.
    void SetUp() override {
        DialogFixture::SetUp();
        box = WinMsgBox::create();
        ASSERT_NE(box, nullptr);
        scene->addChild(box);
    }
    // Gives null both when no descendant has the name and when the node found is not a T, so a
    // wrong node type looks the same as a missing child.
    template <typename T = engine::Node>
    T* child(const std::string& name) {
        return dynamic_cast<T*>(box->getBox()->findDescendantByName(name));
    }
    // A missing view becomes the text "(missing)", so a picture comparison fails with a readable
    // message instead of dereferencing null.
    std::string picture(const std::string& name) {
        auto* view = child<engine::ImageView>(name);
        return view ? view->getTextureFile() : "(missing)";
    }
    std::string scoreText() { return child<engine::Text>("txt_score")->getString(); }

    WinMsgBox* box = nullptr;
};

TEST_F(WinMsgBoxTest, IsAnUnslidVeiledDialogThatAnOutsideTouchDoesNotClose) {
    EXPECT_EQ(box->type, MsgBox::TYPE_RESULT);
    EXPECT_FLOAT_EQ(box->darkness, 1.0f);
    EXPECT_FALSE(box->animated);
    EXPECT_EQ(box->getBoxSize(), engine::Size(720, 600));
    EXPECT_FALSE(box->closeOnOutsideTouch);
    box->setState(false, 0, 0, 0, false);
    box->open();
    // Checked before any frame has run: a box that slid in would still be away from its centre
    // here.
    EXPECT_EQ(box->getBox()->getPosition(), box->getBoxCenter());
    frames(15);
    tap(Vec2(5, 5));
    EXPECT_FALSE(box->isClosed());
}

TEST_F(WinMsgBoxTest, TheButtonsFollowTheModeAndTheResult) {
    const struct {
        int mode;
        bool win;
        bool next;
    } cases[] = {{0, true, true}, {0, false, false}, {2, true, false}, {2, false, false}, {4, true, false}};
    for (const auto& c : cases) {
        // Set before setState(), since the button layout has to follow the mode as well as the
        // result. Only a win in mode 0 offers btn_next; otherwise the two remaining buttons grow
        // to 1.2 and move inwards, btn_return from x 435.95 to 491.95 and btn_retry from 838.31 to
        // 781.31.
        Config::gMode = c.mode;
        box->setState(c.win, 3, 100, c.win ? 2 : 0, false);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " win " << c.win);
        EXPECT_EQ(child("btn_next")->isVisible(), c.next);
        const float scale = c.next ? 1.0f : 1.2f;
        EXPECT_FLOAT_EQ(child("btn_return")->getScale(), scale);
        EXPECT_FLOAT_EQ(child("btn_retry")->getScale(), scale);
        EXPECT_EQ(child("btn_return")->getPosition(), c.next ? Vec2(435.95f, 158) : Vec2(491.95f, 158));
        EXPECT_EQ(child("btn_retry")->getPosition(), c.next ? Vec2(838.31f, 158) : Vec2(781.31f, 158));
    }
}

TEST_F(WinMsgBoxTest, WinPerfectWinAndLossShowTheirPicturesAndSounds) {
    const struct {
        bool win, perfect;
        const char *headline, *light, *circle, *sound;
        bool stars;
    } cases[] = {
        {true, false, "win_win.png", "win_light.png", "win_ball.png", "sound/win.mp3", true},
        {true, true, "win_perfect.png", "win_light.png", "win_ball.png", "sound/win.mp3", true},
        {false, false, "win_lose.png", "win_light_gray.png", "win_ball2.png", "sound/lose.mp3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        // Forgets the sounds of the previous case. As this happens before setState(), the single
        // expected sound covers setState() and open() together, and a sound played twice would
        // fail.
        recorder->clear();
        box->setState(c.win, 4, 300, c.win ? 3 : 0, c.perfect);
        EXPECT_EQ(picture("win_win"), c.headline);
        EXPECT_EQ(picture("win_light"), c.light);
        EXPECT_EQ(picture("win_circle"), c.circle);
        EXPECT_EQ(child("pnl_star")->isVisible(), c.stars);
        EXPECT_FALSE(child("pnl_record")->isVisible());
        EXPECT_FALSE(child("win_record_tips")->isVisible());
        EXPECT_FALSE(child("txt_level")->isVisible());
        box->open();
        EXPECT_EQ(effectsPlayed(), std::vector<std::string>{c.sound});
        box->close();
    }
}

TEST_F(WinMsgBoxTest, TheScoreCountsUpInFortyTicksAndEndsOnTheExactScore) {
    box->setState(true, 2, 2000, 1, false);
    EXPECT_EQ(scoreText(), "0");
    frames(1, 0.1f);  // first tick after 0.1 s
    EXPECT_EQ(scoreText(), "50");
    // Each tick adds 2000 / 40 = 50, so 38 more ticks after the first give 39 * 50 = 1950, one
    // step short of the end.
    frames(38, 0.032f);
    EXPECT_EQ(scoreText(), "1950");
    frames(1, 0.032f);
    EXPECT_EQ(scoreText(), "2000");
    EXPECT_FALSE(box->isScheduled(WinMsgBox::kScoreKey));

    // A score that does not divide by 40 still ends on itself, and a new result starts from 0.
    box->setState(true, 2, 1001, 1, false);
    EXPECT_EQ(scoreText(), "0");
    frames(1, 0.1f);
    // With the first tick this makes 61, well past the 40 needed, so a count that overshot 1001 or
    // kept running would show.
    frames(60, 0.032f);
    EXPECT_EQ(scoreText(), "1001");
}

TEST_F(WinMsgBoxTest, TheRaysAndTheBallMoveTogetherFifteenTimesASecond) {
    // Each move of the rays redraws most of the dialog: they keep their speed (a turn in 30 s)
    // but move on a quarter of the frames, and the bobbing ball moves on the same frames.
    box->setState(true, 3, 100, 0, false);
    box->open();
    engine::Node* light = child("win_light");
    engine::Node* circle = child("win_circle");
    ASSERT_TRUE(light && circle);
    const float startRotation = light->getRotation();
    int lightMoves = 0, circleMoves = 0, apart = 0;
    for (int i = 0; i < 120; ++i) {
        const float rotation = light->getRotation();
        const Vec2 position = circle->getPosition();
        frames(1);
        const bool turned = light->getRotation() != rotation;
        const bool bobbed = circle->getPosition() != position;
        lightMoves += turned;
        circleMoves += bobbed;
        // Counts the frames on which just one of the two moved. Moves on separate frames would
        // cost extra redraws even if each node kept to its own limit.
        apart += turned != bobbed;
    }
    EXPECT_NEAR(lightMoves, 30, 2);
    EXPECT_LE(circleMoves, 32);
    EXPECT_LE(apart, 2);
    // 120 frames at 60 per second are 2 s, and a turn in 30 s is 12 degrees per second, hence 24
    // degrees.
    EXPECT_NEAR(light->getRotation() - startRotation, 24.0f, 1.0f);
    EXPECT_GT(circle->getPositionY(), 508.0f - 0.01f);
    EXPECT_LT(circle->getPositionY(), 520.0f + 0.01f);
}

TEST_F(WinMsgBoxTest, TheComboPanelFitsItsTexts) {
    box->setState(true, 12, 10, 1, false);
    EXPECT_EQ(child<engine::Text>("txt_combo")->getString(), "12");
    engine::Node* panel = child("pnl_combo");
    EXPECT_FLOAT_EQ(panel->getContentSize().width, WinMsgBox::getChildrenWidth(panel) + 13.0f);
    EXPECT_FLOAT_EQ(panel->getContentSize().height, 36.0f);
    // Keeps the width check above from passing on an empty measurement, where both sides would be
    // just the margin of 13.
    EXPECT_GT(WinMsgBox::getChildrenWidth(panel), 0.0f);
    EXPECT_EQ(panel->getPosition(), Vec2(840, 300));
    EXPECT_EQ(child("pnl_score")->getPosition(), Vec2(470, 300));
}

TEST_F(WinMsgBoxTest, StarsPopInOneAfterAnotherToTheFrame) {
    const struct {
        int stars;
        std::vector<int> frames;  // the frame each shown star appears at; -1: never
    } cases[] = {{3, {12, 36, 60}}, {1, {12, -1, -1}}, {0, {-1, -1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        box->setState(true, 1, 1, c.stars, false);
        box->open();
        std::vector<int> seen(3, -1);
        // Runs 30 frames beyond the last expected star at frame 60, so a star that should stay
        // hidden has time to show up wrongly. The box is reused, so the cases with fewer stars
        // also prove that stars from the previous result are hidden again.
        for (int frame = 1; frame <= 90; ++frame) {
            frames(1);
            for (int i = 0; i < 3; ++i)
                if (seen[i] < 0 && child("win_star_" + std::to_string(i))->isVisible()) seen[i] = frame;
        }
        EXPECT_EQ(seen, c.frames);
        box->close();
    }
    // The stars end at their own scale, also after being started again mid-way.
    box->setState(true, 1, 1, 3, false);
    box->open();
    // Frame 30 lies between the first star (12) and the second (36), so the restart catches the
    // sequence half done.
    frames(30);
    box->close();
    box->open();
    frames(240);
    EXPECT_FLOAT_EQ(child("win_star_1")->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(child("win_star_0")->getScale(), 0.8f);
}

TEST_F(WinMsgBoxTest, NextAndRetryRunTheirActionAndCloseReturnStaysOpen) {
    // The mode is global and another test may have left it at 4, in which case btn_next would be
    // hidden and could not be tapped.
    Config::gMode = 0;
    box->setState(true, 1, 1, 3, false);
    std::vector<std::string> ran;
    box->onReturn = [&] { ran.push_back("return"); };
    box->onNext = [&] { ran.push_back("next"); };
    const struct {
        const char* button;
        bool closes;
    } cases[] = {{"btn_return", false}, {"btn_next", true}, {"btn_retry", false} /* no action set */};
    for (const auto& c : cases) {
        box->open();
        frames(15);
        tapNode(child(c.button));
        EXPECT_EQ(box->isClosed(), c.closes) << c.button;
        // Also runs after btn_next has closed the box itself, so closing twice has to be harmless.
        box->close();
    }
    // btn_retry adds nothing because onRetry is still unset; tapping it then neither runs anything
    // nor closes the box.
    EXPECT_EQ(ran, (std::vector<std::string>{"return", "next"}));

    // Retry may restart the match and drop the dialog from inside its own handler.
    box->onRetry = [&] {
        ran.push_back("retry");
        box->removeFromParent();
    };
    box->open();
    frames(15);
    tapNode(child("btn_retry"));
    EXPECT_TRUE(box->isClosed());
    EXPECT_EQ(ran.back(), "retry");
    // Keeps the loop running after the box has left the scene, so that work still pending for it
    // would surface in this test.
    frames(2);
}

// A result scene file without most of its children: the dialog names each missing child once
// and still works with what is there.
TEST(WinMsgBoxDamagedSceneTest, MissingChildrenAreReportedOnceAndSkipped) {
    TempDir dir;
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // dialog is created.
        std::ofstream file(dir.file("32.csb"));
        file << R"({"version": 1, "root": {"type": "Panel", "name": "root", "size": [1280, 720], "children": [
            {"type": "Button", "name": "btn_retry", "position": [838.31, 158], "size": [120, 60],
             "properties": {"scale9": true}}]}})";
    }
    engine::Director::getInstance()->reset();
    engine::GraphicsResource::setDeviceAvailable(false);
    engine::AudioEngine::getInstance().useRecorder();
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // Remembered so that the end of the test can put it back; the resource root belongs to a
    // shared instance that later tests use too.
    const std::string root = files.getResourceRoot();
    files.setResourceRoot(dir.path());
    files.setSearchPaths({});
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);

    // Capturing starts before create(), so reports made while the dialog is being built are
    // counted as well.
    testing::internal::CaptureStderr();
    WinMsgBox* box = WinMsgBox::create();
    ASSERT_NE(box, nullptr);
    scene->addChild(box);
    int retried = 0;
    box->onRetry = [&] { ++retried; };
    // The second round repeats the same gaps with a loss instead of a win, which is what shows
    // that a missing child is not reported again.
    for (int round = 0; round < 2; ++round) {
        box->setState(round == 0, 1, 100, 3, false);
        box->open();
        for (int i = 0; i < 20; ++i) engine::Director::getInstance()->mainLoop(1.0f / 60.0f);
        auto* retry = box->getBox()->findDescendantByName("btn_retry");
        ASSERT_NE(retry, nullptr);
        // (60, 30) is the middle of the 120 by 60 button in its own coordinates. Converting it in
        // each round, after setState() and open(), follows whatever position and scale the button
        // has by then.
        const engine::Vec2 at = retry->convertToWorldSpace(engine::Vec2(60, 30));
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(engine::TouchPhase::BEGAN, at);
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(engine::TouchPhase::ENDED, at);
        EXPECT_TRUE(box->isClosed());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(retried, 2);
    size_t mentions = 0;
    // The quotes are part of the search text, so a longer name that merely contains txt_score is
    // not counted.
    for (size_t at = log.find("\"txt_score\""); at != std::string::npos;
         at = log.find("\"txt_score\"", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << log;  // reported, once for the two rounds
    EXPECT_EQ(log.find("\"btn_retry\""), std::string::npos) << log;

    engine::Director::getInstance()->reset();
    files.setResourceRoot(root);
}

}  // namespace
