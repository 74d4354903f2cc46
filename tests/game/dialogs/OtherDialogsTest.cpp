/*
 * Checks what the single dialogs add to the common behaviour: which texts and panels they show,
 * what their buttons call and which settings they change. The tests find widgets by their names in
 * the layout, tap them at their place on the screen and compare callbacks, hooks and visible
 * state. Callbacks run inside the tap, so most checks follow it directly; frames are stepped for
 * slides, the unfolding side panel and the self-closing help. Several dialogs depend on Config,
 * which has to be set before the dialog is created or opened.
 */
#include "DialogFixture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextBMFont.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxIntro.h"
#include "game/dialogs/MsgBoxPlayerInfo.h"
#include "game/dialogs/MsgBoxTutorial.h"
#include "game/dialogs/OptionMsgBox.h"
#include "game/dialogs/RuleMsgBox89Switch.h"

namespace {

using engine::Vec2;

// child() looks a widget up by name below the dialog's box and casts it to the wanted type. It
// gives null when the name is missing or the type is another one, and most callers use the result
// directly.
class OtherDialogsTest : public DialogFixture {
protected:
    template <typename T = engine::Node>
    static T* child(MsgBox* box, const std::string& name) {
        return dynamic_cast<T*>(box->getBox()->findDescendantByName(name));
    }
};

TEST_F(OtherDialogsTest, TheExitQuestionShowsOneTextPerModeAndSetsItsKind) {
    ExitMsgBox* box = ExitMsgBox::create();
    // Above the 8888 of a plain dialog and the 9999 of the mode help, so the question lies over
    // both.
    EXPECT_EQ(box->getLocalZOrder(), 10000);
    const struct {
        int mode;
        const char* shown;
        MsgBox::Type type;
    } cases[] = {{2, "str_esc", MsgBox::TYPE_EXIT_ESCAPE},
                 {0, "str_return", MsgBox::TYPE_EXIT_RETURN},
                 {1, "str_quit", MsgBox::TYPE_EXIT_QUIT},
                 {7, "str_quit", MsgBox::TYPE_EXIT_QUIT}};  // unknown: nothing changes
    // All cases use the same box in turn. Mode 7 comes after mode 1, so finding the text and type
    // of mode 1 again shows that the unknown value was ignored.
    for (const auto& c : cases) {
        box->setMode(c.mode);
        for (const char* name : {"str_quit", "str_return", "str_esc"})
            EXPECT_EQ(child(box, name)->isVisible(), std::string(name) == c.shown) << c.mode << " " << name;
        EXPECT_EQ(box->type, c.type) << c.mode;
    }
}

TEST_F(OtherDialogsTest, ExitYesRunsTheLeavingActionOrEndsTheSceneAndNoCloses) {
    ExitMsgBox* box = openOnScene(ExitMsgBox::create());
    int left = 0;
    box->onYes = [&] { ++left; };
    tapNode(child(box, "btn_yes"));
    // With onYes set the button runs it and leaves the Director running; the dialog also stays
    // open, as the tap on btn_no below needs.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(hookCount("onCloseNativeAds"), 1);
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());

    tapNode(child(box, "btn_no"));
    EXPECT_TRUE(box->isClosed());
    // One from the yes button before, and two more from this tap.
    EXPECT_EQ(hookCount("onCloseNativeAds"), 3)
        << "the button and the closing each withdraw the advertisement";

    // Without an action of its own, the yes button ends the Director instead.
    box->onYes = nullptr;
    box->open();
    frames(20);
    tapNode(child(box, "btn_yes"));
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());
}

TEST_F(OtherDialogsTest, AnExitQuestionOverAnotherDialogShowsNoVeilButStillSwallows) {
    OptionMsgBox* pause = openOnScene(OptionMsgBox::create());
    ExitMsgBox* exit = ExitMsgBox::create();
    // Set before opening. The dim layer still exists with opacity 0, so touches are swallowed
    // although nothing is darkened.
    exit->setAlone(false);
    openOnScene(exit);
    ASSERT_NE(exit->getDimLayer(), nullptr);
    EXPECT_EQ(static_cast<engine::Layout*>(exit->getDimLayer())->getBackGroundColorOpacity(), 0);
    tap(Vec2(5, 5));  // outside both boxes: only the top dialog closes
    // The exit question was opened last and has the higher order, so it takes the tap and the
    // pause dialog below does not see it.
    EXPECT_TRUE(exit->isClosed());
    EXPECT_FALSE(pause->isClosed());
}

