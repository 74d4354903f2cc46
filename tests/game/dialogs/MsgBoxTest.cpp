/*
 * Pins the behaviour that the game's dialogs share through MsgBox: the slide, the swallowing of
 * touches, the callbacks, the list of dialogs, the blur and the place beside an advertisement.
 * Most tests build a dialog around an empty node, open it and step an exact number of frames,
 * because the moments between two states are what they check. State changes such as isClosed() are
 * read straight after the call, while movement and blur need frames. The blur tests also depend on
 * a writer that runs beside the main loop and on the texture cache.
 */
#include <filesystem>

#include "DialogFixture.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBox.h"

namespace {

using engine::Size;
using engine::Vec2;

// Builds dialogs without artwork. plainDialog() leaves adding to the scene to the test, while
// blurredDialog() has already added its dialog, which then needs just open().
class MsgBoxTest : public DialogFixture {
protected:
    // A plain dialog around an empty box of the given size.
    MsgBox* plainDialog(Size boxSize = Size(400, 300)) {
        MsgBox* box = MsgBox::create();
        engine::Node* content = engine::Node::create();
        // Sized before setBox(), since tests read the fitted scale and the box size right after
        // this helper returns.
        content->setContentSize(boxSize);
        box->setBox(content);
        return box;
    }

    // A plain dialog in the scene that blurs an empty node beside it.
    MsgBox* blurredDialog() {
        // The blurred node is a sibling of the dialog, so the picture taken of it does not contain
        // the dialog itself.
        engine::Node* root = engine::Node::create();
        scene->addChild(root);
        MsgBox* box = plainDialog();
        box->useBlur = true;
        box->setBlurSrc(root);
        scene->addChild(box);
        return box;
    }
};

TEST_F(MsgBoxTest, OpenSlidesInWithAnOvershootAndCloseSlidesOutToTheFrame) {
    MsgBox* box = plainDialog();
    scene->addChild(box);
    EXPECT_EQ(box->getLocalZOrder(), 8888);
    EXPECT_EQ(box->getContentSize(), Size(1280, 720));
    engine::Node* content = box->getBox();
    EXPECT_FALSE(content->isVisible());
    const Vec2 centre(640, 360);

    box->open();
    EXPECT_FALSE(box->isClosed());
    EXPECT_TRUE(content->isVisible());
    // The box starts half its height of 300 below the lower edge, so its top just touches the
    // screen.
    EXPECT_EQ(content->getPosition(), Vec2(640, -150));
    frames(12);  // 0.2 s: at the overshoot
    EXPECT_NEAR(content->getPositionY(), centre.y + 40, 0.01f);
    // Frame 14 of 15: the box is on its way back from 400 to 360 and must not have snapped to the
    // centre yet.
    frames(2);
    EXPECT_GT(content->getPositionY(), centre.y + 0.5f);
    frames(1);  // 0.25 s: settled
    EXPECT_NEAR(content->getPositionY(), centre.y, 0.01f);

    // The dialog counts as closed at once, although its box stays visible for the 12 frames (0.2
    // s) of the slide out.
    box->close();
    EXPECT_TRUE(box->isClosed());
    frames(11);
    EXPECT_TRUE(content->isVisible());
    frames(1);
    EXPECT_FALSE(content->isVisible());
    EXPECT_NEAR(content->getPositionY(), -150, 0.01f);

    // Without the slide the box appears and goes at once.
    box->animated = false;
    // No frame is stepped between the calls and the checks from here on: both changes have to
    // happen inside open() and close().
    box->open();
    EXPECT_EQ(content->getPosition(), centre);
    box->close();
    EXPECT_FALSE(content->isVisible());
}

// A box of 800 gets 720 / 820, about 0.878, and is drawn about 702 high, which leaves some 18
// units free. At 700 the same formula gives 720 / 720, so the scale is 1 there. getBoxSize() keeps
// reporting the unscaled size.
TEST_F(MsgBoxTest, ABoxTallerThanTheScreenIsScaledToFitWithRoomToSpare) {
    const struct {
        float height;
        float scale;
    } cases[] = {{800, 720.0f / 820.0f}, {700, 1.0f}, {500, 1.0f}};
    for (const auto& c : cases) {
        MsgBox* box = plainDialog(Size(300, c.height));
        EXPECT_NEAR(box->getBox()->getScale(), c.scale, 1e-5f) << c.height;
        EXPECT_EQ(box->getBoxSize(), Size(300, c.height));
    }
}

TEST_F(MsgBoxTest, SwallowsEveryTouchWhileOpenAndClosesOnAnOutsideRelease) {
    // Something under the dialog that counts the touches it gets.
    engine::Node* under = engine::Node::create();
    under->setContentSize(Size(1280, 720));
    scene->addChild(under);
    int reached = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true to claim it.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++reached, true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  under);

