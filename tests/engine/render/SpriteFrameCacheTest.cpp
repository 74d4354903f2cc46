#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using engine::SpriteFrame;
using engine::SpriteFrameCache;

namespace {

std::string atlas(const std::string& frames, const std::string& textureFile) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "<key>frames</key>\n"
           "<dict>\n" +
           frames +
           "</dict>\n"
           "<key>metadata</key>\n"
           "<dict>\n"
           "<key>format</key><integer>2</integer>\n"
           "<key>textureFileName</key><string>" +
           textureFile +
           "</string>\n"
           "</dict>\n"
           "</dict>\n"
           "</plist>\n";
}

std::string frame(const std::string& name, const std::string& rect, const std::string& offset, bool rotated,
                  const std::string& sourceSize) {
    return "<key>" + name + "</key>\n<dict>\n<key>frame</key><string>" + rect +
           "</string>\n<key>offset</key><string>" + offset + "</string>\n<key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "\n<key>sourceSize</key><string>" + sourceSize +
           "</string>\n</dict>\n";
}

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GraphicsResource::setDeviceAvailable(false);
        SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        enginetest::writeSolidPng(dir.file("sheet.png"), 64, 32, 0xffffffff);
    }
    void TearDown() override {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
    }
    enginetest::TempDir dir;
};

TEST_F(SpriteFrameCacheTest, LoadsFramesWithTrimAndRotation) {
    std::string plist = enginetest::writeText(
        dir.file("sheet.plist"), atlas(frame("a.png", "{{0,0},{16,16}}", "{0,0}", false, "{16,16}") +
                                           frame("b.png", "{{16,0},{8,20}}", "{1,-1}", true, "{10,22}"),
                                       "sheet.png"));
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile(plist)) << cache.getLastError();
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded(plist));
    SpriteFrame* a = cache.getSpriteFrameByName("a.png");
    SpriteFrame* b = cache.getSpriteFrameByName("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(a->getTexture()->getPixelsWide(), 64);
    EXPECT_FALSE(a->isRotated());
    EXPECT_TRUE(b->isRotated());
    EXPECT_FLOAT_EQ(b->getRect().origin.x, 16);
    EXPECT_FLOAT_EQ(b->getRect().size.width, 8);
    EXPECT_FLOAT_EQ(b->getRect().size.height, 20);
    EXPECT_FLOAT_EQ(b->getOffset().x, 1);
    EXPECT_FLOAT_EQ(b->getOffset().y, -1);
    EXPECT_FLOAT_EQ(b->getOriginalSize().width, 10);
    EXPECT_FLOAT_EQ(b->getOriginalSize().height, 22);

    cache.removeSpriteFramesFromFile(plist);
    EXPECT_EQ(cache.getSpriteFrameByName("a.png"), nullptr);
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded(plist));
}

TEST_F(SpriteFrameCacheTest, BadFramesAreReportedWithLineAndPathAndSkipped) {
    std::string frames = frame("good.png", "{{0,0},{16,16}}", "{0,0}", false, "{16,16}") +
                         frame("shape.png", "{{0,0},{16}}", "{0,0}", false, "{16,16}") +
                         frame("outside.png", "{{60,0},{16,16}}", "{0,0}", false, "{16,16}") +
                         // Rotated, 20 × 8 on the sheet: fits only unrotated.
                         frame("turned.png", "{{50,0},{8,20}}", "{0,0}", true, "{8,20}") +
                         frame("offset.png", "{{0,16},{4,4}}", "{x,0}", false, "{4,4}");
    std::string plist = enginetest::writeText(dir.file("bad.plist"), atlas(frames, "sheet.png"));
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    EXPECT_FALSE(cache.addSpriteFramesWithFile(plist));
    const std::string& error = cache.getLastError();
    EXPECT_NE(error.find(plist + ":37: frames/offset.png/offset: expected {x,y}"), std::string::npos)
        << error;
    EXPECT_NE(error.find(plist + ":21: frames/outside.png: region lies outside the 64x32 texture"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(plist + ":15: frames/shape.png/frame: expected {{x,y},{w,h}}"), std::string::npos)
        << error;
    EXPECT_NE(error.find("frames/turned.png: region lies outside"), std::string::npos) << error;
    // The good frame is still there; the bad ones are not.
    EXPECT_NE(cache.getSpriteFrameByName("good.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("shape.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("outside.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("turned.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FileLevelErrors) {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    EXPECT_FALSE(cache.addSpriteFramesWithFile(dir.file("none.plist")));
    EXPECT_NE(cache.getLastError().find("file not found"), std::string::npos);

    std::string broken =
        enginetest::writeText(dir.file("broken.plist"), "<plist>\n<dict>\n<key>frames</key>\n</plist>");
    EXPECT_FALSE(cache.addSpriteFramesWithFile(broken));
    EXPECT_EQ(cache.getLastError().rfind(broken + ":4:", 0), 0u) << cache.getLastError();

    std::string noTexture = enginetest::writeText(dir.file("lost.plist"), atlas("", "lost.png"));
    EXPECT_FALSE(cache.addSpriteFramesWithFile(noTexture));
    EXPECT_NE(cache.getLastError().find("texture"), std::string::npos) << cache.getLastError();

    std::string noFrames = enginetest::writeText(dir.file("empty.plist"), "<plist><dict/></plist>");
    EXPECT_FALSE(cache.addSpriteFramesWithFile(
        noFrames, engine::TextureCache::getInstance().addImage(dir.file("sheet.png"))));
    EXPECT_NE(cache.getLastError().find("missing \"frames\" dict"), std::string::npos)
        << cache.getLastError();
}

}  // namespace
