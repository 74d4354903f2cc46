#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Node;
}

// LobbyPanel opens one of the lobby's panels (shop, share, ranking, profile card) the same way:
// a cover (LobbyCover) whose close action is the panel's, the panel's scene file centred on the
// visible area, its close button scaled to the window's height and closing the cover when a touch
// on it ends, and the buttons' touch handling attached.
//
// Each opening has a token: `owner` stays alive exactly as long as this panel is up (the close
// button, the back key, another cover replacing it, or its scene leaving all end it). Server
// requests made for the panel pass it as their owner, and scheduled steps check it, so a late
// answer never reaches a panel that has closed, even once the same panel has been reopened.
// With --events, "panel_open" and "panel_close" report the panel's scene file.
//
// Ownership: the panel belongs to the cover, the cover to the node tree. Main thread only.
class LobbyPanel {
public:
    using Owner = std::weak_ptr<const void>;
    struct Opened {
        engine::Node* panel = nullptr;  // null when the scene file could not be read
        Owner owner;
    };

    // Opens file on a cover over parent. onClose runs first whenever the panel closes, whatever
    // closes it (the panel's own clean-up: its loading sprite, its scheduled rows); may be empty.
    static Opened open(engine::Node* parent, const std::string& file, const std::string& closeButton,
                       std::function<void()> onClose);
    // Closes the panel of owner when it is still the one up; nothing otherwise.
    static void close(const Owner& owner);
};
