// Every generated file is readable by the engine's own loaders (property lists, bitmap fonts,
// pictures) or is well-formed audio (MPEG layer III frames, PCM WAVE).

#include <gtest/gtest.h>

#include <cstdint>

#include "ResFolder.h"
#include "engine/render/AnimationCache.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TrueTypeFont.h"

namespace fs = std::filesystem;
using namespace restest;

namespace {

// Compares the extension exactly, dot and letter case included. If the folder cannot be opened,
// the error code turns the walk into an empty list instead of an exception, so the callers check
// the count before looping.
std::vector<fs::path> filesWithExtension(const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(resFolder(), ec))
        if (entry.is_regular_file() && entry.path().extension() == ext) out.push_back(entry.path());
    return out;
}

// A file that cannot be opened gives an empty vector, not an error. The callers catch that through
// their length checks: zero seconds for an MP3, fewer than 46 bytes for the WAVE file.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ResourceFormats, EveryPlistParses) {
    const auto plists = filesWithExtension(".plist");
    ASSERT_GE(plists.size(), 7u);  // five atlases, the animation and the particle file
    for (const fs::path& path : plists) {
        engine::PlistValue root;
        std::string error;
        EXPECT_TRUE(engine::PlistParser::parseFile(path.string(), root, error)) << error;
        EXPECT_TRUE(root.isDict()) << path;
    }
}

// The game's own start-up path: every atlas goes through the sprite-frame cache without a
// complaint, and the placement hint's animation then finds all of its frames.
TEST(ResourceFormats, AtlasesAndAnimationLoadThroughTheEngineCaches) {
    engine::GraphicsResource::setDeviceAvailable(false);
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    // The caches are singletons that outlive this test, so leftovers are cleared first; otherwise
    // a frame loaded earlier could satisfy the lookups below. The same clearing at the end keeps
    // these frames out of later tests.
    frames.removeSpriteFrames();
    for (const std::string& atlas : atlasNames())
        EXPECT_TRUE(frames.addSpriteFramesWithFile((resFolder() / (atlas + ".plist")).string()))
            << frames.getLastError();
    EXPECT_NE(frames.getSpriteFrameByName("cue.png"), nullptr);
    EXPECT_NE(frames.getSpriteFrameByName("flag_246.png"), nullptr);
    engine::AnimationCache& animations = engine::AnimationCache::getInstance();
    EXPECT_TRUE(animations.addAnimationsWithFile((resFolder() / "pic/move_tips_animations.plist").string()))
        << animations.getLastError();
    EXPECT_NE(animations.getAnimation("move_tips"), nullptr);
    animations.removeAllAnimations();
    frames.removeSpriteFrames();
    engine::TextureCache::getInstance().removeAllTextures();
}

// Reads the property list directly, without the animation cache, so a frame name that no atlas
// holds is reported by that name.
TEST(ResourceFormats, MoveTipsAnimationUsesAtlasFrames) {
    engine::PlistValue root;
    std::string error;
    ASSERT_TRUE(engine::PlistParser::parseFile((resFolder() / "pic/move_tips_animations.plist").string(),
                                               root, error))
        << error;
    // A missing "animations" dictionary gives a null pointer here, which the assertion below
    // reports, rather than a call through null.
    const engine::PlistValue* anim =
        root.find("animations") ? root.find("animations")->find("move_tips") : nullptr;
    ASSERT_NE(anim, nullptr);
    const engine::PlistValue* frames = anim->find("frames");
    ASSERT_TRUE(frames && frames->isArray());
    // An animation needs two frames to show any change.
    ASSERT_GE(frames->items().size(), 2u);
    std::vector<std::string> errors;
    const auto atlas = atlasFrames(errors);
    for (const engine::PlistValue& f : frames->items()) {
        const engine::PlistValue* name = f.find("spriteframe");
        ASSERT_TRUE(name && name->isString());
        EXPECT_TRUE(atlas.count(name->asString())) << name->asString();
    }
}

