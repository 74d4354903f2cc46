#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AffineTransform.h"
#include "engine/core/Color.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "engine/render/BlendFunc.h"

namespace engine {

class FrameDamage;
class Image;
class MergedProgram;
class Node;
class ProgramState;
class ShaderProgram;
class Texture2D;

// One vertex as nodes hand it to the renderer: world position (design units), colour, texture
// coordinate (0,0 = top-left of the texture).
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// What a run of triangles is drawn with. A null program means the standard one (textured when
// texture is set, colour-only otherwise); a null state means the program's plain uniforms.
struct DrawState {
    Texture2D* texture = nullptr;
    ShaderProgram* program = nullptr;
    ProgramState* state = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    bool operator==(const DrawState& o) const {
        return texture == o.texture && program == o.program && state == o.state && blend == o.blend;
    }
};

// Draws the scene graph.
//
// Nodes hand over triangles in world space during visit; consecutive triangles with the same
// texture, program, program state and blend function join one draw call, so order is kept and
// an atlas of UI pictures costs one call. Programs marked mergeable
// (ShaderProgram::setStatesMergeable) go further: consecutive sprites with different states and
// up to eight different textures (fewer when the device binds fewer) of such a program share
// one call (see MergedProgram). The projection maps the visible part of the design resolution
// onto the framebuffer. A headless renderer forms the same batches
// and counts them without touching GL, so batching and layout behave as with a window. Nodes receive the
// renderer in visit(); a null renderer there means headless too (nothing is drawn).
// Every frame drawn for real stamps the textures it draws with, and every frame shown (drawn or
// kept) is reported to DeferredTextures, which frees the large pictures a new scene leaves unused.
// Owned by the platform backend; main thread only.
class Renderer {
public:
    enum class Mode { Headless, OpenGL };

    // One draw call of the current or last frame (tests, benchmarks).
    struct DrawCall {
        DrawState state;  // of the first sprite of the call
        int vertexCount;
        int indexCount;
        int stateCount;  // program states merged into the call (1 unless merged)
    };

    explicit Renderer(Mode mode);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Start-up: with GL (a context must be current) marks the device available, creates the
    // buffers and the standard programs. False when GL is unusable (the reason is logged).
    bool init();
    Mode getMode() const { return _mode; }
    bool isHeadless() const { return _mode == Mode::Headless; }

    // The renderer the platform made current (null when none): for code outside visit, such as
    // render textures drawn from a scene's update. The pointer stays owned by the platform.
    static Renderer* getCurrent();
    static void setCurrent(Renderer* renderer);

    // View.
    // Framebuffer size in pixels (the window's drawable size).
    void setFramebufferSize(int width, int height);
    int getFramebufferWidth() const { return _fbWidth; }
    int getFramebufferHeight() const { return _fbHeight; }
    // The part of the design resolution shown: its bottom-left origin and size.
    void setVisibleRect(const Vec2& origin, const Size& size);
    void setClearColor(const Color4F& color);

    // Frame.
    // Binds the screen, clears it and starts counting.
    void beginFrame();
    // Visits the scene (null: nothing) with the identity transform.
    void renderScene(Node* scene);
    // Flushes what is left; counters then describe the finished frame.
    void endFrame();
    // beginFrame + renderScene + endFrame.
    void drawFrame(Node* scene);

    // Still screens. A frame that would put exactly what the last drawn frame put on the screen
    // is not drawn again: drawFrameIfChanged walks the scene once without GL, forming the batches
    // as usual, and compares what they would draw (every vertex, index, texture, program, state,
    // blend and target) and the content generation (below) with the last frame it drew. Only when
    // something differs, or a redraw was requested, does it walk the scene again and draw. True
    // when it drew (the caller then shows the frame; otherwise the screen still holds it). The
    // counters describe the frame either way.
    bool drawFrameIfChanged(Node* scene);
    // The next drawFrameIfChanged draws whatever it finds (the window was resized, exposed or
    // restored, the context was rebuilt, input arrived).
    void requestRedraw() { _redrawRequested = true; }
    // Pixels reached a texture outside the scene walk: a picture uploaded or updated, a render
    // texture drawn or cleared, a uniform value or a program changed. Any of these may change the
    // screen without changing a vertex, so the next frame is drawn. Main thread only.
    static void noteContentChanged();
    static uint64_t getContentGeneration();

    // Drawing, called by nodes while they draw.
    // Four vertices in the order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(const Vertex quad[4], const DrawState& state);
    // Indexed triangles; indices refer to vertices of this call.
    void drawTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                       const DrawState& state);
    // Issues the pending batch.
    void flush();
    // Clipping (scroll views and other clipped boxes): triangles drawn between pushClip and the
    // matching popClip are cut to the box (world units; nested boxes intersect). The cut is made
    // on the vertices, so batching and still-frame comparison see ordinary geometry and no GL
    // state changes. beginFrame drops boxes left pushed.
    void pushClip(float minX, float minY, float maxX, float maxY);
    void popClip();