    // The point of release decides, not the point of the press. The box of 400 x 300 around (640,
    // 360) covers x 440 to 840 and y 210 to 510, so (50, 50) lies outside it.
    const struct {
        bool closeOnOutside;
        Vec2 down, up;
        bool closes;
    } cases[] = {
        {true, {640, 360}, {640, 360}, false},  // inside the box
        {true, {640, 360}, {50, 50}, true},     // released outside
        {true, {50, 50}, {50, 50}, true},      {false, {50, 50}, {50, 50}, false},
        {true, {50, 50}, {640, 360}, false},  // released inside
    };
    for (const auto& c : cases) {
        MsgBox* box = plainDialog();
        box->closeOnOutsideTouch = c.closeOnOutside;
        openOnScene(box);
        reached = 0;
        touch(c.down, c.up);
        EXPECT_EQ(reached, 0) << "a touch got through the open dialog";
        EXPECT_EQ(box->isClosed(), c.closes)
            << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
        // Also takes away the dialogs that stayed open, which would otherwise swallow the touches
        // of the next case.
        box->removeFromParent();
        frames(1);
    }
    // With every dialog closed or gone, touches reach the scene again.
    tap(Vec2(50, 50));
    // Shows too that the listener works, without which the zeros above would prove nothing. The
    // count was reset in the last case, so one tap makes 1.
    EXPECT_EQ(reached, 1);
}

TEST_F(MsgBoxTest, TheVeilCallsOnCloseAtOnceAndOpenCallsOnOpen) {
    MsgBox* box = plainDialog();
    int opened = 0, closed = 0;
    box->onOpen = [&] { ++opened; };
    box->onClose = [&] { ++closed; };
    openOnScene(box);
    ASSERT_NE(box->getDimLayer(), nullptr);
    EXPECT_TRUE(box->getDimLayer()->isVisible());
    box->open();  // already open: nothing happens twice
    EXPECT_EQ(opened, 1);
    // Without a blur, onClose runs inside close() and the veil is hidden before the box has slid
    // out; no frame is stepped before the checks.
    box->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(box->getDimLayer()->isVisible());
    box->close();
    EXPECT_EQ(closed, 1);
}

TEST_F(MsgBoxTest, TheListOfDialogsFollowsCreationAndDestructionAndClosesAllAtOnce) {
    // The list is static and may already hold dialogs, so the checks compare with its size at the
    // start. Dialogs enter it on creation, before they are opened.
    const size_t before = MsgBox::openedMsgBox.size();
    MsgBox* first = plainDialog();
    MsgBox* second = plainDialog();
    EXPECT_EQ(MsgBox::openedMsgBox.size(), before + 2);
    // Each dialog needs its own picture file, or two blurred dialogs would overwrite each other's.
    EXPECT_NE(first->getBlurFileName(), second->getBlurFileName());
    scene->addChild(first);
    openOnScene(second);
    first->open();
    frames(20);
    int closes = 0;
    first->onClose = [&] { ++closes; };
    second->onClose = [&] { ++closes; };
    MsgBox::closeAllAtOnce();
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(first->isClosed() && second->isClosed());
    EXPECT_FALSE(first->getBox()->isVisible()) << "closed without the slide";
    // closeAllAtOnce() closes without the slide, yet a later open() must slide again as the dialog
    // was set up to.
    EXPECT_TRUE(first->animated && second->animated) << "the slide setting comes back";

    first->open();
    second->removeFromParent();
    // The removed dialog leaves the list when it is destroyed, which the test expects by the end
    // of this frame; the other one stays listed and open.
    frames(1);
    EXPECT_EQ(MsgBox::openedMsgBox.size(), before + 1);
    EXPECT_FALSE(first->isClosed());
}

TEST_F(MsgBoxTest, ADialogClosesAndRemovesItselfFromItsOwnButton) {
    ExitMsgBox* box = ExitMsgBox::create();
    const size_t count = MsgBox::openedMsgBox.size();
    // Runs while the button's own touch is still being handled, so the dialog loses its parent in
    // the middle of its own callback.
    box->onClose = [box] { box->removeFromParent(); };
    openOnScene(box);
    auto* no = dynamic_cast<engine::Button*>(box->getBox()->findDescendantByName("btn_no"));
    tapNode(no);
    // The last use of box: it is read before a frame is stepped, and from then on just the list is
    // checked.
    EXPECT_EQ(box->getParent(), nullptr);
    frames(20);  // the closing slide of a removed dialog does not crash either
    EXPECT_EQ(MsgBox::openedMsgBox.size(), count - 1);
}

