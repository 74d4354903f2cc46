/*
 * Picks one of four panels in a loaded scene by game mode and rule, and can close itself after a
 * delay. The panel is chosen once, in init(), so a later change of Config::gMode or Config::gRule
 * doesn't alter an existing dialog. open() starts the delay each time.
 */
#include "game/dialogs/MsgBoxIntro.h"

#include <functional>

#include "engine/render/BlendFunc.h"
#include "engine/render/Sprite.h"
#include "game/config/Config.h"

namespace {

constexpr float kAutoHideDelay = 3.0f;

// Walks the whole subtree; rfind at position 0 is a prefix test, so ball12 matches and big_ball
// doesn't.
void forEachBallSprite(engine::Node* node, const std::function<void(engine::Sprite*)>& fn) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child);
            sprite && child->getName().rfind("ball", 0) == 0)
            fn(sprite);
        forEachBallSprite(child, fn);
    }
}

}  // namespace

MsgBoxIntro* MsgBoxIntro::create() {
    MsgBoxIntro* box = new MsgBoxIntro();
    return keepIfInitialised(box, box->init());
}

const char* MsgBoxIntro::panelFor(int mode, int rule) {
    if (mode == 0) return "pnl_chall";
    if (mode == 2 && rule == 1) return "pnl_8ball";
    if (mode == 2 && rule == 2) return "pnl_9ball";
    return "pnl_null";
}

bool MsgBoxIntro::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_INTRO;
    setLocalZOrder(9999);
    autoHide = false;
    setBox(loadBox("21.csb"));
    if (engine::Node* box = getBox()) box->setScale(box->getScale() * 0.8f);

    const char* shown = panelFor(Config::gMode, Config::gRule);
    for (const char* name : {"pnl_chall", "pnl_8ball", "pnl_9ball", "pnl_null"}) {
        engine::Node* panel = findChild<engine::Node>(name);
        if (!panel) continue;
        // Through std::string the text is compared, not the two pointers.
        const bool visible = std::string(name) == shown;
        panel->setVisible(visible);
        if (!visible) continue;
        forEachBallSprite(panel, [](engine::Sprite* ball) {
            Config::setBallThumbProgram(ball);
            ball->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        });
    }
    return true;
}

void MsgBoxIntro::open() {
    MsgBox::open();
    scheduleOnce(
        [this](float) {
            // autoHide is read when the delay ends, so it may be set after open(); by then the
            // player may already have closed the dialog.
            if (autoHide && !isClosed()) close();
        },
        kAutoHideDelay, kAutoHideKey);
}