TEST_F(OtherDialogsTest, PauseButtonsRunTheirActionAndClose) {
    OptionMsgBox* box = openOnScene(OptionMsgBox::create());
    std::vector<std::string> ran;
    box->onResume = [&] { ran.push_back("resume"); };
    box->onRestart = [&] { ran.push_back("restart"); };
    box->onMenu = [&] { ran.push_back("menu"); };
    box->onHelp = [&] { ran.push_back("help"); };
    for (const char* name : {"btn_return", "btn_restart", "btn_menu", "btn_help"}) {
        // Each button closes the dialog, so from the second one on it is opened again and given
        // time to settle before the tap.
        if (box->isClosed()) {
            box->open();
            frames(20);
        }
        tapNode(child(box, name));
        EXPECT_TRUE(box->isClosed()) << name;
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"resume", "restart", "menu", "help"}));
}

TEST_F(OtherDialogsTest, TheOptionButtonUnfoldsAndFoldsTheSidePanelAndClosingFoldsIt) {
    OptionMsgBox* box = openOnScene(OptionMsgBox::create());
    engine::Node* ext = child(box, "pnl_ext");
    EXPECT_FALSE(ext->isVisible());
    tapNode(child(box, "btn_option"));
    EXPECT_TRUE(box->isExtShown());
    // The width grows by 20 in each frame. The numbers fit a start at 494: 494 + 14 x 20 = 774
    // and, after the fifteenth step, 794.
    frames(14);
    EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, 774.0f);
    frames(1);
    EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, 794.0f);
    frames(5);
    EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, 794.0f) << "15 steps, no more";
    EXPECT_TRUE(ext->isVisible());

    tapNode(child(box, "btn_option"));
    // Folding also takes 15 steps of 20 and ends at 797 - 300 = 497, a little wider than the lower
    // limit of 494.
    frames(15);
    EXPECT_FALSE(box->isExtShown());
    EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, 497.0f);
    EXPECT_FALSE(ext->isVisible());

    tapNode(child(box, "btn_option"));
    frames(15);
    box->close();
    // The flag changes inside close(), while the width needs another 15 frames to come back.
    EXPECT_FALSE(box->isExtShown());
    frames(15);
    EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, 497.0f);
}

// Widths are held between 494 and 797, and the opacity follows the place in that range of 303,
// with fractions cut off: 497 gives 3 / 303 x 255 = 2.5, so 2, and 645.5 gives half of 255, so
// 127. The panel is hidden at 497 although its opacity is 2, and shown from 498 on. The background
// and the title stay in the middle of the width.
TEST_F(OtherDialogsTest, TheBoxWidthIsClampedAndFadesTheSidePanel) {
    OptionMsgBox* box = OptionMsgBox::create();
    engine::Node* ext = child(box, "pnl_ext");
    const struct {
        float width, shown;
        int opacity;
        bool visible;
    } cases[] = {{300, 494, 0, false},
                 {497, 497, 2, false},
                 {498, 498, 3, true},
                 {645.5f, 645.5f, 127, true},
                 {900, 797, 255, true}};
    for (const auto& c : cases) {
        box->setContentWidth(c.width);
        EXPECT_FLOAT_EQ(box->getBox()->getContentSize().width, c.shown) << c.width;
        EXPECT_FLOAT_EQ(box->getBox()->getContentSize().height, 612) << c.width;
        EXPECT_EQ(ext->getOpacity(), c.opacity) << c.width;
        EXPECT_EQ(ext->isVisible(), c.visible) << c.width;
        EXPECT_FLOAT_EQ(child(box, "background")->getPositionX(), c.shown / 2) << c.width;
        EXPECT_FLOAT_EQ(child(box, "sprite_pause")->getPositionX(), c.shown / 2) << c.width;
    }
}

