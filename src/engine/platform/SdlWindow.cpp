/*
 * Wraps one SDL window and its OpenGL context, which are created together by open() and destroyed
 * together by close(). A null window pointer means closed, and the other calls test it, so they
 * turn into no-ops or return zero or empty values before opening and after closing.
 */
#include "engine/platform/SdlWindow.h"

#include <SDL.h>

namespace engine {

SdlWindow::~SdlWindow() {
    close();
}

void SdlWindow::close() {
    // The context goes before the window it was created for. Nulling both pointers lets the
    // destructor run this again after an explicit close().
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    _context = nullptr;
    _window = nullptr;
}

bool SdlWindow::open(const std::string& title, int width, int height, std::string* error) {
    // SDL reads these attributes while creating the window and context, so they must be set before
    // SDL_CreateWindow; changing them later would not affect this window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // A 2D renderer tests neither depth nor stencil: without them a software rasteriser keeps no
    // second window-sized buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!_window) {
        if (error) *error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context || SDL_GL_MakeCurrent(_window, _context) != 0) {
        // The message is copied before the window is destroyed, since a further SDL call could
        // replace it.
        if (error) *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        SDL_DestroyWindow(_window);
        _window = nullptr;
        return false;
    }
    // The frame loop caps the rate itself (Xvfb has no vertical sync); never block in swap.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void SdlWindow::getSize(int& width, int& height) const {
    // Zeroed first so that a caller gets 0 x 0, not uninitialised values, when the window is
    // closed.
    width = height = 0;
    if (_window) SDL_GetWindowSize(_window, &width, &height);
}

// Counted in framebuffer pixels, which SDL allows to differ from window units.
// SdlPlatform::drawScene() sizes the framebuffer from this, while mouse positions go with
// getSize().
void SdlWindow::getDrawableSize(int& width, int& height) const {
    width = height = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &width, &height);
}

unsigned SdlWindow::getId() const {
    // SDL never gives a real window the identifier 0.
    return _window ? SDL_GetWindowID(_window) : 0;
}

std::string SdlWindow::getTitle() const {
    return _window ? SDL_GetWindowTitle(_window) : "";
}

void SdlWindow::setTitle(const std::string& title) {
    if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

void SdlWindow::swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

}  // namespace engine
