// One frame of the match screen's drawing, built from the game's own resources (build*/res):
// the table picture, sixteen ball shadows, sixteen balls through the sphere-rolling program (each
// with its own picture and rotation), the cue and its shadow, 60 interface sprites from the
// atlases and three labels (two bitmap fonts, one TrueType). Measures the CPU time of building and
// issuing the frame and reports the draw calls. GL runs under Xvfb (or SDL's offscreen driver);
// the headless case measures the scene walk and batching alone.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

using namespace engine;

namespace {

// Interface pictures of a match screen (the atlases hold them all).
const char* const kInterfaceFrames[] = {
    "btn_pause.png",       "btn_setting.png", "force_back.png",       "force_bar.png", "tuning_back.png",
    "ball_slots_back.png", "shot_point.png",  "avatar_tips_back.png", "border.png",    "border2.png"};

// res/ beside the build folder that holds this benchmark (build*/bench/..).
bool findResources() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path root = exe.parent_path().parent_path();
    if (!std::filesystem::is_directory(root / "res" / "pic", ec)) return false;
    FileUtils::getInstance().setResourceRoot(root.string());
    FileUtils::getInstance().setSearchPaths({"res"});
    return true;
}

Node* buildScene(std::vector<ProgramState*>& balls) {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile("pic/a.plist");
    ShaderProgram* roll = ProgramCache::getInstance().getProgram(EffectShaders::kBallRoll);
    if (!roll) {
        roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                EffectShaders::roll_ball_fsh);
        ProgramCache::getInstance().addProgram(roll, EffectShaders::kBallRoll);
    }
    // As the game marks it: the balls' uniforms travel with their vertices.
    roll->setStatesMergeable(true);
    Node* scene = Node::create();
    scene->retain();
    auto add = [&](Node* parent, Node* node, float x, float y) {
        if (!node) return;
        node->setPosition(Vec2(x, y));
        parent->addChild(node);
    };

    Node* table = Node::create();
    table->setScale(0.86f);
    table->setPosition(Vec2(80, 20));
    scene->addChild(table);
    add(table, Sprite::create("pic/game/game_table1.png"), 612, 342);
    // Shadows under every ball, then the balls (as the table panel orders them by z).
    for (int i = 0; i < 16; ++i)
        add(table, Sprite::createWithSpriteFrameName("shadow.png"), 180 + 55 * i, 300 - 6);
    for (int i = 0; i < 16; ++i) {
        Sprite* ball = Sprite::create("pic/ball/" + std::to_string(i) + ".png");
        if (!ball) continue;
        ball->setScale(40.0f / 64.0f);
        ProgramState* state = ProgramState::create(roll);
        state->setUniformFloat("brightness", 1.0f);
        state->setUniformFloat("radius", 17.0f);
        state->setUniformVec3("light", -0.36f, -0.46f, 0.81f);
        ball->setProgramState(state);
        balls.push_back(state);
        add(table, ball, 180 + 55 * (i % 16), 300 + 4 * (i % 3));
    }
    add(table, Sprite::createWithSpriteFrameName("cue_shadow.png"), 300, 200);
    add(table, Sprite::createWithSpriteFrameName("cue.png"), 310, 210);

    for (int i = 0; i < 60; ++i) {
        const char* frame = kInterfaceFrames[i % (sizeof kInterfaceFrames / sizeof kInterfaceFrames[0])];
        add(scene, Sprite::createWithSpriteFrameName(frame), 20.0f + 20 * i, 680.0f - 10 * (i % 7));
    }
    add(scene, TextBMFont::create("12 : 7", "pic/fnt/score.fnt"), 640, 690);
    add(scene, TextBMFont::create("Your turn", "pic/fnt/arial.fnt"), 640, 640);
    add(scene, Text::create("Robot - Hard", "ui/Arial.ttf", 24), 1100, 690);
    return scene;
}

void runFrames(benchmark::State& state, Renderer& renderer) {
    if (!findResources()) {
        state.SkipWithError("no res/ beside the build folder: build the assets first");
        return;
    }
    std::vector<ProgramState*> balls;
    Node* scene = buildScene(balls);
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state) {
        // Each ball turns a little every frame, as on the table.
        matrix[0] = matrix[5] = 0.99f;
        for (ProgramState* ball : balls) ball->setUniformMat4("rotate", matrix);
        renderer.drawFrame(scene);
    }
    state.counters["draw_calls"] = renderer.getDrawCallCount();
    state.counters["balls"] = static_cast<double>(balls.size());
    scene->release();
    SpriteFrameCache::getInstance().removeSpriteFrames();
    TextureCache::getInstance().removeAllTextures();
    ProgramCache::getInstance().removeAllPrograms();
}

void BM_RenderFrameGL(benchmark::State& state) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            state.SkipWithError("no video driver");
            return;
        }
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    {
        GraphicsResource::setDeviceAvailable(true);
        Renderer renderer(Renderer::Mode::OpenGL);
        if (!renderer.init()) {
            state.SkipWithError("renderer did not start");
        } else {
            Renderer::setCurrent(&renderer);
            renderer.setFramebufferSize(1280, 720);
            renderer.setVisibleRect(Vec2(0, 0), Size(1280, 720));
            runFrames(state, renderer);
            Renderer::setCurrent(nullptr);
        }
    }
    Director::getInstance()->reset();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_RenderFrameGL)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameHeadless(benchmark::State& state) {
    GraphicsResource::setDeviceAvailable(false);
    Renderer renderer(Renderer::Mode::Headless);
    renderer.init();
    renderer.setVisibleRect(Vec2(0, 0), Size(1280, 720));
    runFrames(state, renderer);
    Director::getInstance()->reset();
}
BENCHMARK(BM_RenderFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