TEST_F(OtherDialogsTest, ThePauseSwitchesTurnSoundOffAndBack) {
    OptionMsgBox* box = openOnScene(OptionMsgBox::create());
    auto* music = child<engine::CheckBox>(box, "check_bgm");
    EXPECT_TRUE(music->isSelected());
    // The side panel is unfolded completely before the switch is tapped, since tapNode() aims at
    // the place where it is drawn.
    tapNode(child(box, "btn_option"));
    frames(15);
    tapNode(music);
    EXPECT_FALSE(Config::gameSaveData.musicOn);
    // A fresh record has the music on, as the selected box shows, so a stored 0 proves that the
    // tap was written to the store and not just to memory.
    EXPECT_EQ(storedStatistics().musicOn, 0);
    tapNode(music);
    EXPECT_TRUE(Config::gameSaveData.musicOn);
    // Switching the music back on has to come with an audible volume again, not just with the
    // flag.
    EXPECT_FLOAT_EQ(Config::gameSaveData.musicVolume, 0.5f);
}

TEST_F(OtherDialogsTest, TheRuleChoiceRunsTheCallbackOfItsMode) {
    RuleMsgBox89Switch* box = openOnScene(RuleMsgBox89Switch::create());
    std::vector<std::string> ran;
    box->onEight = [&] { ran.push_back("eight"); };
    box->onNine = [&] { ran.push_back("nine"); };
    box->onEightOnline = [&] { ran.push_back("eight online"); };
    box->onNineOnline = [&] { ran.push_back("nine online"); };
    box->afterOnlineChoice = [&] { ran.push_back("after"); };
    EXPECT_EQ(box->type, MsgBox::TYPE_RULE_SINGLE);
    tapNode(child(box, "btn_us8"));
    tapNode(child(box, "btn_9ball"));
    // Each offline choice withdraws the advertisement once. The dialog stays usable between the
    // two taps without being opened again.
    EXPECT_EQ(hookCount("onCloseNativeAds"), 2);

    box->setMode(RuleMsgBox89Switch::MODE_ONLINE);
    EXPECT_EQ(box->type, MsgBox::TYPE_RULE_ONLINE);
    EXPECT_EQ(child<engine::ImageView>(box, "str_rule")->getTextureFile(), "Online.png");
    tapNode(child(box, "btn_us8"));
    tapNode(child(box, "btn_9ball"));
    EXPECT_EQ(hookCount("onCloseNativeAds"), 2) << "online choices leave the advertisement alone";
    // No "after" in the list: afterOnlineChoice has not run within the taps, and no frame was
    // stepped since.
    EXPECT_EQ(ran, (std::vector<std::string>{"eight", "nine", "eight online", "nine online"}));

    // An unknown mode is ignored and the online mode stays.
    box->setMode(5);
    EXPECT_EQ(box->getMode(), RuleMsgBox89Switch::MODE_ONLINE);
    box->setMode(RuleMsgBox89Switch::MODE_SINGLE);
    EXPECT_EQ(child<engine::ImageView>(box, "str_rule")->getTextureFile(), "Single.png");
}

TEST_F(OtherDialogsTest, TheModeHelpShowsThePanelOfTheModeAndRule) {
    const struct {
        int mode, rule;
        const char* panel;
    } cases[] = {{0, 4, "pnl_chall"},
                 {2, 1, "pnl_8ball"},
                 {2, 2, "pnl_9ball"},
                 {4, 0, "pnl_null"},
                 {2, 0, "pnl_null"}};
    for (const auto& c : cases) {
        // Set before create(), because the panel is chosen there: the dialogs of this loop are
        // neither added to the scene nor opened. Mode 2 needs rule 1 or 2, and with rule 0 it
        // falls back to the empty panel.
        Config::gMode = c.mode;
        Config::gRule = c.rule;
        MsgBoxIntro* box = MsgBoxIntro::create();
        for (const char* name : {"pnl_chall", "pnl_8ball", "pnl_9ball", "pnl_null"})
            EXPECT_EQ(child(box, name)->isVisible(), std::string(name) == c.panel) << c.mode << "/" << c.rule;
    }
    // The last case left rule 0 behind, so the pair for the eight-ball panel is set again.
    Config::gMode = 2;
    Config::gRule = 1;
    MsgBoxIntro* box = MsgBoxIntro::create();
    auto* ball = child<engine::Sprite>(box, "ball_8");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->getProgram(), nullptr);
    // Wrapped in std::string to compare the text of the shader and not the addresses.
    EXPECT_EQ(ball->getProgram()->getFragmentSource(), std::string(Config::ball_thumb_fsh));
    EXPECT_EQ(box->getLocalZOrder(), 9999);
}

