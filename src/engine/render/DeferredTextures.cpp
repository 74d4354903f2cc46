#include "engine/render/DeferredTextures.h"

#include <malloc.h>

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

struct State {
    std::vector<Texture2D*> textures;
    std::vector<Texture2D*> reloading;
    std::vector<Texture2D*> finished;  // kept for its capacity: no allocation per frame
    // The frame being formed; stamps of frames before the first are 0.
    uint64_t frame = 1;
    uint64_t seenSceneChanges = 0;
    bool pending = false;
    // Last frame the old scene may have drawn in; frames after it show the new scene.
    uint64_t changedAfter = 0;
    bool drawnSinceChange = false;
};

State& state() {
    // Never destroyed: textures released at exit still leave the list.
    static State* s = new State();
    return *s;
}

}  // namespace

void DeferredTextures::add(Texture2D* texture) {
    if (texture) state().textures.push_back(texture);
}

void DeferredTextures::remove(Texture2D* texture) {
    std::vector<Texture2D*>& list = state().textures;
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

size_t DeferredTextures::getCount() {
    return state().textures.size();
}

uint64_t DeferredTextures::getFrame() {
    return state().frame;
}

bool DeferredTextures::isPending() {
    return state().pending;
}

void DeferredTextures::noteReloading(Texture2D* texture) {
    std::vector<Texture2D*>& list = state().reloading;
    if (texture && std::find(list.begin(), list.end(), texture) == list.end()) list.push_back(texture);
}

void DeferredTextures::noteReloaded(Texture2D* texture) {
    std::vector<Texture2D*>& list = state().reloading;
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

size_t DeferredTextures::getReloadingCount() {
    return state().reloading.size();
}

void DeferredTextures::frameShown(bool drawn) {
    State& s = state();
    if (!s.reloading.empty()) {
        // finishReload leaves the list, so walk a copy.
        s.finished.assign(s.reloading.begin(), s.reloading.end());
        for (Texture2D* texture : s.finished) texture->finishReload(false);
    }
    const uint64_t changes = Director::getInstance()->getSceneChangeCount();
    if (changes != s.seenSceneChanges) {
        // The scene switched in this frame's main loop, before it was drawn: this frame is the
        // new scene's first.
        s.seenSceneChanges = changes;
        s.pending = true;
        s.changedAfter = s.frame - 1;
        s.drawnSinceChange = false;
    }
    if (s.pending) {
        s.drawnSinceChange = s.drawnSinceChange || drawn;
        // A frame left on the screen shows what the last drawn one drew, so it counts only once
        // the new scene has been drawn at least once.
        if (s.drawnSinceChange && s.frame >= s.changedAfter + kSettleFrames) {
            s.pending = false;
            returnDrawnUpTo(s.changedAfter);
        }
    }
    ++s.frame;
}

int DeferredTextures::returnDrawnUpTo(uint64_t frame) {
    int returned = 0;
    for (Texture2D* texture : state().textures)
        if (texture->getLastDrawnFrame() <= frame && texture->returnToFile()) ++returned;
    // The device's copy of a large picture was one large block: hand the memory back now.
    if (returned > 0) malloc_trim(0);
    return returned;
}

}  // namespace engine
