// Config: the shared textures and the effect shader programs.
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/config/Config.h"

namespace {

constexpr const char* kThumbHighlight = "pic/ball/thumb_high_light.png";

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// Compiles one program; a failure is reported and the (unlinked) program returned all the same.
engine::ShaderProgram* compileProgram(const ProgramInfo& info, bool& failed) {
    engine::ShaderProgram* program = engine::ShaderProgram::createWithSources(
        engine::StandardShaders::positionTextureColorVert, info.source);
    // The link state counts only when the current renderer runs in OpenGL mode. With no renderer
    // yet, or in another mode, failed stays false and nothing is reported. The test for a current
    // renderer has to come first, because the next one calls a method on it.
    failed = engine::Renderer::getCurrent() &&
             engine::Renderer::getCurrent()->getMode() == engine::Renderer::Mode::OpenGL &&
             !program->isLinked();
    if (failed)
        std::fprintf(stderr, "rackmoor: shader program '%s' failed, drawing it plain: %s\n",
                     info.name.c_str(), program->getErrorLog().c_str());
    return program;
}

}  // namespace

// Indexed by ball number, so the order of the entries matters: entry 8 must stay the picture of
// ball 8. getBallTextureName relies on exactly 16 entries for its range test.
const char* const Config::ballTexture[16] = {
    "pic/ball/0.png",  "pic/ball/1.png",  "pic/ball/2.png",  "pic/ball/3.png",
    "pic/ball/4.png",  "pic/ball/5.png",  "pic/ball/6.png",  "pic/ball/7.png",
    "pic/ball/8.png",  "pic/ball/9.png",  "pic/ball/10.png", "pic/ball/11.png",
    "pic/ball/12.png", "pic/ball/13.png", "pic/ball/14.png", "pic/ball/15.png",
};

// The values after the name are plain, loaded and later, in that order. An entry with only three
// values leaves later false. loaded has to start as false, or isAllTextureLoaded would count a
// texture whose load has not finished.
std::vector<LoadTextureInfo> Config::textureList = {
    {"pic/a", false, false},
    {"pic/b", false, false, true},  // the later entries are shown by dialogs and panels, not the match
    {"pic/c", false, false, true},
    {"ui/a", false, false},
    {"ui/b", false, false, true},  // the flag sheet: only panels opened later show it
    {"pic/snk/win_back", true, false, true},
    {"pic/game/game_table1", true, false},  // see deferMatchPictures
};

const char* const Config::roll_ball_fsh = engine::EffectShaders::roll_ball_fsh;
const char* const Config::ball_thumb_fsh = engine::EffectShaders::ball_thumb_fsh;
const char* const Config::blur_fsh = engine::EffectShaders::blur_fsh;
const char* const Config::blur_plus_fsh = engine::EffectShaders::blur_plus_fsh;

// Keep this list below the four source pointers it copies: statics in one source file are
// initialised in the order they are written. loadProgram walks the list to fill the program cache,
// and the listener set by resetProgram walks it again to find programs by name.
std::vector<ProgramInfo> Config::programInfos = {
    {engine::EffectShaders::kBallRoll, Config::roll_ball_fsh},
    {engine::EffectShaders::kBallThumb, Config::ball_thumb_fsh},
    {engine::EffectShaders::kBlur, Config::blur_fsh},
    {engine::EffectShaders::kBlurPlus, Config::blur_plus_fsh},
};

// Kept so that resetProgram can take the earlier listener off the dispatcher before it adds a new
// one.
engine::RefPtr<engine::EventListenerCustom> Config::_rendererRecreatedListener;

// --- Textures ---------------------------------------------------------------------------------

void Config::loadAllTexture() {
    for (LoadTextureInfo& info : textureList) loadTexture(info);
}