TEST_F(MsgBoxTest, ButtonsOfAClosingDialogDoNothingAndDoubleOpensOpenOnce) {
    ExitMsgBox* box = ExitMsgBox::create();
    int opened = 0, left = 0;
    box->onOpen = [&] { ++opened; };
    box->onYes = [&] { ++left; };
    scene->addChild(box);
    box->open();
    box->open();
    EXPECT_EQ(opened, 1);
    frames(20);
    box->close();
    // Three of the 12 frames of the slide out have passed, so the button is still drawn and
    // tapNode() hits it where it is at that moment.
    frames(3);  // still sliding out under the finger
    engine::Node* yes = box->getBox()->findDescendantByName("btn_yes");
    ASSERT_TRUE(box->getBox()->isVisible());
    tapNode(yes);
    EXPECT_EQ(left, 0);
    // The same button works once the dialog is open again, so the zero above came from the closing
    // state and not from a missed tap.
    box->open();
    frames(20);
    tapNode(yes);
    EXPECT_EQ(left, 1);
}

TEST_F(MsgBoxTest, TheBlurFadesInWritesItsPictureReadsItBackAndFadesOutBeforeOnClose) {
    engine::Node* root = engine::Node::create();
    root->setContentSize(Size(1280, 720));
    scene->addChild(root);
    MsgBox* box = plainDialog();
    box->useBlur = true;
    box->setBlurSrc(root);
    int closed = 0;
    box->onClose = [&] { ++closed; };
    scene->addChild(box);
    box->open();
    ASSERT_NE(box->getBlurSprite(), nullptr);
    EXPECT_FLOAT_EQ(box->getBlurRadius(), 1.0f);
    // 160 x 90 times 8 gives 1280 x 720.
    EXPECT_EQ(box->getBlurSprite()->getScale(), 8.0f) << "an eighth-size picture fills the screen";

    // 1.8, 2.6, ... 5.8, then 6.6 is the final pass.
    const float fadeIn[] = {1.8f, 2.6f, 3.4f, 4.2f, 5.0f, 5.8f, 6.6f};
    // Each step of 0.032 s adds 0.8 to the radius, so the start value of 1 reaches 6.6 after seven
    // frames, where the fade stops being scheduled.
    for (float radius : fadeIn) {
        frames(1, 0.032f);
        EXPECT_NEAR(box->getBlurRadius(), radius, 1e-4f);
    }
    EXPECT_FALSE(box->isScheduled(MsgBox::kBlurFadeKey));
    const std::string path = engine::RenderTexture::pathForFile(box->getBlurFileName());
    // The picture goes through two scheduled steps after the fade: the first starts the writer,
    // the second puts the written file on the sprite.
    EXPECT_TRUE(box->isScheduled(MsgBox::kSavePngKey));
    frames(1);  // the next frame starts the writer
    EXPECT_TRUE(box->isScheduled(MsgBox::kChangeBlurKey));
    frames(6);  // 0.1 s later the file is shown
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    engine::Texture2D* fromFile = engine::TextureCache::getInstance().getTextureForKey(path);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(box->getBlurSprite()->getTexture(), fromFile);
    EXPECT_EQ(fromFile->getPixelsWide(), 160);
    EXPECT_EQ(fromFile->getPixelsHigh(), 90);

    // Seven steps from radius 7 down to 1.4; onClose only at the last.
    box->close();
    const float fadeOut[] = {6.2f, 5.4f, 4.6f, 3.8f, 3.0f, 2.2f, 1.4f};
    for (float radius : fadeOut) {
        EXPECT_EQ(closed, 0);
        frames(1, 0.032f);
        EXPECT_NEAR(box->getBlurRadius(), radius, 1e-4f);
    }
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(box->getBlurSprite()->isVisible());

    // Reopened while fading out: the radius goes on from where it is.
    box->open();
    // Seven frames bring the radius to the final pass and the eighth starts the writer.
    frames(8, 0.032f);  // fades in again from a new snapshot
    box->close();
    frames(2, 0.032f);  // 7, then 6.2 and 5.4
    const float radius = box->getBlurRadius();
    EXPECT_NEAR(radius, 5.4f, 1e-4f);
    box->open();
    // From 5.4 the radius goes to 6.2. A restart with a new snapshot would have given 1.8.
    frames(1, 0.032f);
    EXPECT_NEAR(box->getBlurRadius(), radius + 0.8f, 1e-4f) << "no new snapshot from radius 1";
}

TEST_F(MsgBoxTest, ASecondFinalBlurReloadsTheNewFileInsteadOfTheCachedPicture) {
    MsgBox* box = blurredDialog();
    box->open();
    // Seven frames of fading, one for the writer and 0.1 s of waiting fit well into 20 frames of
    // 0.032 s.
    frames(20, 0.032f);
    const std::string path = engine::RenderTexture::pathForFile(box->getBlurFileName());
    engine::Texture2D* first = engine::TextureCache::getInstance().getTextureForKey(path);
    ASSERT_NE(first, nullptr);
    // Holds the first texture in memory. Were it freed, the second could be created at the same
    // address and the comparison of pointers would fail for no reason.
    first->retain();
    box->close();
    frames(10, 0.032f);
    box->open();
    frames(20, 0.032f);
    engine::Texture2D* second = engine::TextureCache::getInstance().getTextureForKey(path);
    EXPECT_NE(second, first) << "the cached picture of the first blur was shown again";
    EXPECT_EQ(box->getBlurSprite()->getTexture(), second);
    first->release();
}

