// The match screen in a real window at the shapes players use, offline and online: the header
// (with the pause and settings buttons), the side controls and the table each keep to their own
// part of the screen, whole, and none covers another. Online, the header counts both turn-clock
// rings and the opponent's "disconnected" mark, which the online header alone has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/SdlGLView.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/SceneReader.h"
#include "game/app/AppDelegate.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/online/OnlineMatch.h"
#include "game/persistence/Save.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/table/Basket.h"
#include "game/ui/Toast.h"
#include "support/TempDir.h"

namespace {

using engine::Director;
using engine::Rect;
using engine::Vec2;

// The smallest upright rectangle around node's content box as the screen shows it.
Rect onScreen(engine::Node* node) {
    // The box is measured in the node's own coordinates, so its corners run from (0, 0) to (width,
    // height) before the transform to the world.
    const engine::Size s = node->getContentSize();
    // The bounds start inside out, so the first corner replaces all four of them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // All four corners are needed, because under a rotation any of them can be the outermost. A
    // 100 by 20 box turned a quarter comes out 20 wide and 100 high.
    for (const Vec2& corner : {Vec2(0, 0), Vec2(s.width, 0), Vec2(0, s.height), Vec2(s.width, s.height)}) {
        const Vec2 p = node->convertToWorldSpace(corner);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// An a with neither width nor height means "nothing yet" and gives b unchanged. Otherwise an empty
// start at the origin would drag the union to (0, 0): joined with a box from (100, 50) to (120,
// 60) it would reach from (0, 0) to (120, 60).
Rect unite(const Rect& a, const Rect& b) {
    if (a.size.width <= 0 && a.size.height <= 0) return b;
    const float x0 = std::min(a.getMinX(), b.getMinX()), y0 = std::min(a.getMinY(), b.getMinY());
    const float x1 = std::max(a.getMaxX(), b.getMaxX()), y1 = std::max(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Everything of node's subtree that is drawn (visible, with a size), as one rectangle.
Rect drawnArea(engine::Node* node, Rect area = Rect()) {
    // A hidden node ends the walk for its whole subtree, even for children whose own flag says
    // visible.
    if (!node->isVisible()) return area;
    const engine::Size s = node->getContentSize();
    // A node without a size adds nothing itself, but its children are still visited, since plain
    // grouping nodes can hold drawn ones.
    if (s.width > 0 && s.height > 0) area = unite(area, onScreen(node));
    // The area found so far is passed down and handed back, so each child extends what its
    // siblings covered.
    for (engine::Node* child : node->getChildren()) area = drawnArea(child, area);
    return area;
}

bool overlap(const Rect& a, const Rect& b) {
    const float eps = 0.5f;  // touching edges are fine
    // Both axes must overlap by more than half a unit. With a ending at x = 100, a b starting at
    // 99.6 only touches it (100.1 is not below 100), while one starting at 99 overlaps (99.5 is).
    return a.getMinX() + eps < b.getMaxX() && b.getMinX() + eps < a.getMaxX() &&
           a.getMinY() + eps < b.getMaxY() && b.getMinY() + eps < a.getMaxY();
}

// Coordinates are cut to whole numbers for the failure messages, so two edges that print alike may
// still differ by a fraction.
std::string text(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.getMinX())) + ", " +
           std::to_string(static_cast<int>(r.getMinY())) + ")-(" +
           std::to_string(static_cast<int>(r.getMaxX())) + ", " +
           std::to_string(static_cast<int>(r.getMaxY())) + ")";
}

// Each parameter is a window size, width first. The fixture points process-wide state (settings
// store, resource paths, Config) at test values and puts the paths back afterwards.
class DisplayMatchLayoutTest : public ::testing::TestWithParam<std::array<int, 2>> {
protected:
    void SetUp() override {
        // Without a display SDL is told to draw offscreen. The last argument 0 keeps a driver
        // already set in the environment, and this must happen before the platform is created.
        if (!std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Director::getInstance()->reset();
        ASSERT_TRUE(engine::SettingsStore::getInstance().open(dir.path()));
        savedRoot = engine::FileUtils::getInstance().getResourceRoot();
        savedPaths = engine::FileUtils::getInstance().getSearchPaths();
        engine::FileUtils::getInstance().setResourceRoot(RACKMOOR_BINARY_DIR);
        Config::gMode = 2;
        Config::gRule = 1;
        // Set here as well as at the end of each pass, because a failed ASSERT leaves the test
        // before that reset.
        Config::bOnlineMode = false;
    }
    void TearDown() override {
        // The platform is still there only when an ASSERT ended the test early; a full run has
        // already released it.
        if (platform) platform->shutdown();
        platform.reset();
        // Saves are drained while the settings store is still open; it is closed last.
        Save::drain();
        engine::TextureCache::getInstance().unbindAllImageAsync();
        engine::TextureCache::getInstance().shutdown();
        Director::getInstance()->reset();
        engine::FileUtils::getInstance().setResourceRoot(savedRoot);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths);
        engine::SettingsStore::getInstance().close();
    }

    // Holds the settings store's files. As a member it outlives TearDown, so the store is closed
    // before the directory goes.
    TempDir dir;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    std::unique_ptr<engine::SdlPlatform> platform;
};

TEST_P(DisplayMatchLayoutTest, HeaderSideControlsAndTableKeepApart) {
    const auto [width, height] = GetParam();
    // Each window size launches the whole application four times, once for each pairing of rule
    // and online mode.
    for (const auto& [rule, online] :
         {std::pair{1, false}, std::pair{2, false}, std::pair{1, true}, std::pair{2, true}}) {
        SCOPED_TRACE("rule " + std::to_string(rule) + (online ? " online" : " offline"));
        // Both settings must stand before the launch, which leads to the match scene being made.
        Config::gRule = rule;
        Config::bOnlineMode = online;
        // The opponent made up locally, as with --opponent online --style 3.
        if (online) {
            OnlineMatch::install();
            OnlineMatch::makeUpOpponent(3, -1);
        }
        std::string error;
        platform = engine::SdlPlatform::create(&error);
        ASSERT_NE(platform, nullptr) << error;
        AppDelegate app;
        app.setWindowSize(static_cast<float>(width), static_cast<float>(height));
        // At the "firstScene" step the match replaces the scene, so the frames below run the match
        // directly, without going through a menu.
        app.setStepListener([](const std::string& step) {
            if (step == "firstScene") {
                MatchSetup setup;
                setup.fixedSeed = true;
                Director::getInstance()->replaceScene(Game::createScene(setup));
            }
        });
        ASSERT_TRUE(platform->launch(app, engine::Platform::RunOptions()));
        auto* view = dynamic_cast<engine::SdlGLView*>(Director::getInstance()->getOpenGLView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getWindow().getTitle(), "Rackmoor - Pool Billiards");
        // Past the ready animation: the header is up and the first turn has begun.
        for (int i = 0; i < 90; ++i) ASSERT_TRUE(platform->stepFrame());

        Game* game = Game::fromScene(Director::getInstance()->getRunningScene());
        ASSERT_NE(game, nullptr);
        engine::Node* root = game->getRoot();
        ASSERT_NE(game->getHeader(), nullptr);
        if (online) {
            // Both rings with their light, whoever's turn it is, and the mark at its most.
            for (Player* p : {game->getGameManager()->getPlayer1(), game->getGameManager()->getPlayer2()}) {
                ASSERT_NE(p, nullptr);
                ASSERT_NE(p->getProgress(), nullptr);
                p->getProgress()->setPercentage(100.0f);
                ASSERT_NE(p->getProgressLight(), nullptr);
            }
            // The opponent's panel has a different name in the header of each rule.
            const char* side = rule == 1 ? "player_right" : "pnl_right";
            engine::Node* mark =
                engine::SceneReader::findNodeByPath(game->getHeader(), std::string(side) + "/disconnected");
            ASSERT_NE(mark, nullptr);
            ASSERT_NE(mark->getChildByName("num"), nullptr);
            // drawnArea skips hidden nodes, so the mark has to be shown before the header is
            // measured below.
            mark->setVisible(true);
        }
        auto find = [&](const char* path) {
            engine::Node* node = engine::SceneReader::findNodeByPath(root, path);
            EXPECT_NE(node, nullptr) << path;
            return node;
        };
        struct Part {
            const char* name;
            Rect area;
        };
        // The header is measured with everything drawn inside it, the other parts by their own
        // content box alone.
        const std::vector<Part> parts = {
            {"header", drawnArea(game->getHeader())},
            {"pause button", onScreen(find("btn_pause"))},
            {"settings button", onScreen(find("btn_scale"))},
            {"tuning wheel", onScreen(find("pnl_left/pnl_tuning"))},
            {"spin ball", onScreen(find("pnl_left/shot_point_ball_little"))},
            {"force bar", onScreen(find("pnl_right/pnl_force"))},
            {"table", onScreen(find("pnl_table/game_table_back"))},
        };
        const engine::Size visible = Director::getInstance()->getVisibleSize();
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();
        // The visible area need not start at (0, 0), so its origin is part of the rectangle the
        // parts are held against.
        const Rect screen(origin.x, origin.y, visible.width, visible.height);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Rect& a = parts[i].area;
            // An empty area, such as that of a hidden header, could pass the checks below without
            // showing anything, so it fails here.
            EXPECT_GT(a.size.width, 0.0f) << parts[i].name;
            EXPECT_TRUE(a.getMinX() >= screen.getMinX() - 0.5f && a.getMaxX() <= screen.getMaxX() + 0.5f &&
                        a.getMinY() >= screen.getMinY() - 0.5f && a.getMaxY() <= screen.getMaxY() + 0.5f)
                << parts[i].name << " " << text(a) << " is cut by the screen " << text(screen);
            // Starting at i + 1 compares each pair once: 21 pairs for the seven parts.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(overlap(a, parts[j].area)) << parts[i].name << " " << text(a) << " covers "
                                                        << parts[j].name << " " << text(parts[j].area);
        }

        // The basket never hides behind the table's frame: the drawer slides over the frame, so
        // it is drawn after it; the tray, drawn before it, lies clear of it.
        Basket* basket = game->getBasket();
        engine::Node* frame = find("pnl_table/game_table_back");
        engine::Node* tray = find("pnl_table/game_basket");
        ASSERT_TRUE(basket && frame && tray);
        // Local z orders can be compared directly only between children of the same parent.
        ASSERT_EQ(tray->getParent(), frame->getParent());
        if (basket->isDrawerMode()) {
            EXPECT_GT(tray->getLocalZOrder(), frame->getLocalZOrder())
                << "the drawer is drawn under the frame";
            // The drawer is put at its raised position by hand, with no wait for a slide. It must
            // then meet the frame, which is the case where the drawing order matters.
            tray->setPosition(basket->getUpPosition());
            EXPECT_TRUE(overlap(onScreen(tray), onScreen(frame))) << "the drawer, up, lies over the frame";
        } else {
            EXPECT_FALSE(overlap(onScreen(tray), onScreen(frame)))
                << "the tray " << text(onScreen(tray)) << " is cut by the frame " << text(onScreen(frame));
        }

        // Toasts in their places, two of each kind stacked, are whole on the screen.
        Toast::showToast(nullptr, "You are breaking, good luck!", engine::Color3B::WHITE);
        Toast::showToast(nullptr, "The cue ball fell", engine::Color3B::RED);
        Toast::showToast("Your opponent is breaking.");
        Toast::showToast("Your opponent's turn");
        Toast::showBallTypeSelect(root, false);
        // Gives the toasts time to reach their places before they are measured.
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(platform->stepFrame());
        engine::Scene* scene = Director::getInstance()->getRunningScene();
        std::vector<engine::Node*> toasts;
        for (int slot : {0, 1}) {
            // A toast that is missing goes in as null, so it still counts towards the five and is
            // caught by the null check in the loop.
            toasts.push_back(scene->getChildByName(Toast::sideToastName(slot)));
            toasts.push_back(scene->getChildByName(Toast::centreToastName(slot)));
        }
        // The banner is looked up by z order and size among the root's children, while the four
        // toasts are found by name on the scene.
        for (engine::Node* child : root->getChildren())
            if (child->getLocalZOrder() == Toast::kZOrder && child->getContentSize().width > 0)
                toasts.push_back(child);
        ASSERT_EQ(toasts.size(), 5u) << "four toasts and the banner";
        for (engine::Node* toast : toasts) {
            ASSERT_NE(toast, nullptr);
            const Rect a = onScreen(toast);
            EXPECT_TRUE(a.getMinX() >= screen.getMinX() - 0.5f && a.getMaxX() <= screen.getMaxX() + 0.5f &&
                        a.getMinY() >= screen.getMinY() - 0.5f && a.getMaxY() <= screen.getMaxY() + 0.5f)
                << toast->getName() << " " << text(a) << " is cut by the screen " << text(screen);
        }
        // Toasts are cleared while their scene still exists, then the platform goes and the
        // Director is reset, so the next pass launches from a clean start.
        Toast::clear();
        platform->shutdown();
        platform.reset();
        Director::getInstance()->reset();
        Config::bOnlineMode = false;
    }
}

// The prefix keeps the name starting with "Display", so the tests take the display lock.
INSTANTIATE_TEST_SUITE_P(DisplayShapes, DisplayMatchLayoutTest,
                         ::testing::Values(std::array<int, 2>{1280, 720}, std::array<int, 2>{1280, 800},
                                           std::array<int, 2>{1280, 1024}, std::array<int, 2>{1920, 1080},
                                           std::array<int, 2>{1024, 768}, std::array<int, 2>{1600, 600}),
                         [](const auto& info) {
                             // Gives names such as "1280x720". GoogleTest accepts only letters,
                             // digits and underscores here, and each name must be unique.
                             return std::to_string(info.param[0]) + "x" + std::to_string(info.param[1]);
                         });

}  // namespace
