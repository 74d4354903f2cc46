#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AudioFiles.h"

namespace synth {

namespace {
constexpr double kRate = audio::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;

size_t samplesFor(double seconds) {
    return static_cast<size_t>(seconds * kRate);
}

// Small deterministic generator so every build makes byte-identical sounds.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

// Band-limited noise burst (one-pole low pass minus a slower one = a crude band pass).
void addNoise(std::vector<float>& out, size_t start, double a, double tau, double lowHz, double highHz,
              uint32_t seed) {
    Noise n(seed);
    const double kHigh = 1.0 - std::exp(-kTwoPi * highHz / kRate);
    const double kLow = 1.0 - std::exp(-kTwoPi * lowHz / kRate);
    double fast = 0, slow = 0;
    const size_t len = std::min(out.size(), start + samplesFor(tau * 7));
    for (size_t i = start; i < len; ++i) {
        const double t = (i - start) / kRate;
        const double x = n.next();
        fast += (x - fast) * kHigh;
        slow += (fast - slow) * kLow;
        out[i] += static_cast<float>(a * (fast - slow) * std::exp(-t / tau));
    }
}

// A soft electric-piano-like note: fundamental plus a few decaying harmonics, with a short attack.
void addNote(std::vector<float>& out, size_t start, double a, double f, double length, bool wrap = false) {
    const size_t n = samplesFor(length);
    const double harmonics[4][2] = {{1, 1.0}, {2, 0.32}, {3, 0.12}, {4.01, 0.05}};
    for (size_t k = 0; k < n; ++k) {
        size_t i = start + k;
        if (i >= out.size()) {
            if (!wrap) break;
            i %= out.size();
        }
        const double t = k / kRate;
        const double attack = std::min(1.0, t / 0.012);
        const double release = std::min(1.0, (length - t) / 0.08);
        double v = 0;
        for (const auto& h : harmonics)
            v += h[1] * std::sin(kTwoPi * f * h[0] * t) * std::exp(-t * (1.2 + 1.6 * h[0]));
        out[i] += static_cast<float>(a * attack * std::max(0.0, release) * v);
    }
}

double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Scales the buffer to the given peak and fades the last few milliseconds to silence.
std::vector<float> finish(std::vector<float> out, double level, bool fadeTail = true) {
    const float p = peak(out);
    if (p > 0)
        for (float& s : out) s = static_cast<float>(s / p * level);
    if (fadeTail) {
        const size_t fade = std::min(out.size(), samplesFor(0.006));
        for (size_t k = 0; k < fade; ++k)
            out[out.size() - 1 - k] *= static_cast<float>(k) / static_cast<float>(fade);
    }
    return out;
}

// Ball against ball: a hard, bright click with a few inharmonic ringing partials.
std::vector<float> collide() {
    std::vector<float> out(samplesFor(0.16));
    addNoise(out, 0, 0.9, 0.0018, 1500, 9000, 1);
    addPartial(out, 0, 0.8, 3150, 0.012);
    addPartial(out, 0, 0.5, 4870, 0.008);
    addPartial(out, 0, 0.35, 7420, 0.005);
    addPartial(out, 0, 0.2, 1930, 0.02);
    return finish(out, 0.9);
}

// Ball against a cushion: a soft rubber thud with little ring (no code plays it yet; it is here so
// cushion contacts can get their own voice without another asset change).
std::vector<float> cushion() {
    std::vector<float> out(samplesFor(0.2));
    addNoise(out, 0, 0.6, 0.006, 60, 900, 5);
    addPartial(out, 0, 1.0, 150, 0.035);
    addPartial(out, 0, 0.4, 310, 0.02);
    addPartial(out, 0, 0.15, 1250, 0.006);
    return finish(out, 0.8);
}

// Cue tip on the ball: a duller leather knock.
std::vector<float> hit() {
    std::vector<float> out(samplesFor(0.2));
    addNoise(out, 0, 0.8, 0.003, 400, 4000, 2);
    addPartial(out, 0, 0.9, 1180, 0.018);
    addPartial(out, 0, 0.45, 2260, 0.01);
    addPartial(out, 0, 0.5, 420, 0.03);
    return finish(out, 0.85);
}

// A ball dropping into a pocket: a low thud, then a few rattles against the pocket.
std::vector<float> pocket(int variant) {
    std::vector<float> out(samplesFor(0.55));
    const double thud = 110 + 22 * variant;
    addPartial(out, 0, 1.0, thud, 0.07);
    addPartial(out, 0, 0.5, thud * 2.3, 0.04);
    addNoise(out, 0, 0.7, 0.01, 80, 1500, 10 + variant);
    const double rattles[4][3] = {
        {0.09, 0.18, 0.3}, {0.07, 0.2, 0.26}, {0.11, 0.16, 0.34}, {0.06, 0.14, 0.24}};
    double a = 0.5;
    for (double t : rattles[variant % 4]) {
        const size_t at = samplesFor(t);
        addNoise(out, at, a, 0.003, 600, 5000, 20 + variant * 7 + static_cast<uint32_t>(t * 100));
        addPartial(out, at, a * 0.7, 1700 + 300 * variant, 0.01);
        a *= 0.55;
    }
    return finish(out, 0.9);
}
std::vector<float> pocket0() {
    return pocket(0);
}
std::vector<float> pocket1() {
    return pocket(1);
}
std::vector<float> pocket2() {
    return pocket(2);
}
std::vector<float> pocket3() {
    return pocket(3);
}

// Tuning wheel: a light ratchet tick.
std::vector<float> tuning() {
    std::vector<float> out(samplesFor(0.05));
    addNoise(out, 0, 0.6, 0.0015, 2000, 10000, 3);
    addPartial(out, 0, 0.6, 2600, 0.006);
    addPartial(out, 0, 0.3, 900, 0.008);
    return finish(out, 0.6);
}

// Button: a short rounded pop that falls in pitch.
std::vector<float> button() {
    std::vector<float> out(samplesFor(0.09));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = i / kRate;
        phase += kTwoPi * (1400 - 5000 * t) / kRate;
        out[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.018) * std::min(1.0, t / 0.002));
    }
    return finish(out, 0.7);
}

