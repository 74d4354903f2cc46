#pragma once

#include "engine/core/Vec2.h"

// Callbacks is where the game tells the platform side what the player is doing: the scenes call
// a hook at each notable moment (a button pressed, a scene entered, a match over) and the hook
// decides whether to ask for an interstitial advertisement, to share, or where to place a native
// advertisement. Every hook first tells the platform bridge its name (PlatformBridge::hookPoint),
// so the desktop bridge and tests see each one pass. Holds no state; an instance may be made and
// destroyed, both do nothing. Main thread only.
class Callbacks {
public:
    Callbacks() = default;
    ~Callbacks() = default;

    // Main menu.
    static void onMainSceneEnter();  // layout built, no automatic matching follows: nothing
    static void onMainSceneBtnTutorialClick();
    static void onMainSceneBtnSettingClick();
    // A single-player rule chosen with the computer strength drawn for it: an advertisement for
    // strengths 0, 1 and 2 only.
    static void onMainSceneBtnVsAiClick(int level);
    static void onMainSceneBtnChallengeClick();
    static void onMainSceneBtnSingleClick();
    static void onMainSceneBtnOnlineClick();
    // Rule dialog choice (0 single eight-ball, 1 single nine-ball, 3 online eight-ball, 4 online
    // nine-ball): an advertisement for choices 0 to 5 only.
    static void onMainSceneRuleSelect(int choice);

    // Match against the computer: each asks for an advertisement.
    static void onGameSceneAiModeEnter();
    static void onGameSceneAiModeBtnPauseClick();
    static void onGameSceneAiModeBtnResumeClick();
    static void onGameSceneAiModeBtnRestartClick();
    static void onGameSceneAiModeExitMsgboxBtnYesClick();
    static void onGameSceneAiModeBtnHelpClick();
    static void onGameSceneAiModePlayerAvatarClick();
    static void onGameSceneAiModeBtnSettingClick();
    static void onGameSceneAiModeGameOver();
    static void onGameSceneAiModeBtnRetryClick();

    // Match against an opponent presented as online.
    static void onGameSceneOnlineModeEnter();  // nothing
    static void onGameSceneOnlineModeBtnReturnClick();
    static void onGameSceneOnlineModeExitMsgboxBtnYesClick();
    static void onGameSceneOnlineModeLeftAvatarClick();
    static void onGameSceneOnlineModeRightAvatarClick();
    static void onGameSceneOnlineModeBtnSettingClick();
    static void onGameSceneOnlineModeGameOver();
    // Shares the personal link (share-link base + share id) with the share title and text.
    static void onGameSceneOnlineModeBtnShareClick();
    static void onGameSceneOnlineModeBtnMatchClick();
    static void onGameSceneOnlineModeBtnReadyClick();

    // Dialogs.
    // A dialog of kind `type` (the dialog's type number) offers a place for a native
    // advertisement: sets *side (0: none, 2: beside the dialog) and, for the kinds that get one,
    // *fraction (of the visible width and height). Side 0 whenever no native advertisement is
    // ready. Null pointers are skipped.
    static void onMsgBoxShowNativeAds(int type, int* side, engine::Vec2* fraction);
    static void onCloseNativeAds();
};
