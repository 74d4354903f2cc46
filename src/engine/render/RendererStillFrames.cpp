// Renderer: frames that are still or change only in places (drawFrameIfChanged), and the
// screen-sized targets they use. The rest of the renderer is in Renderer.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/FrameDamage.h"
#include "engine/render/GLIncludes.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// A changed area larger than this share of the screen is drawn as a whole frame.
constexpr double kMostOfTheScreen = 0.6;
// Pixels added around a changed area: linear filtering and edge smoothing reach that far.
constexpr int kDamageMargin = 2;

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
    bool whole =
        !_hasDrawn || _redrawRequested || !(now == _lastDrawn) || change.kind == FrameDamage::Kind::Full;
    if (!whole && change.kind == FrameDamage::Kind::None) return false;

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
            return false;
        }
        whole = covered > kMostOfTheScreen * _fbWidth * _fbHeight;
    }
    if (whole) _scissorCount = 0;

    if (_mode == Mode::OpenGL && _initialised) {
        checkBackBuffer();
        // A part of the frame can be drawn again only where the rest stays as it was: in the
        // window's back buffer when the driver keeps it across swaps (checked once), else in a
        // frame texture of our own that is then copied to the window.
        const bool ownTarget = _backBuffer == BackBuffer::Lost && _frameTarget.prepare(_fbWidth, _fbHeight);
        if (!ownTarget && _backBuffer != BackBuffer::Kept) _scissorCount = 0;
        _targets.front().framebuffer = ownTarget ? _frameTarget.buffer : 0;
        if (_scissorCount) glEnable(GL_SCISSOR_TEST);
        drawFrame(scene);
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
