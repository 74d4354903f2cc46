#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// One call the recorder received: its name ("playEffect") and its arguments as text
// (numbers in shortest form, booleans as "true"/"false").
struct AudioCall {
    std::string name;
    std::vector<std::string> args;

    // "playEffect(sound/Hit.wav, false, 1, 0, 1)".
    std::string toString() const;
    bool operator==(const AudioCall& other) const = default;
};

// AudioRecorder is the silent backend of headless runs: it records the calls instead of playing
// and keeps just enough state (which effects and which music are playing or paused) to answer the
// engine's questions the way a device would. Without a clock nothing ends by itself: an effect
// counts as playing until it is stopped, or until more effects than a device has channels have
// started after it. calls(), countOf() and clear() may be used from any thread.
//
// Memory stays flat however long a run lasts: every call is counted by name, but only the latest
// KEPT_CALLS calls are kept themselves.
class AudioRecorder : public AudioBackend {
public:
    static constexpr size_t KEPT_CALLS = 4096;
    // Effects that can sound at once, as on the mixer's channels.
    static constexpr size_t MAX_PLAYING_EFFECTS = 32;

    // The latest calls (at most KEPT_CALLS), in order (open and close included).
    std::vector<AudioCall> calls() const;
    // The kept calls with the given name.
    std::vector<AudioCall> callsNamed(const std::string& name) const;
    // How many calls with this name were made since the start or the last clear().
    size_t countOf(const std::string& name) const;
    // Forgets the calls and the counts.
    void clear();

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
    void record(std::string name, std::vector<std::string> args = {});

    mutable std::mutex _mutex;
    std::deque<AudioCall> _calls;
    std::map<std::string, size_t> _counts;
    bool _open = false;
    std::set<uint32_t> _activeEffects;
    std::deque<uint32_t> _startOrder;  // ids of _activeEffects, oldest first (may hold stopped ones)
    bool _musicPlaying = false;
};

}  // namespace engine
