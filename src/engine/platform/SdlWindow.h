#pragma once

#include <string>

struct SDL_Window;

namespace engine {

// SdlWindow is one resizable SDL window with its OpenGL context. The context attributes (red,
// green, blue and alpha 8 bits, depth 24, stencil 8, double buffering) are requested before the
// window is created. Video must have been started (SDL_InitSubSystem(SDL_INIT_VIDEO)); main
// thread only.
class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window with its client area of width x height pixels and makes its context
    // current; false + error when SDL or GL refuse.
    bool open(const std::string& title, int width, int height, std::string* error);
    bool isOpen() const { return _window != nullptr; }
    // Destroys the context and the window; safe when closed.
    void close();

    // Client area in window pixels, and the drawable (framebuffer) size.
    void getSize(int& width, int& height) const;
    void getDrawableSize(int& width, int& height) const;
    // Window identifier of SDL's events.
    unsigned getId() const;
    // Shows the frame drawn since the last swap.
    void swap();
    // The title shown by the desktop, and replacing it.
    std::string getTitle() const;
    void setTitle(const std::string& title);

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;  // SDL_GLContext
};

}  // namespace engine
