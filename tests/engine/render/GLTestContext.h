#pragma once

#include <string>

struct SDL_Window;

namespace enginetest {

// A hidden window with a current GL context for the Display* tests. Tries the X11 display first
// (Xvfb under scripts/test) and falls back to SDL's offscreen driver. es selects GL ES 2.0
// instead of desktop GL 2.1.
class GLTestContext {
public:
    GLTestContext(int width, int height, bool es = false);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return _context != nullptr; }
    const std::string& error() const { return _error; }
    // The GL_VERSION text of the context.
    std::string version() const;

private:
    bool open(int width, int height, bool es);
    void close();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    std::string _error;
};

}  // namespace enginetest
