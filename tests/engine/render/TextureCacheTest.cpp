/*
 * Exercises picture loading and the shared texture cache with the graphics device marked as
 * unavailable, so textures have a size but a GL name of 0. The cache is a single instance for the
 * whole process, so the fixture empties it around each test. Small solid PNGs are written to a
 * temporary directory and loaded either at once or asynchronously. Asynchronous requests call back
 * only while the cache is pumped, directly or by the Director's main loop, so the tests keep
 * pumping until the result arrives or a two-second deadline passes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "RenderTestSupport.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using engine::Texture2D;
using engine::TextureCache;

namespace {

// Pumps the cache until nothing is pending or two seconds passed.
void pumpUntilIdle(TextureCache& cache) {
    // The deadline keeps a lost load from hanging the run: the loop ends and the caller's checks
    // then fail. A steady clock is not disturbed by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (cache.getPendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        cache.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class TextureHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a test makes its first texture.
        engine::GraphicsResource::setDeviceAvailable(false);
        TextureCache::getInstance().removeAllTextures();
    }
    void TearDown() override {
        // Test callbacks capture locals by reference, so no load may complete into a later test.
        // The next test uses the same instance again, so the cache must still accept work after a
        // shutdown.
        TextureCache::getInstance().shutdown();
        TextureCache::getInstance().removeAllTextures();
    }
    // A fixture is built for each test, and its members are destroyed after TearDown, so the
    // directory object outlives the cache shutdown.
    enginetest::TempDir dir;
};

TEST_F(TextureHeadless, SizeComesFromTheHeaderWithoutGL) {
    // Width and height differ so that swapping them would show.
    std::string png = enginetest::writeSolidPng(dir.file("a.png"), 37, 21, 0xff0000ff);
    int w = 0, h = 0;
    ASSERT_TRUE(engine::Image::readPngSize(png, w, h));
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 21);

    Texture2D* texture = TextureCache::getInstance().addImage(png);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 37);
    EXPECT_EQ(texture->getPixelsHigh(), 21);
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(TextureCache::getInstance().addImage(png), texture) << "cached by path";
}

TEST_F(TextureHeadless, BadFilesGiveErrorsNotTextures) {
    // In a PNG the width and height end at byte 24. The text is longer than that, so its length
    // alone does not give it away, while the second file stops inside the signature.
    std::string text =
        enginetest::writeText(dir.file("text.png"), "not a picture at all, longer than 24 bytes");
    std::string shortFile = enginetest::writeText(dir.file("short.png"), "\x89PNG");
    for (const std::string& path : {text, shortFile, dir.file("missing.png")}) {
        std::string error;
        EXPECT_EQ(Texture2D::createWithFile(path, &error), nullptr) << path;
        // The message has to name the file that failed.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(TextureCache::getInstance().addImage(path), nullptr);
    }
    engine::Image image;
    std::string error;
    EXPECT_FALSE(image.initWithFile(text, &error));
    EXPECT_NE(error.find("not a readable picture"), std::string::npos) << error;
}

TEST_F(TextureHeadless, AsyncLoadsFinishOnPumpInAnyOrder) {
    TextureCache& cache = TextureCache::getInstance();
    std::map<std::string, std::pair<int, int>> sizes;
    for (int i = 0; i < 8; ++i) {
        std::string path = dir.file("t" + std::to_string(i) + ".png");
        // Every file gets its own size, for example 13 × 23 for t3.png, so a texture handed to the
        // wrong callback is noticed.
        enginetest::writeSolidPng(path, 10 + i, 20 + i, 0x00ff00ff);
        sizes[path] = {10 + i, 20 + i};
    }
    std::map<std::string, Texture2D*> results;
    std::vector<std::string> order;
    for (const auto& [path, size] : sizes) {
        // The callback runs later, inside pump, when this iteration's path binding is gone, so it
        // keeps a copy. It holds results and order by reference, and both must live until pumping
        // ends.
        cache.addImageAsync(path, [&, path = path](Texture2D* t) {
            results[path] = t;
            order.push_back(path);
        });
    }
    // A second request for a file in flight shares the decode.
    Texture2D* duplicate = nullptr;
    int duplicateCalls = 0;
    cache.addImageAsync(sizes.begin()->first, [&](Texture2D* t) {
        duplicate = t;
        ++duplicateCalls;
    });
    // A missing file completes with null, through the same path.
    bool missingCalled = false;
    // Starts as a non-null marker that is never dereferenced, so a null afterwards proves that the
    // callback stored it.
    Texture2D* missing = reinterpret_cast<Texture2D*>(1);
    cache.addImageAsync(dir.file("nope.png"), [&](Texture2D* t) {
        missingCalled = true;
        missing = t;
    });
    EXPECT_TRUE(results.empty()) << "callbacks run only inside pump";
    // Pending counts requests, not files: eight loads, the duplicate and the missing file make 10.
    EXPECT_EQ(cache.getPendingCount(), 10);

    pumpUntilIdle(cache);
    ASSERT_EQ(results.size(), sizes.size());
    for (const auto& [path, size] : sizes) {
        ASSERT_NE(results[path], nullptr) << path;
        EXPECT_EQ(results[path]->getPixelsWide(), size.first);
        EXPECT_EQ(results[path]->getPixelsHigh(), size.second);
        EXPECT_EQ(cache.getTextureForKey(path), results[path]);
    }
    // A callback run twice would only overwrite its map entry, but it would lengthen this vector.
    EXPECT_EQ(order.size(), sizes.size()) << "each callback ran once";
    EXPECT_EQ(duplicateCalls, 1);
    EXPECT_EQ(duplicate, results[sizes.begin()->first]);
    EXPECT_TRUE(missingCalled);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(cache.getPendingCount(), 0);
}

TEST_F(TextureHeadless, CachedTextureStillCompletesOnNextPumpAndCallbacksMayChain) {
    TextureCache& cache = TextureCache::getInstance();
    std::string a = enginetest::writeSolidPng(dir.file("a.png"), 4, 4, 0xffffffff);
    std::string b = enginetest::writeSolidPng(dir.file("b.png"), 8, 2, 0xffffffff);
    Texture2D* cached = cache.addImage(a);
    ASSERT_NE(cached, nullptr);

    Texture2D* gotA = nullptr;
    Texture2D* gotB = nullptr;
    // The nested request must already count as pending when pump returns, or pumpUntilIdle would
    // stop before b.png is delivered.
    cache.addImageAsync(a, [&](Texture2D* t) {
        gotA = t;
        // Starting a load from inside a completion is allowed.
        cache.addImageAsync(b, [&](Texture2D* tb) { gotB = tb; });
    });
    EXPECT_EQ(gotA, nullptr) << "not called synchronously";
    pumpUntilIdle(cache);
    EXPECT_EQ(gotA, cached);
    ASSERT_NE(gotB, nullptr);
    EXPECT_EQ(gotB->getPixelsWide(), 8);
}

TEST_F(TextureHeadless, TheFrameLoopPumpsPendingLoads) {
    // The Director is shared as well, so it is reset before and after the test to keep state from
    // passing between tests.
    engine::Director::getInstance()->reset();
    std::string a = enginetest::writeSolidPng(dir.file("a.png"), 6, 7, 0xffffffff);
    Texture2D* got = nullptr;
    TextureCache::getInstance().addImageAsync(a, [&](Texture2D* t) { got = t; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Waits on the result and never calls pump itself, so only mainLoop can have delivered the
    // texture.
    while (!got && std::chrono::steady_clock::now() < deadline) {
        engine::Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getPixelsHigh(), 7);
    engine::Director::getInstance()->reset();
}

TEST_F(TextureHeadless, UnbindDropsCallbacksButKeepsTheTexture) {
    TextureCache& cache = TextureCache::getInstance();
    std::string a = enginetest::writeSolidPng(dir.file("a.png"), 3, 5, 0xffffffff);
    bool called = false;
    cache.addImageAsync(a, [&](Texture2D*) { called = true; });
    cache.unbindImageAsync(a);
    EXPECT_EQ(cache.getPendingCount(), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // pumpUntilIdle would return at once here, because unbinding has already brought the count to
    // 0 while the load goes on. The loop therefore waits for the texture to appear in the cache.
    while (!cache.getTextureForKey(a) && std::chrono::steady_clock::now() < deadline) {
        cache.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(called);
    ASSERT_NE(cache.getTextureForKey(a), nullptr);
    EXPECT_EQ(cache.getTextureForKey(a)->getPixelsHigh(), 5);
}

TEST_F(TextureHeadless, RemovingTexturesReleasesOnlyUnused) {
    TextureCache& cache = TextureCache::getInstance();
    Texture2D* kept = cache.addImage(enginetest::writeSolidPng(dir.file("k.png"), 2, 2, 0xffffffff));
    cache.addImage(enginetest::writeSolidPng(dir.file("u.png"), 2, 2, 0xffffffff));
    // This reference marks the texture as in use. Once the pool is cleared, u.png is held by the
    // cache alone and can be removed, while k.png has the test's reference too.
    kept->retain();
    // Until the frame ends the autorelease pool still holds the new textures.
    engine::AutoreleasePool::getInstance().clear();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureCount(), 1);
    EXPECT_EQ(cache.getTextureForKey(dir.file("k.png")), kept);
    cache.removeTexture(kept);
    EXPECT_EQ(cache.getTextureCount(), 0);
    // Removing a texture gives up the cache's reference only, so the test's own is left and has to
    // be released last.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

}  // namespace
