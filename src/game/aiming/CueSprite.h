#pragma once

#include <string>

#include "engine/core/RefPtr.h"
#include "engine/render/Sprite.h"

class Game;

// CueSprite is the stick of the cue: a sprite that slides along its parent cue's x axis and
// drags its shadow along. The shadow is a sibling under the cue, cast away from a light above
// the screen centre; it is refreshed whenever the stick moves and, while the per-frame update
// is scheduled (during a strike), every frame.
//
// The stick retains its shadow sprite; the game is the owning match scene, not retained (it
// outlives its cue). Main thread only.
class CueSprite : public engine::Sprite {
public:
    // Factory: a stick showing the sprite frame frameName (an empty picture of the same role
    // when the frame is missing, reported on stderr), autoreleased.
    static CueSprite* create(const std::string& frameName, engine::Sprite* shadow, Game* game);
    using engine::Sprite::initWithFile;
    bool initWithFile(const std::string& frameName, engine::Sprite* shadow, Game* game);

    // Places the shadow for the stick's current world position; nothing without a shadow or a
    // parent.
    void updateShadow();
    engine::Sprite* getShadow() const { return _shadow.get(); }
    Game* getGame() const { return _game; }

    // Moving and showing the stick also moves and shows the shadow.
    using engine::Sprite::setPosition;
    void setPosition(const engine::Vec2& position) override;
    void setVisible(bool visible) override;
    // Runs while a strike plays: keeps the shadow under the moving stick.
    void update(float dt) override;

protected:
    CueSprite() = default;
    ~CueSprite() override = default;

private:
    engine::RefPtr<engine::Sprite> _shadow;
    Game* _game = nullptr;
};
