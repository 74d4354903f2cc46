/*
 * Opens the desktop window for the engine and turns SDL's event queue into touches, key events,
 * typed text and lifecycle changes. The view is built closed, opened by create(), and from then on
 * pollEvents() drains the queue each time it is called, passing input to the platform or to the
 * Director's event dispatcher. A request to close is only recorded in a flag, which the frame loop
 * reads through windowShouldClose(). Once detach() has cleared the platform pointer the view still
 * notices a quit request but drops other events.
 */
#include "engine/platform/SdlGLView.h"

#include <SDL.h>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// The key character of InputScript for an SDL key, or 0 for keys the game does not use.
char keyFor(SDL_Keycode key) {
    // SDL keycodes for the letters are consecutive and name the unshifted key, so SDLK_c gives 'a'
    // + 2 = 'c' with or without Shift. Capitals reach the game only as typed text.
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return '\x1b';
        case SDLK_BACKSPACE:
            return '\b';
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return '\n';
        default:
            if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>('a' + (key - SDLK_a));
            return 0;
    }
}

}  // namespace

// Leaves the window closed; create() opens it, because a constructor could not return the error
// text.
SdlGLView::SdlGLView(Platform& platform, const std::string& name, float frameZoomFactor)
    : PlatformGLView(name, frameZoomFactor), _platform(&platform) {}

// The caller receives an autoreleased view and must retain it to keep the window, as SdlPlatform
// does through its RefPtr.
SdlGLView* SdlGLView::create(Platform& platform, const std::string& name, const Rect& rect,
                             float frameZoomFactor, std::string* error) {
    // Each side falls back on its own: a rect of 0 x 600 opens a window of 1280 x 600. Fractions
    // are cut off.
    int width = rect.size.width > 0.0f ? static_cast<int>(rect.size.width) : 1280;
    int height = rect.size.height > 0.0f ? static_cast<int>(rect.size.height) : 720;
    auto* view = new SdlGLView(platform, name, frameZoomFactor);
    if (!view->_window.open(name, width, height, error)) {
        // Plain delete is right only because the view is not yet in the autorelease pool; after
        // autorelease() the pool would release it a second time.
        delete view;
        return nullptr;
    }
    // The size is read back instead of reusing width and height, since the window manager may
    // grant another one. Touch conversion depends on the frame size matching the real window.
    int w = 0, h = 0;
    view->_window.getSize(w, h);
    view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
    view->autorelease();
    return view;
}

// Clearing the pointer first means no later event can reach a platform that is being destroyed,
// even if someone still holds a reference to the view. Swapping afterwards does nothing, as the
// window is null.
void SdlGLView::detach() {
    _platform = nullptr;
    _window.close();
}

void SdlGLView::swapBuffers() {
    _window.swap();
}

void SdlGLView::end() {
    // The window stays open until detach() or destruction, so a frame in progress can still be
    // drawn and swapped. Nothing in this class sets the flag back to false.
    _shouldClose = true;
}

void SdlGLView::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Handled before the platform check so that quitting still works on a detached view.
        if (event.type == SDL_QUIT) {
            _shouldClose = true;
            continue;
        }
        // Tested for every event, not once before the loop: the queue must be emptied even when
        // nobody is listening, and a handler may detach the view between two events.
        if (!_platform) continue;
        switch (event.type) {
            case SDL_WINDOWEVENT:
                // Events of other windows are ignored; getId() gives 0 for a closed window.
                if (event.window.windowID != _window.getId()) break;
                // The window's pixels may be gone or of another size: the next frame is drawn even
                // when the scene is still.
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        if (Renderer* renderer = _platform->getRenderer()) renderer->requestRedraw();
                        break;
                    default:
                        break;
                }
                // A second switch, because a size change and a restore need both the redraw above
                // and a step of their own, and a switch takes each label only once.
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        _shouldClose = true;
                        break;
                    // SDL sends this for every change of size, whether made by the user or by the
                    // program, while RESIZED covers only outside changes. The frame size must
                    // follow it or later touches would be converted with the old one.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        setFrameSize(static_cast<float>(event.window.data1),
                                     static_cast<float>(event.window.data2));
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        _platform->enterBackground();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        _platform->enterForeground();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse positions come in window units, the same units as the frame size, so
                // convertToDesign() needs no correction for the drawable size.
                if (event.button.button == SDL_BUTTON_LEFT)
                    _platform->touchDown(convertToDesign(
                        Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y))));
                break;
            case SDL_MOUSEMOTION:
                // Movement with no touch in progress is plain hovering and is not reported.
                if (_platform->isTouching())
                    _platform->touchMove(convertToDesign(
                        Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y))));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    _platform->touchUp(convertToDesign(
                        Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y))));
                break;
            case SDL_TEXTINPUT:
                // SDL has already applied the keyboard layout, Shift and composition, and the text
                // is UTF-8, so one event may carry several bytes for one character.
                Director::getInstance()->getEventDispatcher()->dispatchText(event.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Ctrl+V pastes the clipboard as typed text.
                if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_v &&
                    (event.key.keysym.mod & KMOD_CTRL)) {
                    // SDL allocates the copy, and it must go back through SDL_free. This step
                    // ignores the repeat count, so holding Ctrl+V pastes again with each repeat,
                    // and the first press also goes on below as the key 'v'.
                    if (char* pasted = SDL_GetClipboardText()) {
                        Director::getInstance()->getEventDispatcher()->dispatchText(pasted);
                        SDL_free(pasted);
                    }
                }
                // Auto-repeat is filtered out, so listeners get one press and one release however
                // long the key is held. Repeated characters still arrive as text input.
                if (event.key.repeat == 0)
                    if (char key = keyFor(event.key.keysym.sym))
                        _platform->keyEvent(key, event.type == SDL_KEYDOWN);
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
