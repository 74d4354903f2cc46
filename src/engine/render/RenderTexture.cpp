/*
 * Lets nodes be drawn into a texture through a framebuffer and shows the result with a sprite.
 * begin pushes the framebuffer as the renderer's target and end pops it; clearing, node drawing
 * and reading back open and close the target themselves when it is not open yet. Without a
 * framebuffer begin leaves _active false, which the drawing methods test before they touch the
 * renderer. The texture and sprite stay retained until destruction, while the framebuffer is
 * dropped and rebuilt along with the graphics device.
 */
#include "engine/render/RenderTexture.h"

#include <cstdio>

#include "engine/core/FileUtils.h"
#include "engine/render/GLIncludes.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace engine {

RenderTexture::RenderTexture() : GraphicsResource(Phase::Framebuffer) {}

RenderTexture::~RenderTexture() {
    // The framebuffer goes first, while the texture attached to it is still retained.
    releaseDeviceObjects(GraphicsResource::isDeviceAvailable());
    if (_sprite) _sprite->release();
    if (_texture) _texture->release();
}

RenderTexture* RenderTexture::create(int width, int height) {
    auto* target = new RenderTexture();
    return keepIfInitialised(target, target->initWithSize(width, height));
}

bool RenderTexture::initWithSize(int width, int height) {
    if (width <= 0 || height <= 0 || !Node::init()) return false;
    _width = width;
    _height = height;
    _texture = Texture2D::createEmpty(width, height);
    // An early return leaves the later pointers null, which the destructor checks for.
    if (!_texture) return false;
    _texture->retain();
    _sprite = Sprite::createWithTexture(_texture);
    if (!_sprite) return false;
    _sprite->retain();
    // GL keeps rows bottom-up; the sprite shows them the right way round.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setAnchorPoint(Vec2(0, 0));
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    createFramebuffer();
    return true;
}

void RenderTexture::createFramebuffer() {
    // Headless, the node still initialises, just without a framebuffer.
    if (!GraphicsResource::isDeviceAvailable() || !_texture->getName()) return;
    GLint previous = 0;
    // A target can be created while another one is bound, so the binding found here is restored at
    // the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "RenderTexture: framebuffer incomplete (0x%x)\n", status);
        glDeleteFramebuffers(1, &_framebuffer);
        // Zero is how begin and newImage recognise that there is no picture, so an incomplete
        // framebuffer must not keep its name.
        _framebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void RenderTexture::begin() {
    Renderer* renderer = Renderer::getCurrent();
    // A second begin is ignored, not nested, so a single end closes the target.
    if (_active || !renderer || !_framebuffer) return;
    renderer->pushRenderTarget(_framebuffer, _width, _height);
    _active = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (!_active) return;
    Renderer::getCurrent()->clearTarget(r, g, b, a);
}

void RenderTexture::end() {
    if (!_active) return;
    _active = false;
    if (Renderer* renderer = Renderer::getCurrent()) renderer->popRenderTarget();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // A target that was open before stays open afterwards; the bracket is closed here if it was
    // opened here.
    bool wasActive = _active;
    if (!wasActive) begin();
    if (_active) Renderer::getCurrent()->clearTarget(r, g, b, a);
    if (!wasActive) end();
}

void RenderTexture::renderNode(Node* node) {
    if (!node) return;
    bool wasActive = _active;
    if (!wasActive) begin();
    if (_active) node->visit(Renderer::getCurrent(), AffineTransform::IDENTITY, 0);
    if (!wasActive) end();
}

bool RenderTexture::newImage(Image& out) {
    if (!_framebuffer) return false;
    Renderer* renderer = Renderer::getCurrent();
    if (!renderer) return false;
    bool wasActive = _active;
    if (!wasActive) begin();
    // Read before end, because readPixels takes the innermost target and would otherwise read the
    // one below.
    bool ok = renderer->readPixels(out);
    if (!wasActive) end();
    if (ok) out.unpremultiply();
    return ok;
}

std::string RenderTexture::pathForFile(const std::string& fileName) {
    if (!fileName.empty() && fileName[0] == '/') return fileName;
    return FileUtils::getInstance().getWritablePath() + fileName;
}

bool RenderTexture::saveToFile(const std::string& fileName) {
    Image image;
    // Without pixels a blank image of the same size takes their place; nothing is written if that
    // fails too.
    if (!newImage(image) && !image.initBlank(_width, _height)) return false;
    std::string error;
    if (!image.saveToPng(pathForFile(fileName), &error)) {
        std::fprintf(stderr, "RenderTexture: %s\n", error.c_str());
        return false;
    }
    return true;
}

void RenderTexture::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) {
    if (!isVisible()) return;
    // Whatever Node::visit draws ends up beneath the picture. The sprite is not added as a child,
    // so it is visited by hand with this node's world transform.
    Node::visit(renderer, parentTransform, flags);
    if (renderer && _sprite) {
        AffineTransform world = getNodeToParentTransform().concat(parentTransform);
        _sprite->visit(renderer, world, flags);
    }
}

// Without a live context the name is just forgotten, as it went with the context. Resetting
// _active makes a later end pop nothing.
void RenderTexture::releaseDeviceObjects(bool contextAlive) {
    if (_framebuffer && contextAlive) glDeleteFramebuffers(1, &_framebuffer);
    _framebuffer = 0;
    _active = false;
}

void RenderTexture::recreateDeviceObjects() {
    createFramebuffer();
}

}  // namespace engine
