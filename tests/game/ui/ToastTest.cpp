#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/services/Tool.h"
#include "game/ui/Toast.h"

namespace {

using engine::Director;
using engine::Node;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

// A running scene stepped frame by frame, with the sounds recorded.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        Toast::clear();
    }
    void TearDown() override {
        Toast::clear();
        Director::getInstance()->reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kFrame);
    }
    // Frames until pred holds (at most limit); the count, or -1.
    template <class Pred>
    int framesUntil(Pred pred, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (pred()) return i;
        }
        return -1;
    }
    std::vector<std::string> soundsPlayed() {
        engine::AudioEngine::getInstance().flush();
        std::vector<std::string> files;
        for (const engine::AudioCall& call : recorder->callsNamed("playEffect"))
            files.push_back(call.args.at(0));
        return files;
    }
    // A node of the table's size on the scene, for prompts and banners.
    Node* addPanel() {
        Node* panel = Node::create();
        panel->setContentSize(engine::Size(1000, 500));
        scene->addChild(panel);
        return panel;
    }

    engine::Scene* scene = nullptr;
    engine::AudioRecorder* recorder = nullptr;
};

TEST_F(ToastTest, CentreToastsTakeTheLowestFreeSlotAndLeaveOnTime) {
    Toast::showToast("first");
    Node* first = scene->getChildByName(Toast::centreToastName(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getOpacity(), 0);
    const engine::Size visible = Director::getInstance()->getVisibleSize();
    const float h = first->getContentSize().height;
    EXPECT_EQ(first->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(first->getPositionY(), visible.height / 2 + 0.6f * h);

    frames(60);
    Toast::showToast("second");
    Toast::showToast("third");
    EXPECT_EQ(Toast::getCentreToastSlots(), (std::vector<int>{0, 1, 2}));
    Node* third = scene->getChildByName(Toast::centreToastName(2));
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->getPositionY(), visible.height / 2 + 2.6f * third->getContentSize().height);

    // 0.3 s in, 3 s shown, 0.3 s out: the first goes after 216 frames in all.
    frames(18 - 1);
    EXPECT_EQ(first->getOpacity(), 255);
    frames(216 - 60 - 17 - 1);
    ASSERT_EQ(first->getParent(), scene);
    frames(1);
    EXPECT_EQ(scene->getChildByName(Toast::centreToastName(0)), nullptr);

    Toast::showToast("fourth");
    EXPECT_EQ(Toast::getCentreToastSlots(), (std::vector<int>{1, 2, 0}));
    EXPECT_NE(scene->getChildByName(Toast::centreToastName(0)), nullptr);
}

// A side toast that comes while another shows takes the slot above it and gets there without
// passing over it: at no frame do the two boxes overlap, and both stay on the screen.
TEST_F(ToastTest, ASecondSideToastNeverCrossesTheFirst) {
    Toast::showToast(nullptr, "Stroke illegally, place free ball", engine::Color3B(255, 0, 0));
    frames(30);
    Toast::showToast(nullptr, "Your opponent's turn", engine::Color3B::WHITE);
    Node* first = scene->getChildByName(Toast::sideToastName(0));
    Node* second = scene->getChildByName(Toast::sideToastName(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const engine::Size visible = Director::getInstance()->getVisibleSize();
    for (int i = 0; i < 200 && first->getParent() && second->getParent(); ++i) {
        SCOPED_TRACE(i);
        const engine::Rect a = first->getBoundingBox(), b = second->getBoundingBox();
        EXPECT_FALSE(a.intersectsRect(b) && a.getMaxY() > b.getMinY() + 0.5f &&
                     b.getMaxY() > a.getMinY() + 0.5f && a.getMaxX() > b.getMinX() + 0.5f &&
                     b.getMaxX() > a.getMinX() + 0.5f);
        if (i == 30) {
            EXPECT_GE(b.getMinX(), 0.0f);
            EXPECT_LE(b.getMaxY(), visible.height);
            EXPECT_GE(a.getMinY(), 0.0f);
        }
        frames(1);
    }
}

TEST_F(ToastTest, SideToastsSlideInStayAndLeaveAndClearFreesTheirSlots) {
    Toast::showToast(nullptr, "Foul", engine::Color3B(255, 0, 0));
    Toast::showToast(nullptr, "Again", engine::Color3B::WHITE);
    Node* first = scene->getChildByName(Toast::sideToastName(0));
    Node* second = scene->getChildByName(Toast::sideToastName(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getLocalZOrder(), Toast::kZOrder);
    const float h = first->getContentSize().height;
    EXPECT_EQ(first->getPosition(), Vec2(100.0f, -h / 2));
    frames(18);  // moved in
    EXPECT_FLOAT_EQ(first->getPositionY(), 0.6f * h);
    EXPECT_FLOAT_EQ(second->getPositionY(), 1.6f * second->getContentSize().height);
    frames(120);  // stayed 2 s
    EXPECT_FLOAT_EQ(first->getPositionY(), 0.6f * h);
    EXPECT_EQ(Toast::getSideToastSlots(), (std::vector<int>{0, 1}));

    // Clear removes them at once and the next toast takes slot 0 again.
    Toast::clear();
    EXPECT_EQ(scene->getChildByName(Toast::sideToastName(0)), nullptr);
    EXPECT_EQ(scene->getChildByName(Toast::sideToastName(1)), nullptr);
    EXPECT_TRUE(Toast::getSideToastSlots().empty());
    Toast::showToast(nullptr, "Next", engine::Color3B::WHITE);
    EXPECT_EQ(Toast::getSideToastSlots(), (std::vector<int>{0}));
    // Left alone, it is gone after 0.3 + 2 + 0.3 s.
    Node* next = scene->getChildByName(Toast::sideToastName(0));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(framesUntil([&] { return scene->getChildByName(Toast::sideToastName(0)) == nullptr; }), 156);
    EXPECT_TRUE(Toast::getSideToastSlots().empty());
}

TEST_F(ToastTest, ServiceToastsHaveTheirOwnSlotsAndDuration) {
    Toast::showToast("centre");
    Tool::ShowToast("service", 1.0f);
    Tool::ShowToast("service two", -5.0f);  // no stay at all
    EXPECT_EQ(Toast::getCentreToastSlots(), (std::vector<int>{0}));
    EXPECT_EQ(Toast::getServiceToastSlots(), (std::vector<int>{0, 1}));
    Node* service = nullptr;
    for (Node* child : scene->getChildren())
        if (child->getLocalZOrder() == Toast::kServiceZOrder &&
            child->getPositionY() == Director::getInstance()->getVisibleSize().height / 2)
            service = child;
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getName(), Toast::centreToastName(0));
    frames(36);  // the one without a stay has faded in and out
    EXPECT_EQ(Toast::getServiceToastSlots(), (std::vector<int>{0}));
    frames(60 - 1);
    EXPECT_EQ(service->getParent(), scene);
    frames(1);  // 0.3 + 1 + 0.3 s
    EXPECT_TRUE(Toast::getServiceToastSlots().empty());
}

TEST_F(ToastTest, NothingShowsOrTakesASlotWithoutARunningScene) {
    Director::getInstance()->reset();  // no scene
    Toast::showToast("centre");
    Toast::showToast(nullptr, "side", engine::Color3B::WHITE);
    Tool::ShowToast("service", 2.0f);
    EXPECT_TRUE(Toast::getCentreToastSlots().empty());
    EXPECT_TRUE(Toast::getSideToastSlots().empty());
    EXPECT_TRUE(Toast::getServiceToastSlots().empty());
    scene = engine::Scene::create();
    Director::getInstance()->runWithScene(scene);
    Toast::showToast("centre");
    EXPECT_EQ(Toast::getCentreToastSlots(), (std::vector<int>{0}));
}

TEST_F(ToastTest, APromptBurstStepsDownPlaysItsSoundsAndRunsItsCallbacksInOrder) {
    Node* panel = addPanel();
    std::vector<std::string> log;
    for (int i = 0; i < 5; ++i) {
        Toast::showPrompt(
            panel, Vec2(10, 480), std::to_string(i), false,
            [&log, i] { log.push_back("done " + std::to_string(i)); },
            i == 0 ? Toast::Callback([&log] { log.push_back("particle 0"); }) : Toast::Callback());
    }
    // Kept alive here so they can be looked at after they have left.
    std::vector<engine::RefPtr<Node>> prompts;
    for (Node* prompt : Toast::getPrompts()) prompts.emplace_back(prompt);
    ASSERT_EQ(prompts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(prompts[i]->getPositionX(), 700.0f);
        EXPECT_FLOAT_EQ(prompts[i]->getPositionY(), 0.618f * 500.0f - 60.0f * static_cast<float>(i)) << i;
        EXPECT_FALSE(prompts[i]->isVisible());
        EXPECT_FLOAT_EQ(prompts[i]->getScale(), 0.3f);
    }
    // One appears every 0.5 s, each with its sound.
    frames(1);
    EXPECT_TRUE(prompts[0]->isVisible());
    EXPECT_FALSE(prompts[1]->isVisible());
    EXPECT_EQ(framesUntil([&] { return prompts[1]->isVisible(); }), 29);  // frame 30
    EXPECT_EQ(framesUntil([&] { return prompts[2]->isVisible(); }), 30);  // frame 60
    frames(60);
    // The particle is sent (with its sound) just before the first prompt's own sound.
    const std::vector<std::string> expectedSounds = {"sound/Particle.mp3",   "sound/SmallScore.mp3",
                                                     "sound/SmallScore.mp3", "sound/BigScore.mp3",
                                                     "sound/BigScore.mp3",   "sound/BigScore.mp3"};
    EXPECT_EQ(soundsPlayed(), expectedSounds);
    EXPECT_FLOAT_EQ(prompts[0]->getScale(), 1.5f);

    // The particle arrives 0.8 s after the first prompt shows, the first prompt fades out 1.2 s
    // after, and each prompt leaves the list once it is done.
    frames(200);
    const std::vector<std::string> expectedLog = {"particle 0", "done 0", "done 1",
                                                  "done 2",     "done 3", "done 4"};
    EXPECT_EQ(log, expectedLog);
    EXPECT_TRUE(Toast::getPrompts().empty());
    frames(13);
    EXPECT_TRUE(panel->getChildren().empty());  // prompts and particle removed
}

TEST_F(ToastTest, PromptTimingToTheFrame) {
    Node* panel = addPanel();
    int particleFrame = -1, doneFrame = -1, frame = 0;
    Toast::showPrompt(
        panel, Vec2(0, 0), "x", false, [&] { doneFrame = frame; }, [&] { particleFrame = frame; });
    for (frame = 1; frame <= 120; ++frame) frames(1);
    // The particle starts in the first frame and travels 0.8 s from there; the prompt's own
    // 1.2 s of rise and fade count from the call.
    EXPECT_EQ(particleFrame, 1 + 48);
    EXPECT_EQ(doneFrame, 72);
}

TEST_F(ToastTest, PromptsAreSilentWithEffectsSwitchedOff) {
    Node* panel = addPanel();
    const uint8_t saved = Config::gameSaveData.effectsOn;
    Config::gameSaveData.effectsOn = 0;
    Toast::showPrompt(panel, Vec2(), "1", false, nullptr, [] {});
    frames(120);
    Config::gameSaveData.effectsOn = saved;
    EXPECT_TRUE(soundsPlayed().empty());
}

TEST_F(ToastTest, RedPromptsGrowLessAndAreRed) {
    Node* panel = addPanel();
    Toast::showPrompt(panel, Vec2(), "-10", true, nullptr, nullptr);
    Node* prompt = Toast::getPrompts().at(0);
    frames(12);
    EXPECT_FLOAT_EQ(prompt->getScale(), 1.0f);
    EXPECT_EQ(prompt->getColor(), engine::Color3B(255, 0, 0));
}

TEST_F(ToastTest, RunAfterPromptWaitsForThePromptsShowingNow) {
    Node* panel = addPanel();
    for (int i = 0; i < 3; ++i) Toast::showPrompt(panel, Vec2(), "1", false, nullptr, nullptr);
    int ran = 0;
    Toast::runAfterPrompt(panel, [&] { ++ran; });
    EXPECT_EQ(framesUntil([&] { return ran > 0; }), 138);  // 3 × 0.6 + 0.5 = 2.3 s

    // With none showing it waits 0.5 s; on a node that leaves the scene it never runs.
    int alone = 0, orphan = 0;
    Toast::clear();
    Toast::runAfterPrompt(panel, [&] { ++alone; });
    Node* gone = addPanel();
    Toast::runAfterPrompt(gone, [&] { ++orphan; });
    gone->removeFromParent();
    EXPECT_EQ(framesUntil([&] { return alone > 0; }), 30);
    frames(60);
    EXPECT_EQ(orphan, 0);
}

TEST_F(ToastTest, ClearAfterTheSceneDiedTouchesNothingFreed) {
    Node* panel = addPanel();
    bool particleArrived = false;
    for (int i = 0; i < 3; ++i)
        Toast::showPrompt(panel, Vec2(), "5", false, nullptr, [&] { particleArrived = true; });
    Toast::showToast(nullptr, "side", engine::Color3B::WHITE);
    frames(5);
    // The match scene goes (pause → menu): the old scene and its nodes are released.
    Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    scene = Director::getInstance()->getRunningScene();
    EXPECT_TRUE(Toast::getPrompts().empty());
    EXPECT_TRUE(Toast::getSideToastSlots().empty());
    Toast::clear();  // would read freed nodes if the lists held plain pointers (asan)
    frames(300);
    EXPECT_FALSE(particleArrived);

    // A new burst on the new scene starts from the top again.
    Node* next = addPanel();
    Toast::showPrompt(next, Vec2(), "1", false, nullptr, nullptr);
    ASSERT_EQ(Toast::getPrompts().size(), 1u);
    EXPECT_FLOAT_EQ(Toast::getPrompts()[0]->getPositionY(), 0.618f * 500.0f);
}

TEST_F(ToastTest, ClearFromAPromptsOwnCallbackIsSafe) {
    Node* panel = addPanel();
    int done = 0;
    Toast::showPrompt(
        panel, Vec2(), "1", false,
        [&] {
            ++done;
            Toast::clear();  // a game restarting when its last prompt ends
        },
        nullptr);
    Toast::showPrompt(
        panel, Vec2(), "2", false, [&] { ++done; }, nullptr);
    frames(200);
    EXPECT_EQ(done, 1);  // the second was cleared with the first
    EXPECT_TRUE(Toast::getPrompts().empty());
    EXPECT_TRUE(panel->getChildren().empty());
}

TEST_F(ToastTest, BallTypeBannerFadesInStaysAndLeaves) {
    Node* panel = addPanel();
    Toast::showBallTypeSelect(panel, true);
    ASSERT_EQ(panel->getChildren().size(), 1u);
    Node* box = panel->getChildren()[0];
    EXPECT_EQ(box->getPosition(), Vec2(500, 250));
    EXPECT_EQ(box->getOpacity(), 0);
    EXPECT_EQ(box->getLocalZOrder(), Toast::kZOrder);
    frames(18);
    EXPECT_EQ(box->getOpacity(), 255);
    EXPECT_EQ(framesUntil([&] { return panel->getChildren().empty(); }), 90 + 36);
}

// The banner's box is its text and picture side by side plus (125, 50): the text's height and
// the picture's height stacked, plus 50.
TEST_F(ToastTest, BallTypeBannerBoxIsTextPlusPicturePlusItsMargins) {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    const std::string root = files.getResourceRoot();
    const std::vector<std::string> paths = files.getSearchPaths();
    files.setResourceRoot(RACKMOOR_BINARY_DIR);
    files.addSearchPath("res");
    Node* panel = addPanel();
    Toast::showBallTypeSelect(panel, false);
    files.setResourceRoot(root);
    files.setSearchPaths(paths);
    ASSERT_EQ(panel->getChildren().size(), 1u);
    Node* box = panel->getChildren()[0];
    engine::Size text, picture;
    for (Node* child : box->getChildren()) {
        if (dynamic_cast<engine::TextWidget*>(child)) text = child->getContentSize();
        if (dynamic_cast<engine::Sprite*>(child)) picture = child->getContentSize();
    }
    ASSERT_GT(text.height, 0.0f);
    ASSERT_GT(picture.height, 0.0f);
    EXPECT_FLOAT_EQ(box->getContentSize().width, text.width + picture.width + 125.0f);
    EXPECT_FLOAT_EQ(box->getContentSize().height, text.height + picture.height + 50.0f);
}

// The centre toast's text has its grey outline, one pixel wide, behind the light text.
TEST_F(ToastTest, CentreToastTextHasAGreyOutline) {
    Toast::showToast("outlined");
    Node* box = scene->getChildByName(Toast::centreToastName(0));
    ASSERT_NE(box, nullptr);
    engine::TextWidget* fill = nullptr;
    std::vector<engine::TextWidget*> band;
    for (Node* child : box->getChildren()) {
        auto* label = dynamic_cast<engine::TextWidget*>(child);
        if (!label || label->getString() != "outlined") continue;
        if (label->getColor() == engine::Color3B(225, 225, 225))
            fill = label;
        else
            band.push_back(label);
    }
    ASSERT_NE(fill, nullptr);
    ASSERT_FALSE(band.empty());
    for (engine::TextWidget* b : band) {
        EXPECT_EQ(b->getColor(), engine::Color3B(128, 128, 128));
        EXPECT_LT(b->getLocalZOrder(), fill->getLocalZOrder());
        const Vec2 off = b->getPosition() - fill->getPosition();
        EXPECT_LE(std::max(std::abs(off.x), std::abs(off.y)), 1.0f);
        EXPECT_GT(std::abs(off.x) + std::abs(off.y), 0.0f);
    }
}

}  // namespace
