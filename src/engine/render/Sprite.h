#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/TextureRegion.h"

namespace engine {

class ProgramState;
class ShaderProgram;
class SpriteFrame;
class Texture2D;
struct Vertex;

// A node that shows a picture: a whole texture, a region of one, or a sprite frame of an atlas.
//
// The content size is the picture's untrimmed size; a trimmed frame is placed at its offset
// inside it. The picture can be mirrored, tinted by the displayed colour and opacity, drawn with
// any blend function and with a custom program or per-node program state. Texture sizes are known
// headless, so layout is the same with and without GL. Retains its texture, frame, program and
// state. Main thread only.
class Sprite : public Node {
public:
    // Factories: autoreleased, null when the picture cannot be found.
    static Sprite* create();
    static Sprite* create(const std::string& fileName);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    // Initialisers behind the factories; subclasses override them.
    bool init() override;
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // Picture.
    // Shows the whole texture of the file (loaded through the texture cache); false if missing.
    virtual bool setTexture(const std::string& fileName);
    // Shows the whole texture; null shows nothing.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _region.texture; }
    // Shows a region of the current texture; untrimmedSize becomes the content size.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    void setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }
    const Rect& getTextureRect() const { return _region.rect; }
    bool isTextureRectRotated() const { return _region.rotated; }
    void setSpriteFrame(SpriteFrame* frame);
    // By name from the sprite-frame cache; false (and nothing changes) when it is missing.
    bool setSpriteFrame(const std::string& frameName);
    // The frame last set (null when the picture came from a texture).
    SpriteFrame* getSpriteFrame() const { return _frame; }
    // Whether the sprite shows exactly this frame's picture.
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // Mirroring.
    void setFlippedX(bool flipped) { _flippedX = flipped; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    // Blending and shading.
    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    // Draws with program and its plain uniforms (null: the standard program). Drops any state.
    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const;
    // Draws with the state's program and uniform values (null: back to the standard program).
    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return _state; }

    // The four vertices in world space for the given node-to-world transform (bottom-left,
    // bottom-right, top-left, top-right); used by draw and by tests.
    void computeQuad(const AffineTransform& transform, Vertex quad[4]) const;
    // The quads actually drawn, four vertices each in the same order, appended to out: the one
    // quad above, or, when the texture repeats, one piece per stretch of the rectangle between
    // the texture's edges (texture coordinates always within 0..1).
    void computeQuads(const AffineTransform& transform, std::vector<Vertex>& out) const;
    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    Sprite();
    ~Sprite() override;

private:
    void setTextureRetained(Texture2D* texture);
    void setFrameRetained(SpriteFrame* frame);

    TextureRegion _region;
    // Placement of the trimmed picture inside the content box (y up).
    Vec2 _offset;
    SpriteFrame* _frame = nullptr;
    ShaderProgram* _program = nullptr;
    ProgramState* _state = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _flippedX = false;
    bool _flippedY = false;
    // Reused by draw for repeating textures, so the per-frame path does not allocate.
    std::vector<Vertex> _drawQuads;
};

}  // namespace engine
