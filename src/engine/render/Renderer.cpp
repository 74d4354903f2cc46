/*
 * Gathers the triangles that nodes submit during a visit into batches, so that many sprites share
 * one GL draw. A submission joins the current batch, gets a place in a merged run, goes to an
 * earlier held batch, or starts a new one. Targets form a stack with the screen at the bottom, and
 * switching or clearing one flushes first, so waiting triangles land where they were meant. A
 * probing run takes the same path but records batches for the damage tracker instead of calling
 * GL; scissor rectangles, when set, confine a real frame to the changed areas.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"
#include "engine/render/DeferredTextures.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GLIncludes.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/MergedProgram.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Borrowed, not owned; a renderer that is still current clears it in its destructor.
Renderer* gCurrent = nullptr;
// Shared by all renderers and only ever counted up, so a signature taken before a noted change
// differs from one taken after it.
uint64_t gContentGeneration = 0;
// Handed to the damage record in place of the member lists when a batch is not merged.
const std::vector<ProgramState*> kNoMembers;
const std::vector<int> kNoUnits;
const std::vector<Texture2D*> kNoTextures;

// Writes the matrix column by column, as GL reads it. For 0 to 200 across, out[0] is 0.01 and
// out[12] is -1, so x = 50 lands at -0.5. Opposite sides must differ, or the divisions have no
// finite result.
void ortho(float left, float right, float bottom, float top, float out[16]) {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2.0f / (right - left);
    out[5] = 2.0f / (top - bottom);
    out[10] = -1.0f;
    out[12] = -(right + left) / (right - left);
    out[13] = -(top + bottom) / (top - bottom);
    out[15] = 1.0f;
}

}  // namespace

Renderer::Renderer(Mode mode)
    : _mode(mode), _clearColor(0, 0, 0, 1), _damage(std::make_unique<FrameDamage>()) {
    // The screen, framebuffer 0, is the bottom of the stack and must exist before setVisibleRect
    // writes its projection.
    _targets.push_back(Target{0, 0, 0, {}});
    setVisibleRect(Vec2(0, 0), Size(1, 1));
}

Renderer::~Renderer() {
    if (gCurrent == this) gCurrent = nullptr;
    _mergedPrograms.clear();
    // A headless renderer, or one whose init failed, has nothing on the device to give back and
    // leaves the device flag alone.
    if (_mode == Mode::OpenGL && _initialised) {
        deleteBuffers(true);
        _frameTarget.release(true);
        dropSnapshot(true);
        // What outlives the renderer lets go of this context's objects while it is still current
        // (the next renderer's init builds them again), and must not call GL once it is gone.
        GraphicsResource::releaseAll(true);
        GraphicsResource::setDeviceAvailable(false);
    }
}

Renderer* Renderer::getCurrent() {
    return gCurrent;
}

void Renderer::setCurrent(Renderer* renderer) {
    gCurrent = renderer;
}

bool Renderer::init() {
    if (_mode == Mode::Headless) {
        ProgramCache::getInstance().loadDefaultPrograms();
        _initialised = true;
        return true;
    }
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        std::fprintf(stderr, "Renderer: no current GL context\n");
        return false;
    }
    // Raised before recreateAll, because a resource such as RenderTexture makes no GL objects
    // while the device counts as unavailable.
    GraphicsResource::setDeviceAvailable(true);
    createBuffers();
    // Objects made before this context (headless, or under an earlier renderer) get their GL
    // objects here, so a texture or program never refers to another context's names.
    GraphicsResource::recreateAll();
    ProgramCache& cache = ProgramCache::getInstance();
    cache.loadDefaultPrograms();
    ShaderProgram* standard = cache.getProgram(ProgramNames::kPositionTextureColor);
    if (!standard || !standard->isLinked()) {
        // The standard programs may have been made before a device existed: build them now.
        if (standard) standard->reload();
        if (ShaderProgram* colour = cache.getProgram(ProgramNames::kPositionColor)) colour->reload();
    }
    // Checked again after the reload. resolveProgram falls back on this program for textured
    // draws, so init fails without it; the colour program is not tested.
    if (!standard || !standard->isLinked()) {
        std::fprintf(stderr, "Renderer: the standard sprite program does not build on %s\n",
                     reinterpret_cast<const char*>(version));
        // Undoes what init switched on. _initialised stays false, so the destructor skips its GL
        // cleanup.
        GraphicsResource::setDeviceAvailable(false);
        deleteBuffers(true);
        return false;
    }
    _initialised = true;
    return true;
}

void Renderer::setFramebufferSize(int width, int height) {
    _fbWidth = width;
    _fbHeight = height;
    // The bottom target alone follows the window; a pushed target keeps the size it was pushed
    // with.
    _targets.front().width = width;
    _targets.front().height = height;
}

void Renderer::setVisibleRect(const Vec2& origin, const Size& size) {
    _visibleOrigin = origin;
    _visibleSize = size;
    // A size of zero would make ortho divide by zero, and a negative one would mirror the picture.
    // The projection uses 1 instead, while _visibleSize keeps what was given.
    float w = size.width > 0 ? size.width : 1.0f;
    float h = size.height > 0 ? size.height : 1.0f;
    ortho(origin.x, origin.x + w, origin.y, origin.y + h, _targets.front().projection);
}

void Renderer::setClearColor(const Color4F& color) {
    _clearColor = color;
}

void Renderer::noteContentChanged() {
    ++gContentGeneration;
}

uint64_t Renderer::getContentGeneration() {
    return gContentGeneration;
}

bool Renderer::Signature::operator==(const Signature& o) const {
    // The floats are compared as bytes: an unchanged NaN counts as equal, while 0 and -0 count as
    // different, which errs towards a change.
    return generation == o.generation && width == o.width && height == o.height &&
           std::memcmp(visible, o.visible, sizeof visible) == 0 &&
           std::memcmp(clear, o.clear, sizeof clear) == 0;
}

Renderer::Signature Renderer::signature() const {
    Signature s;
    s.generation = gContentGeneration;
    s.width = _fbWidth;
    s.height = _fbHeight;
    const float visible[4] = {_visibleOrigin.x, _visibleOrigin.y, _visibleSize.width, _visibleSize.height};
    const float clear[4] = {_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a};
    std::memcpy(s.visible, visible, sizeof visible);
    std::memcpy(s.clear, clear, sizeof clear);
    return s;
}

void Renderer::resetCounters() {
    _drawCalls.clear();
    _glDraws = 0;
    _work = Work();
}

void Renderer::beginFrame() {
    resetCounters();
    _clips.clear();
    _vertices.clear();
    _indices.clear();
    _callIndex = 0;
    // A frame always starts on the screen, even if a render target was left open.
    _targets.resize(1);
    // Headless and probing runs need the resets above, as they gather batches too; what follows is
    // for GL alone.
    if (_mode == Mode::Headless || !_initialised || _probing) return;
    bindTarget(_targets.front());
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    // glClear is limited by the scissor box, so a partial frame wipes just the rectangles it will
    // draw again and keeps the rest of the picture.
    if (_scissorCount == 0) glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < _scissorCount; ++i) {
        glScissor(_scissor[i].x, _scissor[i].y, _scissor[i].width, _scissor[i].height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void Renderer::renderScene(Node* scene) {
    if (scene) scene->visit(this, AffineTransform::IDENTITY, 0);
}

void Renderer::endFrame() {
    flush();
    // Every call of the frame was in the snapshot.
    if (_snapshot.active && !_snapshot.shown && !_probing) showSnapshot();
    ++_framesDrawn;
    // A frame drawn outside drawFrameIfChanged (a screenshot) went straight to the screen: the
    // kept frame no longer matches it.
    if (!_probing && _targets.front().framebuffer == 0) _redrawRequested = true;
    if (!_probing) DeferredTextures::frameShown(true);
}

void Renderer::drawFrame(Node* scene) {
    beginFrame();
    renderScene(scene);
    endFrame();
}

void Renderer::drawQuad(const Vertex quad[4], const DrawState& state) {
    // The corners are expected in strip order: both triangles share the edge from 1 to 2, with 0
    // and 3 on either side of it.
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(quad, 4, kQuadIndices, 6, state);
}

void Renderer::drawTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                             const DrawState& state) {
    if (_clips.empty()) {
        batchTriangles(vertices, vertexCount, indices, indexCount, state);
    } else {
        drawClipped(vertices, vertexCount, indices, indexCount, state);
    }
}

void Renderer::batchTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices,
                              int indexCount, const DrawState& state) {
    // Empty submissions, and ones larger than a whole batch, are ignored; whatever gets past here
    // fits into an empty batch.
    if (vertexCount <= 0 || indexCount <= 0 || static_cast<size_t>(vertexCount) > kMaxBatchVertices) return;
    int slot = 0;
    const Box box = boxOf(vertices, vertexCount);
    // The choices run from cheapest to dearest: the same state joins as it is, mergeSlot may find
    // a place among differing states, heldFor may find an earlier batch that can still take the
    // triangles, and failing that the current batch is put aside. One without room is flushed
    // outright.
    if (!_vertices.empty()) {
        const bool fits = _vertices.size() + vertexCount <= kMaxBatchVertices;
        if (!fits) {
            flush();
        } else if (!_merged && state == _batchState) {
            slot = 0;
        } else if ((slot = mergeSlot(state)) < 0) {
            int heldPlace = 0;
            if (Held* earlier = heldFor(state, box, vertexCount, heldPlace)) {
                // Marks where the new vertices begin, so the shift in u below leaves the ones
                // already in the held batch alone.
                const size_t first = earlier->vertices.size();
                appendTo(earlier->vertices, earlier->indices, vertices, vertexCount, indices, indexCount);
                if (heldPlace > 0)
                    for (size_t i = first; i < earlier->vertices.size(); ++i)
                        earlier->vertices[i].u += 2.0f * static_cast<float>(heldPlace);
                earlier->box.add(box);
                earlier->boxes.push_back(box);
                // The current batch is untouched and stays open for the next submission.
                return;
            }
            hold();
            slot = 0;
        }
    }
    // Empty means a first submission, or that the previous batch was just flushed or held; the new
    // batch takes its state from this submission.
    if (_vertices.empty()) {
        _batchState = state;
        _merged = false;
        _batchBox = Box();
        _batchBoxes.clear();
    }
    _batchBox.add(box);
    _batchBoxes.push_back(box);
    // From here on the vertices are new and may need the shift: in slot 2, u = 0.25 becomes 4.25.
    // With a step of 1 instead of 2, u = 1 in one slot and u = 0 in the next would be the same
    // number.
    const size_t base = _vertices.size();
    appendTo(_vertices, _indices, vertices, vertexCount, indices, indexCount);
    // A merged run tells its sprites apart by u: their place in the run, twice, added on.
    if (slot > 0)
        for (size_t i = base; i < _vertices.size(); ++i) _vertices[i].u += 2.0f * static_cast<float>(slot);
}

void Renderer::flushCurrent() {
    if (_vertices.empty() || _indices.empty()) {
        _vertices.clear();
        _indices.clear();
        return;
    }
    // Logged before it is decided whether to draw, so the list also holds batches that issue
    // nothing; _glDraws counts the draws drawScissored makes.
    _drawCalls.push_back(DrawCall{_batchState, static_cast<int>(_vertices.size()),
                                  static_cast<int>(_indices.size()),
                                  _merged ? static_cast<int>(_members.size()) : 1});
    // Under a partial frame's scissor a batch outside every changed area draws no pixel.
    const bool issued = _probing || (routeCall() && batchMeetsScissor());
    // Advances for skipped batches too, so the index gives a batch's place in the frame and not
    // the number of draws so far.
    ++_callIndex;
    // Drawn for real, even when its pixels come from the snapshot: the picture is on the screen.
    if (!_probing) {
        if (_batchState.texture) _batchState.texture->markDrawn();
        if (_merged)
            for (Texture2D* texture : _memberTextures)
                if (texture) texture->markDrawn();
    }
    // issued is true for a probe as well, so batches can be measured without being drawn. This has
    // to happen before the vertices are cleared.
    if (_measuring && issued) measureBatch();
    if (_probing)
        _damage->record(_batchState, _vertices, _indices, _merged ? _members : kNoMembers,
                        _merged ? _memberUnits : kNoUnits, _merged ? _memberTextures : kNoTextures);
    if (_mode == Mode::OpenGL && _initialised && !_probing && issued) {
        if (_merged)
            issueMerged();
        else
            issue();
        // Drawing into a render texture changes what its sprites show.
        if (_targets.back().framebuffer != 0) noteContentChanged();
    }
    _vertices.clear();
    _indices.clear();
    _merged = false;
}

// Adds the batch's estimated cost to _work: pixels covered, pixels blended and distinct programs.
// With projection[0] = 0.01 and a target 400 pixels wide, sx is 2 pixels per unit. Pixels under
// several triangles count once for each.
void Renderer::measureBatch() {
    const Target& target = _targets.back();
    // Design units to target pixels along each axis, from the projection.
    const double sx = target.projection[0] * 0.5 * target.width;
    const double sy = target.projection[5] * 0.5 * target.height;
    double area = 0.0;
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        const Vertex& a = _vertices[_indices[i]];
        const Vertex& b = _vertices[_indices[i + 1]];
        const Vertex& c = _vertices[_indices[i + 2]];
        // Half the cross product is the triangle's area; its sign depends on the winding, so the
        // absolute value is taken.
        const double cross = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        area += (cross < 0 ? -cross : cross) * 0.5;
    }
    area *= (sx < 0 ? -sx : sx) * (sy < 0 ? -sy : sy);
    if (scissoredNow()) {
        // Only the changed areas are rasterised: count the share of the batch's box inside them.
        const PixelBox pixels = batchPixelBox();
        const double bx0 = pixels.x0, by0 = pixels.y0, bx1 = pixels.x1, by1 = pixels.y1;
        const double box = (bx1 - bx0) * (by1 - by0);
        double inside = 0.0;
        for (int i = 0; i < _scissorCount; ++i) {
            const ScissorRect& r = _scissor[i];
            inside += std::max(0.0, std::min(bx1, double(r.x + r.width)) - std::max(bx0, double(r.x))) *
                      std::max(0.0, std::min(by1, double(r.y + r.height)) - std::max(by0, double(r.y)));
        }
        // Treats coverage as even over the box: with a quarter of the box inside the rectangles,
        // an area of 1000 counts as 250. The cap keeps the share from exceeding the whole.
        area = box > 0 ? area * std::min(1.0, inside / box) : 0.0;
    }
    _work.pixels += area;
    if (!(_batchState.blend == BlendFunc::DISABLE) && !batchCoversOpaquely()) _work.blendedPixels += area;
    const void* program =
        _merged ? static_cast<const void*>(_batchState.state ? _batchState.state->getProgram() : nullptr)
                : static_cast<const void*>(resolveProgram(_batchState));
    // The shifted pointer serves as an identity to compare and is not dereferenced.
    if (_merged) program = static_cast<const char*>(program) + 1;  // the merged variant is its own program
    for (int i = 0; i < _work.programs; ++i)
        if (_programsSeen[i] == program) return;
    // The count stops at kMaxCountedPrograms, which also keeps the write inside _programsSeen.
    if (_work.programs < kMaxCountedPrograms) _programsSeen[_work.programs++] = program;
}

// A program state's program wins over the plain one. If the choice is missing or unlinked a
// standard program steps in, and null comes back when that is unusable too; issue then draws
// nothing.
ShaderProgram* Renderer::resolveProgram(const DrawState& state) const {
    ShaderProgram* program = state.program;
    if (state.state) program = state.state->getProgram();
    ProgramCache& cache = ProgramCache::getInstance();
    if (!program || !program->isLinked()) {
        // No program, or one that failed to build, falls back to the plain sprite program.
        program = cache.getProgram(state.texture ? ProgramNames::kPositionTextureColor
                                                 : ProgramNames::kPositionColor);
    }
    return program && program->isLinked() ? program : nullptr;
}

void Renderer::issue() {
    ShaderProgram* program = resolveProgram(_batchState);
    if (!program) return;
    program->use();
    int projection = program->getUniformLocation(ShaderProgram::kUniformProjection);
    if (projection >= 0) glUniformMatrix4fv(projection, 1, GL_FALSE, _targets.back().projection);
    // glUniform calls write to the program in use, so after a fallback to another program the
    // state's values must not be sent.
    if (_batchState.state && _batchState.state->getProgram() == program) _batchState.state->apply();

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _batchState.texture ? _batchState.texture->getName() : 0);
    drawBuffers();
}

// Each member of a run brings its own uniforms and texture, so the batch's state serves to find
// the merged program, while drawBuffers still takes the shared blend from it.
void Renderer::issueMerged() {
    MergedProgram* merged = _batchState.state ? mergedFor(_batchState.state->getProgram()) : nullptr;
    if (!merged) return;
    merged->apply(_targets.back().projection, _members, _memberUnits, _memberTextures);
    drawBuffers();
    if (!merged->isBaseWarm()) warmBase(*merged);
}

// Many drivers finish building a program at its first draw. One triangle behind an empty scissor
// box brings that forward without touching a pixel. The flag is set before the checks, so a base
// that cannot be drawn is not tried again on every run.
void Renderer::warmBase(MergedProgram& merged) {
    merged.setBaseWarm();
    ShaderProgram* base = merged.getBase();
    if (!base || !base->isLinked() || _indices.size() < 3 || _memberTextures.empty()) return;
    base->use();
    const int projection = base->getUniformLocation(ShaderProgram::kUniformProjection);
    if (projection >= 0) glUniformMatrix4fv(projection, 1, GL_FALSE, _targets.back().projection);
    if (!_members.empty() && _members[0] && _members[0]->getProgram() == base) _members[0]->apply();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _memberTextures[0] ? _memberTextures[0]->getName() : 0);
    // The buffers and the blend state are still those of the run; the scissor admits nothing.
    const GLboolean scissoring = glIsEnabled(GL_SCISSOR_TEST);
    // The box and the test are put back afterwards, because a partial frame's scissor may be in
    // force.
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    // Needs drawBuffers to have run just before: the null pointer is an offset into the index
    // buffer it bound, and the vertex attributes are the ones it set.
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissoring) glDisable(GL_SCISSOR_TEST);
}

bool Renderer::batchCoversOpaquely() const {
    // Plain sprites of an opaque picture at full opacity give the same pixels with blending off
    // (source alpha is exactly one), and the rasteriser need not read what lies below.
    const Texture2D* texture = _batchState.texture;
    if (_merged || !texture || !texture->isOpaque() || _batchState.state ||
        !(_batchState.blend == BlendFunc::ALPHA_NON_PREMULTIPLIED ||
          _batchState.blend == BlendFunc::ALPHA_PREMULTIPLIED))
        return false;
    ShaderProgram* standard = ProgramCache::getInstance().getProgram(ProgramNames::kPositionTextureColor);
    // Another program could output a lower alpha even from an opaque picture, so the shortcut is
    // kept to the standard one, whether chosen or reached as the fallback.
    if (resolveProgram(_batchState) != standard) return false;
    for (const Vertex& v : _vertices)
        if (v.a != 255) return false;
    return true;
}

void Renderer::drawBuffers() {
    const BlendFunc& blend = _batchState.blend;
    if (blend == BlendFunc::DISABLE || batchCoversOpaquely()) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Alpha has factors of its own: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75 whatever
        // the colour factors are, so a render texture's alpha keeps track of coverage.
        glBlendFuncSeparate(blend.src, blend.dst, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // glBufferData replaces the whole store, so the driver need not wait for earlier draws that
    // still read the previous contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                 _vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(uint16_t)),
                 _indices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(ShaderProgram::kPosition);
    glEnableVertexAttribArray(ShaderProgram::kTexCoord);
    glEnableVertexAttribArray(ShaderProgram::kColor);
    glVertexAttribPointer(ShaderProgram::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(ShaderProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes, so 255 reaches the shader as 1.0. The four channels are read as
    // consecutive bytes starting at r.
    glVertexAttribPointer(ShaderProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    drawScissored(static_cast<int>(_indices.size()));
}

void Renderer::drawScissored(int indexCount) {
    if (!scissoredNow()) {
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        ++_glDraws;
        return;
    }
    // A partial frame: the batch again for every changed area it reaches, only inside it.
    const PixelBox box = batchPixelBox();
    // A batch that reaches two rectangles is drawn twice. Where rectangles overlapped, blended
    // pixels would be laid down twice, so this relies on them being disjoint.
    for (int i = 0; i < _scissorCount; ++i) {
        if (!box.meets(_scissor[i])) continue;
        glScissor(_scissor[i].x, _scissor[i].y, _scissor[i].width, _scissor[i].height);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        ++_glDraws;
    }
}

// Projects each vertex and maps -1..1 to target pixels. With projection[0] = 0.01, projection[12]
// = -1 and a width of 400, x = 50 gives -0.5 and then pixel 100. y counts from the bottom, as in
// glScissor. Without vertices the box stays inside out.
Renderer::PixelBox Renderer::batchPixelBox() const {
    const Target& target = _targets.back();
    PixelBox box{1e30, 1e30, -1e30, -1e30};
    for (const Vertex& v : _vertices) {
        const double px = (target.projection[0] * v.x + target.projection[12] + 1.0) * 0.5 * target.width;
        const double py = (target.projection[5] * v.y + target.projection[13] + 1.0) * 0.5 * target.height;
        box.x0 = std::min(box.x0, px), box.y0 = std::min(box.y0, py);
        box.x1 = std::max(box.x1, px), box.y1 = std::max(box.y1, py);
    }
    // A pixel of slack: a triangle edge on a pixel's border still covers nothing past it.
    box.x0 -= 1.0, box.y0 -= 1.0, box.x1 += 1.0, box.y1 += 1.0;
    return box;
}

// True when no scissor applies, so a batch can be ruled out in a partial frame and nowhere else.
bool Renderer::batchMeetsScissor() const {
    if (!scissoredNow() || _vertices.empty()) return true;
    const PixelBox box = batchPixelBox();
    for (int i = 0; i < _scissorCount; ++i)
        if (box.meets(_scissor[i])) return true;
    return false;
}

void Renderer::pushRenderTarget(unsigned framebuffer, int width, int height) {
    // Waiting triangles belong to the old target and its projection, so they go out before the
    // stack changes.
    flush();
    Target target{framebuffer, width, height, {}};
    ortho(0, static_cast<float>(width), 0, static_cast<float>(height), target.projection);
    _targets.push_back(target);
    if (_probing) _damage->recordOffscreen();
    // In a probe the stack changes all the same, which keeps push and pop paired, but no
    // framebuffer is bound.
    if (_mode == Mode::OpenGL && _initialised && !_probing) bindTarget(target);
}

void Renderer::popRenderTarget() {
    flush();
    // The screen's entry stays, so a pop without a push just binds the screen again.
    if (_targets.size() > 1) _targets.pop_back();
    if (_mode == Mode::OpenGL && _initialised && !_probing) bindTarget(_targets.back());
}

void Renderer::clearTarget(float r, float g, float b, float a) {
    // Triangles submitted before the clear must be drawn before it, or they would show up on top
    // of the cleared picture.
    flush();
    if (_probing) _damage->recordOffscreen();
    if (_mode != Mode::OpenGL || !_initialised || _probing) return;
    // This replaces GL's clear colour for later clears as well; beginFrame sets its own again
    // before it clears.
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (_targets.back().framebuffer != 0) noteContentChanged();
}

void Renderer::bindTarget(const Target& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
}

bool Renderer::readPixels(Image& out) {
    if (_mode != Mode::OpenGL || !_initialised) return false;
    // Waiting batches have to be in the framebuffer before it is read.
    flush();
    const Target& target = _targets.back();
    if (target.width <= 0 || target.height <= 0 || !out.initBlank(target.width, target.height)) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, out.getData());
    // GL delivers the bottom row first.
    out.flipVertically();
    // The screen's alpha is a leftover of blending and would make the saved picture see-through,
    // so every fourth byte, from 3 on, is set to opaque. A render texture's alpha is part of its
    // picture and stays.
    if (target.framebuffer == 0) {
        uint8_t* p = out.getData();
        for (size_t i = 3; i < out.getDataSize(); i += 4) p[i] = 255;
    }
    return true;
}

bool Renderer::saveScreenshot(const std::string& fullPath, std::string* error) {
    Image image;
    if (!readPixels(image)) {
        if (error) *error = "no pixels to read (headless or no frame size)";
        return false;
    }
    // A screenshot is the user's picture: readable by others, like any picture they save.
    return image.saveToPng(fullPath, error, 0644);
}

void Renderer::createBuffers() {
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
}

// Without a live context the names are just forgotten: in a new context the same numbers could
// belong to other objects.
void Renderer::deleteBuffers(bool contextAlive) {
    if (contextAlive) {
        if (_vertexBuffer) glDeleteBuffers(1, &_vertexBuffer);
        if (_indexBuffer) glDeleteBuffers(1, &_indexBuffer);
    }
    _vertexBuffer = 0;
    _indexBuffer = 0;
}

// Serves a real loss and a simulated one. After a real loss nothing may be deleted through GL,
// while the simulation still has its context and deletes for real. Old objects are released before
// new ones are made, and the event goes out last, so listeners find the new objects in place.
void Renderer::rebuild(bool contextAlive) {
    _vertices.clear();
    _indices.clear();
    if (_mode == Mode::OpenGL && _initialised) {
        deleteBuffers(contextAlive);
        _frameTarget.release(contextAlive);
        dropSnapshot(contextAlive);
        GraphicsResource::releaseAll(contextAlive);
        GraphicsResource::recreateAll();
        createBuffers();
        // Pushed targets name framebuffers that have just been released; the screen's entry, with
        // name 0, remains usable.
        _targets.resize(1);
        bindTarget(_targets.front());
    }
    // The new context's screen holds nothing yet, and its back buffer is checked afresh.
    requestRedraw();
    _backBuffer = BackBuffer::Unknown;
    _backBufferReferenceStore.reset();
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
}

void Renderer::recreateAfterContextLoss() {
    rebuild(false);
}

void Renderer::simulateContextLoss() {
    rebuild(true);
}

}  // namespace engine
