#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class Texture2D;

// The textures created deferred (Texture2D::createDeferred), and the rule that sends their
// pixels back to their files when a new scene does not show them.
//
// Such a picture is large and shown only by some screens (a panel, a dialog); once decoded it
// would stay on the device for good, held by its sprite frames. So after each scene change
// (Director::getSceneChangeCount moves), once the new scene has been shown for kSettleFrames
// frames, every deferred texture that is decoded and was not drawn since the change goes back to
// its file (Texture2D::returnToFile); drawing it later decodes it again, in the background (see
// noteReloading). Textures made any other way are never touched.
//
// Use is known from a stamp: the renderer stamps a texture with getFrame() whenever it draws with
// it for real (never in its probing walk), and calls frameShown() once per frame shown. Per frame
// that is one counter read and compare; the list is only walked when a change has settled.
// Textures join the list when made and leave it in their destructor, so a texture released
// meanwhile is simply no longer there. Main thread only.
class DeferredTextures {
public:
    // Frames the new scene is shown for before what it did not draw goes back.
    static constexpr uint64_t kSettleFrames = 2;

    // The list (Texture2D keeps it up to date).
    static void add(Texture2D* texture);
    static void remove(Texture2D* texture);
    static size_t getCount();

    // The number of the frame being formed: what the renderer stamps a texture with.
    static uint64_t getFrame();
    // Called by the renderer after each frame it shows: drawn says whether the frame was drawn
    // (false: the screen kept the last one). Applies the rule above.
    static void frameShown(bool drawn);
    // Sends back every decoded texture of the list last drawn in frame `frame` or before; the
    // number sent back. (frameShown uses it; tests and tools may call it directly.)
    static int returnDrawnUpTo(uint64_t frame);
    // Whether a scene change is waiting for its frames to settle.
    static bool isPending();
    // Textures decoding their file again in the background (Texture2D::getName starts it):
    // frameShown uploads each one's pixels once its decode has finished, which makes the next
    // frame draw them.
    static void noteReloading(Texture2D* texture);
    static void noteReloaded(Texture2D* texture);
    static size_t getReloadingCount();
};

}  // namespace engine