TEST_F(MsgBoxTest, ADialogDestroyedWhileItsBlurIsBeingWrittenWaitsForTheWriter) {
    MsgBox* box = blurredDialog();
    box->open();
    // Seven steps end at the final pass, so the next frame is the one that starts the writer.
    frames(7, 0.032f);
    frames(1);  // the writer starts
    // Destroying a joinable std::thread ends the program, so the dialog has to join its writer
    // before it goes.
    box->removeFromParent();
    frames(1);  // destroyed with a joinable writer: must not end the program
    SUCCEED();
}

// For sides 1 and 3 the box gets the strip of 144 left above or below, is centred in it (144 / 2 =
// 72, 720 - 72 = 648) and shrinks to 144 / 340. For 2 and 4 it keeps its size in the free 768: 768
// / 2 = 384 and 512 + 384 = 896. The last number of a call is half the free room less the box:
// (144 - 340) / 2 = -98, (768 - 600) / 2 = 84. Side 0 centres the box and calls nothing.
TEST_F(MsgBoxTest, NativeAdvertisementPlacesTheBoxBesideTheAdvertisement) {
    // Layer 1280 x 720, box 600 x 340, advertisement 512 x 576: free width 768, free height 144.
    const Size ad(512, 576);
    const struct {
        int side;
        Vec2 centre;
        float scale;
        std::vector<std::vector<int>> calls;
    } cases[] = {
        {1, {640, 72}, 144.0f / 340.0f, {{1, 512, 340, -98}}},
        {3, {640, 648}, 144.0f / 340.0f, {{3, 512, 340, -98}}},
        {2, {384, 360}, 1.0f, {{2, 512, 340, 84}, {2, 512, 340, 84}}},
        {4, {896, 360}, 1.0f, {{4, 512, 340, 84}}},
        {0, {640, 360}, 1.0f, {}},
    };
    for (const auto& c : cases) {
        MsgBox* box = plainDialog(Size(600, 340));
        bridge->nativeAds.clear();
        box->applyPosAndSizeForNativeAds(c.side, ad);
        EXPECT_EQ(box->getBoxCenter(), c.centre) << c.side;
        EXPECT_NEAR(box->getBox()->getScale(), c.scale, 1e-5f) << c.side;
        EXPECT_EQ(bridge->nativeAds, c.calls) << c.side;
    }
}

TEST_F(MsgBoxTest, TheAdvertisementHooksRunOnlyWhenTheDialogOffersAPlace) {
    bridge->nativeAdReady = 1;
    ConfigMsgBox* settings = ConfigMsgBox::create();  // kind 1: beside the dialog
    openOnScene(settings);
    EXPECT_EQ(hookCount("onMsgBoxShowNativeAds"), 1);
    ASSERT_FALSE(bridge->nativeAds.empty());
    EXPECT_EQ(bridge->nativeAds.front().at(0), 2);
    settings->close();
    EXPECT_EQ(hookCount("onCloseNativeAds"), 1);

    bridge->hooks.clear();
    bridge->nativeAds.clear();
    ConfigMsgBox* quiet = ConfigMsgBox::create();
    // The bridge still reports an advertisement as ready, so the silence that follows comes from
    // this switch.
    quiet->nativeAdsEnabled = false;
    openOnScene(quiet);
    quiet->close();
    EXPECT_TRUE(bridge->hooks.empty());
    EXPECT_TRUE(bridge->nativeAds.empty());
}

// A dialog whose scene goes while it is open (a match left from its own dialog) does not leave
// its advertisement behind, and counts as closed.
TEST_F(MsgBoxTest, ADialogLeavingTheScreenOpenClosesItsAdvertisement) {
    bridge->nativeAdReady = 1;
    ConfigMsgBox* settings = ConfigMsgBox::create();
    openOnScene(settings);
    ASSERT_FALSE(settings->isClosed());
    // Keeps the dialog alive after it has left the scene, so that its state can still be read;
    // release() below gives the reference back.
    settings->retain();
    settings->removeFromParent();
    // Neither close() nor a frame comes in between: leaving the scene closes the dialog by itself.
    EXPECT_TRUE(settings->isClosed());
    EXPECT_EQ(hookCount("onCloseNativeAds"), 1);
    settings->release();
}

}  // namespace
