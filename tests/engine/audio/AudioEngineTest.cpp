/*
 * Drives the shared audio engine with a recording backend instead of a sound device and compares
 * the recorded calls, as text, with what was asked for. The fixture selects a recorder before each
 * test and ends the engine afterwards, because the engine is a singleton whose state would carry
 * over. Calls run on a worker, so a test waits with flush() or end() before it reads the recorder,
 * while the is-playing queries are used without waiting. The last test feeds a recorder directly,
 * with no engine involved.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"

using engine::AudioCall;
using engine::AudioEngine;
using engine::AudioRecorder;

namespace {

// Turns calls into text so that a whole sequence can be compared at once and a mismatch prints
// readable lines.
std::vector<std::string> lines(const std::vector<AudioCall>& calls) {
    std::vector<std::string> out;
    for (const AudioCall& call : calls) out.push_back(call.toString());
    return out;
}

// Linux lists one directory per live thread of the process under this path, so counting the
// entries counts the threads. The result is 0 if the directory cannot be opened.
int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        // The dot check leaves out "." and "..", which are not threads.
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

class AudioEngineRecorder : public ::testing::Test {
protected:
    // The fixture does not own the recorder. It stays readable after end(), which the shutdown
    // test relies on.
    void SetUp() override { recorder = &audio.useRecorder(); }
    // Also runs after a test that has already called end(); a second end() must then do nothing.
    void TearDown() override { audio.end(); }

    AudioEngine& audio = AudioEngine::getInstance();
    AudioRecorder* recorder = nullptr;
};

}  // namespace

TEST_F(AudioEngineRecorder, RecordsEveryCallInOrderWithItsArguments) {
    EXPECT_EQ(audio.getRecorder(), recorder);
    audio.preloadEffect("sound/Hit.wav");
    // Ids are handed out from 1 upwards, so this effect is 1 and the next one 2; the stop, pause
    // and resume lines expected below carry those numbers.
    uint32_t hit = audio.playEffect("sound/Hit.wav", false, 1.0f, 0.0f, 1.0f);
    uint32_t tune = audio.playEffect("sound/Tuning.mp3", true, 1.5f, -0.5f, 0.25f);
    audio.stopEffect(tune);
    audio.pauseEffect(hit);
    audio.resumeEffect(hit);
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    audio.stopAllEffects();
    audio.unloadEffect("sound/Hit.wav");
    audio.preloadBackgroundMusic("sound/bgm.mp3");
    audio.playBackgroundMusic("sound/bgm.mp3", true);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    // Waits until the worker has run everything queued; without it the recorder could still lack
    // the last calls.
    audio.flush();

    EXPECT_EQ(hit, 1u);
    EXPECT_EQ(tune, 2u);
    const std::vector<std::string> expected = {
        "open()",
        "preloadEffect(sound/Hit.wav)",
        "playEffect(sound/Hit.wav, false, 1, 0, 1)",
        "playEffect(sound/Tuning.mp3, true, 1.5, -0.5, 0.25)",
        "stopEffect(2)",
        "pauseEffect(1)",
        "resumeEffect(1)",
        "pauseAllEffects()",
        "resumeAllEffects()",
        "stopAllEffects()",
        "unloadEffect(sound/Hit.wav)",
        "preloadBackgroundMusic(sound/bgm.mp3)",
        "playBackgroundMusic(sound/bgm.mp3, true)",
        "pauseBackgroundMusic()",
        "resumeBackgroundMusic()",
        "stopBackgroundMusic()",
    };
    // The volumes are handed to the backend before it opens.
    std::vector<std::string> recorded = lines(recorder->calls());
    // Must be an ASSERT: the indexing and the erase below need at least two entries.
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded[0], "setEffectsVolume(1)");
    EXPECT_EQ(recorded[1], "setBackgroundMusicVolume(1)");
    recorded.erase(recorded.begin(), recorded.begin() + 2);
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(audio.getDriverName(), "recorder");
}

// There is no flush in this test: each query has to reflect the calls made just before it.
TEST_F(AudioEngineRecorder, AnswersWhatIsPlayingLikeADevice) {
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("sound/bgm.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << "paused music still counts as playing";
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    uint32_t a = audio.playEffect("sound/a.mp3", true);
    uint32_t b = audio.playEffect("sound/b.mp3", true);
    EXPECT_TRUE(audio.isEffectPlaying(a));
    audio.stopEffect(a);
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(b));
    // Id 0 is what a refused playEffect() returns, so it never names a playing effect.
    EXPECT_FALSE(audio.isEffectPlaying(0));
}

TEST_F(AudioEngineRecorder, ClampsVolumesAndEffectArguments) {
    struct Case {
        float in;
        float out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{0.4f, 0.4f}, Case{-2.0f, 0.0f}, Case{7.0f, 1.0f}, Case{nan, 1.0f},
                          Case{0.0f, 0.0f}, Case{1.0f, 1.0f}}) {
        // Starting each case from 0.75 tells an ignored value apart from both limits: -2 must give
        // 0, 7 must give 1, and NaN must leave 0.75.
        audio.setEffectsVolume(0.75f);
        audio.setBackgroundMusicVolume(0.75f);
        audio.setEffectsVolume(c.in);
        audio.setBackgroundMusicVolume(c.in);
        const float expected = std::isnan(c.in) ? 0.75f : c.out;  // NaN leaves the volume as it was
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), expected) << c.in;
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), expected) << c.in;
    }
    audio.flush();
    // Checks that the limits were applied before the backend was called, not just in the getters.
    // A NaN would fail both comparisons.
    for (const AudioCall& call : recorder->callsNamed("setEffectsVolume")) {
        float v = std::stof(call.args.at(0));
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << call.toString();
    }

    // Drops the volume calls so that the three plays below can be compared as the complete list.
    recorder->clear();
    // The third argument is limited to 0.25..4, the fourth to -1..1 and the last to 0..1. NaN in
    // those places becomes 1, 0 and 1.
    audio.playEffect("sound/x.mp3", false, 100.0f, -9.0f, 3.0f);
    audio.playEffect("sound/x.mp3", false, 0.0f, 9.0f, -1.0f);
    audio.playEffect("sound/x.mp3", false, nan, nan, nan);
    audio.flush();
    EXPECT_EQ(lines(recorder->calls()),
              (std::vector<std::string>{"playEffect(sound/x.mp3, false, 4, -1, 1)",
                                        "playEffect(sound/x.mp3, false, 0.25, 1, 0)",
                                        "playEffect(sound/x.mp3, false, 1, 0, 1)"}));
    EXPECT_EQ(audio.playEffect("", false), 0u) << "an empty name plays nothing";
}

TEST_F(AudioEngineRecorder, EndDrainsTheWorkerBeforeClosingAndThenRefusesCalls) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 200; ++i) ids.push_back(audio.playEffect("sound/Collide.mp3"));
    // Called without a flush, so effects may still be queued; end() itself has to run them before
    // it closes the backend.
    audio.end();
    EXPECT_TRUE(audio.isEnded());

    std::vector<AudioCall> calls = recorder->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "close");
    EXPECT_EQ(recorder->callsNamed("playEffect").size(), 200u) << "every queued effect ran before close";
    EXPECT_EQ(recorder->callsNamed("close").size(), 1u);

    // After end() nothing reaches the backend any more.
    EXPECT_EQ(audio.playEffect("sound/Hit.wav"), 0u);
    audio.playBackgroundMusic("sound/bgm.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.end();
    // Neither the refused calls nor the second end() may add an entry, such as another "close".
    EXPECT_EQ(recorder->calls().size(), calls.size());

    // Choosing a backend again starts afresh.
    AudioRecorder& fresh = audio.useRecorder();
    EXPECT_FALSE(audio.isEnded());
    // Numbering restarts at 1 with the new backend.
    EXPECT_EQ(audio.playEffect("sound/Hit.wav"), 1u);
    audio.flush();
    EXPECT_EQ(fresh.callsNamed("playEffect").size(), 1u);
    recorder = &fresh;
}

TEST_F(AudioEngineRecorder, BurstsFromManyThreadsUseOneWorkerAndUniqueIds) {
    audio.playEffect("sound/btn.mp3");  // starts the worker
    // Makes sure the worker thread exists before the baseline is counted.
    audio.flush();
    const int before = threadCount();
    for (int i = 0; i < 100; ++i) audio.playEffect("sound/Collide.mp3", false, 1.0f, 0.0f, 0.5f);
    // Compares with "at most" because only additional threads are a failure; an unrelated thread
    // may end in the meantime.
    EXPECT_LE(threadCount(), before) << "a burst of effects must not start threads";

    std::vector<std::thread> callers;
    // Each caller appends only to its own list and the outer vector is never resized, so the lists
    // need no lock.
    std::vector<std::vector<uint32_t>> ids(4);
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([this, &ids, t] {
            for (int i = 0; i < 250; ++i) ids[t].push_back(audio.playEffect("sound/Pocket0.mp3"));
        });
    // All callers must have finished posting before the flush, or it could return ahead of their
    // last calls.
    for (std::thread& caller : callers) caller.join();
    audio.flush();
    std::set<uint32_t> unique;
    for (const auto& list : ids) unique.insert(list.begin(), list.end());
    // Four threads with 250 calls each give 1000 ids, and a duplicate would make the set smaller.
    EXPECT_EQ(unique.size(), 1000u);
    EXPECT_EQ(unique.count(0), 0u);
    // One call to start the worker, 100 in the burst and 1000 from the threads.
    EXPECT_EQ(recorder->callsNamed("playEffect").size(), 1101u);
}

// A long headless run makes millions of calls: the recorder keeps counts of them all but only
// the latest ones themselves, so its memory stays flat.
TEST(AudioRecorderWindow, KeepsCountsOfEveryCallButOnlyTheLatestCalls) {
    AudioRecorder recorder;
    // Overruns the window several times and is not a multiple of its size, so the oldest kept call
    // falls in the middle of the run.
    const size_t total = AudioRecorder::KEPT_CALLS * 3 + 7;
    for (size_t i = 0; i < total; ++i)
        recorder.playEffect(static_cast<uint32_t>(i + 1), "sound/Hit.wav", false, 1.0f, 0.0f,
                            static_cast<float>(i % 2));
    // Takes one place in the full window, so the last playEffect becomes the second entry from the
    // end.
    recorder.stopAllEffects();
    const std::vector<engine::AudioCall> kept = recorder.calls();
    ASSERT_EQ(kept.size(), AudioRecorder::KEPT_CALLS);
    EXPECT_EQ(kept.back().name, "stopAllEffects");
    // The last play had i = total - 1 and stored i % 2 as its final argument, which shows that the
    // newest calls are the ones kept.
    EXPECT_EQ(kept[kept.size() - 2].args.back(), (total - 1) % 2 ? "1" : "0");
    EXPECT_EQ(recorder.countOf("playEffect"), total);
    EXPECT_EQ(recorder.countOf("stopAllEffects"), 1u);
    EXPECT_EQ(recorder.countOf("open"), 0u);
    // Clearing resets the counts as well as the kept calls.
    recorder.clear();
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(recorder.countOf("playEffect"), 0u);
}