TEST(ResourceFormats, ParticleFileHasItsTextureAndLivingParticles) {
    engine::PlistValue root;
    std::string error;
    ASSERT_TRUE(engine::PlistParser::parseFile((resFolder() / "particle/a.plist").string(), root, error))
        << error;
    // With a count, lifespan or size of zero nothing would appear on screen, so being present is
    // not enough: each value must be a number above zero.
    for (const char* key : {"maxParticles", "particleLifespan", "startParticleSize", "startColorAlpha"}) {
        const engine::PlistValue* v = root.find(key);
        ASSERT_TRUE(v && v->isNumber()) << key;
        EXPECT_GT(v->asDouble(), 0) << key;
    }
    const engine::PlistValue* texture = root.find("textureFileName");
    ASSERT_TRUE(texture && texture->isString());
    engine::Image image;
    // The texture name is resolved against the folder of the particle file, not against the root
    // of the resources.
    EXPECT_TRUE(image.initWithFile((resFolder() / "particle" / texture->asString()).string(), &error))
        << error;
}

TEST(ResourceFormats, BitmapFontsParseAndTheirGlyphsHaveInk) {
    for (const char* file : {"pic/fnt/arial.fnt", "pic/fnt/score.fnt"}) {
        SCOPED_TRACE(file);
        std::string error;
        const auto font = engine::BitmapFont::createWithFile((resFolder() / file).string(), &error);
        ASSERT_NE(font, nullptr) << error;
        // The checks below load page 0 and measure the glyphs against it, so a font spread over
        // several pages would not be covered.
        ASSERT_EQ(font->getPageCount(), 1);
        EXPECT_GT(font->getLineHeight(), 0);
        engine::Image page;
        ASSERT_TRUE(page.initWithFile(font->getPagePath(0), &error)) << error;
        EXPECT_EQ(page.getWidth(), font->getPageWidth());
        EXPECT_EQ(page.getHeight(), font->getPageHeight());
        // Codes 32 to 126 are the printable ASCII characters.
        for (uint32_t c = 32; c < 127; ++c) {
            const engine::BitmapGlyph* g = font->getGlyph(c);
            ASSERT_NE(g, nullptr) << "no glyph for '" << static_cast<char>(c) << "'";
            EXPECT_GT(g->xadvance, 0) << static_cast<char>(c);
            // This must be an assertion that stops the test: the ink loop indexes the pixel buffer
            // with these coordinates and would read outside it for a rectangle beyond the page.
            ASSERT_TRUE(g->x >= 0 && g->y >= 0 && g->x + g->width <= page.getWidth() &&
                        g->y + g->height <= page.getHeight())
                << static_cast<char>(c);
            // A space has to advance the pen, which was checked above, but it has no pixels to
            // count.
            if (c == ' ') continue;
            // Counts pixels whose alpha is above 128. With four bytes per pixel and alpha last,
            // pixel (2, 1) of a page 256 wide is read at (256 + 2) * 4 + 3 = 1035.
            int ink = 0;
            for (int y = g->y; y < g->y + g->height; ++y)
                for (int x = g->x; x < g->x + g->width; ++x)
                    ink += page.getData()[(static_cast<size_t>(y) * page.getWidth() + x) * 4 + 3] > 128;
            EXPECT_GT(ink, 0) << "glyph '" << static_cast<char>(c) << "' is blank";
        }
    }
}

// System-font labels open "ui/Arial.ttf"; it must be a metric-compatible sans face.
TEST(ResourceFormats, SystemFontOpensAsLiberationSans) {
    std::string error;
    const auto font = engine::TrueTypeFont::create((resFolder() / "ui/Arial.ttf").string(), 24, &error);
    ASSERT_NE(font, nullptr) << error;
    // The file name says Arial, so the family stored inside the font is what proves which face was
    // opened.
    EXPECT_EQ(font->getFamilyName(), "Liberation Sans");
    EXPECT_GT(font->getLineHeight(), 24);
}

TEST(ResourceFormats, EveryPngDecodes) {
    const auto pngs = filesWithExtension(".png");
    // Without this check an empty folder would pass, as the loop would have nothing to test.
    ASSERT_FALSE(pngs.empty());
    for (const fs::path& path : pngs) {
        engine::Image image;
        std::string error;
        EXPECT_TRUE(image.initWithFile(path.string(), &error)) << error;
        EXPECT_GT(image.getWidth(), 0) << path;
        EXPECT_GT(image.getHeight(), 0) << path;
    }
}

