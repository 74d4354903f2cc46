#include "engine/platform/SystemServices.h"

#include <SDL.h>

#include <cctype>

namespace engine {

SystemServices::SystemServices(Backend backend) : _backend(backend) {}

std::unique_ptr<SystemServices> SystemServices::createForCurrentPlatform() {
    // The choice is made once, so SDL video must be started before this is called; starting it
    // later leaves the object headless.
    const bool desktop = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    return std::make_unique<SystemServices>(desktop ? Backend::Desktop : Backend::Headless);
}

bool SystemServices::setClipboardText(const std::string& text, std::string* error) {
    _calls.push_back({"setClipboardText", text});
    if (_backend == Backend::Headless) {
        _clipboard = text;
        return true;
    }
    // Video may have been shut down since this object was created, so the backend alone does not
    // prove that a clipboard is available.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (error) *error = "the clipboard needs a window";
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        if (error) *error = std::string("the clipboard refused the text: ") + SDL_GetError();
        return false;
    }
    return true;
}

std::string SystemServices::getClipboardText() {
    _calls.push_back({"getClipboardText", ""});
    if (_backend == Backend::Headless) return _clipboard;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return "";
    char* text = SDL_GetClipboardText();  // "" (allocated) when empty or unavailable
    // The text is copied into a string first because SDL's buffer is freed on the next line.
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool SystemServices::isWebUrl(const std::string& url) {
    std::string lower;
    lower.reserve(url.size());
    for (char c : url) {
        // std::tolower needs a value in the unsigned char range, and a plain char may be negative
        // for UTF-8 bytes. Bytes from 0x80 up pass this check.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;  // spaces and control characters
        lower.push_back(static_cast<char>(std::tolower(byte)));
    }
    size_t rest = 0;
    if (lower.rfind("http://", 0) == 0) {
        rest = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        rest = 8;
    } else {
        return false;
    }
    // A host must follow the scheme.
    return rest < lower.size() && lower[rest] != '/' && lower[rest] != '?' && lower[rest] != '#';
}

SystemServices::OpenResult SystemServices::openUrl(const std::string& url, std::string* error) {
    _calls.push_back({"openUrl", url});
    if (!isWebUrl(url)) {
        if (error) *error = "only http and https links are opened";
        return OpenResult::Refused;
    }
    if (_backend == Backend::Headless) return OpenResult::Opened;
    if (SDL_OpenURL(url.c_str()) != 0) {
        if (error) *error = std::string("the browser could not be started: ") + SDL_GetError();
        return OpenResult::Failed;
    }
    // Means that the opener was started; SDL cannot tell whether the page was shown.
    return OpenResult::Opened;
}

}  // namespace engine
