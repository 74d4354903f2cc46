#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// MixerAudioBackend plays through SDL_mixer. Opening tries the driver SDL picks; when that fails
// (no sound card: ALSA cannot open a device) it falls back to SDL's "dummy" driver, which consumes
// the mix in real time without a device, so the game runs the same way, silently.
//
// Sound files are found through FileUtils. A file that is missing or cannot be decoded logs one
// line naming it (once per file) and plays nothing. Effects are decoded once and cached; a pitch
// other than 1 plays a resampled copy (cached per file and pitch in steps of 0.01). Each effect
// plays on its own mixer channel with its gain times the effects volume and its pan.
class MixerAudioBackend : public AudioBackend {
public:
    MixerAudioBackend();
    ~MixerAudioBackend() override;

    // AudioBackend.
    bool open() override;
    void close() override;
    std::string driverName() const override;
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;
    void playEffect(uint32_t id, const std::string& file, bool loop, float pitch, float pan,
                    float gain) override;
    void stopEffect(uint32_t id) override;
    void pauseEffect(uint32_t id) override;
    void resumeEffect(uint32_t id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    bool isEffectPlaying(uint32_t id) override;
    void setEffectsVolume(float volume) override;
    void preloadBackgroundMusic(const std::string& file) override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() override;
    void setBackgroundMusicVolume(float volume) override;

private:
    // A decoded effect, or a resampled copy whose samples this backend owns.
    struct CachedChunk {
        Mix_Chunk* chunk = nullptr;
        std::vector<uint8_t> samples;
    };
    // What runs on one mixer channel.
    struct ChannelState {
        uint32_t id = 0;
        float gain = 1.0f;
    };

    bool openDevice();
    // The cached chunk of a file at a pitch (hundredths), loading or resampling it on first use;
    // null when the file is missing or unreadable.
    Mix_Chunk* chunkFor(const std::string& file, int pitchStep);
    Mix_Chunk* resample(const Mix_Chunk& source, float rate, CachedChunk& into) const;
    Mix_Music* musicFor(const std::string& file);
    // The channel an effect id plays on, -1 when it is no longer playing.
    int channelOf(uint32_t id) const;
    void applyChannelVolume(int channel);
    // Full path of a sound file; logs once and gives "" when it is missing.
    std::string resolve(const std::string& file);
    void logOnce(const std::string& file, const std::string& message);
    void freeEffects();

    bool _open = false;
    bool _sdlAudio = false;
    std::string _driver;
    int _frequency = 0;
    uint16_t _format = 0;
    int _channels = 0;
    float _effectsVolume = 1.0f;
    float _musicVolume = 1.0f;
    std::map<std::pair<std::string, int>, CachedChunk> _chunks;
    std::vector<ChannelState> _channelStates;
    std::map<std::string, Mix_Music*> _music;
    std::set<std::string> _reported;
};

}  // namespace engine
