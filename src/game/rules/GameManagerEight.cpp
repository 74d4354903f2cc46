/*
 * Runs eight-ball on top of GameManager: it sets up the players and their header panels, keeps
 * each player's target list, and turns the record in _shot into a change of turn, a choice of
 * groups, a re-rack or the end of the game. The target lists also carry state between shots, since
 * a list that begins with ball 8 marks a player who may play the black. juge therefore has to read
 * them before it rewrites them.
 */
#include "game/rules/GameManagerEight.h"

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/players/Player.h"
#include "game/rules/RulesTable.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/Toast.h"

GameManagerEight::GameManagerEight(RulesTable* game) : GameManager(game, 16) {}

// --- Players and header -----------------------------------------------------------------------

void GameManagerEight::addSlotMarks(engine::Node* panel, bool right) {
    engine::Node* back = panel ? panel->getChildByName("pnl_ball_back") : nullptr;
    if (!back) return;
    const engine::Size size = back->getContentSize();
    for (int i = 0; i < 7; ++i) {
        engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName("avatar_tips_back.png");
        if (!mark) return;
        mark->setScale(0.72f);
        // Centres the marks in seven equal cells: on a back 140 wide, x runs from 10 to 130 in
        // steps of 20, and the right panel counts from 130 down.
        const float x = (static_cast<float>(i) + 0.5f) * size.width / 7.0f;
        mark->setPosition(right ? size.width - x : x, size.height / 2.0f);
        back->addChild(mark);
    }
}

// The players are made before the header is loaded, so they exist even when it fails to load.
// _player1 must exist after makePlayers, while _player2 may be empty.
void GameManagerEight::initPlayer() {
    makePlayers();
    engine::Node* header = engine::SceneReader::createNodeWithFile(headerFile());
    if (!header) return;  // a missing header leaves the players without panels
    _game->setHeader(header, headerZ());
    engine::Node* left = header->getChildByName("player_left");
    engine::Node* right = header->getChildByName("player_right");
    if (right) right->setTag(Player::kRightPanelTag);
    _player1->setPlayerNode(left);
    _player1->setTxtScore(header->getChildByName<engine::TextWidget*>("fnt_score"));
    _player1->createBallThumbs();
    addSlotMarks(left, false);
    _player1->setName(playerName(_player1.get()));
    if (_player2) {
        _player2->setPlayerNode(right);
        _player2->createBallThumbs();
        addSlotMarks(right, true);
        _player2->setName(playerName(_player2.get()));
    }
}

// --- Target lists -----------------------------------------------------------------------------

void GameManagerEight::updateBallList() {
    if (!_player1) return;
    _player1->targetBalls.clear();
    if (_player2) _player2->targetBalls.clear();
    // With no groups, or no opponent to split with, both lists get the same balls. Balls already
    // off the table are listed too.
    if (_player1->getBallType() == BALL_TYPE_NONE || !_player2) {
        for (BallSprite2D* ball : _game->getBalls()) {
            const int n = ball->getBallNum();
            if (n == 0 || n == 8) continue;
            _player1->targetBalls.push_back(ball);
            if (_player2) _player2->targetBalls.push_back(ball);
        }
        return;
    }
    // Relies on the two groups being opposite: if player1 is not stripes, player2 must be.
    Player* stripes = _player1->getBallType() == BALL_TYPE_STRIPE ? _player1.get() : _player2.get();
    Player* solids = stripes->getOpponent();
    for (BallSprite2D* ball : _game->getBalls()) {
        const int n = ball->getBallNum();
        if (n == 0 || n == 8) continue;
        Player* owner = n > 8 ? stripes : solids;
        owner->targetBalls.push_back(ball);
        // pottedCount is added to, not recomputed, so a second call with the groups set would
        // count the same balls again.
        if (!ball->isInTable()) {
            ++owner->pottedCount;
            owner->showBallThumb(ball);
        }
    }
}

// --- Judge --------------------------------------------------------------------------------------

bool GameManagerEight::onTheEight(const Player* a) {
    return !a->targetBalls.empty() && a->targetBalls.front()->getBallNum() == 8;
}

