/*
 * Drives a match as a cycle of turns: rack and players are set up, attackByPlayer hands the table
 * to one player, and after the shot a judging step either keeps the turn, passes it or ends the
 * game. The shot record carries the facts of one shot from play to judging, so whatever reads it
 * has to run before initGameState clears it for the next shot. The attacker pointer plays a
 * similar part: decisions and toasts are worked out against the old attacker before attackByPlayer
 * replaces it. Steps that wait for an on-screen prompt are wrapped in a game serial check, which
 * makes them lapse once another game has begun.
 */
#include "game/rules/GameManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/geometry/Placement.h"
#include "game/players/Player.h"
#include "game/players/PlayerAI.h"
#include "game/players/PlayerHuman.h"
#include "game/players/PlayerScene.h"
#include "game/rules/Rack.h"
#include "game/rules/RulesTable.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/EventLog.h"
#include "game/ui/Toast.h"

// Any count other than 10 becomes 16, so 9 also gives 16. This keeps every ball number below the
// count inside the 16-entry index array.
GameManager::GameManager(RulesTable* game, int ballCount)
    : _game(game), _ballCount(ballCount == 10 ? 10 : 16) {
    // Virtual dispatch inside a constructor stops at this class, so a derived override of
    // initGameState does not run here.
    initGameState(true);
}

// Defined here rather than in the header because the unique_ptr members need the complete Player
// and PlayerScene types to delete them.
GameManager::~GameManager() = default;

void GameManager::usePlayers(const MatchSetup& setup) {
    _playerMaker = setup.playerMaker;
    _twoHumans = setup.twoHumans;
}

// --- Match flow -------------------------------------------------------------------------------

void GameManager::initGame() {
    // The serial moves first, so a delayed step left from the previous game is already stale while
    // the new one is being set up.
    ++_gameSerial;
    putBalls();
    // Players are built once per match and only cleared for later games, so Player pointers stay
    // valid from one game to the next.
    if (_player1) {
        _player1->clear();
        if (_player2) _player2->clear();
    } else {
        initPlayer();
    }
    _running = true;
    _comboCount = 0;
    initGameState(true);
    // Needs both the balls from putBalls and player1 from the branch above; without player1 the
    // base version returns with no list built.
    updateBallList();
    _game->setReplaceMainBall(true);
    // With no previous attacker, the next turn toast announces a break instead of a change of
    // turn.
    _attacker = nullptr;
}

void GameManager::newGame() {
    initGame();
    // The draw has to follow initGame, because in the first game the players do not exist before
    // it.
    _firstPlayer = randomFirstPlayer();
    attackByPlayer(_firstPlayer);
}

void GameManager::nextGame(Player* first) {
    initGame();
    _attacker = nullptr;
    // A player of another match (or none) would leave nobody to shoot.
    if (first != _player1.get() && (first == nullptr || first != _player2.get())) first = randomFirstPlayer();
    _firstPlayer = first;
    attackByPlayer(first);
}

void GameManager::restartGame() {
    Toast::clear();
    // The draw happens before nextGame runs initGame, so it relies on players created by an
    // earlier game.
    nextGame(randomFirstPlayer());
}

void GameManager::juge() {
    // A manager without a rule set prepares the next shot from where the balls lie; a potted cue
    // ball comes back to its spot, in hand.
    const bool cueLost = _shot.cuePotted;
    judged(cueLost ? Judgement::Outcome::BallInHand : Judgement::Outcome::Continue);
    // This clears the record, which is why the fate of the cue ball was copied into cueLost
    // beforehand.
    initGameState(false);
    BallSprite2D* cue = _game->getMainBall();
    if (cueLost && cue) resetBall(cue);
    _game->setReplaceMainBall(cueLost);
}

void GameManager::resetBall(BallSprite2D* ball) {
    if (ball) resetBall(ball, ball->getStartPos(), _game, true);
}

Player* GameManager::getHumanPlayer() const {
    if (_player1 && _player1->isHuman()) return _player1.get();
    if (_player2 && _player2->isHuman()) return _player2.get();
    return nullptr;
}

