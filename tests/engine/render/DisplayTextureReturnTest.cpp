// Deferred pictures going back to their files with a real GL context: the round trip of one
// texture (decoded again in the background, the file changed or gone meanwhile, a lost context,
// released during the decode), and the rule
// that sends back what a new scene does not draw.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "GLRendererTest.h"
#include "RenderTestSupport.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/DeferredTextures.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

constexpr int kSize = 64;
constexpr uint32_t kBlack = 0x000000ff;

void expectPixel(const Image& image, int x, int y, uint32_t rgba) {
    const uint32_t got = image.getPixel(x, y);
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(static_cast<uint8_t>(got >> shift), static_cast<uint8_t>(rgba >> shift), 2)
            << "pixel " << x << "," << y << " got " << std::hex << got << " want " << rgba;
}

class DisplayTextureReturn : public enginetest::GLRendererTest {
protected:
    // A deferred texture of an 8 × 8 PNG of one colour (autoreleased: the sprites showing it hold it).
    Texture2D* deferred(const std::string& name, uint32_t rgba) {
        Texture2D* texture = Texture2D::createDeferred(enginetest::writeSolidPng(dir.file(name), 8, 8, rgba));
        EXPECT_NE(texture, nullptr);
        return texture;
    }

    static Sprite* spriteAt(Texture2D* texture, float x, float y) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(x, y));
        return sprite;
    }

    // A picture back in its file is decoded again in the background: frames until its pixels
    // are up (bounded), then the frame that shows them.
    Image frameOnceBack(Node* scene, Texture2D* texture) {
        for (int i = 0; i < 400 && (texture->isDeferred() || texture->isReloading()); ++i) {
            renderer->drawFrame(scene);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(texture->isReloading());
        return frame(scene);
    }

    // One frame as the platform runs it: the Director's loop (scene switches), then the drawing.
    void step(bool onlyIfChanged = false) {
        Director* director = Director::getInstance();
        director->mainLoop(1.0f / 60.0f);
        if (onlyIfChanged)
            renderer->drawFrameIfChanged(director->getRunningScene());
        else
            renderer->drawFrame(director->getRunningScene());
    }

    enginetest::TempDir dir;
};

// Sent back and drawn again, the picture is the file's read afresh (a file replaced meanwhile
// shows its new pixels), a few frames later; the object, its size and its sprite stay.
TEST_F(DisplayTextureReturn, ADrawnDeferredTextureGoesBackAndComesBackFromItsFile) {
    Texture2D* texture = deferred("later.png", 0x00ff00ff);
    ASSERT_NE(texture, nullptr);
    Node* scene = Node::create();
    scene->retain();
    scene->addChild(spriteAt(texture, 10, 10));
    EXPECT_FALSE(texture->returnToFile()) << "never decoded: nothing to free";

    expectPixel(frame(scene), 14, kSize - 14, 0x00ff00ff);
    ASSERT_FALSE(texture->isDeferred());
    ASSERT_TRUE(texture->returnToFile());
    EXPECT_TRUE(texture->isDeferred());
    EXPECT_FALSE(texture->returnToFile()) << "already back";
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getPixelsHigh(), 8);

    // Shown again, it is decoded off the main thread: meanwhile the sprite shows nothing (what
    // lies under it, not black), and once the pixels are up a still screen draws them by itself.
    renderer->setClearColor(Color4F(0, 0, 1, 1));
    expectPixel(frame(scene), 14, kSize - 14, 0x0000ffff);
    // (A small file may be decoded and uploaded already, at the end of that frame.)
    ASSERT_TRUE(texture->finishReload(true));
    EXPECT_FALSE(texture->isDeferred());
    EXPECT_EQ(DeferredTextures::getReloadingCount(), 0u);
    ASSERT_TRUE(renderer->drawFrameIfChanged(scene)) << "the uploaded pixels draw the next frame";
    Image shown;
    ASSERT_TRUE(renderer->readPixels(shown));
    expectPixel(shown, 14, kSize - 14, 0x00ff00ff);
    renderer->setClearColor(Color4F(0, 0, 0, 1));

    // The file read again, not a copy kept somewhere.
    ASSERT_TRUE(texture->returnToFile());
    enginetest::writeSolidPng(texture->getPath(), 8, 8, 0xff0000ff);
    expectPixel(frameOnceBack(scene, texture), 14, kSize - 14, 0xff0000ff);

    // A lost context does not upload a texture that is back in its file; drawing it does.
    ASSERT_TRUE(texture->returnToFile());
    renderer->simulateContextLoss();
    EXPECT_TRUE(texture->isDeferred());
    EXPECT_EQ(texture->getRebuildCount(), 0u);
    expectPixel(frameOnceBack(scene, texture), 14, kSize - 14, 0xff0000ff);

    // Released while its decode runs: the decode ends first, nothing is left behind.
    ASSERT_TRUE(texture->returnToFile());
    EXPECT_NE(texture->getName(), 0u) << "the transparent stand-in";
    EXPECT_EQ(DeferredTextures::getReloadingCount(), 1u);
    scene->release();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(DeferredTextures::getReloadingCount(), 0u);
}

