#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"

namespace engine {

class Texture2D;

// Textures by resource name, loaded at once or in the background.
//
// Names are resolved through FileUtils and cached by full path, so "pic/a.png" and its full path
// are the same entry. Background loads decode on worker threads (headless: read only the header)
// and finish on the main thread when pump() runs: the texture is created and cached there and the
// callbacks run there, in whatever order the workers finish. A synchronous addImage of a file
// whose background load is under way joins it instead of decoding the file a second time: it
// takes over a request no worker has started (a deferred one stays deferred) or waits for the
// worker decoding it; the callbacks still run in a later pump(). While requests are pending the cache
// pumps itself once per frame through the Director's scheduler; calling pump() directly (tests,
// loading screens) is also fine. The cache retains its textures.
// All members except the workers' own are main-thread only.
class TextureCache {
public:
    // Called on the main thread inside pump() with the cached texture, or null when the file is
    // missing or unreadable. It may start further loads.
    using Callback = std::function<void(Texture2D*)>;

    static TextureCache& getInstance();

    // Synchronous loading: the cached texture, or null (and a logged error) when it cannot be read.
    // A file requested in the background comes from that request (see above).
    Texture2D* addImage(const std::string& name);
    // Caches a texture made from a picture in memory under key (kept for a rebuild).
    Texture2D* addImage(const Image& image, const std::string& key);

    // Background loading. The callback is copied and runs once, inside a later pump(), even when
    // the texture is already cached. Requests for one file in flight share one decode.
    // With deferred, the worker reads only the picture's size and the texture decodes its pixels
    // the first time it is drawn (Texture2D::createDeferred): for pictures only later screens show.
    void addImageAsync(const std::string& name, Callback callback, bool deferred = false);
    // Drops the callbacks still waiting for name (the load itself still completes and caches).
    void unbindImageAsync(const std::string& name);
    void unbindAllImageAsync();
    // Finishes completed background loads; call once per frame on the main thread.
    void pump();
    // Requests whose callbacks have not run yet.
    int getPendingCount() const;

    // Lookup and removal.
    Texture2D* getTextureForKey(const std::string& name) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    // Releases textures nobody else holds.
    void removeUnusedTextures();
    // Number of cached textures.
    int getTextureCount() const { return static_cast<int>(_textures.size()); }

    // Stops the workers (waiting for the decode in progress) and drops unfinished requests.
    // Call before exit; later requests start the workers again.
    void shutdown();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

private:
    struct Job {
        std::string key;
        bool decode;
        bool deferred;
    };
    struct Result {
        std::string key;
        bool ok;
        int width;
        int height;
        Image image;
        std::string error;
        bool deferred = false;
    };

    TextureCache() = default;
    ~TextureCache();
    std::string keyFor(const std::string& name) const;
    void startWorkers();
    void schedulePump();
    void workerLoop();
    static Result run(const Job& job);
    // The background request for key, done now (taken from the queue or waited for); false when
    // there is none. Main thread.
    bool join(const std::string& key, Result& out);
    // The texture of a completed request, cached; null (and logged) when it failed.
    Texture2D* makeTexture(Result& result);
    void finish(Result& result);

    std::map<std::string, Texture2D*> _textures;
    // Callbacks per key waiting for a completion; main thread only.
    std::map<std::string, std::vector<Callback>> _waiting;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    // Signalled whenever a worker finishes a job.
    std::condition_variable _finished;
    std::deque<Job> _jobs;
    // Keys of the jobs the workers are running now.
    std::vector<std::string> _running;
    std::deque<Result> _done;
    std::vector<std::thread> _workers;
    bool _stopping = false;
};

}  // namespace engine
