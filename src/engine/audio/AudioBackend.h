#pragma once

#include <cstdint>
#include <string>

namespace engine {

// AudioBackend is what the audio engine drives: the SDL_mixer device or the recorder that headless
// runs and tests use. The engine calls every member from its one audio worker thread only (open()
// first, close() last, after the worker has stopped), so implementations need no locking of their
// own for playback state. Arguments arrive already checked: volumes, gain in [0, 1], pan in
// [-1, 1] (left to right), pitch in [0.25, 4] (playback rate, 1 = unchanged), file names non-empty.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Device.
    // Opens the device; false leaves the backend silent (every later call does nothing).
    virtual bool open() = 0;
    virtual void close() = 0;
    // The driver in use ("dummy", "alsa", "recorder", ...), empty when not open.
    virtual std::string driverName() const = 0;

    // Effects, addressed by the id the engine gave when it asked to play them.
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    virtual void playEffect(uint32_t id, const std::string& file, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void stopEffect(uint32_t id) = 0;
    virtual void pauseEffect(uint32_t id) = 0;
    virtual void resumeEffect(uint32_t id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    // True while the effect sounds or is paused.
    virtual bool isEffectPlaying(uint32_t id) = 0;
    virtual void setEffectsVolume(float volume) = 0;

    // Background music: one piece at a time.
    virtual void preloadBackgroundMusic(const std::string& file) = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // True from play until stop or the end of a piece that does not loop; paused music counts.
    virtual bool isBackgroundMusicPlaying() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
};

}  // namespace engine
