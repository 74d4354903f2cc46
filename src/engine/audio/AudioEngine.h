#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioWorker.h"

namespace engine {

class AudioBackend;
class AudioRecorder;

// AudioEngine is the simple audio engine of the game: sound effects (loop, pitch, pan, gain),
// preloading, one background music, and the effects and music volumes.
//
// Every call only queues work for the one audio worker (AudioWorker) and returns at once; the
// worker talks to the device in call order. SDL_mixer mixes on its own audio thread, so the
// worker never waits for a sound to finish; it only decodes and starts. Questions
// (isBackgroundMusicPlaying, isEffectPlaying, getDriverName) wait until the worker has caught up.
//
// The backend is chosen at start-up: useMixer() (SDL_mixer, falling back to the "dummy" driver)
// or useRecorder() (no device; every call is recorded for headless runs and tests). The default
// (useDefault, and the backend the engine starts with) is the mixer, or the recorder when the
// environment variable RACKMOOR_AUDIO is "none": the tests set it, so that no test opens a real
// sound device unless it asks for the mixer. The device opens on first use. end() stops the worker first and
// then closes the device; after end() every call does nothing until a backend is chosen again.
//
// Arguments are made safe before they reach the backend: volumes and gain are clamped to [0, 1],
// pan to [-1, 1], pitch to [0.25, 4]; NaN gives the neutral value (gain 1, pan 0, pitch 1) and
// leaves a volume unchanged. Every member may be called from any thread.
class AudioEngine {
public:
    // The process-wide engine.
    static AudioEngine& getInstance();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Backend choice. Each ends what runs now and starts afresh (volumes 1, no effect ids).
    void useMixer();
    // The mixer, or the recorder under RACKMOOR_AUDIO=none.
    void useDefault();
    // The recorder stays owned by the engine and lives until the next backend choice.
    AudioRecorder& useRecorder();
    // The recorder in use, null with the mixer.
    AudioRecorder* getRecorder();
    // The driver in use ("dummy", "alsa", "recorder", ...), empty when no device could be opened.
    std::string getDriverName();

    // Effects. Ids start at 1; 0 means "no effect" and is returned for an empty file name or
    // after end(). A file that proves missing still gets an id; nothing sounds under it.
    void preloadEffect(const std::string& file);
    uint32_t playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void unloadEffect(const std::string& file);
    // True while the effect sounds or is paused.
    bool isEffectPlaying(uint32_t soundId);

    // Background music.
    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True from play until stop (or the end of a piece that does not loop); paused music counts.
    bool isBackgroundMusicPlaying();

    // Volumes in [0, 1]; the effects volume scales every effect's own gain.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;

    // Lifecycle.
    // Blocks until every call made so far has reached the backend.
    void flush();
    // Stops the worker (after the calls still queued), then closes the device. Idempotent.
    void end();
    bool isEnded() const;

private:
    AudioEngine();

    void select(std::unique_ptr<AudioBackend> backend, AudioRecorder* recorder);
    // Drains and joins the worker, then closes the device; the caller holds _mutex.
    void stopLocked();
    // Queues a call for the backend, starting the worker (and opening the device) on first use.
    bool post(std::function<void(AudioBackend&)> call);
    // Runs a question on the worker and waits for its answer; `fallback` when ended.
    template <typename T>
    T ask(std::function<T(AudioBackend&)> question, T fallback);

    mutable std::mutex _mutex;
    std::unique_ptr<AudioBackend> _backend;
    AudioRecorder* _recorder = nullptr;
    AudioWorker _worker;
    bool _ended = false;
    uint32_t _nextId = 1;
    float _effectsVolume = 1.0f;
    float _musicVolume = 1.0f;
};

}  // namespace engine