// Starts one background load; the name gives both paths, so "pic/a" loads pic/a.png and then reads
// its frames from pic/a.plist. The result arrives in the callback, which also sets the loaded
// flag.
void Config::loadTexture(LoadTextureInfo& info) {
    const std::string name = info.name;
    const bool plain = info.plain;
    // The callback captures copies of the name and the plain flag, not info, because the entry
    // that info refers to may have moved by the time the load ends.
    auto finished = [name, plain](engine::Texture2D* texture) {
        // A failed load is only reported. The entry is still marked as loaded below and the event
        // still goes out, so one missing picture does not keep isAllTextureLoaded false for good.
        if (!texture) {
            std::fprintf(stderr, "rackmoor: shared texture %s.png could not be loaded\n", name.c_str());
        } else if (!plain) {
            engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
            if (!frames.addSpriteFramesWithFile(name + ".plist", texture))
                std::fprintf(stderr, "rackmoor: atlas %s.plist: %s\n", name.c_str(),
                             frames.getLastError().c_str());
            // The frames hold the texture from now on.
            engine::TextureCache::getInstance().removeTexture(texture);
        }
        // Looked up by name: the entry may have moved if the list was changed meanwhile.
        for (LoadTextureInfo& entry : textureList)
            if (entry.name == name) entry.loaded = true;
        // Sent after the flag is set, so a listener that calls isAllTextureLoaded already sees
        // this texture counted. It goes out once for each finished load, not once for the whole
        // list.
        dispatcher()->dispatchCustomEvent(kEventTextureLoaded);
    };
    // What only later screens show is decoded when first drawn, so it costs no memory before.
    engine::TextureCache::getInstance().addImageAsync(name + ".png", finished, info.later);
}

// Has to run before loadAllTexture: loadTexture passes the later flag on when it starts the load,
// and a change after that has no effect on it.
void Config::deferMatchPictures() {
    for (LoadTextureInfo& info : textureList)
        if (info.name == "pic/game/game_table1") info.later = true;
}

bool Config::isAllTextureLoaded() {
    for (const LoadTextureInfo& info : textureList)
        if (!info.loaded) return false;
    return true;
}

// A number outside 0 to 15 falls back to entry 0, so both -1 and 16 give "pic/ball/0.png".
const char* Config::getBallTextureName(int num) {
    return ballTexture[num >= 0 && num < 16 ? num : 0];
}

// --- Shader programs --------------------------------------------------------------------------

int Config::loadProgram() {
    // Counts the programs that compileProgram reports as failed; 0 means that none was.
    int failures = 0;
    for (const ProgramInfo& info : programInfos) {
        bool failed = false;
        engine::ShaderProgram* program = compileProgram(info, failed);
        // Sixteen balls with their own rotation uniforms then share one draw call.
        if (program && info.name == engine::EffectShaders::kBallRoll) program->setStatesMergeable(true);
        // A program that failed is cached too, so lookups by name still find it and the listener
        // from resetProgram can reload it later.
        engine::ProgramCache::getInstance().addProgram(program, info.name);
        failures += failed ? 1 : 0;
    }
    return failures;
}

void Config::resetProgram() {
    // Removing the earlier listener first makes repeated calls harmless; otherwise one renderer
    // restart would run the reload loop and send the event several times.
    if (_rendererRecreatedListener) dispatcher()->removeEventListener(_rendererRecreatedListener.get());
    _rendererRecreatedListener = engine::EventListenerCustom::create(
        engine::Renderer::kEventRendererRecreated, [](engine::EventCustom*) {
            // The renderer rebuilds every program it knows; one that still is not linked gets
            // one more try from its sources.
            for (const ProgramInfo& info : programInfos) {
                engine::ShaderProgram* program = engine::ProgramCache::getInstance().getProgram(info.name);
                if (program && !program->isLinked()) program->reload();
            }
            // Sent after the loop, so listeners react when the reload attempts are over.
            dispatcher()->dispatchCustomEvent(kEventResetProgram);
        });
    dispatcher()->addEventListenerWithFixedPriority(_rendererRecreatedListener.get(), 1);
}

// The cache is asked first, and on a hit the fragment source is not used at all. On a miss the
// program is compiled and stored under the key, so the next call finds it. The failed flag is
// dropped here because compileProgram has already reported the problem.
engine::ShaderProgram* Config::cachedProgram(const char* key, const char* fragment) {
    engine::ProgramCache& cache = engine::ProgramCache::getInstance();
    if (engine::ShaderProgram* program = cache.getProgram(key)) return program;
    bool failed = false;
    engine::ShaderProgram* program = compileProgram({key, fragment}, failed);
    if (program) cache.addProgram(program, key);
    return program;
}

void Config::setBallThumbProgram(engine::Sprite* sprite) {
    if (!sprite) return;
    // Goes through cachedProgram, so this also works when loadProgram has not run yet. A new state
    // is created on each call, which gives every sprite its own uniform values while the program
    // is shared.
    engine::ShaderProgram* program = cachedProgram(engine::EffectShaders::kBallThumb, ball_thumb_fsh);
    engine::ProgramState* state = engine::ProgramState::create(program);
    state->setUniformTexture("u_texture1", engine::TextureCache::getInstance().addImage(kThumbHighlight));
    sprite->setProgramState(state);
}
