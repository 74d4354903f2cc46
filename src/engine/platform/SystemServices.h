#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// SystemServices reaches the desktop outside the game: the clipboard and the system's web
// browser. Two backends: Desktop (SDL's clipboard; links through SDL_OpenURL, which hands the link
// to the desktop's opener as one argument, never through a shell) and Headless (an in-memory
// clipboard; links are recorded, never opened). Both record every call, in order, for tests.
//
// Only http and https links are accepted, and only when they hold no spaces or control
// characters: a link that reaches the opener cannot name a local program or file, or smuggle in
// options. Main thread only.
class SystemServices {
public:
    enum class Backend { Desktop, Headless };
    enum class OpenResult {
        Opened,   // handed to the browser (headless: recorded as opened)
        Refused,  // not an http or https link
        Failed,   // the desktop could not open it
    };
    // One call: "setClipboardText", "getClipboardText" or "openUrl", with its text argument.
    struct Call {
        std::string name;
        std::string argument;
        bool operator==(const Call& other) const = default;
    };

    explicit SystemServices(Backend backend);
    // Desktop when SDL video is running (a window backend), Headless otherwise.
    static std::unique_ptr<SystemServices> createForCurrentPlatform();
    Backend getBackend() const { return _backend; }

    // Clipboard. false (+ error) when the desktop refuses the text; the headless clipboard always
    // takes it. Reading an empty or unavailable clipboard gives "".
    bool setClipboardText(const std::string& text, std::string* error = nullptr);
    std::string getClipboardText();

    // Links. Refused links never reach the desktop; error says why anything is not Opened.
    OpenResult openUrl(const std::string& url, std::string* error = nullptr);
    // True for "http://host..." or "https://host..." (scheme in any case) without spaces or
    // control characters.
    static bool isWebUrl(const std::string& url);

    // What was asked so far, refused links included.
    const std::vector<Call>& getCalls() const { return _calls; }
    void clearCalls() { _calls.clear(); }

private:
    Backend _backend;
    std::string _clipboard;  // the headless clipboard
    std::vector<Call> _calls;
};

}  // namespace engine