    // Counters since beginFrame (or since the last resetCounters).
    int getDrawCallCount() const { return static_cast<int>(_drawCalls.size()); }
    const std::vector<DrawCall>& getDrawCalls() const { return _drawCalls; }
    // Draws sent to GL: a partial frame sends a call once for each changed area it reaches
    // and not at all when it reaches none (a still HUD under a rolling ball).
    int getGLDrawCount() const { return _glDraws; }
    void resetCounters();

    // What the rasteriser was asked to do since beginFrame, for the frame bench: pixels covered
    // by triangles (in target pixels, summed over every call, so overlaps count each time), the
    // part of them drawn with blending, and the different programs used. Only counted while
    // measuring is on, so normal frames do not pay for it.
    struct Work {
        double pixels = 0.0;
        double blendedPixels = 0.0;
        int programs = 0;
    };
    void setMeasuring(bool on) { _measuring = on; }
    // Frames drawn to the end (endFrame) since the renderer was made.
    uint64_t getFramesDrawn() const { return _framesDrawn; }
    const Work& getWork() const { return _work; }

    // Render targets (render textures). push flushes and draws into the framebuffer object
    // with a projection of (0,0)-(width,height); pop flushes and returns to the previous target.
    void pushRenderTarget(unsigned framebuffer, int width, int height);
    void popRenderTarget();
    // Clears the current target to colour (render textures).
    void clearTarget(float r, float g, float b, float a);

    // Reading back. The current target's pixels as RGBA, top row first; call before swapping.
    // False headless. Screen pixels come out opaque.
    bool readPixels(Image& out);
    // readPixels and write a PNG file (full path).
    bool saveScreenshot(const std::string& fullPath, std::string* error = nullptr);

    // Context loss.
    // After the platform made a new context current: forgets the old GL names, builds every
    // texture, program and target again, then dispatches "event_renderer_recreated".
    void recreateAfterContextLoss();
    // Test hook: deletes every GL object as a lost context would, then recreates as above.
    void simulateContextLoss();
    // Name of the custom event sent once everything is rebuilt.
    static constexpr const char* kEventRendererRecreated = "event_renderer_recreated";

private:
    struct Target {
        unsigned framebuffer;
        int width, height;
        float projection[16];
    };

