#pragma once

namespace engine {

// Base of every object that owns GL state (textures, programs, framebuffers). Each registers
// itself for its lifetime, so that the renderer can rebuild all of them after the graphics
// context was lost. Created and destroyed on the main thread only.
class GraphicsResource {
public:
    // Rebuild order: textures first, then programs (their texture uniforms refer to textures),
    // then framebuffers (they attach textures).
    enum class Phase { Texture = 0, Program = 1, Framebuffer = 2 };

    GraphicsResource(const GraphicsResource&) = delete;
    GraphicsResource& operator=(const GraphicsResource&) = delete;

    // Drops the GL names; deletes them first when the context is still alive.
    virtual void releaseDeviceObjects(bool contextAlive) = 0;
    // Creates the GL objects again from the object's own source (file, copy, sources).
    virtual void recreateDeviceObjects() = 0;

    // Whether a GL context is current and usable (false in headless runs). Set by the renderer.
    static bool isDeviceAvailable();
    static void setDeviceAvailable(bool available);

    // Acts on every registered resource, in phase order.
    static void releaseAll(bool contextAlive);
    static void recreateAll();
    // Number of registered resources (for tests).
    static int getResourceCount();

protected:
    explicit GraphicsResource(Phase phase);
    virtual ~GraphicsResource();

private:
    Phase _phase;
};

}  // namespace engine
