#pragma once

#include <functional>
#include <string>

#include "engine/core/Layer.h"
#include "game/persistence/PlayerInfo.h"

namespace engine {
class Node;
class Scene;
class Sprite;
}  // namespace engine
class ConfigMsgBox;
class ExitMsgBox;
class RuleMsgBox89Switch;

// Main is the menu scene's layer, the first scene of the game and the one a match or the level
// selection returns to. On the first show in a process it shows the loading screen (background,
// title and a three-frame "loading" animation) until the shared textures are loaded and 2.5 s
// have passed, whichever comes last; later shows go straight to the menu. The menu screen itself
// is the lobby's (Tool::addMain89WithoutEndless); Main supplies what each of its actions does and
// owns the settings and rule dialogs, the tutorial prompt, the gift button and the back key.
//
// Ownership: the dialogs are children of the layer and die with it (the tutorial prompt is a
// child of the scene). Main thread only.
class Main : public engine::Layer {
public:
    static engine::Scene* createScene();
    static Main* create();
    // The Main layer of the running scene, or null.
    static Main* running();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    ~Main() override;

    // A black layer over node that fades out in 0.5 s, then removes itself.
    static void showTransition(engine::Node* node);
    // Opens the tutorial prompt over node (made once, named kTutorialName).
    static void showTutorial(engine::Node* node);

    // --- Menu actions (the lobby's callbacks 1-12, in order) ----------------------------------
    void onTutorial();
    void onSettings();
    void onChallenge();
    void onPlayComputer();
    void onPlayOnline(std::function<void()> startMatching);
    void onRewards(int total, int consumed);
    void onOpponentFound(const PlayerInfo& opponent);
    void onBuyCue(int price);
    void onClearEscapes(int price);
    void onClearFailures(int price);
    void onNicknameChanged(const std::string& name);
    void onIconChanged(int icon);

    // Toggles the settings dialog (made on first use).
    void btnConfigCallback();
    // The rule-choice dialog, made and wired on first call.
    RuleMsgBox89Switch* getRuleMsgBoxSwitch();
    // The back key: the open lobby panel, else the settings dialog, else the rule dialog, else
    // the tutorial prompt, else the platform's rate-and-leave question.
    void onBackKey();
    // The question whether to leave the game (the desktop's rate-and-leave question).
    void askQuit();

    // --- State, for the scene's owner and tests ------------------------------------------------
    bool isMenuShown() const { return _menuShown; }
    bool hasLoadingScreen() const { return _loadingBack != nullptr; }
    ConfigMsgBox* getConfigBox() const { return _configBox; }
    RuleMsgBox89Switch* getRuleBox() const { return _ruleBox; }
    ExitMsgBox* getQuitBox() const { return _quitBox; }
    // Set once the loading screen has been shown its minimum time; never cleared in a process.
    static bool splashTimeElapsed;

    // Fixed values.
    static constexpr const char* kLayerName = "main_layer";
    static constexpr const char* kDelayKey = "DelayShowMainScene";
    static constexpr const char* kPrepareKey = "PrepareMenuPictures";
    static constexpr float kPrepareDelay = 0.25f;
    static constexpr float kSplashTime = 2.5f;
    static constexpr const char* kTutorialName = "msgbox_tutorial";
    static constexpr const char* kTutorialText = "Next, I will show you how to play!";

private:
    Main() = default;
    void buildLoadingScreen();
    // Draws the menu once out of sight while the loading screen waits (once the textures are in
    // and its first frames are out), so that its first frame decodes no pictures.
    void prepareMenuPictures();
    // The menu: layout, gift button, first-run prompts.
    void showMenu();
    void initWithRule89OLWithoutEndless();
    void addGiftButton();
    void bindExitEvent();
    // Starts a match of the mode flags set before, coming back here when it is left.
    static void startMatch();

    engine::Node* _blurSource = nullptr;
    ConfigMsgBox* _configBox = nullptr;
    RuleMsgBox89Switch* _ruleBox = nullptr;
    ExitMsgBox* _quitBox = nullptr;
    engine::Sprite* _loadingBack = nullptr;
    bool _menuShown = false;
    bool _mayPrepare = false;
    bool _menuPrepared = false;
};