TEST_F(OtherDialogsTest, TheModeHelpClosesItselfAfterThreeSecondsOnlyWhenAskedTo) {
    for (bool autoHide : {true, false}) {
        MsgBoxIntro* box = MsgBoxIntro::create();
        box->autoHide = autoHide;
        scene->addChild(box);
        // Opened by hand because openOnScene() would already use up 20 frames of the time being
        // measured.
        box->open();
        // 179 frames are just short of three seconds and the next one completes them, so closing
        // too early and closing too late both fail.
        frames(179);
        EXPECT_FALSE(box->isClosed()) << autoHide;
        frames(1);
        EXPECT_EQ(box->isClosed(), autoHide);
        box->removeFromParent();
    }
}

TEST_F(OtherDialogsTest, TheTutorialBoxShowsItsTextRunsOkAndIgnoresOutsideTouches) {
    MsgBoxTutorial* box = openOnScene(MsgBoxTutorial::create());
    box->setString("Well played!");
    EXPECT_EQ(child<engine::TextBMFont>(box, "fnt_main")->getString(), "Well played!");
    // A point outside the box, which would close a dialog that accepts outside touches.
    tap(Vec2(3, 3));
    EXPECT_FALSE(box->isClosed());
    int ok = 0;
    box->onOk = [&] { ++ok; };
    tapNode(child(box, "btn_ok"));
    EXPECT_EQ(ok, 1);
}

TEST_F(OtherDialogsTest, ThePlayerCardShowsCountsAndRatesFromTheStatistics) {
    // The rate is wins / (wins + losses) with one decimal: 3 of 4 gives 75.0% and 1 of 3 gives
    // 33.3%. With no games at all the division by zero has to be avoided and 0.0% is shown. The
    // last pair adds up to more than an int can hold.
    const struct {
        int wins, losses;
        const char* rate;
    } rates[] = {{3, 1, "75.0%"},
                 {0, 5, "0.0%"},
                 {0, 0, "0.0%"},
                 {1, 2, "33.3%"},
                 {7, 0, "100.0%"},
                 // Saturated counters: the sum does not overflow.
                 {2147483647, 2147483647, "50.0%"}};
    for (const auto& r : rates) EXPECT_EQ(MsgBoxPlayerInfo::rateText(r.wins, r.losses), r.rate);

    // Filled in before the dialog is opened, and with different numbers for the two games, so that
    // swapped fields would show.
    Config::gameSaveData.eightWins = 3;
    Config::gameSaveData.eightLosses = 1;
    Config::gameSaveData.nineWins = 0;
    Config::gameSaveData.nineLosses = 4;
    MsgBoxPlayerInfo* box = openOnScene(MsgBoxPlayerInfo::create());
    auto text = [&](const char* name) { return child<engine::TextBMFont>(box, name)->getString(); };
    EXPECT_EQ(text("fnt_8_win"), "3");
    EXPECT_EQ(text("fnt_8_lose"), "1");
    EXPECT_EQ(text("fnt_8_rate"), "75.0%");
    EXPECT_EQ(text("fnt_9_win"), "0");
    EXPECT_EQ(text("fnt_9_lose"), "4");
    EXPECT_EQ(text("fnt_9_rate"), "0.0%");
    // Reopening shows the statistics as they are then.
    box->close();
    Config::gameSaveData.nineWins = 4;
    // 4 wins and 4 losses now make 50.0%. The text is read without stepping a frame, so open()
    // itself has to fill it in.
    box->open();
    EXPECT_EQ(text("fnt_9_rate"), "50.0%");
}

}  // namespace
