/*
 * Tests the particle emitter from its plist description to the draw call it ends in. Small plists
 * are built as text, written to a temporary folder and loaded, either into a ParticleEmitterConfig
 * alone or through ParticleSystem::create. The motion tests skip the file and give
 * createWithConfig a config built in code. They advance time by explicit updates of 1/8 s, which
 * steadyConfig turns into one new particle each, so counts, positions and colours can be worked
 * out by hand. The fixture starts each test with an emptied texture cache and one white 16 × 16
 * picture.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PlistParser.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using engine::ParticleEmitterConfig;
using engine::ParticleSystem;

namespace {

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// std::to_string writes six decimals, so 90 becomes 90.000000. Whole-number keys such as
// maxParticles, written through here, therefore also check that a real with a whole value is
// accepted.
std::string real(const std::string& key, double value) {
    return "<key>" + key + "</key><real>" + std::to_string(value) + "</real>\n";
}

// The value goes in without XML escaping, so it must not hold & or <. File names and base64 text
// meet that.
std::string text(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>\n";
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits; a short last group is
// padded with =. The single byte 0xff gives n = 0xff0000, digits 63 and 48, and so "/w==".
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = bytes[i] << 16;
        if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        // True on every 16th group (i = 45, 93, ...), which breaks the text after 64 digits. The
        // decoder under test thus has to skip line breaks inside longer data.
        if (i % 48 == 45) out += "\n";
    }
    return out;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A config with every random spread switched off and one particle per eighth of a second.
ParticleEmitterConfig steadyConfig() {
    // At 8 particles per second an update of 0.125 s gives exactly one. The life of 10 s outlasts
    // the 5 s of the longest counting case, so there no particle dies and the count equals the
    // number of updates until the cap is met.
    ParticleEmitterConfig c;
    c.maxParticles = 100;
    c.emissionRate = 8.0f;
    c.life = 10.0f;
    c.startSize = 8.0f;
    c.endSize = 8.0f;
    return c;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Switched off before addImage below, so the shared texture is already created under the
        // no-device setting.
        engine::GraphicsResource::setDeviceAvailable(false);
        engine::TextureCache::getInstance().removeAllTextures();
        enginetest::writeSolidPng(dir.file("spark.png"), 16, 16, 0xffffffff);
        texture = engine::TextureCache::getInstance().addImage(dir.file("spark.png"));
    }
    void TearDown() override {
        // The cache and the Director are singletons that outlive the fixture, so whatever a test
        // left in them has to go before the next one starts. The texture pointer must not be used
        // after this.
        engine::TextureCache::getInstance().removeAllTextures();
        engine::Director::getInstance()->reset();
    }
    enginetest::TempDir dir;
    engine::Texture2D* texture = nullptr;
};

TEST_F(ParticleSystemTest, ReadsTheEditorKeysAndDefaults) {
    std::string file = enginetest::writeText(
        dir.file("fx.plist"),
        plist(real("maxParticles", 90) + real("duration", -1) + real("particleLifespan", 0.5) +
              real("particleLifespanVariance", 0.1) + real("angle", 90) + real("angleVariance", 180) +
              real("speed", 70) + real("gravityx", 3) + real("gravityy", -40) +
              real("sourcePositionVariancex", 6) + real("startParticleSize", 30) +
              real("finishParticleSize", 6) + real("startColorRed", 1) + real("startColorGreen", 0.5) +
              real("finishColorAlpha", 0) + real("startColorVarianceBlue", 0.1) +
              "<key>emitterType</key><integer>1</integer>\n<key>positionType</key><integer>2</integer>\n"
              "<key>blendFuncSource</key><integer>770</integer>\n"
              "<key>blendFuncDestination</key><integer>771</integer>\n" +
              real("maxRadius", 50) + real("minRadius", 5) + real("rotatePerSecond", 90) +
              text("textureFileName", "spark.png")));
    ParticleEmitterConfig c;
    std::string error;
    ASSERT_TRUE(ParticleEmitterConfig::loadFile(file, c, error)) << error;
    EXPECT_EQ(c.maxParticles, 90);
    EXPECT_EQ(c.duration, -1.0f);
    // This life and the 90 particles above give the rate checked further down: 90 / 0.5 = 180 per
    // second.
    EXPECT_FLOAT_EQ(c.life, 0.5f);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.1f);
    EXPECT_FLOAT_EQ(c.angleVar, 180.0f);
    EXPECT_FLOAT_EQ(c.gravity.x, 3.0f);
    EXPECT_FLOAT_EQ(c.gravity.y, -40.0f);
    EXPECT_FLOAT_EQ(c.sourcePositionVar.x, 6.0f);
    EXPECT_FLOAT_EQ(c.startSize, 30.0f);
    EXPECT_FLOAT_EQ(c.endSize, 6.0f);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.startColor.a, 1.0f);  // not in the file: default
    EXPECT_FLOAT_EQ(c.endColor.a, 0.0f);
    EXPECT_FLOAT_EQ(c.startColorVar.b, 0.1f);
    // The file holds plain integers for the enums: emitterType 1 must become Radius and
    // positionType 2 Grouped. The two blend integers are read as a pair and compared with one
    // BlendFunc constant.
    EXPECT_EQ(c.mode, ParticleEmitterConfig::Mode::Radius);
    EXPECT_EQ(c.positionType, ParticleEmitterConfig::PositionType::Grouped);
    EXPECT_EQ(c.blend, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // maxRadius is where a particle starts and minRadius where it ends, so 50 and 5 describe an
    // inward movement.
    EXPECT_FLOAT_EQ(c.startRadius, 50.0f);
    EXPECT_FLOAT_EQ(c.endRadius, 5.0f);
    EXPECT_EQ(c.textureFileName, "spark.png");
    // Without an emission rate in the file the emitter keeps maxParticles alive.
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 180.0f);

    // The plist names only spark.png, without a folder. The width of 16 shows that the picture
    // written by SetUp was the one picked up.
    ParticleSystem* system = ParticleSystem::create(file);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 16);
}

TEST_F(ParticleSystemTest, MalformedFilesAreReportedWithFileAndLineAndMakeNoSystem) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"<key>speed</key><real>fast</real>\n", "bad.plist:4:"},  // parser: line and column
        {"<key>speed</key><string>fast</string>\n", "bad.plist:4: speed: expects a number, found string"},
        {"<key>maxParticles</key><integer>-3</integer>\n",
         "bad.plist:4: maxParticles: expects a whole number"},
        {"<key>emitterType</key><integer>7</integer>\n", "bad.plist:4: emitterType: expects a whole number"},
        {"<key>textureFileName</key><integer>1</integer>\n",
         "bad.plist:4: textureFileName: expects a string"},
        {"<key>particleLifespan</key><real>-1</real>\n",
         "bad.plist:4: particleLifespan: must not be negative"},
        {"<key>textureImageData</key><string>H4sI!!</string>\n",
         "bad.plist:4: textureImageData: is not base64"},
        {"<key>textureImageData</key><string>H4sIAAAA</string>\n",
         "bad.plist:4: textureImageData: damaged gzip"},
    };
    for (const Case& c : cases) {
        std::string file = enginetest::writeText(dir.file("bad.plist"), plist(c.body));
        ParticleEmitterConfig config;
        std::string error;
        EXPECT_FALSE(ParticleEmitterConfig::loadFile(file, config, error)) << c.body;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;

        // The same file goes through create, which has no error parameter: the message must reach
        // stderr instead, as exactly one line, and the result must be null.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParticleSystem::create(file), nullptr) << c.body;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    // The array is made with line number 2 and no file behind it, so the 2 in the expected message
    // can only come from the value itself.
    engine::PlistValue array = engine::PlistValue::makeArray(2);
    ParticleEmitterConfig config;
    std::string error;
    EXPECT_FALSE(ParticleEmitterConfig::fromPlist(array, "top.plist", config, error));
    EXPECT_EQ(error, "top.plist:2: the top level must be a dict, found array");
}

TEST_F(ParticleSystemTest, MissingFileOrPictureIsOneLogLineAndNoCrash) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParticleSystem::create(dir.file("none.plist")), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("none.plist"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    // A missing picture still gives a running system that draws nothing.
    std::string file =
        enginetest::writeText(dir.file("nopic.plist"), plist(text("textureFileName", "gone.png")));
    testing::internal::CaptureStderr();
    ParticleSystem* system = ParticleSystem::create(file);
    log = testing::internal::GetCapturedStderr();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(log.find("gone.png"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // Emission must not depend on the picture: particles exist after this update, and yet the
    // frame below has no draw call because there is no texture to draw with.
    system->update(0.5f);
    EXPECT_GT(system->getParticleCount(), 0);
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    renderer.drawFrame(system);
    EXPECT_EQ(renderer.getDrawCallCount(), 0);

    // A picture name that leaves the resource folders is refused, not read.
    file = enginetest::writeText(dir.file("escape.plist"), plist(text("textureFileName", "../spark.png")));
    testing::internal::CaptureStderr();
    system = ParticleSystem::create(file);
    log = testing::internal::GetCapturedStderr();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_NE(log.find("relative name"), std::string::npos);
}

TEST_F(ParticleSystemTest, EmbeddedPictureIsDecodedPlainOrCompressed) {
    std::vector<uint8_t> png = readBytes(enginetest::writeSolidPng(dir.file("emb.png"), 12, 6, 0xff0000ff));
    // compressBound gives the largest size the result can need. compress takes packedSize as the
    // room available and overwrites it with the bytes really used, so the buffer has to be cut to
    // that size before it is encoded.
    std::vector<uint8_t> packed(compressBound(png.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedSize, png.data(), png.size()), Z_OK);
    packed.resize(packedSize);
    // The first pass embeds the PNG bytes as they are, the second the zlib stream of the same
    // bytes. Both must give the 12 × 6 picture, so the loader has to tell the two forms apart by
    // itself.
    for (const std::vector<uint8_t>* data : {&png, &packed}) {
        std::string file =
            enginetest::writeText(dir.file("emb.plist"), plist(text("textureImageData", base64(*data))));
        // Both passes write to the same emb.plist. Without emptying the cache, the second could be
        // given the texture decoded in the first and pass without unpacking anything.
        engine::TextureCache::getInstance().removeAllTextures();
        ParticleSystem* system = ParticleSystem::create(file);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 12);
        EXPECT_EQ(system->getTexture()->getPixelsHigh(), 6);
    }
}

TEST_F(ParticleSystemTest, EmitsAtItsRateUpToTheCapAndRepeatsWithTheSeed) {
    struct Case {
        int maxParticles;
        int frames;
        int expected;
    };
    // One particle per frame of 1/8 s; the cap holds the count.
    const Case cases[] = {{100, 1, 1}, {100, 16, 16}, {100, 40, 40}, {5, 40, 5}, {0, 10, 0}};
    // {5, 40, 5} asks for 40 births but stops at the cap, as none of the first five dies within 5
    // s. {0, 10, 0} checks that a cap of zero is legal and emits nothing.
    for (const Case& c : cases) {
        ParticleEmitterConfig config = steadyConfig();
        config.maxParticles = c.maxParticles;
        ParticleSystem* system = ParticleSystem::createWithConfig(config, texture);
        for (int i = 0; i < c.frames; ++i) system->update(0.125f);
        EXPECT_EQ(system->getParticleCount(), c.expected) << c.maxParticles << " " << c.frames;
    }

    // With spreads on, the same seed gives the same particles and another seed others.
    ParticleEmitterConfig config = steadyConfig();
    config.sourcePositionVar = engine::Vec2(20, 20);
    config.speed = 50;
    config.speedVar = 40;
    config.angleVar = 180;
    // Builds a new system per call and seeds it before the first update, since particles born
    // earlier would not follow the seed. Ten updates give ten particles, returned as 20 floats x,
    // y, x, y, ... and compared exactly, without tolerance.
    auto positions = [&](int64_t seed) {
        ParticleSystem* system = ParticleSystem::createWithConfig(config, texture);
        system->setSeed(seed);
        for (int i = 0; i < 10; ++i) system->update(0.125f);
        std::vector<float> out;
        for (const auto& p : system->getParticles()) out.insert(out.end(), {p.position.x, p.position.y});
        return out;
    };
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));
}

TEST_F(ParticleSystemTest, GravityAndRadiusModesMoveParticles) {
    ParticleEmitterConfig gravity = steadyConfig();
    // With a cap of one and a life of 10 s, element 0 stays the particle born in the first update,
    // so its path can be followed.
    gravity.maxParticles = 1;
    gravity.speed = 100.0f;
    gravity.gravity = engine::Vec2(0.0f, -50.0f);
    ParticleSystem* fall = ParticleSystem::createWithConfig(gravity, texture);
    fall->update(0.125f);  // born, then moved one step
    for (int i = 0; i < 7; ++i) fall->update(0.125f);
    ASSERT_EQ(fall->getParticleCount(), 1);
    engine::Vec2 p = fall->getParticles()[0].position;
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);  // 8 steps of 12.5 along +x
    // Exact motion over 1 s gives -50 / 2 = -25. Stepping in eighths gives about -21.9 when
    // position is moved before speed and -28.1 the other way round, so the bounds accept either
    // order.
    EXPECT_LT(p.y, -20.0f);           // pulled down by gravity
    EXPECT_GT(p.y, -35.0f);

    ParticleEmitterConfig radius = steadyConfig();
    radius.maxParticles = 1;
    radius.mode = ParticleEmitterConfig::Mode::Radius;
    radius.life = 1.0f;
    radius.startRadius = 40.0f;
    radius.endRadius = 0.0f;
    radius.rotatePerSecond = 180.0f;
    ParticleSystem* swirl = ParticleSystem::createWithConfig(radius, texture);
    swirl->update(0.125f);
    for (int i = 0; i < 3; ++i) swirl->update(0.125f);
    p = swirl->getParticles()[0].position;
    // Four steps of 1/8 s: the radius shrank from 40 by 40 per second.
    EXPECT_NEAR(std::hypot(p.x, p.y), 40.0f - 40.0f * 0.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, ColourAndSizeReachTheirEndValues) {
    ParticleEmitterConfig config = steadyConfig();
    config.maxParticles = 1;
    config.life = 1.0f;
    config.startColor = engine::Color4F(1, 0, 0, 1);
    config.endColor = engine::Color4F(0, 0, 1, 0);
    config.startSize = 20.0f;
    config.endSize = 4.0f;
    ParticleSystem* system = ParticleSystem::createWithConfig(config, texture);
    system->update(0.125f);
    for (int i = 0; i < 3; ++i) system->update(0.125f);
    // Four updates make 0.5 s, half of the 1 s life, because a particle is also aged in the update
    // that creates it. Size is then 20 + (4 - 20) × 0.5 = 12, and red and blue meet at 0.5.
    ParticleSystem::ParticleView half = system->getParticles()[0];
    EXPECT_NEAR(half.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(half.color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(half.size, 12.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, AFinishedSystemRemovesItselfUnlessToldNot) {
    for (bool autoRemove : {true, false}) {
        engine::Node* parent = engine::Node::create();
        // The test holds its own reference, so the parent stays valid for the child counts after
        // the updates; release at the end of the loop pairs with it.
        parent->retain();
        ParticleEmitterConfig config = steadyConfig();
        config.duration = 0.5f;
        config.life = 1.0f;
        ParticleSystem* system = ParticleSystem::createWithConfig(config, texture);
        system->setAutoRemoveOnFinish(autoRemove);
        parent->addChild(system);
        for (int i = 0; i < 4; ++i) system->update(0.125f);
        EXPECT_FALSE(system->isActive());  // the half second of emission is over
        // Emission has ended after 4 × 0.125 s, but the four particles live on, so the system must
        // still be attached to its parent.
        EXPECT_EQ(system->getParticleCount(), 4);
        EXPECT_EQ(parent->getChildrenCount(), 1u);
        for (int i = 0; i < 8; ++i) {
            // Eight more updates make 1 s, enough for the youngest particle to die. Once the
            // system has left its parent it is not updated again.
            if (system->getParent()) system->update(0.125f);
        }
        EXPECT_TRUE(system->isFinished());
        EXPECT_EQ(parent->getChildrenCount(), autoRemove ? 0u : 1u);
        parent->release();
    }

    // A system that runs for ever only finishes when stopped.
    ParticleEmitterConfig forever = steadyConfig();
    forever.life = 0.25f;
    ParticleSystem* system = ParticleSystem::createWithConfig(forever, texture);
    for (int i = 0; i < 100; ++i) system->update(0.125f);
    EXPECT_TRUE(system->isActive());
    system->stopSystem();
    // Stopping only ends emission; the particles left have up to 0.25 s to live, which these 0.5 s
    // cover.
    for (int i = 0; i < 4; ++i) system->update(0.125f);
    EXPECT_TRUE(system->isFinished());
    // After a reset the finished system emits again from zero, so one update gives one particle.
    system->resetSystem();
    system->update(0.125f);
    EXPECT_EQ(system->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, DrawsAllParticlesInOneCallWithTheFileBlend) {
    ParticleEmitterConfig config = steadyConfig();
    config.blend = engine::BlendFunc::ADDITIVE;
    ParticleSystem* system = ParticleSystem::createWithConfig(config, texture);
    system->setPosition(100, 50);
    for (int i = 0; i < 6; ++i) system->update(0.125f);
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    renderer.drawFrame(system);
    ASSERT_EQ(renderer.getDrawCallCount(), 1);
    const engine::Renderer::DrawCall& call = renderer.getDrawCalls()[0];
    EXPECT_EQ(call.state.blend, engine::BlendFunc::ADDITIVE);
    EXPECT_EQ(call.state.texture, texture);
    // Six updates give six particles, each a quad of 4 vertices and two triangles of 3 indices: 24
    // and 36, all in the one call.
    EXPECT_EQ(call.vertexCount, 6 * 4);
    EXPECT_EQ(call.indexCount, 6 * 6);
}

}  // namespace
