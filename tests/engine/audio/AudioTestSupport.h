/*
 * Generates short sine tones as WAV files, so that the audio tests need no sound files of their
 * own.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes a mono 16-bit PCM WAV file holding a sine tone.
inline bool writeToneWav(const std::string& path, double seconds, int rate = 22050, double hz = 440.0) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
    // Writes the bytes in host order, which on a little-endian machine is the order WAV uses.
    auto put32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = frames * 2;
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 more header bytes plus the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes, so 22050 Hz gives 44100.
    put32(out, static_cast<uint32_t>(rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    // Stream errors stick, so this one test also reports a failed open.
    return static_cast<bool>(out);
}
