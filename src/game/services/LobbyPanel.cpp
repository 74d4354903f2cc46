#include "game/services/LobbyPanel.h"

#include "engine/core/Director.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Widget.h"
#include "game/config/Config.h"
#include "game/services/LobbyCover.h"
#include "game/ui/EventLog.h"

namespace {

constexpr float kReferenceHeight = 720.0f;

// The token of one opening: it lives in the cover's close action, so it dies with the cover
// however the cover goes, and reports the panel's closing as it does.
struct Opening {
    explicit Opening(std::string f) : file(std::move(f)) {}
    ~Opening() { report(); }
    void report() {
        if (!reported) EventLog::emit("panel_close", {{"file", file}});
        reported = true;
    }
    std::string file;
    bool reported = false;
};

std::weak_ptr<const void>& currentOwner() {
    static std::weak_ptr<const void> owner;
    return owner;
}

}  // namespace

LobbyPanel::Opened LobbyPanel::open(engine::Node* parent, const std::string& file,
                                    const std::string& closeButton, std::function<void()> onClose) {
    if (!parent) return {};
    engine::Node* panel = engine::SceneReader::createNodeWithFile(file);
    if (!panel) return {};
    auto opening = std::make_shared<Opening>(file);
    // The close action keeps the token; the cover drops the action when it goes.
    LobbyCover* cover = LobbyCover::open(parent, [opening, onClose = std::move(onClose)] {
        if (onClose) onClose();
        opening->report();
        LobbyCover::remove();
    });
    if (!cover) return {};
    EventLog::emit("panel_open", {{"file", file}});
    Owner owner = std::shared_ptr<const void>(opening);
    currentOwner() = owner;

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    panel->setPosition(engine::Vec2(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f));
    if (auto* button = dynamic_cast<engine::Widget*>(panel->findDescendantByName(closeButton))) {
        button->setScaleY(visible.height / kReferenceHeight);
        // The click slot: the button-touch handling below takes the touch slot of every widget.
        button->addClickEventListener([owner](engine::Ref*) {
            // A copy: closing destroys the button that holds this handler.
            const Owner mine = owner;
            close(mine);
        });
    }
    Config::addTouchEvent(panel);
    cover->addChild(panel);
    return {panel, owner};
}

void LobbyPanel::close(const Owner& owner) {
    if (owner.expired() || currentOwner().owner_before(owner) || owner.owner_before(currentOwner())) return;
    // A copy: running the action removes the cover that holds it.
    const LobbyCover::Action action = LobbyCover::closeFunc();
    if (action) action();
}
