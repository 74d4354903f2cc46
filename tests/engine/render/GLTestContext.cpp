/*
 * Opens a hidden SDL window with a GL context, trying again on SDL's offscreen driver when the
 * first try fails. A failed open() leaves its error text and whatever it had already created, so
 * close() copes with a missing window or context. It runs between the two tries and again from the
 * destructor.
 */
#include "GLTestContext.h"

#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdlib>

namespace enginetest {

GLTestContext::GLTestContext(int width, int height, bool es) {
    if (open(width, height, es)) return;
    // Copied because the second try overwrites _error; if both fail, the message carries both
    // reasons.
    std::string first = _error;
    close();
    // No X display: SDL's offscreen driver gives a GL context without one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!open(width, height, es)) _error = first + "; offscreen: " + _error;
}

GLTestContext::~GLTestContext() {
    close();
}

bool GLTestContext::open(int width, int height, bool es) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        _error = SDL_GetError();
        return false;
    }
    // Attributes must be set before the window is created, since SDL picks its pixel format from
    // them; the reset drops values left by an earlier context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    _window = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!_window) {
        _error = SDL_GetError();
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        _error = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    return true;
}

void GLTestContext::close() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    _context = nullptr;
    _window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string GLTestContext::version() const {
    const GLubyte* text = glGetString(GL_VERSION);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace enginetest