void GameManager::putBalls() {
    if (_game->getMainBall()) {
        _game->resetTable(true);
        // The index is rebuilt from the scene's balls after the reset, so the jitter below works
        // on current pointers.
        indexBalls();
    } else {
        initBalls();
    }
    engine::Random& random = engine::Random::shared();
    // Starts at 1 so the cue ball keeps its exact spot. Each axis shifts by at most Rack::JITTER,
    // which makes racks differ slightly from game to game.
    for (int number = 1; number < _ballCount; ++number) {
        BallSprite2D* ball = _balls[static_cast<size_t>(number)];
        if (!ball) continue;
        const float rx = static_cast<float>(random.randMinus1To1());
        const float ry = static_cast<float>(random.randMinus1To1());
        ball->setBallPosition(ball->getPosition() + engine::Vec2(rx * Rack::JITTER, ry * Rack::JITTER));
    }
}

void GameManager::saveData(Player* /*winner*/) {}

void GameManager::initBalls() {
    const engine::Size size = _game->getTablePanel()->getContentSize();
    const std::vector<Rack::Spot> spots = _ballCount == 10 ? Rack::diamond(size) : Rack::triangle(size);
    for (const Rack::Spot& spot : spots)
        _balls[static_cast<size_t>(spot.number)] = _game->addBall(spot.number, spot.position);
    _balls[0] = _game->addMainBall();
}

void GameManager::initPlayer() {
    makePlayers();
}

void GameManager::initGameState(bool isBreak) {
    _shot.reset(isBreak);
}

void GameManager::attackByPlayer(Player* p) {
    if (!p) return;
    // Must come before _attacker changes, since the toast compares the new player with the
    // previous one. It also sets attackerIsHuman, which has to happen after the record was
    // cleared.
    showPlayerToast(p);
    changePlayerBorder(p);
    _shot.shooter = p;
    _attacker = p;
    // Comes last, so the shooter, attacker and border are already in place when the player starts
    // acting.
    p->attack();
}

void GameManager::updateBallList() {
    if (!_player1) return;
    _player1->targetBalls.clear();
    for (BallSprite2D* ball : _game->getBalls())
        if (ball->getBallNum() != 0) _player1->targetBalls.push_back(ball);
}

// Scores one successful shot from the record and the running combo. Only a human attacker earns
// points here; for a computer player the combo still counts up and onWin runs at once.
void GameManager::updateReward(Callback onWin) {
    ++_comboCount;
    Player* a = _attacker;
    if (!_shot.attackerIsHuman || !a) {
        if (onWin) onWin();
        return;
    }
    // A maximum combo of 0 means this is the player's first success, so the perfect flag starts
    // here; switchAttack drops it when a player who has already scored loses the turn.
    if (a->getMaxCombo() == 0) a->setPerfect(true);
    if (a->getMaxCombo() < _comboCount) a->setMaxCombo(_comboCount);
    a->setCombo(_comboCount);
    // The first success gives 100 without a prompt; later ones give 10 per step plus 90, so a
    // combo of 2 gives 110 and a combo of 3 gives 120.
    if (_comboCount <= 1)
        updateScore(a, 100 * _comboCount, "", {});
    else
        updateScore(a, 10 * _comboCount + 90, "Combo + " + std::to_string(_comboCount), {});
    if (_shot.cueCushionFirst && _shot.ownPotted) updateScore(a, 200, "Reflect + 200", {});
    const auto& potted = _shot.pottedBalls;
    // Paid when the ball struck first is not among those that fell.
    if (_shot.firstHit && std::find(potted.begin(), potted.end(), _shot.firstHit) == potted.end())
        updateScore(a, 200, "Lucky + 200", {});
    const int n = static_cast<int>(potted.size());
    // Two balls in one shot give 100 extra, three give 150.
    if (n >= 2) updateScore(a, 50 * n, "Multiple + " + std::to_string(50 * n), {});
    if (onWin) {
        updateScore(a, 100, "Winner + 100", {});
        if (a->getPerfect()) updateScore(a, 500, "Perfect + 500", {});
        engine::Node* root = _game->getRoot();
        // The end of the game waits for the score prompts, so the bonuses above are shown before
        // the result. Without a root node there is nothing to wait for.
        if (root)
            Toast::runAfterPrompt(root, std::move(onWin));
        else
            onWin();
    }
}

void GameManager::continueAttack() {
    // Rewards read the shot record, so they must be paid before the next line clears it.
    updateReward({});
    initGameState(false);
    attackByPlayer(_attacker);
}

void GameManager::switchAttack() {
    if (!_attacker) return;
    // Also reads the record before it is cleared. A player who has not scored yet keeps the flag
    // unchanged, so early misses do not cost the perfect bonus.
    if (_shot.attackerIsHuman && _attacker->getMaxCombo() > 0) _attacker->setPerfect(false);
    _attacker->setCombo(0);
    _comboCount = 0;
    initGameState(false);
    // A match without a second player keeps the turn with the only one.
    Player* next = _attacker->getOpponent() ? _attacker->getOpponent() : _attacker;
    attackByPlayer(next);
}

