/*
 * Plays effects and music through SDL_mixer, falling back to the dummy driver when no real device
 * opens. playEffect() takes a chunk from the cache and a free channel, then notes the id in that
 * channel's state, which is how later calls find the sound again. Effects are cached by file and
 * pitch in hundredths, music by file, and close() frees both. No lock guards this state, so calls
 * have to come one at a time. While closed, volumes are still remembered but playback calls do
 * nothing.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/FileUtils.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkFrames = 1024;
constexpr int kMixChannels = 32;

// Sends this process's standard error to /dev/null for its lifetime (nothing when that fails).
class QuietStderr {
public:
    QuietStderr() {
        // Text buffered so far still belongs on the real stream, so it goes out before the
        // descriptor is switched.
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (_saved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (_saved >= 0) ::close(_saved);
            _saved = -1;
        }
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (_saved < 0) return;
        // Flush while still redirected, so that text buffered in the meantime goes to /dev/null as
        // well.
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int _saved = -1;
};

int mixerVolume(float volume) {
    // Scales to the mixer's range of 0 to 128 and rounds to the nearest step: 0.5 gives 64 and
    // 0.25 gives 32.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

MixerAudioBackend::MixerAudioBackend() = default;

MixerAudioBackend::~MixerAudioBackend() {
    close();
}

bool MixerAudioBackend::open() {
    if (_open) return true;
    bool opened = false;
    {
        // The sound library reports every device it tries and fails on the terminal (half a
        // dozen lines without a sound card); what matters is said once, below.
        QuietStderr quiet;
        opened = openDevice();
    }
    if (!opened) {
        // No usable device (typically no sound card): run on the dummy driver.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // The override priority makes the hint win over an SDL_AUDIODRIVER environment variable,
        // so this second try asks for the dummy driver.
        if (!openDevice()) {
            std::fprintf(stderr, "audio: cannot open any audio driver (%s); sound is off\n", SDL_GetError());
            return false;
        }
        std::fprintf(stderr, "audio: no sound device could be opened; the game plays silently\n");
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kMixChannels);
    _channelStates.assign(kMixChannels, ChannelState{});
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    // The device may have settled on other values than those requested; resample() relies on the
    // real format and channel count.
    Mix_QuerySpec(&frequency, &format, &channels);
    _frequency = frequency;
    _format = format;
    _channels = channels;
    const char* driver = SDL_GetCurrentAudioDriver();
    _driver = driver ? driver : "";
    _open = true;
    // A music volume set before opening was only stored, so it is applied here.
    Mix_VolumeMusic(mixerVolume(_musicVolume));
    return true;
}

bool MixerAudioBackend::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkFrames) == 0) {
        _sdlAudio = true;
        return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void MixerAudioBackend::close() {
    if (!_open) return;
    // Silence first, then free the sounds, and only then close the mixer. Both volumes are left as
    // they are, so a reopened device keeps them.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    freeEffects();
    for (auto& entry : _music) Mix_FreeMusic(entry.second);
    _music.clear();
    Mix_CloseAudio();
    Mix_Quit();
    if (_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _sdlAudio = false;
    _open = false;
    _driver.clear();
    _channelStates.clear();
}

std::string MixerAudioBackend::driverName() const {
    return _driver;
}

void MixerAudioBackend::freeEffects() {
    // A resampled chunk uses the sample buffer of its own cache entry, so chunks are freed before
    // the map drops those buffers.
    for (auto& entry : _chunks) Mix_FreeChunk(entry.second.chunk);
    _chunks.clear();
}

std::string MixerAudioBackend::resolve(const std::string& file) {
    std::string path = FileUtils::getInstance().fullPathForFilename(file);
    if (path.empty()) logOnce(file, "not found");
    return path;
}

void MixerAudioBackend::logOnce(const std::string& file, const std::string& message) {
    // The file name alone is the key: a second, different message for the same name is not
    // printed.
    if (_reported.insert(file).second)
        std::fprintf(stderr, "audio: sound file \"%s\": %s\n", file.c_str(), message.c_str());
}

Mix_Chunk* MixerAudioBackend::chunkFor(const std::string& file, int pitchStep) {
    auto found = _chunks.find({file, pitchStep});
    if (found != _chunks.end()) return found->second.chunk;
    // Step 100 is the file as loaded, and the recursion ends there. Pitch 1.5 becomes step 150 and
    // is built from the step 100 chunk; 1.501 rounds to the same entry.
    if (pitchStep != 100) {
        Mix_Chunk* source = chunkFor(file, 100);
        if (!source) return nullptr;
        CachedChunk copy;
        // When resampling is impossible the effect still plays, at its original pitch. Nothing is
        // cached for this step, so the next request tries again.
        if (!resample(*source, static_cast<float>(pitchStep) / 100.0f, copy)) return source;
        // copy.chunk points into copy.samples, so the entry has to be moved: a plain copy would
        // leave the pointer on the local's buffer.
        return _chunks.emplace(std::make_pair(file, pitchStep), std::move(copy)).first->second.chunk;
    }
    std::string path = resolve(file);
    if (path.empty()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        logOnce(file, std::string("cannot be decoded: ") + Mix_GetError());
        return nullptr;
    }
    CachedChunk entry;
    entry.chunk = chunk;
    _chunks.emplace(std::make_pair(file, pitchStep), std::move(entry));
    return chunk;
}

Mix_Chunk* MixerAudioBackend::resample(const Mix_Chunk& source, float rate, CachedChunk& into) const {
    // Chunks are converted to the device format on load; resampling handles 16-bit samples only.
    if (SDL_AUDIO_BITSIZE(_format) != 16 || !SDL_AUDIO_ISSIGNED(_format) || _channels <= 0) return nullptr;
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(_channels);
    const size_t inFrames = source.alen / frameBytes;
    if (inFrames < 2) return nullptr;
    // A higher rate means fewer frames: 1000 frames give 666 at rate 1.5 and 4000 at rate 0.25.
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(inFrames) / rate));
    const auto* in = reinterpret_cast<const int16_t*>(source.abuf);
    into.samples.resize(outFrames * frameBytes);
    auto* out = reinterpret_cast<int16_t*>(into.samples.data());
    for (size_t frame = 0; frame < outFrames; ++frame) {
        const double position = static_cast<double>(frame) * rate;
        // At rate 1.5, output frame 3 reads position 4.5, halfway between input frames 4 and 5. At
        // the end both limits apply: with 1000 frames at rate 0.25, output frame 3999 is position
        // 999.75, so index stays at 998, t at 1, and the last input frame is used.
        const size_t index = std::min(static_cast<size_t>(position), inFrames - 2);
        const double t = std::min(1.0, position - static_cast<double>(index));
        for (int c = 0; c < _channels; ++c) {
            const double a = in[index * _channels + c];
            const double b = in[(index + 1) * _channels + c];
            // t lies in [0, 1], so the result stays between two 16-bit samples and the cast cannot
            // overflow.
            out[frame * _channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * t));
        }
    }
    // The chunk refers to this buffer without copying it, so into.samples must outlive the chunk
    // and must not be resized.
    into.chunk = Mix_QuickLoad_RAW(into.samples.data(), static_cast<Uint32>(into.samples.size()));
    if (into.chunk) into.chunk->volume = source.volume;
    return into.chunk;
}

void MixerAudioBackend::preloadEffect(const std::string& file) {
    if (_open) chunkFor(file, 100);
}

void MixerAudioBackend::unloadEffect(const std::string& file) {
    for (auto it = _chunks.begin(); it != _chunks.end();) {
        if (it->first.first == file) {
            // Freeing halts every channel that still plays the chunk.
            Mix_FreeChunk(it->second.chunk);
            it = _chunks.erase(it);
        } else {
            ++it;
        }
    }
}

void MixerAudioBackend::playEffect(uint32_t id, const std::string& file, bool loop, float pitch, float pan,
                                   float gain) {
    if (!_open) return;
    Mix_Chunk* chunk = chunkFor(file, static_cast<int>(std::lround(pitch * 100.0f)));
    if (!chunk) return;
    // Pick the channel first so volume and pan are in place before the first sample is mixed.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;  // Every channel is busy: this effect is dropped, as a device would.
    // The id stays here after the sound ends, until the channel is used again, which is why
    // channelOf() also asks Mix_Playing().
    _channelStates[channel] = ChannelState{id, gain};
    applyChannelVolume(channel);
    // Balance: the far side fades out while the near side stays at full level, so pan 0 is
    // exactly the unpanned sound.
    const float balance = std::clamp(pan, -1.0f, 1.0f);
    // Pan 0.5 gives left 128 and right 255; pan -1 gives left 255 and right 0.
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - balance)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + balance)));
    Mix_SetPanning(channel, left, right);
    // The last argument counts extra repeats: 0 plays once, -1 loops without end. On failure the
    // entry is cleared so that the id is not found.
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) _channelStates[channel] = ChannelState{};
}

int MixerAudioBackend::channelOf(uint32_t id) const {
    if (id == 0) return -1;
    for (size_t channel = 0; channel < _channelStates.size(); ++channel)
        if (_channelStates[channel].id == id)
            return Mix_Playing(static_cast<int>(channel)) ? static_cast<int>(channel) : -1;
    return -1;
}

void MixerAudioBackend::applyChannelVolume(int channel) {
    Mix_Volume(channel, mixerVolume(_channelStates[channel].gain * _effectsVolume));
}

void MixerAudioBackend::stopEffect(uint32_t id) {
    // With the device closed the states are empty and channelOf() gives -1, so _open needs no
    // check here.
    int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void MixerAudioBackend::pauseEffect(uint32_t id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_Pause(channel);
}

void MixerAudioBackend::resumeEffect(uint32_t id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_Resume(channel);
}

void MixerAudioBackend::stopAllEffects() {
    if (_open) Mix_HaltChannel(-1);
}

void MixerAudioBackend::pauseAllEffects() {
    if (_open) Mix_Pause(-1);
}

void MixerAudioBackend::resumeAllEffects() {
    if (_open) Mix_Resume(-1);
}

bool MixerAudioBackend::isEffectPlaying(uint32_t id) {
    return _open && channelOf(id) >= 0;
}

void MixerAudioBackend::setEffectsVolume(float volume) {
    _effectsVolume = volume;
    if (!_open) return;
    for (size_t channel = 0; channel < _channelStates.size(); ++channel)
        if (_channelStates[channel].id != 0) applyChannelVolume(static_cast<int>(channel));
}

Mix_Music* MixerAudioBackend::musicFor(const std::string& file) {
    auto found = _music.find(file);
    if (found != _music.end()) return found->second;
    std::string path = resolve(file);
    if (path.empty()) return nullptr;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        logOnce(file, std::string("cannot be decoded: ") + Mix_GetError());
        return nullptr;
    }
    _music.emplace(file, music);
    return music;
}

void MixerAudioBackend::preloadBackgroundMusic(const std::string& file) {
    if (_open) musicFor(file);
}

void MixerAudioBackend::playBackgroundMusic(const std::string& file, bool loop) {
    if (!_open) return;
    Mix_Music* music = musicFor(file);
    // A missing or undecodable file leaves the current music playing.
    if (!music) return;
    Mix_VolumeMusic(mixerVolume(_musicVolume));
    // Music counts plays where effects count repeats, so 1 means once here.
    Mix_PlayMusic(music, loop ? -1 : 1);
}

void MixerAudioBackend::stopBackgroundMusic() {
    if (_open) Mix_HaltMusic();
}

void MixerAudioBackend::pauseBackgroundMusic() {
    if (_open) Mix_PauseMusic();
}

void MixerAudioBackend::resumeBackgroundMusic() {
    if (_open) Mix_ResumeMusic();
}

bool MixerAudioBackend::isBackgroundMusicPlaying() {
    return _open && Mix_PlayingMusic() != 0;
}

void MixerAudioBackend::setBackgroundMusicVolume(float volume) {
    _musicVolume = volume;
    if (_open) Mix_VolumeMusic(mixerVolume(volume));
}

}  // namespace engine
