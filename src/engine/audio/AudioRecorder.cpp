/*
 * Takes the place of a sound device by writing down each command as a name with text arguments and
 * tracking what counts as playing. Commands go through record(), which counts and stores them
 * under _mutex; the questions read the playing state and leave no record. The lock covers the log
 * and the counts but not the playing state, which belongs to the thread driving the backend.
 * Readers get copies, so they can look at the log while it grows.
 */
#include "engine/audio/AudioRecorder.h"

#include <cstdio>

namespace engine {

namespace {

// %g prints up to six significant digits without trailing zeros: 1.0f gives "1" and 0.25f gives
// "0.25". Code that compares argument strings has to use this form.
std::string text(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::string text(bool value) {
    return value ? "true" : "false";
}

std::string text(uint32_t value) {
    return std::to_string(value);
}

}  // namespace

std::string AudioCall::toString() const {
    std::string out = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += args[i];
    }
    return out + ")";
}

std::vector<AudioCall> AudioRecorder::calls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::vector<AudioCall>(_calls.begin(), _calls.end());
}

std::vector<AudioCall> AudioRecorder::callsNamed(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<AudioCall> out;
    for (const AudioCall& call : _calls)
        if (call.name == name) out.push_back(call);
    return out;
}

size_t AudioRecorder::countOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _counts.find(name);
    return it == _counts.end() ? 0 : it->second;
}

void AudioRecorder::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.clear();
    _counts.clear();
}

void AudioRecorder::record(std::string name, std::vector<std::string> args) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Count before the name is moved away on the next line. Counts outlast the kept calls: after
    // 5000 plays countOf() says 5000, while at most 4096 calls remain in the log.
    ++_counts[name];
    _calls.push_back({std::move(name), std::move(args)});
    if (_calls.size() > KEPT_CALLS) _calls.pop_front();
}

bool AudioRecorder::open() {
    _open = true;
    record("open");
    return true;
}

void AudioRecorder::close() {
    _open = false;
    _activeEffects.clear();
    _startOrder.clear();
    _musicPlaying = false;
    record("close");
}

std::string AudioRecorder::driverName() const {
    return _open ? "recorder" : "";
}

void AudioRecorder::preloadEffect(const std::string& file) {
    record("preloadEffect", {file});
}

void AudioRecorder::unloadEffect(const std::string& file) {
    record("unloadEffect", {file});
}

void AudioRecorder::playEffect(uint32_t id, const std::string& file, bool loop, float pitch, float pan,
                               float gain) {
    _activeEffects.insert(id);
    _startOrder.push_back(id);
    // A device with all channels busy drops the oldest effect for the new one.
    while (_activeEffects.size() > MAX_PLAYING_EFFECTS && !_startOrder.empty()) {
        // The front may be an id that was stopped already; erasing it changes nothing and the loop
        // goes on. With 32 effects playing, the 33rd start removes the oldest one still active.
        _activeEffects.erase(_startOrder.front());
        _startOrder.pop_front();
    }
    // Stopped ids are dropped from the order as they come up, so it stays bounded too.
    while (!_startOrder.empty() && !_activeEffects.count(_startOrder.front())) _startOrder.pop_front();
    // An old effect still playing at the front shields the stopped ids behind it from the loop
    // above. When the queue reaches 129 entries it is rebuilt, in order, from the active ids, at
    // most 32.
    if (_startOrder.size() > 4 * MAX_PLAYING_EFFECTS) {
        std::deque<uint32_t> live;
        for (uint32_t playing : _startOrder)
            if (_activeEffects.count(playing)) live.push_back(playing);
        _startOrder.swap(live);
    }
    // The id is left out of the arguments, unlike in the stop, pause and resume records.
    record("playEffect", {file, text(loop), text(pitch), text(pan), text(gain)});
}

void AudioRecorder::stopEffect(uint32_t id) {
    _activeEffects.erase(id);
    record("stopEffect", {text(id)});
}

void AudioRecorder::pauseEffect(uint32_t id) {
    // Pausing does not touch _activeEffects, so a paused effect still counts as playing.
    record("pauseEffect", {text(id)});
}

void AudioRecorder::resumeEffect(uint32_t id) {
    record("resumeEffect", {text(id)});
}

void AudioRecorder::stopAllEffects() {
    _activeEffects.clear();
    _startOrder.clear();
    record("stopAllEffects");
}

void AudioRecorder::pauseAllEffects() {
    record("pauseAllEffects");
}

void AudioRecorder::resumeAllEffects() {
    record("resumeAllEffects");
}

bool AudioRecorder::isEffectPlaying(uint32_t id) {
    return _activeEffects.count(id) > 0;
}

void AudioRecorder::setEffectsVolume(float volume) {
    record("setEffectsVolume", {text(volume)});
}

void AudioRecorder::preloadBackgroundMusic(const std::string& file) {
    record("preloadBackgroundMusic", {file});
}

void AudioRecorder::playBackgroundMusic(const std::string& file, bool loop) {
    _musicPlaying = true;
    record("playBackgroundMusic", {file, text(loop)});
}

void AudioRecorder::stopBackgroundMusic() {
    _musicPlaying = false;
    record("stopBackgroundMusic");
}

void AudioRecorder::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
}

void AudioRecorder::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
}

bool AudioRecorder::isBackgroundMusicPlaying() {
    return _musicPlaying;
}

void AudioRecorder::setBackgroundMusicVolume(float volume) {
    record("setBackgroundMusicVolume", {text(volume)});
}

}  // namespace engine