void GameManager::changePlayerBorder(Player* p) {
    if (!p) return;
    if (auto* border = dynamic_cast<engine::Sprite*>(getPlayerBorder(p)))
        border->setSpriteFrame("border2.png");
    // Without an opponent the helper returns null, the cast stays null and nothing is drawn.
    if (auto* other = dynamic_cast<engine::Sprite*>(getPlayerBorder(p->getOpponent())))
        other->setSpriteFrame("border.png");
}

void GameManager::updateScore(Player* p, int delta, const std::string& text, Callback done) {
    if (!p) {
        if (done) done();
        return;
    }
    // The human counts its label up after the prompt; any other player only keeps the number.
    if (auto* human = dynamic_cast<PlayerHuman*>(p)) {
        if (text.empty())
            human->updateScore(delta, 0.0f, std::move(done));
        else
            human->updateScore(delta, text, std::move(done));
        return;
    }
    engine::Node* root = _game->getRoot();
    // With no text or no root there is no prompt to wait for, so the score changes and done runs
    // before this call returns.
    if (text.empty() || !root) {
        p->addScore(delta);
        if (done) done();
        return;
    }
    // Fallback target for the prompt when the player has no score label.
    engine::Vec2 target(640.0f, 650.0f);
    if (engine::TextWidget* label = p->getTxtScore())
        target = root->convertToNodeSpace(label->convertToWorldSpace(engine::Vec2::ZERO));
    // The score is added in the completion callback, so code that needs the new value belongs in
    // done, not after this call.
    Toast::showPrompt(root, target, text, delta < 0, {}, [p, delta, done = std::move(done)] {
        p->addScore(delta);
        if (done) done();
    });
}

// --- State ----------------------------------------------------------------------------------

BallSprite2D* GameManager::getBall(int number) const {
    if (number < 0 || number >= static_cast<int>(_balls.size())) return nullptr;
    return _balls[static_cast<size_t>(number)];
}

Player* GameManager::randomFirstPlayer() const {
    if (!_player2) return _player1.get();
    return engine::Random::shared().rand01() > 0.5 ? _player2.get() : _player1.get();
}

// A null prev means the break. One computer turn following another gives an empty text, which
// shows no toast.
std::string GameManager::turnToastText(const Player* prev, const Player* p) {
    if (!p) return "";
    const bool human = p->isHuman();
    if (!prev) return human ? "You are breaking, good luck!" : "Your opponent is breaking.";
    const bool prevHuman = prev->isHuman();
    if (human) return prevHuman ? "Continue to stroke" : "It's your turn";
    return prevHuman ? "Your opponent's turn" : "";
}

// --- Helpers --------------------------------------------------------------------------------

void GameManager::showPlayerToast(Player* p) {
    const Player* prev = _attacker;
    _shot.attackerIsHuman = p && p->isHuman();
    const std::string text = turnToastText(prev, p);
    if (!text.empty()) showWhiteToast(text);
    // The sound marks the turn reaching a person, so it stays silent when a human follows a human.
    if (_shot.attackerIsHuman && (!prev || !prev->isHuman()))
        Config::playEffect("sound/YourTurn.mp3", false, 1.0f, 0.0f, 1.0f);
}

engine::Node* GameManager::getPlayerBorder(Player* p) {
    return p ? p->getPlayerBorder() : nullptr;
}

void GameManager::showRedToast(const std::string& text) {
    Toast::showToast(nullptr, text, engine::Color3B::RED);
}

void GameManager::showWhiteToast(const std::string& text) {
    Toast::showToast(nullptr, text, engine::Color3B::WHITE);
}

void GameManager::setBallTexture(const std::vector<BallSprite2D*>& list, const std::string& picture) {
    for (BallSprite2D* ball : list) setBallTexture(ball, picture);
}