    void rebuild(bool contextAlive);
    void createBuffers();
    void deleteBuffers(bool contextAlive);
    void bindTarget(const Target& target);
    void issue();
    ShaderProgram* resolveProgram(const DrawState& state) const;
    // drawTriangles without the clip (RendererClip.cpp cuts, then calls this).
    void batchTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                        const DrawState& state);
    // Cuts the triangles to the innermost clip box and batches what is left.
    void drawClipped(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                     const DrawState& state);
    void drawBuffers();
    bool batchCoversOpaquely() const;
    // Merged runs.
    // The variant for program, made on first use; null when the program does not qualify.
    MergedProgram* mergedFor(ShaderProgram* program);
    // The place in the current run that state's sprite takes (turning the run into a merged one
    // if needed), or -1 when it cannot join.
    int mergeSlot(const DrawState& state);
    void issueMerged();
    // Draws the first sprite of the merged run just issued once more with the base program, over no
    // pixel: a software rasteriser then compiles the pixel code for a lone sprite of that program
    // now, with the run, instead of in the middle of play when one is drawn alone.
    void warmBase(MergedProgram& merged);
    // Look-back: a run ended by a different state is held (not issued) so that later triangles
    // with its state can still join it, when they overlap nothing drawn after it. Held runs are
    // issued in order by flush (a target change, a merged run, the end of the frame).
    struct Box {
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        void add(const Box& other);
        bool overlaps(const Box& other) const;
    };
    struct Held {
        DrawState state;
        Box box;                 // of all its triangles
        std::vector<Box> boxes;  // of each call that joined it
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        bool merged = false;  // and then its members as for the current run
        std::vector<ProgramState*> members;
        std::vector<int> memberUnits;
        std::vector<Texture2D*> memberTextures;
    };
    // The place state's sprite takes in the held run (turning it into a merged one if needed),
    // or -1 when it cannot join.
    int heldSlot(Held& held, const DrawState& state);
    // Swaps the current run's merged members with held's.
    void swapMembers(Held& held);
    static Box boxOf(const Vertex* vertices, int vertexCount);
    static void appendTo(std::vector<Vertex>& toVertices, std::vector<uint16_t>& toIndices,
                         const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount);
    static bool overlapsAny(const Box& total, const std::vector<Box>& boxes, const Box& box);
    Held* heldFor(const DrawState& state, const Box& box, int vertexCount, int& slot);
    void hold();
    // Issues the current run alone.
    void flushCurrent();
    void measureBatch();
    void checkBackBuffer();
    // Whether draws go only into the changed areas now: a partial frame on the screen (not a
    // render texture).
    bool scissoredNow() const { return _scissorCount > 0 && _targets.size() == 1; }

    Mode _mode;
    bool _initialised = false;
    int _fbWidth = 0;
    int _fbHeight = 0;
    Vec2 _visibleOrigin;
    Size _visibleSize;
    Color4F _clearColor;
    std::vector<Target> _targets;

    // The batch being collected.
    DrawState _batchState;
    std::vector<Vertex> _vertices;
    std::vector<uint16_t> _indices;
    std::vector<DrawCall> _drawCalls;
    int _glDraws = 0;
    Box _batchBox;
    std::vector<Box> _batchBoxes;
    // Clip boxes, innermost last (already intersected), and the cut geometry's storage.
    std::vector<Box> _clips;
    std::vector<Vertex> _clipVertices;
    std::vector<uint16_t> _clipIndices;
    static constexpr size_t kMaxHeld = 16;
    // Indices are 16-bit, so a batch holds at most this many vertices.
    static constexpr size_t kMaxBatchVertices = 65535;
    std::vector<Held> _held;  // the first _heldCount are in use; kept for their storage
    size_t _heldCount = 0;
    Held _spare;
    // The current run when merged: each member's state and texture unit, and the unit textures.
    bool _merged = false;
    std::vector<ProgramState*> _members;
    std::vector<int> _memberUnits;
    std::vector<Texture2D*> _memberTextures;
    std::map<ShaderProgram*, std::unique_ptr<MergedProgram>> _mergedPrograms;

    unsigned _vertexBuffer = 0;
    unsigned _indexBuffer = 0;

    uint64_t _framesDrawn = 0;

    // Still screens: what the last drawn frame drew (FrameDamage) and drew with.
    struct Signature {
        uint64_t generation = 0;
        int width = 0, height = 0;
        float visible[4] = {};
        float clear[4] = {};
        bool operator==(const Signature& o) const;
    };
    Signature signature() const;
    bool _probing = false;  // walking without GL to see whether the frame changed
    std::unique_ptr<FrameDamage> _damage;
    Signature _lastDrawn;
    bool _hasDrawn = false;
    bool _redrawRequested = true;
    // A texture of the framebuffer's size with its framebuffer object.
    struct ScreenTarget {
        unsigned buffer = 0;
        unsigned texture = 0;
        int width = 0, height = 0;
        bool prepare(int width, int height);  // false when the driver refuses
        void release(bool contextAlive);
    };
    // The kept frame, when the window's back buffer is not kept (drawn into, then copied).
    ScreenTarget _frameTarget;
    // The still part under a moving one: while frames keep redrawing large areas (rays turning
    // over a result, balls rolling over the table) and their first calls stay the same, those
    // calls are drawn once into a screen-sized texture, and each redrawn area starts from a copy
    // of it instead of drawing them again (taken from the screen of a whole frame once those
    // calls are drawn). Kept while large redraws go on; used only by
    // drawFrameIfChanged.
    struct Snapshot {
        ScreenTarget target;
        size_t calls = 0;       // leading calls of the frame it holds; 0: none
        bool active = false;    // this frame's calls go through it
        bool building = false;  // this frame draws its calls into it
        bool shown = false;     // this frame has copied it into (or, building, from) the screen
        int framesSinceUse = 0;
        std::vector<Vertex> quad;  // what shows it
        std::vector<uint16_t> quadIndices;
        static constexpr int kHistory = 30;
        size_t history[kHistory] = {};  // unchanged leading calls of the last frames
        int historyCount = 0, historyNext = 0;
    };
    Snapshot _snapshot;
    size_t _callIndex = 0;  // calls of the frame so far
    void planSnapshot(size_t unchangedCalls, bool trusted, bool whole);
    void dropSnapshot(bool contextAlive);
    // Before call _callIndex is issued: false when its pixels come from the snapshot.
    bool routeCall();
    void showSnapshot();
    // The changed areas of a partial frame (pixels); none while a whole frame is drawn.
    struct ScissorRect {
        int x, y, width, height;
    };
    ScissorRect _scissor[8] = {};
    int _scissorCount = 0;
    // The pending batch's box in target pixels (GL's origin: bottom-left), grown by a pixel.
    struct PixelBox {
        double x0, y0, x1, y1;
        bool meets(const ScissorRect& r) const {
            return x0 < r.x + r.width && r.x < x1 && y0 < r.y + r.height && r.y < y1;
        }
    };
    PixelBox batchPixelBox() const;
    // Whether a partial frame's scissor lets any pixel of the pending batch through.
    bool batchMeetsScissor() const;
    // glDrawElements of the pending batch, once per changed area it reaches in a partial frame.
    void drawScissored(int indexCount);
    // Whether the window's back buffer still holds the last frame after a swap: checked once
    // by reading back a frame before its swap and again at the next frame.
    enum class BackBuffer { Unknown, Testing, Kept, Lost };
    BackBuffer _backBuffer = BackBuffer::Unknown;
    std::unique_ptr<Image> _backBufferReferenceStore;
    bool _measuring = false;
    Work _work;
    static constexpr int kMaxCountedPrograms = 32;
    const void* _programsSeen[kMaxCountedPrograms] = {};
};

}  // namespace engine
