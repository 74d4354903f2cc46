#pragma once

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"

namespace engine {

class Image;
class Sprite;
class Texture2D;

// An offscreen picture that nodes can be drawn into, shown through its sprite and saved as PNG.
//
// Between begin() and end() everything drawn through the current renderer lands in the texture,
// with (0,0)-(width,height) as its design space. The texture holds premultiplied colour, so its
// sprite blends premultiplied. Headless there is no picture: begin/end do nothing and saveToFile
// writes a transparent PNG of the right size, so flows that save and reload still work. After a
// lost context the texture comes back transparent. Main thread only.
class RenderTexture : public Node, private GraphicsResource {
public:
    // An autoreleased target of width × height pixels; null for a non-positive size.
    static RenderTexture* create(int width, int height);

    // Drawing into the texture (through Renderer::getCurrent()).
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears to the colour (outside begin/end too).
    void clear(float r, float g, float b, float a);
    // Visits node with the identity parent transform while the target is bound; brackets with
    // begin/end itself when not inside them.
    void renderNode(Node* node);

    // Results.
    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    // The pixels, top row first, straight alpha; false headless.
    bool newImage(Image& out);
    // Writes a PNG into the writable folder (fileName relative to it) or to an absolute path;
    // false and a logged error when it cannot be written.
    bool saveToFile(const std::string& fileName);
    // The full path saveToFile writes for fileName.
    static std::string pathForFile(const std::string& fileName);

    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) override;

protected:
    RenderTexture();
    ~RenderTexture() override;
    bool initWithSize(int width, int height);

private:
    void releaseDeviceObjects(bool contextAlive) override;
    void recreateDeviceObjects() override;
    void createFramebuffer();

    int _width = 0;
    int _height = 0;
    Texture2D* _texture = nullptr;
    Sprite* _sprite = nullptr;
    unsigned _framebuffer = 0;
    bool _active = false;
};

}  // namespace engine