void GameManager::setBallTexture(BallSprite2D* ball, const std::string& picture) {
    if (!ball) return;
    const char* standard = Config::getBallTextureName(ball->getBallNum());
    const std::string name = picture.empty() ? std::string(standard ? standard : "") : picture;
    // A failed load leaves here, so the filtering and blending of the old picture stay untouched.
    if (name.empty() || !ball->setTexture(name)) return;
    if (engine::Texture2D* texture = ball->getTexture()) texture->setAntiAliasTexParameters();
    ball->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

// A combo of 4 and a score of 1200 give 1.33 + 0.8 = 2.13, so 2 stars. Penalties can make the
// score negative; the clamp turns the resulting -1 into 0.
int GameManager::starsFor(int maxCombo, int score) {
    const double value =
        std::floor(static_cast<double>(maxCombo) / 3.0 + static_cast<double>(score) / 1500.0);
    return static_cast<int>(std::clamp(value, 0.0, 3.0));
}

bool GameManager::twoPeople() const {
    return _player1 && _player2 && _player1->isHuman() && _player2->isHuman();
}

std::string GameManager::playerName(const Player* p) const {
    if (!p) return "";
    if (!p->isHuman()) return robotName(Config::gameSaveData.aiLevel);
    if (!twoPeople()) return "Player";
    return p == _player1.get() ? "Player 1" : "Player 2";
}

std::string GameManager::robotName(int aiLevel) {
    switch (aiLevel) {
        case 0:
            return "Robot - Easy";
        case 1:
            return "Robot - Medium";
        case 2:
            return "Robot - Hard";
        default:
            return "Robot";
    }
}

namespace {

// Body positions (metres) of the balls on the table other than ball.
std::vector<engine::Vec2> otherBallsOnTable(RulesTable* game, const BallSprite2D* ball) {
    std::vector<engine::Vec2> others;
    for (const BallSprite2D* other : game->getBalls())
        if (other != ball && other->isInTable())
            others.emplace_back(other->getBodyPosition().x, other->getBodyPosition().y);
    return others;
}

}  // namespace

bool GameManager::isOverlap(const engine::Vec2& p, RulesTable* game, const BallSprite2D* ball) {
    // Division by PHYSICS_SCALE turns table units into the metres used by the body positions it is
    // compared with.
    return Placement::isOverlap(p / PHYSICS_SCALE, game->getTablePanel()->getContentSize(),
                                otherBallsOnTable(game, ball));
}

// The ball itself is left out of the obstacles, so its old position cannot block its new one. The
// spot is found before the reset, and the position is set after it so that it is what remains.
void GameManager::resetBall(BallSprite2D* ball, const engine::Vec2& pos, RulesTable* game, bool reset) {
    const engine::Vec2 c =
        Placement::respot(pos, game->getTablePanel()->getContentSize(), otherBallsOnTable(game, ball));
    if (reset) ball->reset();
    ball->setBallPosition(c);
}

// --- Judging steps ----------------------------------------------------------------------------

void GameManager::noteFirstHit() {
    if (_shot.firstHit) _shot.nothingHit = false;
}

// The first three conditions are fouls even if a ball fell. The cushion rules matter only when
// nothing fell: a break with 3 contacts is a foul, one with 4 is legal.
bool GameManager::isFoul() const {
    if (_shot.nothingHit || _shot.cuePotted || _shot.wrongFirstHit) return true;
    if (_shot.anyPotted) return false;
    return _shot.isBreak ? _shot.cushionContacts <= 3 : !_shot.cushionHit;
}

void GameManager::foulHandOver(Player* a, const char* toast, const char* prompt, int penalty) {
    // Recorded while the shooter is still the attacker, because judged takes the shooter's side
    // from _attacker.
    judged(Judgement::Outcome::BallInHand, toast);
    const bool human = a && a->isHuman();
    if (human) showRedToast(toast);
    if (human && !Config::bOnlineMode) {
        // The record is cleared only when the turn passes, so the break mark is removed now rather
        // than lingering while the prompt is on screen.
        _shot.isBreak = false;
        // The turn passes only once the penalty has shown.
        updateScore(a, -penalty, prompt, inThisGame([this] { passTurnInHand(); }));
        return;
    }
    passTurnInHand();
}

void GameManager::keepTurn() {
    judged(Judgement::Outcome::Continue);
    _game->setReplaceMainBall(false);
    continueAttack();
}

void GameManager::passTurn() {
    // Has to precede switchAttack, which makes the opponent the attacker; the decision would
    // otherwise be credited to the wrong side.
    judged(Judgement::Outcome::Pass);
    _game->setReplaceMainBall(false);
    switchAttack();
}

void GameManager::passTurnInHand() {
    _game->setReplaceMainBall(true);
    switchAttack();
}

void GameManager::winGame(Player* a, Player* thumbsOf) {
    judged(Judgement::Outcome::Result, nullptr, a);
    _running = false;
    // Statistics and result run after the rewards, so the saved score and combo include this last
    // shot. For a computer winner that happens inside this call, for a human after the prompts.
    updateReward(inThisGame([this, a] {
        saveData(a);
        _game->result(a);
        if (Config::bOnlineMode) a->setScore(a->score + 1);
    }));
    if (thumbsOf) thumbsOf->hideAllBallThumbs({});
}

// a must not be null. There are no rewards to wait for, so everything runs at once; without an
// opponent the winner is null and is recorded as side 0.
void GameManager::loseGame(Player* a) {
    Player* winner = a->getOpponent();
    judged(Judgement::Outcome::Result, nullptr, winner);
    saveData(winner);
    _running = false;
    _game->result(winner);
    if (Config::bOnlineMode && winner) winner->setScore(winner->score + 1);
}

int GameManager::sideOf(const Player* p) const {
    if (p && p == _player1.get()) return 1;
    if (p && p == _player2.get()) return 2;
    return 0;
}

void GameManager::judged(Judgement::Outcome outcome, const char* foul, Player* winner) {
    // The serial grows with each decision, so a reader can tell a new one from the last even when
    // the contents are equal.
    _judgement.serial += 1;
    _judgement.shooter = sideOf(_attacker);
    _judgement.outcome = outcome;
    _judgement.foul = foul ? foul : "";
    _judgement.winner = outcome == Judgement::Outcome::Result ? sideOf(winner) : 0;
    if (outcome == Judgement::Outcome::Result) {
        const int side = _judgement.winner;
        EventLog::emit("match_end", {{"rule", Config::gRule},
                                     {"mode", Config::gMode},
                                     {"online", Config::bOnlineMode},
                                     {"winner", side},
                                     {"winner_name", side ? EventLog::Value(playerName(winner))
                                                          : EventLog::Value(nullptr)}});
    }
}

void GameManager::saveStats(Player* winner, int& wins, int& losses, int& bestCombo, int& bestScore) {
    Player* human = getHumanPlayer();
    // A match between two computer players is nobody's record.
    if (!human) return;
    // Bests and stars change only on a win. Any other result, a null winner included, sets the
    // stars to 0 and counts a loss.
    if (winner && winner == human) {
        bestCombo = std::max(bestCombo, winner->getMaxCombo());
        bestScore = std::max(bestScore, winner->score);
        _star = starsFor(winner->getMaxCombo(), winner->score);
        if (auto* h = dynamic_cast<PlayerHuman*>(winner)) h->setStar(_star);
        GameSaveData::countOne(wins);
    } else {
        _star = 0;
        GameSaveData::countOne(losses);
    }
    Config::saveData();
}

// The serial is copied when the step is made: one made in game 3 does nothing once a restart has
// moved the counter to 4. The closure keeps a plain this, so the manager must still exist when it
// runs.
GameManager::Callback GameManager::inThisGame(Callback fn) {
    const int serial = _gameSerial;
    return [this, serial, fn = std::move(fn)] {
        if (serial == _gameSerial && fn) fn();
    };
}

void GameManager::makePlayers() {
    // Created before the players because the default humans receive a pointer to it, and kept if
    // it already exists.
    if (!_sceneView) _sceneView = _game->makePlayerScene();
    if (_playerMaker) {
        _player1 = _playerMaker(1, _game);
        _player2 = _playerMaker(2, _game);
    }
    if (!_player1) _player1 = std::make_unique<PlayerHuman>(_game, _sceneView.get());
    // With a maker installed, a null second player is respected and the match has one player; a
    // null first player is still replaced by a default human.
    if (!_player2 && !_playerMaker) {
        if (_twoHumans)
            _player2 = std::make_unique<PlayerHuman>(_game, _sceneView.get());
        else
            _player2 = makeOpponent();
    }
    // Opponents are linked only when both exist, so a lone player has none and switchAttack gives
    // the turn back to the same one.
    if (_player2) {
        _player1->setOpponent(_player2.get());
        _player2->setOpponent(_player1.get());
    }
}

std::unique_ptr<Player> GameManager::makeOpponent() {
    return std::make_unique<PlayerAI>(_game);
}

void GameManager::indexBalls() {
    // Emptied first, so a number absent from the scene reads as null instead of a pointer from an
    // earlier rack. With a count of 10, entries 10 to 15 stay null.
    _balls.fill(nullptr);
    for (BallSprite2D* ball : _game->getBalls()) {
        const int number = ball->getBallNum();
        if (number >= 0 && number < _ballCount) _balls[static_cast<size_t>(number)] = ball;
    }
}
