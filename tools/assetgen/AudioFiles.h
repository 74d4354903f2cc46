#pragma once
// AudioFiles: writes synthesised mono sample buffers as MP3 (LAME, constant bit rate, no ID3 tag)
// or as 16-bit PCM WAVE. Samples are floats in [-1, 1]; anything outside is clipped.

#include <filesystem>
#include <vector>

namespace audio {

constexpr int kSampleRate = 44100;

// Encodes with LAME at the given bit rate (kbit/s); creates missing folders; false on failure.
bool writeMp3(const std::filesystem::path& path, const std::vector<float>& samples, int kbps = 128);
// Writes a canonical RIFF/WAVE file (PCM, mono, 16 bit); creates missing folders; false on failure.
bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples);

}  // namespace audio
