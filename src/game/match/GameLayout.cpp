// The match scene's layout: how the scene file, drawn for 1280 x 720, is spread over taller
// screens and squeezed onto shorter ones. Always applied from the file's own positions, so it can
// run again whenever the window's height changes.
#include <vector>

#include "game/match/Game.h"
#include "game/table/Basket.h"

namespace {

constexpr float DESIGN_HEIGHT = 720.0f;
constexpr float DESIGN_WIDTH = 1280.0f;
// From this much extra height on, the basket has room for its tray below the table.
constexpr float TALL_EXTRA = 70.0f;

}  // namespace

void Game::rememberLayout() {
    _fileLayout.clear();
    _fileLayout.push_back({_root, _root->getPosition(), _root->getScaleX(), _root->getScaleY()});
    for (engine::Node* child : _root->getChildren())
        _fileLayout.push_back({child, child->getPosition(), child->getScaleX(), child->getScaleY()});
}

void Game::adaptLayout(const engine::Size& visibleSize) {
    if (!_root) return;
    _laidOutFor = visibleSize;
    // Back to the file's layout (nodes added later, such as the header, are placed below).
    for (const Placed& placed : _fileLayout) {
        placed.node->setPosition(placed.position);
        placed.node->setScale(placed.scaleX, placed.scaleY);
    }

    const float h = visibleSize.height;
    const float r = h / DESIGN_HEIGHT;
    if (r > 1.0f && _gameBack) _gameBack->setScale(_gameBack->getScaleX() * r, _gameBack->getScaleY() * r);
    _root->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    _root->setPosition(visibleSize.width / 2.0f, _root->getPositionY());

    auto named = [](engine::Node* node, const char* name) { return node->getName() == name; };
    auto isButton = [&](engine::Node* node) {
        return named(node, "btn_pause") || named(node, "btn_scale") || (node == _header && _header);
    };
    // Only the file's nodes (and the header) are laid out: anything else added to the root keeps
    // its place, and a second layout never scales it twice.
    std::vector<engine::Node*> laidOut;
    for (size_t i = 1; i < _fileLayout.size(); ++i) laidOut.push_back(_fileLayout[i].node);
    if (_header && _header->getParent() == _root) laidOut.push_back(_header);

    if (h - DESIGN_HEIGHT >= TALL_EXTRA) {
        const float e = (h - 690.0f - 100.0f) / 3.0f;
        for (engine::Node* child : laidOut) {
            if (isButton(child))
                child->setPositionY(h - (e + 50.0f));
            else if (child == _tablePanel)
                child->setPositionY(e + 345.0f + 35.0f);
            else if (child == _forceTipsPanel)
                child->setPositionY(child->getPositionY() + e + 345.0f + 35.0f - 310.5f);
            else if (child != _basketPanel)
                child->setPositionY(child->getPositionY() * r);
        }
    } else if (h < DESIGN_HEIGHT) {
        _root->setScale(r);
        if (_gameBack && r > 0.0f)
            _gameBack->setScale(_gameBack->getScaleX() / r, _gameBack->getScaleY() / r);
        const float p = r > 0.0f ? (DESIGN_WIDTH / r - DESIGN_WIDTH) * 0.25f : 0.0f;
        for (engine::Node* child : laidOut) {
            if (named(child, "pnl_left") || named(child, "btn_pause"))
                child->setPositionX(child->getPositionX() - p);
            else if (named(child, "pnl_right") || named(child, "btn_scale"))
                child->setPositionX(child->getPositionX() + p);
        }
    } else {
        const float buttonsY = (h - 620.0f) * 0.5f + 620.0f;
        for (engine::Node* child : laidOut) {
            if (isButton(child))
                child->setPositionY(buttonsY);
            else if (child != _tablePanel && child != _forceTipsPanel && child != _basketPanel)
                child->setPositionY(child->getPositionY() * r);
        }
    }

    if (_basket) _basket->setMode(h - DESIGN_HEIGHT < TALL_EXTRA);
}