// Walks the file frame by frame: every byte belongs to an MPEG-1 layer III frame at 44.1 kHz.
// Returns the playing time in seconds, or -1 with a message.
double mp3Seconds(const std::vector<uint8_t>& b, std::string& why) {
    // Bit rates by the header's four-bit index. Index 0 (free format) and 15 (invalid) are both
    // stored as 0, so one test for a zero rate rejects them.
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    size_t at = 0, frames = 0;
    while (at < b.size()) {
        // The header fields are read from the next bytes, so four of them must remain.
        if (at + 4 > b.size()) {
            why = "truncated header at byte " + std::to_string(at);
            return -1;
        }
        const bool sync = b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0;
        const int version = (b[at + 1] >> 3) & 3, layer = (b[at + 1] >> 1) & 3;
        // For a header starting FF FB 90, version is 3 (MPEG-1), layer is 1 (layer III), the rate
        // index 9 gives 128 kbit/s, and freq 0 means 44.1 kHz without padding.
        const int rate = kbps[b[at + 2] >> 4], freq = (b[at + 2] >> 2) & 3, padding = (b[at + 2] >> 1) & 1;
        if (!sync || version != 3 || layer != 1 || rate == 0 || freq != 0) {
            why = "no MPEG-1 layer III 44.1 kHz frame at byte " + std::to_string(at);
            return -1;
        }
        // The frame length in bytes, header included, with the division rounding down: at 128
        // kbit/s it is 417, or 418 with the padding byte. A wrong length would make the next sync
        // test fail.
        at += static_cast<size_t>(144 * rate * 1000 / 44100 + padding);
        ++frames;
    }
    // The loop also ends when a cut-off last frame carries the position beyond the end; a whole
    // file stops exactly on it.
    if (at != b.size()) {
        why = "last frame runs past the end";
        return -1;
    }
    // Each frame holds 1152 samples, so 100 frames last about 2.61 seconds. An empty file gives 0
    // and no message.
    return frames * 1152.0 / 44100.0;
}

TEST(ResourceFormats, SoundsAreWholeMpegFramesOfAudibleLength) {
    const auto mp3s = filesWithExtension(".mp3");
    ASSERT_FALSE(mp3s.empty());
    for (const fs::path& path : mp3s) {
        std::string why;
        const double seconds = mp3Seconds(readBytes(path), why);
        // A failed walk returns -1 and is caught here together with its reason. One frame lasts
        // about 0.026 seconds, so passing takes at least two.
        EXPECT_GT(seconds, 0.04) << path << ": " << why;
        if (path.filename() == "bgm.mp3")
            EXPECT_GT(seconds, 20.0) << "the background tune is too short to loop calmly";
        else
            EXPECT_LT(seconds, 4.0) << path << " is too long for an effect";
    }
}

// The caller must make sure that four bytes exist at this position. The top byte is widened to
// unsigned before the shift, as it would otherwise reach the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(ResourceFormats, CueHitIsPcmWaveWithSound) {
    const std::vector<uint8_t> b = readBytes(resFolder() / "sound/Hit.wav");
    // 44 bytes of header plus at least one 16-bit sample.
    ASSERT_GE(b.size(), 46u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    // The RIFF size leaves out the tag and the size field itself, eight bytes together.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(b[20] | (b[21] << 8), 1);  // PCM
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    // The samples must fill the rest of the file, so the loop below cannot mistake a trailing
    // chunk for sound.
    ASSERT_EQ(le32(b, 40), b.size() - 44);
    int loud = 0;
    // Joins two bytes, low one first; the cast to int16_t restores the sign, so bytes 00 80 count
    // as a loudness of 32768.
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        loud = std::max(loud, std::abs(static_cast<int16_t>(b[i] | (b[i + 1] << 8))));
    // About a quarter of full scale, so a silent or very faint recording fails.
    EXPECT_GT(loud, 8000);
}

}  // namespace
