#pragma once

#include <string>
#include <vector>

#include "engine/core/EventListenerCustom.h"
#include "engine/core/RefPtr.h"
#include "engine/ui/Widget.h"
#include "game/config/LevelTable.h"
#include "game/config/LoadTextureInfo.h"
#include "game/config/ProgramInfo.h"
#include "game/core/MyTimer.h"
#include "game/persistence/GameSaveData.h"
#include "game/persistence/LevelSaveData.h"
#include "game/persistence/PlayerInfoSaveData.h"

namespace engine {
class Node;
class Ref;
class ShaderProgram;
class Sprite;
}  // namespace engine
class BallSprite2D;

// Config holds the process-wide state of the game: the mode flags that tell the match scene what
// to play, the saved records with their loading and saving, the shared texture atlases and their
// background loading, the four effect shader programs, the sound operations that follow the
// player's sound settings, and a few operations on buttons.
//
// A class of static members; everything here belongs to the main thread. Sounds go through the
// engine's audio engine, whose single worker does the device work; nothing here starts threads.
// The implementation is split by topic: Config.cpp (flags, records, helpers), ConfigResources.cpp
// (textures and shaders), ConfigSound.cpp, ConfigButtons.cpp.
class Config {
public:
    // --- Mode flags (set by the menus before each match, read by the match scene) ------------
    static int gRule;              // 1 eight-ball, 2 nine-ball, 4 challenge level; 0 before any choice
    static int gMode;              // 0 challenge levels, 2 versus, 4 tutorial
    static int gModeBack;          // mode restored when the tutorial is left (initially 4)
    static bool bOnlineMode;       // the versus match is against a simulated online opponent
    static bool bAutoMatch;        // the main menu starts an opponent search at once
    static bool bAiDisconnect;     // the simulated opponent is disconnected
    static bool bLocalDisconnect;  // the local player is disconnected
    // Wall-clock timers of the online simulation, idle until a match starts them. Stopped by the
    // application object's destructor, before the process winds down.
    static MyTimer timerAiDisconnect;
    static MyTimer timerLocalDisconnect;

    // --- Saved records -------------------------------------------------------------------------
    static GameSaveData gameSaveData;              // statistics and settings
    static LevelSaveData levelSaveData;            // challenge-level progress
    static PlayerInfoSaveData playerInfoSaveData;  // the player's profile
    static PlayerInfoSaveData opponentInfo;        // current online opponent; never saved
    // The challenge levels, read from res/levels.json at start-up; empty when that file was
    // refused (the challenge mode is then unavailable, levelsError says why).
    static std::vector<LevelInfo> levels;
    static std::string levelsError;

    // Loads the three records from the settings store (open it first), brings impossible values
    // into range and applies the volumes. A record with nothing usable stored keeps its defaults
    // (the profile with a style freshly drawn from the engine's random generator); on a first run
    // (no record stored at all) the defaults are saved at once.
    static void loadData();
    // Whether loadData has run in this process: before it, the records in memory are defaults,
    // and saving them would overwrite the stored ones.
    static bool isDataLoaded();
    // Queues a save of copies of the three records (Save; returns at once).
    static void saveData();
    // Hands the saved music and effects volumes to the audio engine (no music is started); the
    // values handed over are kept in the two members below.
    static void applyVolumes();
    static float gMusicVolume;    // music volume last applied
    static float gEffectsVolume;  // effects volume last applied

    // --- Shared textures -----------------------------------------------------------------------
    static const char* const ballTexture[16];         // "pic/ball/0.png" ... "pic/ball/15.png"
    static std::vector<LoadTextureInfo> textureList;  // atlases and plain textures loaded at start-up
    // Event broadcast (no payload) after each texture of the list has finished loading.
    static constexpr const char* kEventTextureLoaded = "CE_TEXTURE_LOADED";

    // Starts loadTexture for every entry of the list, in order.
    static void loadAllTexture();
    // Loads "<name>.png" in the background; on completion (main thread) an atlas entry adds the
    // frames of "<name>.plist" with the texture and leaves the texture cache (the frames hold
    // it); then the entry is marked loaded and kEventTextureLoaded is broadcast. A texture that
    // cannot be read is reported on stderr and still counts as loaded, so nothing waits forever.
    // The entry must stay in textureList (it is found again by name).
    static void loadTexture(LoadTextureInfo& info);
    // True when every entry of the list is loaded.
    static bool isAllTextureLoaded();
    // For a run that opens at the menu, before loadAllTexture: the pictures only a match shows
    // (the table) wait in their files until a match first draws them, so the menu does not hold
    // them. A run that opens a match loads them at start-up, ready for its first frame.
    static void deferMatchPictures();
    // The ball texture of ball number num (0-15); the cue ball's for a number outside.
    static const char* getBallTextureName(int num);

