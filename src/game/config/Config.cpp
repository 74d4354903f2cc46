/*
 * Defines the shared flags and records and moves the records between memory and the settings
 * store. Loading runs in a strict order: defaults, stored values, range checks, then volumes.
 * Saving hands all three records over as one batch.
 */
#include "game/config/Config.h"

#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "game/persistence/Save.h"

int Config::gRule = 0;
int Config::gMode = 0;
int Config::gModeBack = 4;
bool Config::bOnlineMode = false;
bool Config::bAutoMatch = false;
bool Config::bAiDisconnect = false;
bool Config::bLocalDisconnect = false;
MyTimer Config::timerAiDisconnect;
MyTimer Config::timerLocalDisconnect;

GameSaveData Config::gameSaveData;
LevelSaveData Config::levelSaveData;
PlayerInfoSaveData Config::playerInfoSaveData;
PlayerInfoSaveData Config::opponentInfo;
std::vector<LevelInfo> Config::levels;
std::string Config::levelsError;
float Config::gMusicVolume = 0.5f;
float Config::gEffectsVolume = 0.5f;

namespace {
bool gDataLoaded = false;
}  // namespace

bool Config::isDataLoaded() {
    return gDataLoaded;
}

// The style is drawn before the profile is loaded, so a stored profile can replace it; drawn
// afterwards, it would overwrite the player's own.
void Config::loadData() {
    // The default style is drawn now rather than during static start-up, so that it follows the
    // seed the application gave the generator.
    playerInfoSaveData.style = engine::Random::shared().randInt(0, 7);

    const engine::SettingsStore& store = engine::SettingsStore::getInstance();
    // One stored record is enough to make this false: with only the level record present, the
    // other two keep their defaults in memory and nothing is saved here.
    bool firstRun = !store.hasKey(GameSaveData::KEY) && !store.hasKey(LevelSaveData::KEY) &&
                    !store.hasKey(PlayerInfoSaveData::KEY);

    Save::loadData(&gameSaveData, GameSaveData::KEY);
    Save::loadData(&levelSaveData, LevelSaveData::KEY);
    Save::loadData(&playerInfoSaveData, PlayerInfoSaveData::KEY);
    // Stored values are outside input: whatever decodes is brought into range before use.
    gameSaveData.sanitize();
    levelSaveData.sanitize(LevelSaveData::LEVEL_COUNT);
    playerInfoSaveData.sanitize();

    gDataLoaded = true;
    // Runs after sanitize, so the audio engine receives volumes already brought into range.
    applyVolumes();
    if (firstRun) saveData();
}

void Config::saveData() {
    const Save::SaveRequest requests[] = {
        {&gameSaveData, sizeof gameSaveData, GameSaveData::KEY},
        {&levelSaveData, sizeof levelSaveData, LevelSaveData::KEY},
        {&playerInfoSaveData, sizeof playerInfoSaveData, PlayerInfoSaveData::KEY},
    };
    Save::enqueueSaves(requests, 3);
}

void Config::applyVolumes() {
    gMusicVolume = gameSaveData.musicVolume;
    gEffectsVolume = gameSaveData.effectsVolume;
    engine::AudioEngine& audio = engine::AudioEngine::getInstance();
    audio.setBackgroundMusicVolume(gMusicVolume);
    audio.setEffectsVolume(gEffectsVolume);
}

std::string Config::int2str(int n) {
    return std::to_string(n);
}

// Later elements move down one place and keep their order: removing a from {a, b, a} leaves {b,
// a}. Only the pointer is dropped; the ball itself is not deleted.
bool Config::remove(std::vector<BallSprite2D*>& balls, BallSprite2D* ball) {
    auto it = std::find(balls.begin(), balls.end(), ball);
    if (it == balls.end()) return false;
    balls.erase(it);
    return true;
}
