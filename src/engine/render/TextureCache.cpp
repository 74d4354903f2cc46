/*
 * Hands out one retained texture per full path, loaded on the spot or by worker threads. A
 * background request goes from _jobs to a worker, which leaves a Result in _done; pump() then
 * takes it on the main thread, creates and caches the texture and runs the callbacks. _mutex
 * guards the state shared with the workers (_jobs, _running, _done, _stopping), while _textures
 * and _waiting belong to the main thread and are not locked. No callback runs with the mutex held,
 * because callbacks may call back into the cache.
 */
#include "engine/render/TextureCache.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scheduler.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Two workers: decoding is the slow part, and a pair keeps the loading screen short without
// competing with the main thread.
constexpr int kWorkerCount = 2;
constexpr const char* kPumpKey = "engine.TextureCache.pump";

}  // namespace

TextureCache& TextureCache::getInstance() {
    // Never destroyed: textures must not be released after the graphics context is gone.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

TextureCache::~TextureCache() {
    // A std::thread destroyed while still joinable ends the program, so the workers are joined
    // first.
    shutdown();
}

std::string TextureCache::keyFor(const std::string& name) const {
    return FileUtils::getInstance().fullPathForFilename(name);
}

Texture2D* TextureCache::addImage(const std::string& name) {
    std::string key = keyFor(name);
    if (key.empty()) {
        std::fprintf(stderr, "TextureCache: %s: file not found\n", name.c_str());
        return nullptr;
    }
    if (Texture2D* cached = getTextureForKey(key)) return cached;
    Result joined;
    // join also returns false when this runs in a callback of the pump() that has already taken
    // the key's result out of _done. The file is then loaded below, and finish() later finds it
    // cached.
    if (_waiting.count(key) && join(key, joined)) {
        Texture2D* texture = makeTexture(joined);
        // The callbacks of the request run at the next pump, as they would have; the texture is
        // cached by then.
        std::lock_guard<std::mutex> lock(_mutex);
        // (A failure was reported just now; the callbacks get null without a second report.)
        _done.push_back(Result{key, texture != nullptr, 0, 0, Image(), ""});
        return texture;
    }
    std::string error;
    Texture2D* texture = Texture2D::createWithFile(key, &error);
    if (!texture) {
        std::fprintf(stderr, "TextureCache: %s\n", error.c_str());
        return nullptr;
    }
    texture->retain();
    _textures[key] = texture;
    return texture;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    // There is no file to read again after a lost context, so the texture keeps its own copy of
    // the pixels.
    Texture2D* texture = Texture2D::createWithImage(image, true);
    if (!texture) return nullptr;
    texture->retain();
    auto it = _textures.find(key);
    if (it != _textures.end()) {
        // Only the cache's reference to the replaced texture is dropped; other holders keep the
        // old one.
        it->second->release();
        it->second = texture;
    } else {
        _textures.emplace(key, texture);
    }
    return texture;
}

void TextureCache::schedulePump() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler->isScheduled(kPumpKey, this)) return;
    scheduler->schedule(
        [this](float) {
            pump();
            // The pump stops itself when no callback is waiting; the next addImageAsync schedules
            // it again.
            if (_waiting.empty()) Director::getInstance()->getScheduler()->unschedule(kPumpKey, this);
        },
        this, 0.0f, false, kPumpKey);
}

void TextureCache::addImageAsync(const std::string& name, Callback callback, bool deferred) {
    schedulePump();
    std::string key = keyFor(name);
    if (key.empty()) {
        // Reported through the same path as a failed decode, at the next pump.
        std::lock_guard<std::mutex> lock(_mutex);
        // With no full path to use, the request is filed under the plain name. unbindImageAsync
        // falls back to the same key.
        _waiting[name].push_back(std::move(callback));
        _done.push_back(Result{name, false, 0, 0, Image(), name + ": file not found"});
        return;
    }
    auto& waiting = _waiting[key];
    // Callbacks already waiting mean the key was requested before, so this one only joins the
    // list: three requests in a row make one job and three callbacks.
    bool inFlight = !waiting.empty();
    waiting.push_back(std::move(callback));
    if (inFlight) return;
    std::lock_guard<std::mutex> lock(_mutex);
    if (_textures.count(key)) {
        // A cached texture still answers through pump(), so a callback never runs inside
        // addImageAsync. The Result carries no picture because finish() looks the texture up by
        // key.
        _done.push_back(Result{key, true, 0, 0, Image(), ""});
        return;
    }
    _jobs.push_back(Job{key, GraphicsResource::isDeviceAvailable() && !deferred, deferred});
    // Called with _mutex held, so the new threads wait at their first lock until this function
    // returns.
    if (_workers.empty()) startWorkers();
    _wake.notify_one();
}

void TextureCache::startWorkers() {
    _stopping = false;
    for (int i = 0; i < kWorkerCount; ++i) _workers.emplace_back([this] { workerLoop(); });
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // Tested before the queue, so a stopping worker takes no further job.
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // Listed under the same lock that removed the job from the queue, so join() finds the
            // key in one place or the other.
            _running.push_back(job.key);
        }
        Result result = run(job);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The result is stored and the key leaves _running under one lock. A join() that sees
            // the key gone can therefore rely on the result being in _done already.
            _done.push_back(std::move(result));
            _running.erase(std::find(_running.begin(), _running.end(), job.key));
        }
        _finished.notify_all();
    }
}