    // --- Shader programs -----------------------------------------------------------------------
    static const char* const roll_ball_fsh;        // "BallRoll": the rolling ball
    static const char* const ball_thumb_fsh;       // "Ball_THUMB": the lit ball thumbnail
    static const char* const blur_fsh;             // "blur": dialog backgrounds
    static const char* const blur_plus_fsh;        // "blur_plus": the level selection's background
    static std::vector<ProgramInfo> programInfos;  // the four programs, in that order
    // Event broadcast after the programs were rebuilt for a new graphics context.
    static constexpr const char* kEventResetProgram = "RESET_PROGRAM";

    // Compiles every program of programInfos with the standard vertex shader and caches it under
    // its name. A program that fails to compile is reported with the driver's message and cached
    // all the same: the renderer draws its nodes with the plain sprite program instead. Returns
    // the number of programs that failed (always 0 headless, where nothing is compiled).
    static int loadProgram();
    // Installs (once; a second call replaces it) the listener, at fixed priority 1, for the
    // renderer's "event_renderer_recreated": it rebuilds each cached program of programInfos that
    // is not linked, then broadcasts kEventResetProgram so that nodes set their uniforms again.
    static void resetProgram();
    // The program cached under key (one of programInfos' names), compiled from fragment and
    // cached when start-up has not loaded it; owned by the program cache.
    static engine::ShaderProgram* cachedProgram(const char* key, const char* fragment);
    // Gives sprite (not null) the cached "Ball_THUMB" program, compiling it if missing, with the
    // highlight texture "pic/ball/thumb_high_light.png" as "u_texture1".
    static void setBallThumbProgram(engine::Sprite* sprite);

    // --- Sound (through the engine's audio engine; every call returns at once) ----------------
    // With music on: resumes the music if it is playing, else plays "sound/bgm.mp3" in a loop.
    static void playBackgroundMusic();
    // With music on: plays file.
    static void playBackgroundMusic(const char* file, bool loop);
    // With music on: resumes the music.
    static void resumeBackgroundMusic();
    // Pauses the music (whatever the setting; harmless when nothing plays).
    static void pauseBackgroundMusic();
    // Sets the music volume (clamped to [0, 1]; NaN is ignored) and stores it; music is on while
    // the volume is above FLT_EPSILON. Turning it off pauses the music, turning it on starts it.
    static void setBackgroundMusicVolume(float v);
    // Sets the effects volume (clamped; NaN ignored) and stores it; effects are on while it is
    // above FLT_EPSILON, and then every playing effect is stopped.
    static void setEffectsVolume(float v);
    // With effects on: asks the audio engine to play the effect and returns true; false when
    // effects are off.
    static bool playEffect(const char* file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                           float gain = 1.0f);
    // Preloads the game's effects and then the background music, in the audio engine's order.
    static void preloadSound();
    // The effects preloadSound preloads, in order.
    static const std::vector<std::string>& preloadedEffects();

    // --- Buttons -------------------------------------------------------------------------------
    static constexpr int kSilentButtonTag = 1997;        // buttons with this tag click silently
    static constexpr const char* kEnableKey = "btnkey";  // scheduler key of delayEnableBtn
    static constexpr float kEnableDelay = 0.2f;
    // Widgets disabled by disableAllBtns, retained until enableAllBtns (so a widget that left its
    // scene in between is still safe to touch).
    static std::vector<engine::RefPtr<engine::Widget>> disabledBtns;

    // Installs onBtnTouch as the touch handler of node (if a widget) and every widget below it.
    static void addTouchEvent(engine::Node* node);
    // When a touch ends on a button whose tag is not kSilentButtonTag: plays "sound/btn.mp3".
    static void onBtnTouch(engine::Ref* ref, engine::Widget::TouchEventType type);
    // Disables every enabled widget below node and enables each again kEnableDelay seconds later
    // (scheduled on the widget under kEnableKey), so a touch still in progress presses nothing.
    static void delayEnableBtn(engine::Node* node);
    // Disables every enabled widget below node and keeps it in disabledBtns.
    static void disableAllBtns(engine::Node* node);
    // Enables every widget of disabledBtns and empties the list.
    static void enableAllBtns();

    // --- Helpers -------------------------------------------------------------------------------
    // The decimal text of n.
    static std::string int2str(int n);
    // Erases the first occurrence of ball from balls; whether one was found.
    static bool remove(std::vector<BallSprite2D*>& balls, BallSprite2D* ball);

private:
    // The listener resetProgram installed, retained so it can be replaced safely even after the
    // dispatcher dropped it.
    static engine::RefPtr<engine::EventListenerCustom> _rendererRecreatedListener;
};