// Needs _shot.firstHit to be set. The test for the eight comes first because a player who has
// cleared a group still has that ball type, and the switch would reject ball 8. For stripes 8 is
// wrong and 9 is right; for solids 7 is right and 8 is wrong.
bool GameManagerEight::wrongFirstBall(const Player* a) const {
    const int n = _shot.firstHit->getBallNum();
    if (onTheEight(a)) return n != 8;
    switch (a->getBallType()) {
        case BALL_TYPE_STRIPE:
            return n <= 8;
        case BALL_TYPE_SOLID:
            return n >= 8;
        default:
            return n == 8;
    }
}

void GameManagerEight::juge() {
    Player* a = _attacker;
    if (!a || !_running) {
        // Nobody's turn (between games): only the table is made ready again.
        GameManager::juge();
        return;
    }
    if (_shot.firstHit) {
        noteFirstHit();
        _shot.wrongFirstHit = wrongFirstBall(a);
    }
    const bool foul = isFoul();
    // Taken before the lists are rewritten below. If the seventh group ball and the 8 fall in one
    // shot, the list then begins with 8 but this stays false, and the shot loses.
    const bool wasOnEight = onTheEight(a);
    const BallType group = a->getBallType();

    // Both players are checked, because a shot can also pot the opponent's last ball. Doing this
    // again on later shots gives the same list.
    if (group != BALL_TYPE_NONE) {
        for (Player* p : {_player1.get(), _player2.get()}) {
            if (!p || p->pottedCount < 7) continue;
            BallSprite2D* eight = getBall(8);
            p->targetBalls.clear();
            if (eight) p->targetBalls.push_back(eight);
        }
    }

    if (_shot.eightPotted) {
        if (group != BALL_TYPE_NONE) {
            if (a->pottedCount < 7 || foul || !wasOnEight)
                loseGame(a);
            else
                winGame(a, a);
            return;
        }
        // The black on an open table: the balls are racked again and the opponent plays an
        // ordinary shot with the cue ball in hand (placed anywhere, judged as any other shot).
        _game->resetTable(true);
        putBalls();
        judged(Judgement::Outcome::Rerack, kRerackToast);
        const bool human = a->isHuman();
        if (human) showRedToast(kRerackToast);
        // Here the turn passes in the callback given to updateScore; the other branch passes it
        // directly.
        if (human && !Config::bOnlineMode)
            updateScore(a, -kRerackPenalty, kRerackPrompt, inThisGame([this] { passTurnInHand(); }));
        else
            passTurnInHand();
        return;
    }

    // Comes after the black, so a foul that pots the 8 never gets here. The early return is why
    // isBreak is cleared here as well.
    if (foul) {
        foulHandOver(a, kFoulToast, kFoulPrompt, kFoulPenalty);
        _shot.isBreak = false;
        return;
    }
    if (!_shot.anyPotted) {
        passTurn();
    } else if (_shot.isBreak || _shot.ownPotted) {
        keepTurn();
    } else if (group != BALL_TYPE_NONE) {
        passTurn();
    } else {
        // The first pot after the break decides the groups.
        const int n = _shot.pottedBalls.empty() ? 1 : _shot.pottedBalls.front()->getBallNum();
        // 9 to 15 divided by 8 give 1, and 1 to 7 give 0. Ball 8 would count as a stripe, but that
        // case has already returned.
        const BallType mine = n / 8 == 1 ? BALL_TYPE_STRIPE : BALL_TYPE_SOLID;
        a->setBallType(mine);
        if (Player* o = a->getOpponent())
            o->setBallType(mine == BALL_TYPE_STRIPE ? BALL_TYPE_SOLID : BALL_TYPE_STRIPE);
        // Must follow both setBallType calls, as the split reads the groups.
        updateBallList();
        // Shows the human's own group, which is not the shooter's when the opponent made the pot.
        if (Player* human = getHumanPlayer())
            Toast::showBallTypeSelect(_game->getRoot(), human->getBallType() == BALL_TYPE_SOLID);
        keepTurn();
    }
    _shot.isBreak = false;
}

// --- Statistics ---------------------------------------------------------------------------------

void GameManagerEight::saveData(Player* winner) {
    GameSaveData& data = Config::gameSaveData;
    saveStats(winner, data.eightWins, data.eightLosses, data.eightBestCombo, data.eightBestScore);
}