TextureCache::Result TextureCache::run(const Job& job) {
    Result result{job.key, false, 0, 0, Image(), "", job.deferred};
    if (job.decode) {
        result.ok = result.image.initWithFile(job.key, &result.error);
        result.width = result.image.getWidth();
        result.height = result.image.getHeight();
    } else {
        // Only the size is filled in; result.image stays empty, which is how makeTexture tells
        // this case from a decoded one.
        result.ok = Image::readPngSize(job.key, result.width, result.height, &result.error);
    }
    return result;
}

bool TextureCache::join(const std::string& key, Result& out) {
    std::unique_lock<std::mutex> lock(_mutex);
    auto queued = std::find_if(_jobs.begin(), _jobs.end(), [&](const Job& job) { return job.key == key; });
    if (queued != _jobs.end()) {
        // Copied before the erase destroys it. Once it is off the queue no worker can take it, so
        // it runs here without the lock and the workers are not held up.
        const Job job = *queued;
        _jobs.erase(queued);
        lock.unlock();
        out = run(job);
        return true;
    }
    _finished.wait(lock, [&] { return std::find(_running.begin(), _running.end(), key) == _running.end(); });
    auto done =
        std::find_if(_done.begin(), _done.end(), [&](const Result& result) { return result.key == key; });
    if (done == _done.end()) return false;
    out = std::move(*done);
    _done.erase(done);
    return true;
}

void TextureCache::pump() {
    std::deque<Result> done;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Swapped out so that the lock is free while callbacks run; one that calls addImageAsync
        // locks _mutex again, which would deadlock. Results arriving meanwhile wait for the next
        // pump.
        done.swap(_done);
    }
    for (Result& result : done) finish(result);
    // The decoded pictures were freed after upload, but the workers' heaps keep that memory
    // until asked: hand it back once the last load of a batch is done.
    if (!done.empty() && getPendingCount() == 0) malloc_trim(0);
}

// Callers check first that the key has no cached texture, since the assignment to _textures would
// otherwise lose a retained pointer. A decoded 256 x 128 picture has an image width above 0 and is
// uploaded; a header-only result has image width 0 and becomes a deferred or size-only texture.
Texture2D* TextureCache::makeTexture(Result& result) {
    Texture2D* texture = nullptr;
    if (result.ok) {
        // Made in the state the device is in now: a decode finished headless-to-GL still uploads.
        texture = result.image.getWidth() > 0 ? Texture2D::createWithFileImage(result.image, result.key)
                  : result.deferred           ? Texture2D::createDeferred(result.key, &result.error)
                                    : Texture2D::createWithSize(result.width, result.height, result.key);
        if (texture) {
            texture->retain();
            _textures[result.key] = texture;
        }
    }
    if (!texture) std::fprintf(stderr, "TextureCache: %s\n", result.error.c_str());
    return texture;
}

void TextureCache::finish(Result& result) {
    Texture2D* texture = getTextureForKey(result.key);
    if (!texture && result.ok) texture = makeTexture(result);
    // A failure inside makeTexture has been logged there, and a joined failure comes with an empty
    // error, so neither is reported twice.
    if (!texture && !result.ok && !result.error.empty())
        std::fprintf(stderr, "TextureCache: %s\n", result.error.c_str());
    auto it = _waiting.find(result.key);
    if (it == _waiting.end()) return;
    // The list is moved out and its entry erased before the calls, because a callback may request
    // the same key again and change _waiting.
    std::vector<Callback> callbacks = std::move(it->second);
    _waiting.erase(it);
    for (Callback& callback : callbacks) {
        if (callback) callback(texture);
    }
}

int TextureCache::getPendingCount() const {
    int count = 0;
    // Counts callbacks, not files: two waiting for one file and one for another give 3.
    for (const auto& [key, callbacks] : _waiting) count += static_cast<int>(callbacks.size());
    return count;
}

void TextureCache::unbindImageAsync(const std::string& name) {
    std::string key = keyFor(name);
    _waiting.erase(key.empty() ? name : key);
}

void TextureCache::unbindAllImageAsync() {
    _waiting.clear();
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
    // The name is tried as it stands first, which finds full paths and the keys of in-memory
    // pictures without a file lookup.
    auto it = _textures.find(name);
    if (it == _textures.end()) {
        std::string key = keyFor(name);
        if (key.empty() || key == name) return nullptr;
        it = _textures.find(key);
        if (it == _textures.end()) return nullptr;
    }
    return it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    if (Texture2D* texture = getTextureForKey(name)) removeTexture(texture);
}

void TextureCache::removeAllTextures() {
    // The map is emptied before the first release, so nothing that runs during a release can find
    // a texture about to go.
    auto textures = std::move(_textures);
    _textures.clear();
    for (auto& [key, texture] : textures) texture->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::shutdown() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // Joined without the lock, because a worker in the middle of a decode needs it to store its
    // result. That result is dropped below with the waiting callbacks, which never run; cached
    // textures stay.
    for (std::thread& worker : _workers) worker.join();
    _workers.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    _running.clear();
    _done.clear();
    _waiting.clear();
    _stopping = false;
}

}  // namespace engine
