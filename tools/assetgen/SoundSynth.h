#pragma once
// SoundSynth: every game sound made from simple synthesis (decaying partials, filtered noise,
// plucked and bell tones), deterministic for a given name. Mono, audio::kSampleRate.

#include <string>
#include <vector>

namespace synth {

// One sound the game plays: its file name under res/ and how to make it.
struct SoundSpec {
    std::string file;              // e.g. "sound/Collide.mp3"
    std::vector<float> (*make)();  // renders the samples
};

// Every sound file, in a fixed order.
const std::vector<SoundSpec>& allSounds();

// Building blocks, exposed for the tests of the synthesiser itself.
// A decaying sine partial added into out from sample start: amplitude a, frequency f (Hz),
// decay time constant tau (s).
void addPartial(std::vector<float>& out, size_t start, double a, double f, double tau);
// Peak absolute value of a buffer.
float peak(const std::vector<float>& samples);

}  // namespace synth
