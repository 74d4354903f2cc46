// One frame of the match screen's drawing: 16 sprites with the sphere-rolling program (each
// with its own uniforms) and 60 interface sprites from one atlas texture. Measures the CPU time
// of building and issuing the frame and reports the draw calls. GL runs under Xvfb (or SDL's
// offscreen driver); the headless case measures batching alone.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

// Builds the frame's scene: balls first (one program state each), then the interface.
Node* buildScene(std::vector<ProgramState*>& states) {
    Image ballPicture, atlasPicture;
    ballPicture.initBlank(64, 64);
    atlasPicture.initBlank(256, 256);
    Texture2D* ball = Texture2D::createWithImage(ballPicture, false);
    Texture2D* atlas = Texture2D::createWithImage(atlasPicture, false);
    ShaderProgram* roll =
        ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert, EffectShaders::roll_ball_fsh);
    Node* scene = Node::create();
    scene->retain();
    for (int i = 0; i < 16; ++i) {
        Sprite* sprite = Sprite::createWithTexture(ball);
        sprite->setPosition(Vec2(100.0f + 60 * (i % 8), 200.0f + 60 * (i / 8)));
        sprite->setScale(0.6f);
        ProgramState* state = ProgramState::create(roll);
        state->setUniformFloat("brightness", 0.8f);
        state->setUniformFloat("radius", 20.0f);
        state->setUniformVec3("light", 0.2f, -0.3f, 0.9f);
        sprite->setProgramState(state);
        states.push_back(state);
        scene->addChild(sprite);
    }
    for (int i = 0; i < 60; ++i) {
        Sprite* sprite = Sprite::createWithTexture(atlas, Rect(static_cast<float>((i % 8) * 32),
                                                                static_cast<float>((i / 8) * 32), 32, 32));
        sprite->setPosition(Vec2(20.0f + 20 * (i % 60), 680.0f - 10 * (i % 7)));
        scene->addChild(sprite);
    }
    return scene;
}

void runFrames(benchmark::State& state, Renderer& renderer) {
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
    scene->release();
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