// Sparkle: a rising shimmer of bell partials.
std::vector<float> particle() {
    std::vector<float> out(samplesFor(0.9));
    const int notes[] = {84, 88, 91, 96, 100, 103};
    for (int k = 0; k < 6; ++k) {
        addPartial(out, samplesFor(0.06 * k), 0.5, midi(notes[k]), 0.25);
        addPartial(out, samplesFor(0.06 * k), 0.2, midi(notes[k]) * 2.76, 0.1);
    }
    addNoise(out, 0, 0.08, 0.2, 4000, 12000, 4);
    return finish(out, 0.6);
}

// Countdown tick: a clean short beep.
std::vector<float> countDown() {
    std::vector<float> out(samplesFor(0.18));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = i / kRate;
        const double env = std::min(1.0, t / 0.004) * std::min(1.0, (0.18 - t) / 0.03);
        out[i] = static_cast<float>(env * (std::sin(kTwoPi * 988 * t) + 0.2 * std::sin(kTwoPi * 1976 * t)));
    }
    return finish(out, 0.6);
}

std::vector<float> chime(const std::vector<int>& notes, double step, double length, double level) {
    std::vector<float> out(samplesFor(step * static_cast<double>(notes.size()) + length));
    for (size_t k = 0; k < notes.size(); ++k) {
        const size_t at = samplesFor(step * static_cast<double>(k));
        addPartial(out, at, 0.7, midi(notes[k]), length / 3);
        addPartial(out, at, 0.25, midi(notes[k]) * 2, length / 5);
        addPartial(out, at, 0.1, midi(notes[k]) * 3.01, length / 8);
    }
    return finish(out, level);
}

std::vector<float> score() {
    return chime({84, 88}, 0.09, 0.5, 0.7);
}
std::vector<float> smallScore() {
    return chime({88}, 0.0, 0.4, 0.6);
}
std::vector<float> bigScore() {
    return chime({79, 84, 88, 91, 96}, 0.08, 0.7, 0.75);
}
std::vector<float> yourTurn() {
    return chime({81, 76}, 0.16, 0.6, 0.6);
}

