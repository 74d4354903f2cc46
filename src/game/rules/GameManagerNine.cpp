/*
 * Runs a nine-ball match on top of GameManager, which it calls for racking, re-spotting and shots
 * without an attacker. initPlayer builds the players and one thumbnail row, and updateBallList
 * points both players at the same ball. juge compares the first ball hit with the target list left
 * from before the shot, refreshes that list, and then re-spots, ends the game, or keeps or passes
 * the turn.
 */
#include "game/rules/GameManagerNine.h"

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/players/Player.h"
#include "game/rules/RulesTable.h"
#include "game/table/BallSprite2D.h"

GameManagerNine::GameManagerNine(RulesTable* game) : GameManager(game, 10) {}

// --- Match flow -------------------------------------------------------------------------------

void GameManagerNine::newGame() {
    GameManager::newGame();
    _player1->showAllBallThumbs(9);
}

void GameManagerNine::nextGame(Player* first) {
    GameManager::nextGame(first);
    _player1->showAllBallThumbs(9);
}

void GameManagerNine::resetBall(BallSprite2D* ball) {
    GameManager::resetBall(ball);
    // The row is shown through player1 whoever potted the ball. The check also covers a call made
    // before the players exist.
    if (ball && _player1) _player1->showBallThumb(ball->getBallNum());
}

// --- Players and header -----------------------------------------------------------------------

void GameManagerNine::initPlayer() {
    makePlayers();
    engine::Node* header = engine::SceneReader::createNodeWithFile(headerFile());
    if (!header) return;  // a missing header leaves the players without panels
    _game->setHeader(header, headerZ());
    engine::Node* right = header->getChildByName("pnl_right");
    if (right) right->setTag(Player::kRightPanelTag);
    // One row of the balls still to pot, nine places wide, is shared by both players: whoever
    // pots a ball turns it out of the row.
    engine::Node* row = header->getChildByName("pnl_ball");
    _player1->setPlayerNode(header->getChildByName("pnl_left"));
    _player1->setPnlBallTips(row);
    _player1->setBallThumbCount(kRowPlaces);
    _player1->setTxtScore(header->getChildByName<engine::TextWidget*>("fnt_score"));
    _player1->createBallThumbs();
    _player1->setName(playerName(_player1.get()));
    if (_player2) {
        _player2->setPlayerNode(right);
        _player2->setPnlBallTips(row);
        _player2->setBallThumbCount(kRowPlaces);
        _player2->createBallThumbs();
        _player2->setName(playerName(_player2.get()));
    }
    engine::Node* back = header->getChildByName("pnl_ball_back");
    if (!back) return;
    const engine::Size size = back->getContentSize();
    for (int i = 0; i < kRowPlaces; ++i) {
        if (engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName("avatar_tips_back.png")) {
            mark->setTag(1000);
            mark->setScale(0.72f);
            // Centres each mark in one of nine equal cells: with a width of 450 the cells are 50
            // wide, so the marks sit at 25, 75 and so on up to 425.
            mark->setPosition((static_cast<float>(i) + 0.5f) * size.width / kRowPlaces, size.height / 2.0f);
            back->addChild(mark);
        }
        _player1->showBallThumb(i + 1);
    }
}

// --- Target lists -----------------------------------------------------------------------------

void GameManagerNine::updateBallList() {
    BallSprite2D* lowest = nullptr;
    // Counting up and stopping at the first ball found gives the lowest: with 1 and 2 down and 3
    // on the table, n stops at 3.
    for (int n = 1; n <= 9 && !lowest; ++n) {
        BallSprite2D* ball = getBall(n);
        if (ball && ball->isInTable()) lowest = ball;
    }
    for (Player* p : {_player1.get(), _player2.get()}) {
        if (!p) continue;
        // Cleared even when no ball is left, so no potted ball stays a target. juge counts any
        // first hit against an empty list as wrong.
        p->targetBalls.clear();
        if (lowest) p->targetBalls.push_back(lowest);
    }
}

bool GameManagerNine::anyObjectBallLeft() const {
    for (int n = 1; n <= 9; ++n) {
        const BallSprite2D* ball = getBall(n);
        if (ball && ball->isInTable()) return true;
    }
    return false;
}

// --- Judge --------------------------------------------------------------------------------------

void GameManagerNine::juge() {
    Player* a = _attacker;
    if (!a || !_running) {
        GameManager::juge();
        return;
    }
    if (_shot.firstHit) {
        noteFirstHit();
        const auto& targets = a->targetBalls;
        // The list must still be the one from before the shot. If ball 1 is hit first and potted,
        // front() is still ball 1 and the hit is legal; a list refreshed earlier would name ball
        // 2.
        _shot.wrongFirstHit = targets.empty() || _shot.firstHit != targets.front();
    }
    const bool foul = isFoul();
    updateBallList();

    if (foul) {
        if (_shot.ninePotted) {
            resetBall(getBall(9));
            // The list was built while the 9 was down, so it is built again; otherwise a 9 that is
            // the only ball left would be missing from it.
            updateBallList();
        }
        foulHandOver(a, kFoulToast, kFoulPrompt, kFoulPenalty);
        _shot.isBreak = false;
        return;
    }
    if (_shot.anyPotted) {
        // The 9 wins however early it falls. An emptied table also ends the game, so the turn does
        // not go on with nothing to hit.
        if (_shot.ninePotted || !anyObjectBallLeft()) {
            winGame(a, _player1.get());
            _shot.isBreak = false;
            return;
        }
        keepTurn();
    } else {
        passTurn();
    }
    _shot.isBreak = false;
}

// --- Statistics ---------------------------------------------------------------------------------

void GameManagerNine::saveData(Player* winner) {
    GameSaveData& data = Config::gameSaveData;
    saveStats(winner, data.nineWins, data.nineLosses, data.nineBestCombo, data.nineBestScore);
}
