// Config: the sound operations, which follow the player's sound settings in gameSaveData.
//
// Every call goes to the engine's audio engine, which queues it for its one worker thread and
// returns at once; no thread is started per effect, so a break's dozens of clicks cost nothing
// here and never race one another on the device.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "game/config/Config.h"

namespace {

constexpr const char* kMusicFile = "sound/bgm.mp3";

engine::AudioEngine& audio() {
    return engine::AudioEngine::getInstance();
}

// A volume turns its sound on when above the float epsilon.
bool audible(float v) {
    return v > FLT_EPSILON;
}

}  // namespace

void Config::playBackgroundMusic() {
    if (!gameSaveData.musicOn) return;
    if (audio().isBackgroundMusicPlaying())
        audio().resumeBackgroundMusic();
    else
        audio().playBackgroundMusic(kMusicFile, true);
}

void Config::playBackgroundMusic(const char* file, bool loop) {
    if (!gameSaveData.musicOn || !file) return;
    audio().playBackgroundMusic(file, loop);
}

void Config::resumeBackgroundMusic() {
    if (!gameSaveData.musicOn) return;
    audio().resumeBackgroundMusic();
}

void Config::pauseBackgroundMusic() {
    audio().pauseBackgroundMusic();
}

void Config::setBackgroundMusicVolume(float v) {
    // A NaN from a broken slider would switch the music off and be saved: ignore it.
    if (std::isnan(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    audio().setBackgroundMusicVolume(v);
    const bool wasOn = gameSaveData.musicOn != 0;
    gameSaveData.musicOn = audible(v) ? 1 : 0;
    gameSaveData.musicVolume = v;
    gMusicVolume = v;
    if (!gameSaveData.musicOn)
        audio().pauseBackgroundMusic();
    else if (!wasOn)
        playBackgroundMusic();
}

void Config::setEffectsVolume(float v) {
    if (std::isnan(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    audio().setEffectsVolume(v);
    gameSaveData.effectsOn = audible(v) ? 1 : 0;
    gameSaveData.effectsVolume = v;
    gEffectsVolume = v;
    if (gameSaveData.effectsOn) audio().stopAllEffects();
}

bool Config::playEffect(const char* file, bool loop, float pitch, float pan, float gain) {
    if (!gameSaveData.effectsOn || !file) return false;
    audio().playEffect(file, loop, pitch, pan, gain);
    return true;
}

const std::vector<std::string>& Config::preloadedEffects() {
    static const std::vector<std::string> effects = {
        "sound/Collide.mp3",  "sound/Hit.wav",       "sound/Pocket0.mp3", "sound/Pocket1.mp3",
        "sound/Pocket2.mp3",  "sound/Pocket3.mp3",   "sound/Tuning.mp3",  "sound/btn.mp3",
        "sound/Particle.mp3", "sound/countDown.mp3", "sound/score.mp3",   "sound/win.mp3",
        "sound/lose.mp3",
    };
    return effects;
}

void Config::preloadSound() {
    for (const std::string& effect : preloadedEffects()) audio().preloadEffect(effect);
    audio().preloadBackgroundMusic(kMusicFile);
}
