/*
 * Turns float samples into finished sound files. Both writers first convert to 16-bit PCM, then
 * build the complete file in memory and hand it to one shared routine that creates the folder and
 * writes the bytes. The MP3 route passes the PCM through LAME, while the WAVE route puts a 44-byte
 * header in front of it.
 */
#include "AudioFiles.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace audio {

namespace {
// Clamping comes before the cast, because a value outside the range of short would not survive it.
// 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16384.
std::vector<short> toPcm(const std::vector<float>& samples) {
    std::vector<short> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        return static_cast<short>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}

bool writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the file fails and the
    // stream state reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes write errors still held back by the buffer count in the result.
    return static_cast<bool>(out.flush());
}

// Low byte first, as WAVE demands, whatever the byte order of the machine.
void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// The tag must have at least four characters; its terminator is not written.
void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}
}  // namespace

bool writeMp3(const std::filesystem::path& path, const std::vector<float>& samples, int kbps) {
    if (samples.empty()) {
        std::fprintf(stderr, "assetgen: %s: no samples to encode\n", path.c_str());
        return false;
    }
    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 5);
    lame_set_write_id3tag_automatic(gf, 0);
    // The settings above take effect here, so they must all come before this call.
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        std::fprintf(stderr, "assetgen: %s: LAME rejected the encoder settings\n", path.c_str());
        return false;
    }
    std::vector<short> pcm = toPcm(samples);
    // Worst-case room for the encoded samples plus spare space for the flush: 44100 samples
    // reserve 70517 bytes.
    std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 + 8192);
    const int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), mp3.data(),
                                     static_cast<int>(mp3.size()));
    if (n < 0) {
        lame_close(gf);
        std::fprintf(stderr, "assetgen: %s: LAME encoding failed (%d)\n", path.c_str(), n);
        return false;
    }
    // LAME still holds back samples after the main call. The flush appends them behind the first n
    // bytes, and must run before the encoder is closed.
    const int tail = lame_encode_flush(gf, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    lame_close(gf);
    if (tail < 0) return false;
    mp3.resize(static_cast<size_t>(n + tail));
    return writeBytes(path, mp3);
}

bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    const std::vector<short> pcm = toPcm(samples);
    const auto dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The 44 header bytes less the first eight. One second of sound has 88200 data bytes, so 88236
    // is stored here.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kSampleRate);
    // Bytes per second, followed by bytes per sample frame and bits per sample; all three follow
    // from mono 16-bit sound.
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (short s : pcm) put16(out, static_cast<uint16_t>(s));
    return writeBytes(path, out);
}

}  // namespace audio
