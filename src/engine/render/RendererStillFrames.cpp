// Renderer: frames that are still or change only in places (drawFrameIfChanged), and the
// screen-sized targets they use. The rest of the renderer is in Renderer.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/DeferredTextures.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GLIncludes.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StandardShaders.h"

namespace engine {
namespace {

// A changed area larger than this share of the screen is drawn as a whole frame.
constexpr double kMostOfTheScreen = 0.6;
// Pixels added around a changed area: linear filtering and edge smoothing reach that far.
constexpr int kDamageMargin = 2;
// The snapshot: made when a frame redraws at least this share of the screen, dropped after this
// many frames without one, and only for at least this many leading calls.
constexpr double kLargeRedraw = 0.08;
constexpr int kSnapshotKeptFrames = 120;
constexpr size_t kSnapshotMinCalls = 2;

}  // namespace

bool Renderer::ScreenTarget::prepare(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (buffer && width == w && height == h) return true;
    release(true);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &buffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!complete) {
        release(true);
        return false;
    }
    width = w;
    height = h;
    return true;
}

void Renderer::ScreenTarget::release(bool contextAlive) {
    if (contextAlive) {
        if (buffer) glDeleteFramebuffers(1, &buffer);
        if (texture) glDeleteTextures(1, &texture);
    }
    buffer = texture = 0;
    width = height = 0;
}

bool Renderer::drawFrameIfChanged(Node* scene) {
    // The walk without GL: batches are formed and recorded, nothing is drawn.
    _probing = true;
    _damage->begin();
    drawFrame(scene);
    _probing = false;
    --_framesDrawn;
    const Signature now = signature();
    const FrameDamage::Result change = _damage->compare();
    // What the snapshot holds stays true while the same pictures are drawn at the same size.
    const bool trusted = _hasDrawn && now == _lastDrawn;
    bool whole = !trusted || _redrawRequested || change.kind == FrameDamage::Kind::Full;
    if (!whole && change.kind == FrameDamage::Kind::None) {
        planSnapshot(change.unchangedCalls, trusted, false);
        DeferredTextures::frameShown(false);
        return false;
    }

    // The changed areas in framebuffer pixels (GL's origin: bottom-left); without a framebuffer
    // size (headless) there is nothing to place them in and any change is a new frame.
    _scissorCount = 0;
    if (_fbWidth <= 0 || _fbHeight <= 0) whole = true;
    if (!whole) {
        const float sx = _visibleSize.width > 0 ? _fbWidth / _visibleSize.width : 1.0f;
        const float sy = _visibleSize.height > 0 ? _fbHeight / _visibleSize.height : 1.0f;
        double covered = 0.0;
        for (int i = 0; i < change.areaCount; ++i) {
            const FrameDamage::Box& box = change.areas[i];
            const int x0 =
                std::max(0, static_cast<int>(std::floor((box.minX - _visibleOrigin.x) * sx)) - kDamageMargin);
            const int y0 =
                std::max(0, static_cast<int>(std::floor((box.minY - _visibleOrigin.y) * sy)) - kDamageMargin);
            const int x1 = std::min(
                _fbWidth, static_cast<int>(std::ceil((box.maxX - _visibleOrigin.x) * sx)) + kDamageMargin);
            const int y1 = std::min(
                _fbHeight, static_cast<int>(std::ceil((box.maxY - _visibleOrigin.y) * sy)) + kDamageMargin);
            if (x1 <= x0 || y1 <= y0) continue;  // off the screen
            _scissor[_scissorCount++] = ScissorRect{x0, y0, x1 - x0, y1 - y0};
            covered += static_cast<double>(x1 - x0) * (y1 - y0);
        }
        if (_scissorCount == 0) {
            // Changed only off the screen.
            _damage->commit();
            DeferredTextures::frameShown(false);
            return false;
        }
        whole = covered > kMostOfTheScreen * _fbWidth * _fbHeight;
    }
    if (whole) _scissorCount = 0;
    planSnapshot(change.unchangedCalls, trusted, whole);
    // The snapshot is taken from a whole frame.
    if (_snapshot.building) {
        whole = true;
        _scissorCount = 0;
    }

    if (_mode == Mode::OpenGL && _initialised) {
        checkBackBuffer();
        // A part of the frame can be drawn again only where the rest stays as it was: in the
        // window's back buffer when the driver keeps it across swaps (checked once), else in a
        // frame texture of our own that is then copied to the window.
        const bool ownTarget = _backBuffer == BackBuffer::Lost && _frameTarget.prepare(_fbWidth, _fbHeight);
        if (!ownTarget && _backBuffer != BackBuffer::Kept) _scissorCount = 0;
        _targets.front().framebuffer = ownTarget ? _frameTarget.buffer : 0;
        if (_scissorCount) glEnable(GL_SCISSOR_TEST);
        _snapshot.active = _snapshot.calls > 0;
        drawFrame(scene);
        _snapshot.active = false;
        if (_scissorCount) glDisable(GL_SCISSOR_TEST);
        _targets.front().framebuffer = 0;
        if (ownTarget) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, _frameTarget.buffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, _fbWidth, _fbHeight, 0, 0, _fbWidth, _fbHeight, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            bindTarget(_targets.front());
            if (_measuring) _work.pixels += static_cast<double>(_fbWidth) * _fbHeight;
        }
        if (_backBuffer == BackBuffer::Unknown && change.kind == FrameDamage::Kind::Area && !ownTarget) {
            // This frame differs from the one before it: if the back buffer still holds it after
            // the swap, the driver keeps the back buffer.
            _backBufferReferenceStore = std::make_unique<Image>();
            if (readPixels(*_backBufferReferenceStore)) _backBuffer = BackBuffer::Testing;
        }
    } else {
        drawFrame(scene);
    }
    _scissorCount = 0;
    _damage->commit();
    _lastDrawn = signature();
    _hasDrawn = true;
    _redrawRequested = false;
    return true;
}