// Win: a bright major fanfare ending on a held chord.
std::vector<float> win() {
    std::vector<float> out(samplesFor(2.2));
    const int run[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) addNote(out, samplesFor(0.14 * k), 0.6, midi(run[k]), 0.5);
    for (int n : {72, 76, 79, 84, 88}) addNote(out, samplesFor(0.62), 0.4, midi(n), 1.5);
    addNote(out, samplesFor(0.62), 0.5, midi(48), 1.5);
    return finish(out, 0.8);
}

// Lose: a slow falling minor line.
std::vector<float> lose() {
    std::vector<float> out(samplesFor(2.2));
    const int run[] = {67, 63, 60, 55};
    for (int k = 0; k < 4; ++k)
        addNote(out, samplesFor(0.32 * k), 0.6, midi(run[k]) * (1 - 0.003 * k), k == 3 ? 1.2 : 0.5);
    addNote(out, samplesFor(0.96), 0.45, midi(43), 1.2);
    return finish(out, 0.75);
}

// Background music: a calm 16-bar loop in C major at 84 beats per minute (soft chords, a walking
// bass and a pentatonic melody). Notes that ring past the end wrap to the start, so the loop is
// seamless.
std::vector<float> bgm() {
    const double beat = 60.0 / 84.0;
    const int bars = 16;
    std::vector<float> out(samplesFor(beat * 4 * bars));
    // Chord roots and qualities per bar: Cmaj7 Am7 Fmaj7 G7, twice with variations.
    const int chords[8][4] = {{60, 64, 67, 71}, {57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 65},
                              {60, 64, 67, 71}, {52, 55, 59, 62}, {53, 57, 60, 64}, {55, 59, 62, 65}};
    const int melody[16][4] = {{76, 0, 79, 76},  {72, 0, 74, 0},  {77, 76, 72, 0}, {74, 0, 71, 0},
                               {76, 79, 81, 79}, {76, 0, 74, 0},  {72, 74, 76, 0}, {74, 0, 0, 0},
                               {79, 0, 76, 79},  {81, 0, 79, 0},  {77, 0, 76, 72}, {74, 0, 79, 0},
                               {76, 74, 72, 0},  {71, 0, 72, 74}, {72, 0, 69, 0},  {71, 0, 74, 0}};
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = chords[bar % 8];
        const size_t barStart = samplesFor(beat * 4 * bar);
        for (int k = 0; k < 4; ++k) addNote(out, barStart, 0.16, midi(chord[k]), beat * 4.2, true);
        for (int b = 0; b < 4; ++b) {
            const int bass = chord[0] - 24 + (b == 2 ? 7 : 0);
            addNote(out, barStart + samplesFor(beat * b), 0.32, midi(bass), beat * 0.95, true);
            if (melody[bar][b] != 0)
                addNote(out, barStart + samplesFor(beat * b), 0.26, midi(melody[bar][b]), beat * 1.6, true);
        }
    }
    return finish(out, 0.55, false);
}
}  // namespace

void addPartial(std::vector<float>& out, size_t start, double a, double f, double tau) {
    const size_t len = std::min(out.size(), start + samplesFor(tau * 8));
    for (size_t i = start; i < len; ++i) {
        const double t = (i - start) / kRate;
        out[i] +=
            static_cast<float>(a * std::sin(kTwoPi * f * t) * std::exp(-t / tau) * std::min(1.0, t / 0.0005));
    }
}

float peak(const std::vector<float>& samples) {
    float p = 0;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

const std::vector<SoundSpec>& allSounds() {
    static const std::vector<SoundSpec> list = {
        {"sound/Collide.mp3", collide},   {"sound/Hit.wav", hit},
        {"sound/Pocket0.mp3", pocket0},   {"sound/Pocket1.mp3", pocket1},
        {"sound/Pocket2.mp3", pocket2},   {"sound/Pocket3.mp3", pocket3},
        {"sound/Tuning.mp3", tuning},     {"sound/btn.mp3", button},
        {"sound/Particle.mp3", particle}, {"sound/countDown.mp3", countDown},
        {"sound/score.mp3", score},       {"sound/SmallScore.mp3", smallScore},
        {"sound/BigScore.mp3", bigScore}, {"sound/YourTurn.mp3", yourTurn},
        {"sound/win.mp3", win},           {"sound/lose.mp3", lose},
        {"sound/bgm.mp3", bgm},           {"sound/Cushion.mp3", cushion},
    };
    return list;
}

}  // namespace synth
