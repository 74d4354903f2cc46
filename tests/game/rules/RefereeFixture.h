#pragma once
// A referee judging hand-made shot records on a live match scene: the players are plain test
// players (human or computer by type), the shot record is filled the way the contact listener
// fills it, and no physics runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/TextWidget.h"
#include "game/match/GameFixture.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/ui/Toast.h"

// A player that never shoots; only its kind matters to the referee.
class TestPlayer : public Player {
public:
    TestPlayer(PlayerTable* game, int type) : Player(game, nullptr), type(type) {}
    int getPlayerType() const override { return type; }
    void attack() override {
        Player::attack();
        ++turns;
    }
    int type;
    int turns = 0;
};

// Who shoots after a judged shot: the shooter again, its opponent, or nobody (the match ended).
enum class Next { Same, Other, Result };

class RefereeFixture : public GameFixture {
protected:
    void TearDown() override {
        Toast::clear();
        manager.reset();
        GameFixture::TearDown();
    }

    // A manager of type M on the running scene with player1 of type t1 and player2 of type t2;
    // first breaks.
    template <class M>
    M* referee(int t1, int t2, int firstSide = 1) {
        Toast::clear();
        manager.reset();
        MatchSetup players;
        players.playerMaker = [t1, t2](int side, RulesTable* g) -> std::unique_ptr<Player> {
            return std::make_unique<TestPlayer>(g, side == 1 ? t1 : t2);
        };
        auto m = std::make_unique<M>(game);
        m->usePlayers(players);
        M* raw = m.get();
        manager = std::move(m);
        raw->initGame();
        raw->nextGame(firstSide == 1 ? raw->getPlayer1() : raw->getPlayer2());
        return raw;
    }

    // The ball falls: recorded as the contact listener records it (owner's count, own-group flag).
    void pot(int number) {
        ShotState* shot = manager->getShotState();
        BallSprite2D* ball = manager->getBall(number);
        ASSERT_NE(ball, nullptr) << number;
        ball->hide();
        shot->anyPotted = true;
        shot->pottedBalls.push_back(ball);
        if (number == 0) shot->cuePotted = true;
        if (number == 8) shot->eightPotted = true;
        if (number == 9) shot->ninePotted = true;
        Player* shooter = Player::of(shot->shooter);
        if (Config::gRule == 2) {
            ++shooter->pottedCount;
        } else if (Config::gRule == 1 && number != 0 && number != 8 &&
                   shooter->getBallType() != BALL_TYPE_NONE) {
            Player* stripes = shooter->getBallType() == BALL_TYPE_STRIPE ? shooter : shooter->getOpponent();
            Player* owner = number > 8 ? stripes : stripes->getOpponent();
            ++owner->pottedCount;
            if (owner == shooter) {
                shot->ownPotted = true;
                shot->ownPottedBalls.push_back(ball);
            }
        }
    }

    // The cue ball first touched ball number (0: nothing), then `cushions` ball-cushion contacts.
    void hit(int number, int cushions) {
        ShotState* shot = manager->getShotState();
        shot->firstHit = number ? manager->getBall(number) : nullptr;
        shot->cushionContacts = cushions;
        shot->cushionHit = cushions > 0;
    }

    // The turn after the shot that shooter played went as next says.
    void expectNext(Next next, const Player* shooter) const {
        switch (next) {
            case Next::Same:
                EXPECT_EQ(manager->getAttacker(), shooter);
                break;
            case Next::Other:
                EXPECT_EQ(manager->getAttacker(), shooter->getOpponent());
                break;
            case Next::Result:
                EXPECT_FALSE(manager->isRunning());
                break;
        }
    }

    void runSeconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) frame();
    }

    // Texts of the side toasts now showing (red ones only when redOnly).
    static std::vector<std::string> sideToasts(bool redOnly) {
        std::vector<std::string> out;
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        for (int slot : Toast::getSideToastSlots()) {
            engine::Node* box = scene->getChildByName(Toast::sideToastName(slot));
            if (!box) continue;
            for (engine::Node* child : box->getChildren())
                if (auto* label = dynamic_cast<engine::TextWidget*>(child))
                    if (!redOnly || label->getColor() == engine::Color3B::RED)
                        out.push_back(label->getString());
        }
        return out;
    }

    // Texts of the score prompts now showing.
    static std::vector<std::string> prompts() {
        std::vector<std::string> out;
        for (engine::Node* node : Toast::getPrompts())
            if (auto* label = dynamic_cast<engine::TextWidget*>(node)) out.push_back(label->getString());
        return out;
    }

    std::unique_ptr<GameManager> manager;
};