void Renderer::planSnapshot(size_t unchangedCalls, bool trusted, bool whole) {
    Snapshot& snap = _snapshot;
    snap.building = snap.shown = false;
    if (!trusted) unchangedCalls = 0;
    snap.history[snap.historyNext] = unchangedCalls;
    snap.historyNext = (snap.historyNext + 1) % Snapshot::kHistory;
    snap.historyCount = std::min(snap.historyCount + 1, Snapshot::kHistory);
    // Its calls changed: what it holds is no longer under the frame.
    if (snap.calls > unchangedCalls) dropSnapshot(true);
    if (_mode != Mode::OpenGL || !_initialised || _fbWidth <= 0 || _fbHeight <= 0) return;

    // Worth it only while large areas are redrawn; a pulsing mark alone costs less without it.
    double redrawn = whole ? static_cast<double>(_fbWidth) * _fbHeight : 0.0;
    for (int i = 0; i < _scissorCount; ++i)
        redrawn += static_cast<double>(_scissor[i].width) * _scissor[i].height;
    const bool large = redrawn >= kLargeRedraw * _fbWidth * _fbHeight;
    snap.framesSinceUse = large ? 0 : snap.framesSinceUse + 1;
    if (snap.calls > 0 && snap.framesSinceUse > kSnapshotKeptFrames) dropSnapshot(true);
    if (snap.calls > 0 || !large || snap.historyCount < Snapshot::kHistory) return;
    // The calls that stayed the same over the last frames, if there are enough of them.
    size_t calls = unchangedCalls;
    for (size_t c : snap.history) calls = std::min(calls, c);
    if (calls < kSnapshotMinCalls || !snap.target.prepare(_fbWidth, _fbHeight)) return;
    snap.calls = calls;
    snap.building = true;
}

void Renderer::dropSnapshot(bool contextAlive) {
    _snapshot.target.release(contextAlive);
    _snapshot.calls = 0;
    _snapshot.building = _snapshot.shown = false;
}

bool Renderer::routeCall() {
    Snapshot& snap = _snapshot;
    if (!snap.active || _mode != Mode::OpenGL || !_initialised || _targets.size() != 1) return true;
    if (_callIndex >= snap.calls) {
        if (!snap.shown) showSnapshot();
        return true;
    }
    return snap.building;
}

void Renderer::showSnapshot() {
    Snapshot& snap = _snapshot;
    snap.shown = true;
    if (snap.building) {
        // A whole frame: the screen now holds just the snapshot's calls. Copied, not drawn into
        // a target of its own, so the rasteriser keeps no second set of buffers for it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _targets.front().framebuffer);
        glBindTexture(GL_TEXTURE_2D, snap.target.texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, _fbWidth, _fbHeight);
        glBindTexture(GL_TEXTURE_2D, 0);
        bindTarget(_targets.front());
        return;
    }
    // Drawn as an opaque picture over the visible rectangle with the plain sprite program, one
    // texel to a pixel: the rasteriser runs the same code as for the opaque background.
    ShaderProgram* program = ProgramCache::getInstance().getProgram(ProgramNames::kPositionTextureColor);
    if (!program || !program->isLinked()) return;
    const float x0 = _visibleOrigin.x, y0 = _visibleOrigin.y;
    const float x1 = x0 + _visibleSize.width, y1 = y0 + _visibleSize.height;
    // The copy's first row is the screen's bottom one.
    snap.quad.assign({Vertex{x0, y0, 255, 255, 255, 255, 0, 0}, Vertex{x1, y0, 255, 255, 255, 255, 1, 0},
                      Vertex{x0, y1, 255, 255, 255, 255, 0, 1}, Vertex{x1, y1, 255, 255, 255, 255, 1, 1}});
    snap.quadIndices.assign({0, 1, 2, 2, 1, 3});
    const DrawState batch = _batchState;
    _batchState = DrawState{};
    _batchState.blend = BlendFunc::DISABLE;
    _vertices.swap(snap.quad);
    _indices.swap(snap.quadIndices);
    program->use();
    const int projection = program->getUniformLocation(ShaderProgram::kUniformProjection);
    if (projection >= 0) glUniformMatrix4fv(projection, 1, GL_FALSE, _targets.front().projection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, snap.target.texture);
    drawBuffers();
    if (_measuring) {
        double area = 0.0;
        for (int i = 0; i < _scissorCount; ++i)
            area += static_cast<double>(_scissor[i].width) * _scissor[i].height;
        _work.pixels += _scissorCount ? area : static_cast<double>(_fbWidth) * _fbHeight;
    }
    _vertices.swap(snap.quad);
    _indices.swap(snap.quadIndices);
    _batchState = batch;
}

void Renderer::checkBackBuffer() {
    if (_backBuffer != BackBuffer::Testing) return;
    Image now;
    const Image& reference = *_backBufferReferenceStore;
    const bool kept = readPixels(now) && now.getWidth() == reference.getWidth() &&
                      now.getHeight() == reference.getHeight() &&
                      std::memcmp(now.getData(), reference.getData(), now.getDataSize()) == 0;
    _backBuffer = kept ? BackBuffer::Kept : BackBuffer::Lost;
    _backBufferReferenceStore.reset();
}

}  // namespace engine
