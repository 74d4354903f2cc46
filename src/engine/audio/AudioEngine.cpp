/*
 * Turns audio calls from other threads into tasks for one worker, and keeps the state that callers
 * need back at once: effect ids, the two volumes and whether the engine has ended. Device calls
 * pass through post(), which starts the worker on demand; ask() adds a promise to bring an answer
 * back. _mutex guards the choice of backend, and select() swaps it only after stopLocked() has
 * drained the worker. Once end() has run, calls are refused until select() installs a new backend.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>

#include "engine/audio/AudioRecorder.h"
#include "engine/audio/MixerAudioBackend.h"

namespace engine {

namespace {

// NaN has to be caught first, because comparisons with it are false and std::clamp would hand it
// through. With the pitch limits, 9 becomes 4, 0.1 becomes 0.25 and NaN becomes 1.
float safe(float value, float low, float high, float neutral) {
    return std::isnan(value) ? neutral : std::clamp(value, low, high);
}

}  // namespace

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine engine;
    return engine;
}

namespace {

bool noDeviceRequested() {
    const char* audio = std::getenv("RACKMOOR_AUDIO");
    return audio != nullptr && std::string(audio) == "none";
}

}  // namespace

AudioEngine::AudioEngine() {
    if (noDeviceRequested()) {
        auto recorder = std::make_unique<AudioRecorder>();
        _recorder = recorder.get();
        _backend = std::move(recorder);
    } else {
        _backend = std::make_unique<MixerAudioBackend>();
    }
}

AudioEngine::~AudioEngine() {
    end();
}

void AudioEngine::useMixer() {
    select(std::make_unique<MixerAudioBackend>(), nullptr);
}

void AudioEngine::useDefault() {
    if (noDeviceRequested())
        useRecorder();
    else
        useMixer();
}

AudioRecorder& AudioEngine::useRecorder() {
    auto recorder = std::make_unique<AudioRecorder>();
    AudioRecorder& result = *recorder;
    select(std::move(recorder), &result);
    return result;
}

void AudioEngine::select(std::unique_ptr<AudioBackend> backend, AudioRecorder* recorder) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Queued tasks hold a plain pointer to the old backend, so the worker must be drained before
    // that backend is destroyed on the next line.
    stopLocked();
    _backend = std::move(backend);
    _recorder = recorder;
    _ended = false;
    _nextId = 1;
    _effectsVolume = 1.0f;
    _musicVolume = 1.0f;
}

AudioRecorder* AudioEngine::getRecorder() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _recorder;
}

bool AudioEngine::post(std::function<void(AudioBackend&)> call) {
    // The lock is held until the task is queued, so end() or select() cannot stop the worker or
    // replace the backend between the check and the post.
    std::lock_guard<std::mutex> lock(_mutex);
    if (_ended || !_backend) return false;
    AudioBackend* backend = _backend.get();
    if (!_worker.isRunning()) {
        _worker.start();
        // Volumes are copied under the lock and sent ahead of open(), so a value set earlier
        // applies from the first sound. If setEffectsVolume(0.5) is the very first call, the
        // backend receives effects volume 0.5, music volume 1, open, and then 0.5 once more from
        // the call itself.
        const float effects = _effectsVolume;
        const float music = _musicVolume;
        _worker.post([backend, effects, music] {
            backend->setEffectsVolume(effects);
            backend->setBackgroundMusicVolume(music);
            backend->open();
        });
    }
    return _worker.post([backend, call = std::move(call)] { call(*backend); });
}

template <typename T>
T AudioEngine::ask(std::function<T(AudioBackend&)> question, T fallback) {
    // std::function needs a copyable callable and a promise can only be moved, so a shared_ptr
    // holds it.
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> result = answer->get_future();
    if (!post([answer, question = std::move(question)](AudioBackend& backend) {
            answer->set_value(question(backend));
        }))
        return fallback;
    // post() has released _mutex by now, so other threads can go on queueing during the wait. If
    // end() runs meanwhile, draining the queue still delivers the answer. Calling this from a
    // worker task would wait for itself forever.
    return result.get();
}

std::string AudioEngine::getDriverName() {
    return ask<std::string>([](AudioBackend& backend) { return backend.driverName(); }, std::string());
}

void AudioEngine::preloadEffect(const std::string& file) {
    if (!file.empty()) post([file](AudioBackend& backend) { backend.preloadEffect(file); });
}

uint32_t AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (file.empty()) return 0;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_ended) return 0;
        id = _nextId++;
        // After id 4294967295 the counter wraps to 0, which stands for no effect, so it moves on
        // to 1.
        if (_nextId == 0) _nextId = 1;
    }
    pitch = safe(pitch, 0.25f, 4.0f, 1.0f);
    pan = safe(pan, -1.0f, 1.0f, 0.0f);
    gain = safe(gain, 0.0f, 1.0f, 1.0f);
    // end() may have come in after the id was taken; the caller then gets 0 and that number is
    // simply skipped.
    if (!post([=](AudioBackend& backend) { backend.playEffect(id, file, loop, pitch, pan, gain); })) return 0;
    return id;
}

void AudioEngine::stopEffect(uint32_t soundId) {
    if (soundId != 0) post([soundId](AudioBackend& backend) { backend.stopEffect(soundId); });
}

void AudioEngine::pauseEffect(uint32_t soundId) {
    if (soundId != 0) post([soundId](AudioBackend& backend) { backend.pauseEffect(soundId); });
}

void AudioEngine::resumeEffect(uint32_t soundId) {
    if (soundId != 0) post([soundId](AudioBackend& backend) { backend.resumeEffect(soundId); });
}

void AudioEngine::stopAllEffects() {
    post([](AudioBackend& backend) { backend.stopAllEffects(); });
}

void AudioEngine::pauseAllEffects() {
    post([](AudioBackend& backend) { backend.pauseAllEffects(); });
}

void AudioEngine::resumeAllEffects() {
    post([](AudioBackend& backend) { backend.resumeAllEffects(); });
}

void AudioEngine::unloadEffect(const std::string& file) {
    if (!file.empty()) post([file](AudioBackend& backend) { backend.unloadEffect(file); });
}

bool AudioEngine::isEffectPlaying(uint32_t soundId) {
    if (soundId == 0) return false;
    return ask<bool>([soundId](AudioBackend& backend) { return backend.isEffectPlaying(soundId); }, false);
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    if (!file.empty()) post([file](AudioBackend& backend) { backend.preloadBackgroundMusic(file); });
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    if (!file.empty()) post([file, loop](AudioBackend& backend) { backend.playBackgroundMusic(file, loop); });
}

void AudioEngine::stopBackgroundMusic() {
    post([](AudioBackend& backend) { backend.stopBackgroundMusic(); });
}

void AudioEngine::pauseBackgroundMusic() {
    post([](AudioBackend& backend) { backend.pauseBackgroundMusic(); });
}

void AudioEngine::resumeBackgroundMusic() {
    post([](AudioBackend& backend) { backend.resumeBackgroundMusic(); });
}

bool AudioEngine::isBackgroundMusicPlaying() {
    return ask<bool>([](AudioBackend& backend) { return backend.isBackgroundMusicPlaying(); }, false);
}

void AudioEngine::setEffectsVolume(float volume) {
    if (std::isnan(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    {
        // Stored first and in its own scope: post() locks the same non-recursive mutex, and if it
        // has to start the worker it reads this new value.
        std::lock_guard<std::mutex> lock(_mutex);
        _effectsVolume = volume;
    }
    post([volume](AudioBackend& backend) { backend.setEffectsVolume(volume); });
}

float AudioEngine::getEffectsVolume() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _effectsVolume;
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    if (std::isnan(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _musicVolume = volume;
    }
    post([volume](AudioBackend& backend) { backend.setBackgroundMusicVolume(volume); });
}

float AudioEngine::getBackgroundMusicVolume() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _musicVolume;
}

void AudioEngine::flush() {
    // Waits without _mutex, so other threads can still post; with no worker running it returns at
    // once.
    _worker.flush();
}

void AudioEngine::end() {
    std::lock_guard<std::mutex> lock(_mutex);
    stopLocked();
    _ended = true;
}

void AudioEngine::stopLocked() {
    // A worker that is not running means the device was never opened or is already closed, as
    // open() runs only in the worker's first task.
    if (!_worker.isRunning()) return;
    // The worker's tasks never take the engine's lock, so it can drain and join while we hold it;
    // nobody can queue a call meanwhile. Only then is the device closed, on this thread.
    _worker.stop();
    if (_backend) _backend->close();
}

bool AudioEngine::isEnded() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _ended;
}

}  // namespace engine
