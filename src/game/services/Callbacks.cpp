/*
 * Turns moments in the game, such as a button press or the end of a match, into a report and, for
 * many of them, a request for an advertisement. The callbacks go through passed, which writes an
 * event and then tells the platform bridge; advertise adds Tool::showAd after that. Callbacks with
 * an argument check it before asking for an advertisement, and the dialog hook answers through its
 * pointers where a native one may go. No state is kept here between calls.
 */
#include "game/services/Callbacks.h"

#include <vector>

#include "game/services/PlatformBridge.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

namespace {

// The arguments go only into the event log; the bridge receives just the hook's name. A hook
// without arguments logs an empty list.
void passed(const char* hook, const std::vector<int>& args = {}) {
    EventLog::emit("hook", {{"name", hook}, {"args", args}});
    Tool::getPlatformBridge().hookPoint(hook);
}

// The report comes first, so the log shows the hook before anything that showAd does.
void advertise(const char* hook) {
    passed(hook);
    Tool::showAd();
}

}  // namespace

// --- Main menu -------------------------------------------------------------------------------

void Callbacks::onMainSceneEnter() {
    passed("onMainSceneEnter");
}
void Callbacks::onMainSceneBtnTutorialClick() {
    advertise("onMainSceneBtnTutorialClick");
}
void Callbacks::onMainSceneBtnSettingClick() {
    advertise("onMainSceneBtnSettingClick");
}

void Callbacks::onMainSceneBtnVsAiClick(int level) {
    passed("onMainSceneBtnVsAiClick", {level});
    // Levels 0, 1 and 2 bring an advertisement; any other value is still reported but shows none.
    if (level >= 0 && level <= 2) Tool::showAd();
}

void Callbacks::onMainSceneBtnChallengeClick() {
    advertise("onMainSceneBtnChallengeClick");
}
void Callbacks::onMainSceneBtnSingleClick() {
    advertise("onMainSceneBtnSingleClick");
}
void Callbacks::onMainSceneBtnOnlineClick() {
    advertise("onMainSceneBtnOnlineClick");
}

void Callbacks::onMainSceneRuleSelect(int choice) {
    passed("onMainSceneRuleSelect", {choice});
    // The same pattern with six accepted choices, 0 to 5.
    if (choice >= 0 && choice <= 5) Tool::showAd();
}

// --- Match against the computer --------------------------------------------------------------

void Callbacks::onGameSceneAiModeEnter() {
    advertise("onGameSceneAiModeEnter");
}
void Callbacks::onGameSceneAiModeBtnPauseClick() {
    advertise("onGameSceneAiModeBtnPauseClick");
}
void Callbacks::onGameSceneAiModeBtnResumeClick() {
    advertise("onGameSceneAiModeBtnResumeClick");
}
void Callbacks::onGameSceneAiModeBtnRestartClick() {
    advertise("onGameSceneAiModeBtnRestartClick");
}
void Callbacks::onGameSceneAiModeExitMsgboxBtnYesClick() {
    advertise("onGameSceneAiModeExitMsgboxBtnYesClick");
}
void Callbacks::onGameSceneAiModeBtnHelpClick() {
    advertise("onGameSceneAiModeBtnHelpClick");
}
void Callbacks::onGameSceneAiModePlayerAvatarClick() {
    advertise("onGameSceneAiModePlayerAvatarClick");
}
void Callbacks::onGameSceneAiModeBtnSettingClick() {
    advertise("onGameSceneAiModeBtnSettingClick");
}
void Callbacks::onGameSceneAiModeGameOver() {
    advertise("onGameSceneAiModeGameOver");
}
void Callbacks::onGameSceneAiModeBtnRetryClick() {
    advertise("onGameSceneAiModeBtnRetryClick");
}

// --- Match against an opponent presented as online -------------------------------------------

void Callbacks::onGameSceneOnlineModeEnter() {
    passed("onGameSceneOnlineModeEnter");
}
void Callbacks::onGameSceneOnlineModeBtnReturnClick() {
    advertise("onGameSceneOnlineModeBtnReturnClick");
}
void Callbacks::onGameSceneOnlineModeExitMsgboxBtnYesClick() {
    advertise("onGameSceneOnlineModeExitMsgboxBtnYesClick");
}
void Callbacks::onGameSceneOnlineModeLeftAvatarClick() {
    advertise("onGameSceneOnlineModeLeftAvatarClick");
}
void Callbacks::onGameSceneOnlineModeRightAvatarClick() {
    advertise("onGameSceneOnlineModeRightAvatarClick");
}
void Callbacks::onGameSceneOnlineModeBtnSettingClick() {
    advertise("onGameSceneOnlineModeBtnSettingClick");
}
void Callbacks::onGameSceneOnlineModeGameOver() {
    advertise("onGameSceneOnlineModeGameOver");
}

void Callbacks::onGameSceneOnlineModeBtnShareClick() {
    passed("onGameSceneOnlineModeBtnShareClick");
    // Opens sharing in place of an advertisement, with the link fetched at the moment of the
    // click.
    Tool::shareToFriends(Tool::share_Title, Tool::share_Content, Tool::getShareLink());
}

void Callbacks::onGameSceneOnlineModeBtnMatchClick() {
    advertise("onGameSceneOnlineModeBtnMatchClick");
}
void Callbacks::onGameSceneOnlineModeBtnReadyClick() {
    advertise("onGameSceneOnlineModeBtnReadyClick");
}

// --- Dialogs ---------------------------------------------------------------------------------

void Callbacks::onMsgBoxShowNativeAds(int type, int* side, engine::Vec2* fraction) {
    passed("onMsgBoxShowNativeAds", {type});
    int chosen = 0;
    engine::Vec2 place;
    switch (type) {
        case 1:  // settings
        case 2:  // exit dialog
        case 4:  // exit dialog
        case 7:  // player card
            chosen = 2;
            place = engine::Vec2(0.4f, 0.8f);
            break;
        case 10:  // pause options
            chosen = 2;
            place = engine::Vec2(0.6f, 0.8f);
            break;
        case 11:  // rule choice
        case 12:  // rule switch
            chosen = 2;
            place = engine::Vec2(0.4f, 0.6f);
            break;
        default:  // every other kind, the exit dialog's type 3 included: no advertisement
            break;
    }
    // Written before availability is checked, and left untouched for kinds without a place. Type
    // 10 with nothing available therefore yields side 0 although fraction already holds (0.6,
    // 0.8).
    if (chosen != 0 && fraction) *fraction = place;
    if (Tool::hasNativeAd() == 0) chosen = 0;
    // Set on every call when given, so the caller need not initialise it: type 3 stores 0, and
    // type 1 stores 2 if an advertisement is available.
    if (side) *side = chosen;
}

void Callbacks::onCloseNativeAds() {
    passed("onCloseNativeAds");
    // Runs without asking whether onMsgBoxShowNativeAds had granted a place.
    Tool::closeNativeAd();
}
