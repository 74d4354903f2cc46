/*
 * Draws a panel's optional solid colour and background picture behind its children, and cuts the
 * drawing of its subtree to its box when clipping is on. The colour is a quad emitted in draw,
 * while the picture is a child widget made on first use, so it has to be resized along with the
 * panel. Clipping wraps the whole inherited visit between a pushed and a popped clip box.
 */
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"

namespace engine {

namespace {
// The background picture sits below every child a scene file or the code can add.
constexpr int kBackgroundZ = -1000000;
}  // namespace

Layout* Layout::create() {
    return finishCreate(new Layout());
}

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0, 0));
    return true;
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    _colorType = type;
}

void Layout::setBackGroundColor(const Color3B& color) {
    _backgroundColor = color;
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _backgroundOpacity = opacity;
}

void Layout::setBackGroundImage(const std::string& name, TextureResType type) {
    if (!_background) {
        _background = WidgetImage::create();
        _background->setContentSize(getContentSize());
        addChild(_background, kBackgroundZ);
    }
    // The size is set again after the load, so the picture covers the box whatever size loading
    // leaves it with.
    _background->load(name, type);
    _background->setContentSize(getContentSize());
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    // Creates the child if there is none yet, since the next line needs a widget to hold the
    // setting.
    if (!_background) setBackGroundImage("");
    _background->setScale9Enabled(enabled);
}

void Layout::setBackGroundImageCapInsets(const Rect& insets) {
    if (!_background) setBackGroundImage("");
    _background->setCapInsets(insets);
}

const std::string& Layout::getBackGroundImageName() const {
    // The function returns a reference, so the empty result must outlive the call, which a static
    // does and a local would not.
    static const std::string none;
    return _background ? _background->getPictureName() : none;
}

void Layout::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_background) _background->setContentSize(size);
}

void Layout::draw(Renderer* renderer, const AffineTransform& transform, uint32_t) {
    if (!renderer || _colorType != BackGroundColorType::SOLID) return;
    const Size& s = getContentSize();
    // Multiplying before dividing keeps the precision of the integer arithmetic: 128 * 128 / 255
    // gives 64, while dividing first would give 0.
    const uint8_t alpha = static_cast<uint8_t>(_backgroundOpacity * getDisplayedOpacity() / 255);
    const Vec2 corners[4] = {{0, 0}, {s.width, 0}, {0, s.height}, {s.width, s.height}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner is transformed by itself, so the quad follows a turned or scaled panel.
        const Vec2 p = transform.applyToPoint(corners[i]);
        quad[i] =
            Vertex{p.x, p.y, _backgroundColor.r, _backgroundColor.g, _backgroundColor.b, alpha, 0.0f, 0.0f};
    }
    renderer->drawQuad(quad, DrawState{});
}

void Layout::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) {
    if (!_clipping || !renderer || !isVisible()) {
        Widget::visit(renderer, parentTransform, flags);
        return;
    }
    // The box in world units (its bounding box, should the panel be turned).
    const Size& s = getContentSize();
    // The panel's own transform is applied first, then the parent's, to bring the local box to
    // world space. A 100 x 100 panel turned by 45 degrees clips to a box about 141 wide, so
    // children can show slightly beyond its slanted edges.
    const Rect box =
        getNodeToParentTransform().concat(parentTransform).applyToRect(Rect(0, 0, s.width, s.height));
    renderer->pushClip(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY());
    Widget::visit(renderer, parentTransform, flags);
    // Must match the push above, or the clip would stay on for whatever is drawn after this panel.
    renderer->popClip();
}

}  // namespace engine