// Only pictures that are their file alone go back: one made from pixels in memory, one decoded
// from its file at once, and a deferred one whose pixels were replaced stay on the device.
TEST_F(DisplayTextureReturn, OnlyUnchangedDeferredTexturesGoBack) {
    Image image;
    image.initBlank(8, 8);
    Texture2D* fromFile =
        Texture2D::createWithFile(enginetest::writeSolidPng(dir.file("a.png"), 8, 8, 0xffffffff));
    Texture2D* fromMemory = Texture2D::createWithImage(image, true);
    Texture2D* updated = deferred("b.png", 0x0000ffff);
    ASSERT_TRUE(fromFile && fromMemory && updated);
    EXPECT_NE(updated->getName(), 0u);
    ASSERT_TRUE(updated->updatePixels(image));
    for (Texture2D* texture : {fromFile, fromMemory, updated}) {
        EXPECT_FALSE(texture->returnToFile());
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_FALSE(texture->isDeferred());
    }
}

// A file that no longer fits by the time the picture comes back (gone, not a picture, another
// size) gives what the first decode gives in that case: a logged error naming it and a
// transparent picture of the size known, never a crash; once the file is right it comes back.
TEST_F(DisplayTextureReturn, AFileThatNoLongerFitsGivesATransparentPictureAndAnError) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
    };
    const Case cases[] = {
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"not a picture", [](const std::string& path) { enginetest::writeText(path, "no PNG here"); }},
        {"another size", [](const std::string& path) { enginetest::writeSolidPng(path, 4, 4, 0xff0000ff); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D* texture =
            deferred(std::string("spoilt-") + std::to_string(&c - cases) + ".png", 0x00ff00ff);
        ASSERT_NE(texture, nullptr);
        Node* scene = Node::create();
        scene->retain();
        scene->addChild(spriteAt(texture, 10, 10));
        expectPixel(frame(scene), 14, kSize - 14, 0x00ff00ff);
        ASSERT_TRUE(texture->returnToFile());
        c.spoil(texture->getPath());

        testing::internal::CaptureStderr();
        const Image shown = frameOnceBack(scene, texture);
        const std::string log = testing::internal::GetCapturedStderr();
        expectPixel(shown, 14, kSize - 14, kBlack);
        EXPECT_NE(log.find(texture->getPath()), std::string::npos) << log;
        EXPECT_EQ(texture->getPixelsWide(), 8);
        EXPECT_FALSE(texture->isDeferred());

        enginetest::writeSolidPng(texture->getPath(), 8, 8, 0x0000ffff);
        ASSERT_TRUE(texture->returnToFile());
        expectPixel(frameOnceBack(scene, texture), 14, kSize - 14, 0x0000ffff);
        scene->release();
    }
}

// After a scene change, once the new scene has been shown for a couple of frames, the deferred
// pictures it did not draw go back; what it draws stays, pictures made otherwise stay, and one
// released meanwhile has simply left the list. Without a scene change nothing goes back.
TEST_F(DisplayTextureReturn, ASceneChangeSendsBackWhatTheNewSceneDoesNotDraw) {
    for (bool stillFrames : {false, true}) {
        SCOPED_TRACE(stillFrames ? "frames drawn only when changed" : "every frame drawn");
        Texture2D* oldOnly = deferred("old.png", 0xff0000ff);
        Texture2D* shared = deferred("shared.png", 0x00ff00ff);
        Texture2D* released = deferred("released.png", 0x0000ffff);
        Texture2D* hidden = deferred("hidden.png", 0xffff00ff);
        Texture2D* plain =
            Texture2D::createWithFile(enginetest::writeSolidPng(dir.file("plain.png"), 8, 8, 0xffffffff));
        ASSERT_TRUE(oldOnly && shared && released && hidden && plain);
        for (Texture2D* texture : {oldOnly, shared, hidden, plain}) texture->retain();
        const size_t listed = DeferredTextures::getCount();

        Scene* first = Scene::create();
        first->addChild(spriteAt(oldOnly, 0, 0));
        first->addChild(spriteAt(shared, 10, 0));
        first->addChild(spriteAt(released, 20, 0));  // held by this sprite alone
        first->addChild(spriteAt(plain, 30, 0));
        Sprite* hiddenSprite = spriteAt(hidden, 40, 0);
        first->addChild(hiddenSprite);
        Director::getInstance()->runWithScene(first);
        for (int i = 0; i < 5; ++i) step(stillFrames);
        // Hidden within the scene: no scene change, so it keeps its pixels however long.
        hiddenSprite->setVisible(false);
        for (int i = 0; i < 5; ++i) step(stillFrames);
        EXPECT_FALSE(hidden->isDeferred());
        EXPECT_FALSE(DeferredTextures::isPending());

        Scene* second = Scene::create();
        second->addChild(spriteAt(shared, 10, 10));
        Director::getInstance()->replaceScene(second);
        step(stillFrames);
        EXPECT_EQ(DeferredTextures::getCount(), listed - 1) << "the released texture is still listed";
        EXPECT_FALSE(oldOnly->isDeferred()) << "sent back before the new scene settled";
        for (uint64_t i = 1; i < DeferredTextures::kSettleFrames + 2; ++i) step(stillFrames);
        EXPECT_TRUE(oldOnly->isDeferred());
        EXPECT_TRUE(hidden->isDeferred());
        EXPECT_FALSE(shared->isDeferred());
        EXPECT_NE(plain->getName(), 0u);
        EXPECT_FALSE(DeferredTextures::isPending());
        expectPixel(frame(second), 14, kSize - 14, 0x00ff00ff);

        Director::getInstance()->reset();
        for (Texture2D* texture : {oldOnly, shared, hidden, plain}) texture->release();
    }
}

}  // namespace
