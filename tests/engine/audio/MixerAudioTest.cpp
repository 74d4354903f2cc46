/*
 * Plays generated WAV files through the SDL_mixer backend and checks what the engine reports as
 * playing. Each test gets its own temporary folder with a 0.5 s tone and a 0.05 s blip, and the
 * fixture ends the shared engine afterwards. Because sounds advance in real time, a natural end is
 * awaited by polling, while the effect of a stop is checked at once. The remaining tests cover
 * files that cannot be loaded and a driver that cannot be opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/core/FileUtils.h"
#include "support/TempDir.h"

using engine::AudioEngine;

namespace {

// Runs the real SDL_mixer backend on the "dummy" driver (no sound card needed; it consumes the mix
// in real time, so sounds start and end as on a device).
class MixerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp skips the test body, so no test runs without its sound files.
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(writeToneWav(dir.file("tone.wav"), 0.5));
        ASSERT_TRUE(writeToneWav(dir.file("blip.wav"), 0.05));
        // Has to come before useMixer(), because SDL reads the variable when it sets up audio. The
        // final 1 overwrites a value left by another test, such as the unusable driver name below.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio.useMixer();
    }
    void TearDown() override { audio.end(); }

    // Polls every 10 ms, up to 300 times, so it gives up after about three seconds but returns as
    // soon as the condition holds.
    template <typename Predicate>
    static bool eventually(Predicate predicate) {
        for (int i = 0; i < 300; ++i) {
            if (predicate()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDir dir;
    AudioEngine& audio = AudioEngine::getInstance();
};

}  // namespace

TEST_F(MixerAudio, OpensTheDummyDriverAndPlaysAndStopsEffects) {
    EXPECT_EQ(audio.getDriverName(), "dummy");
    uint32_t looped = audio.playEffect(dir.file("tone.wav"), true, 1.0f, -0.5f, 0.8f);
    ASSERT_NE(looped, 0u);
    EXPECT_TRUE(audio.isEffectPlaying(looped));

    uint32_t once = audio.playEffect(dir.file("blip.wav"));
    EXPECT_TRUE(eventually([&] { return !audio.isEffectPlaying(once); })) << "a 50 ms effect ends by itself";
    EXPECT_TRUE(audio.isEffectPlaying(looped)) << "a looping effect keeps going";

    audio.pauseEffect(looped);
    EXPECT_TRUE(audio.isEffectPlaying(looped)) << "paused still counts";
    audio.resumeEffect(looped);
    audio.stopEffect(looped);
    EXPECT_FALSE(audio.isEffectPlaying(looped));

    // A pitched copy plays too (twice the rate: half as long, still a real chunk).
    uint32_t fast = audio.playEffect(dir.file("tone.wav"), true, 2.0f);
    // The id alone does not prove that the pitched sound was made, since a file that fails to load
    // gets one too; the playing state does.
    EXPECT_TRUE(audio.isEffectPlaying(fast));
    audio.setEffectsVolume(0.3f);
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(fast));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.3f);
}

TEST_F(MixerAudio, PlaysPausesAndStopsBackgroundMusic) {
    // Relative names go through the resource search path.
    engine::FileUtils::getInstance().setResourceRoot(dir.path());
    audio.preloadBackgroundMusic("tone.wav");
    // The tone lasts only half a second, so looping keeps it from ending by itself during the
    // checks that follow.
    audio.playBackgroundMusic("tone.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    audio.setBackgroundMusicVolume(0.5f);
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.playBackgroundMusic("blip.wav", false);
    EXPECT_TRUE(eventually([&] { return !audio.isBackgroundMusicPlaying(); }))
        << "music that does not loop ends";
}

TEST_F(MixerAudio, MissingOrBrokenFilesLogOneLineAndPlayNothing) {
    {
        // The enclosing block closes the stream, so the bytes are on disk before the engine opens
        // the file.
        std::ofstream broken(dir.file("broken.mp3"), std::ios::binary);
        broken << "this is not a sound";
    }
    ::testing::internal::CaptureStderr();
    // The same missing name is used by two plays and a preload, yet may be logged only once.
    uint32_t missing = audio.playEffect("sound/NoSuchSound.mp3");
    audio.playEffect("sound/NoSuchSound.mp3");
    audio.preloadEffect("sound/NoSuchSound.mp3");
    uint32_t broken = audio.playEffect(dir.file("broken.mp3"));
    audio.playBackgroundMusic("sound/NoSuchMusic.mp3", true);
    // Lets the queued work finish while stderr is still being captured, so that its messages land
    // in the log.
    audio.flush();
    const std::string log = ::testing::internal::GetCapturedStderr();

    // The id is handed out even though the file cannot be loaded; only isEffectPlaying() shows
    // that nothing sounds.
    EXPECT_NE(missing, 0u);
    EXPECT_FALSE(audio.isEffectPlaying(missing));
    EXPECT_FALSE(audio.isEffectPlaying(broken));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // Counts occurrences, resuming one character after each hit.
    auto count = [&log](const std::string& needle) {
        size_t n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("sound/NoSuchSound.mp3"), 1u) << log;
    EXPECT_EQ(count("broken.mp3"), 1u) << log;
    EXPECT_EQ(count("sound/NoSuchMusic.mp3"), 1u) << log;
    // Three bad files give three lines, so nothing else may have been logged.
    EXPECT_EQ(count("\n"), 3u) << log;

    // The engine is still fine afterwards.
    uint32_t tone = audio.playEffect(dir.file("tone.wav"), true);
    EXPECT_TRUE(audio.isEffectPlaying(tone));
}

// Does without the fixture, whose SetUp would select the working driver first, and therefore calls
// end() itself.
TEST(MixerAudioFallback, AnUnusableDriverFallsBackToDummy) {
    TempDir dir;
    ASSERT_TRUE(writeToneWav(dir.file("tone.wav"), 0.3));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioEngine& audio = AudioEngine::getInstance();
    audio.useMixer();
    EXPECT_EQ(audio.getDriverName(), "dummy");
    uint32_t id = audio.playEffect(dir.file("tone.wav"), true);
    // Shows that the fallback really plays, beyond just reporting its name.
    EXPECT_TRUE(audio.isEffectPlaying(id));
    audio.end();
    EXPECT_FALSE(audio.isEffectPlaying(id));
}
