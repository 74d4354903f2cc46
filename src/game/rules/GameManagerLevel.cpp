/*
 * Referees the level mode: it stands the balls of the current level, counts the cues used and
 * decides after each shot whether the attempt fails, is won or goes on. _levelIndex picks the
 * level, and putBalls turns it into placed balls and fills _ballInfos, from which the target list,
 * kindOf and the judging take the kind of each ball, so putBalls has to run before them. A failed
 * attempt goes straight to the result, while a win passes through updateReward, whose callback
 * stores the stars and then shows the result. Progress is kept in Config::levelSaveData.
 */
#include "game/rules/GameManagerLevel.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/dialogs/MsgBoxIntro.h"
#include "game/geometry/Calc.h"
#include "game/players/PlayerHuman.h"
#include "game/players/PlayerScene.h"
#include "game/rules/RulesTable.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/Toast.h"

namespace {

// Indexed by Kind, so the order must stay green, red, black, yellow.
constexpr const char* kPictures[4] = {"pic/ball/green.png", "pic/ball/red.png", "pic/ball/black.png",
                                      "pic/ball/yellow.png"};
constexpr const char* kHelpDelayKey = "delayPopup";
constexpr int kDialogZOrder = 1000;
// The table panel of the match scene file, table units.
constexpr float kTableWidth = 1068.0f;
constexpr float kTableHeight = 528.0f;

std::string missionText(int index) {
    return "MISSION  " + std::to_string(index + 1);
}

}  // namespace

GameManagerLevel::GameManagerLevel(RulesTable* game) : GameManager(game, 16) {
    const int count = static_cast<int>(Config::levels.size());
    // Brings a saved index into the table: with 10 levels, 12 becomes 9 and -3 becomes 0. An empty
    // table is handled apart, because std::clamp needs its upper bound not to be below the lower
    // one.
    _levelIndex = count > 0 ? std::clamp(Config::levelSaveData.currentLevel, 0, count - 1) : 0;
    _helpBox = MsgBoxIntro::create();
    if (_helpBox) {
        _helpBox->autoHide = true;
        _game->addDialog(_helpBox, kDialogZOrder);
        _game->setHelpMsgBox(_helpBox);
    }
    // Cleared as soon as it is seen, so the help opens by itself once and not at each later entry.
    if (Config::gameSaveData.levelHelpPending) {
        Config::gameSaveData.levelHelpPending = 0;
        if (engine::Node* root = _game->getRoot())
            root->scheduleOnce([this](float) { openHelp(true); }, 0.3f, kHelpDelayKey);
    }
}

// --- Level table ------------------------------------------------------------------------------

LevelTable::Geometry GameManagerLevel::tableGeometry() {
    // Static, so there is no panel to measure and the size comes from constants. v2v scales by the
    // real panel, so the constants must agree with it for the level check to hold for the balls as
    // placed.
    const engine::Size size(kTableWidth, kTableHeight);
    engine::Vec2 outline[TABLE_OUTLINE_COUNT];
    engine::Vec2 centres[POCKET_COUNT];
    Calc::createTable(outline, centres, size, POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    LevelTable::Geometry g;
    g.width = size.width;
    g.height = size.height;
    for (const engine::Vec2& p : outline) g.outline.push_back({p.x, p.y});
    for (const engine::Vec2& p : centres) g.pockets.push_back({p.x, p.y});
    g.ballRadius = BALL_RADIUS;
    // A sensor of radius 32 - R is touched once a ball's centre comes within 32 units.
    g.sensorReach = PHYSICS_SCALE;
    return g;
}

bool GameManagerLevel::loadTable(const std::string& path, std::string& error) {
    return LevelTable::loadFile(path, tableGeometry(), Config::levels, error);
}

// An empty table also gives null, since index 0 is then already out of range. The pointer leads
// into Config::levels and does not outlive a reload of that vector.
const LevelInfo* GameManagerLevel::currentLevel() const {
    if (_levelIndex < 0 || _levelIndex >= static_cast<int>(Config::levels.size())) return nullptr;
    return &Config::levels[static_cast<size_t>(_levelIndex)];
}

// On a panel of 1068 by 528, the stored point (0.25, 0.5) becomes (267, 264).
engine::Vec2 GameManagerLevel::v2v(const LevelInfo::Pos& p) const {
    const engine::Size size = _game->getTablePanel()->getContentSize();
    return {static_cast<float>(p.x) * size.width, static_cast<float>(p.y) * size.height};
}

int GameManagerLevel::kindOf(const BallSprite2D* ball) const {
    for (const auto& [b, kind] : _ballInfos)
        if (b == ball) return kind;
    return -1;
}

// With a limit of 5, 4 or 5 cues give 3 stars, 6 give 2, and 7 or more give 1.
int GameManagerLevel::starsFor(int used, int limit) {
    const int d = used - limit;
    return d <= 0 ? 3 : d == 1 ? 2 : 1;
}

// --- Match flow -------------------------------------------------------------------------------

void GameManagerLevel::initGame() {
    // The scene racks before its opening animation: the level's balls already stand there.
    ++_gameSerial;
    putBalls();
    if (!_player1) initPlayer();
    // Until newGame sets this, juge leaves every shot to the base class.
    _running = false;
    _game->setReplaceMainBall(false);
}

void GameManagerLevel::newGame(unsigned index) {
    const unsigned count = static_cast<unsigned>(Config::levels.size());
    if (index >= count) index = 0;
    ++_gameSerial;
    _levelIndex = static_cast<int>(index);
    Config::levelSaveData.currentLevel = _levelIndex;
    // The table may hold more levels than the save has room for, so the index is checked before
    // the mark is cleared.
    if (index < static_cast<unsigned>(LevelSaveData::MAX_LEVELS)) Config::levelSaveData.newMark[index] = 0;
    putBalls();
    Toast::clear();
    if (_player1)
        _player1->clear();
    else
        initPlayer();
    if (_player1) _player1->setPerfect(false);
    // Without a level nobody is given the turn, and juge falls back to the base class.
    _running = currentLevel() != nullptr;
    _comboCount = 0;
    _cuesUsed = 0;
    _star = 0;
    if (_header) {
        if (auto* mission = _header->getChildByName<engine::TextWidget*>("fnt_mission"))
            mission->setString(missionText(_levelIndex));
    }
    showCues();
    initGameState(false);
    // Needs the _ballInfos just rebuilt by putBalls and a player that is already made or cleared.
    updateBallList();
    _game->setReplaceMainBall(false);
    _attacker = nullptr;
    _firstPlayer = _player1.get();
    if (_running) attackByPlayer(_player1.get());
}

void GameManagerLevel::newGame() {
    newGame(static_cast<unsigned>(std::max(0, Config::levelSaveData.currentLevel)));
}

void GameManagerLevel::restartGame() {
    newGame(static_cast<unsigned>(_levelIndex));
}

// If prepareNextGame has already moved from level 4 to 5, this starts 5; without the flag it would
// go on to 6. The flag is then reset for the next round.
void GameManagerLevel::nextGame(Player* /*first*/) {
    if (!_nextChosen) changeToNextLevel();
    _nextChosen = false;
    newGame(static_cast<unsigned>(_levelIndex));
}

void GameManagerLevel::prepareNextGame() {
    changeToNextLevel();
    _nextChosen = true;
    putBalls();
}

void GameManagerLevel::changeToNextLevel() {
    const int count = static_cast<int>(Config::levels.size());
    ++_levelIndex;
    if (_levelIndex < count) return;
    _levelIndex = 0;
    // Reached only past the last level. With five levels and stars 3, 3, 1, 3, 3, it goes to index
    // 2; if all have 3 stars, index 0 stays. Levels beyond MAX_LEVELS have no stars stored and are
    // not looked at.
    for (int i = 0; i < count && i < LevelSaveData::MAX_LEVELS; ++i)
        if (Config::levelSaveData.stars[i] < 3) {
            _levelIndex = i;
            return;
        }
}

void GameManagerLevel::putBalls() {
    // The balls are created once and reused afterwards, so later calls only reset and index them
    // again.
    if (_game->getMainBall()) {
        _game->resetTable(false);
        indexBalls();
    } else {
        initBalls();
    }
    // The same sprites take other kinds in another level, so the old pairs must go first.
    _ballInfos.clear();
    const LevelInfo* level = currentLevel();
    BallSprite2D* cue = _balls[0];
    if (cue && level) {
        cue->setStartPos(v2v(level->cueBallPos));
        cue->setBallPosition(cue->getStartPos());
    }
    // Ball 0 is the cue ball. Numbers run on through the lists: with 3 greens and 2 reds, the
    // greens are 1 to 3 and the reds 4 and 5.
    int number = 1;
    if (level) {
        const std::vector<LevelInfo::Pos>* lists[4] = {&level->greenPos, &level->redPos, &level->blackPos,
                                                       &level->yellowPos};
        for (int kind = 0; kind < 4; ++kind)
            for (const LevelInfo::Pos& p : *lists[kind]) {
                // Level balls beyond the rack are dropped. The break leaves one list only, but
                // number never falls, so the later lists stop at once too.
                if (number >= _ballCount) break;
                BallSprite2D* ball = _balls[static_cast<size_t>(number++)];
                if (!ball) continue;
                ball->setStartPos(v2v(p));
                ball->setBallPosition(ball->getStartPos());
                setBallTexture(ball, kPictures[kind]);
                _ballInfos.emplace_back(ball, kind);
            }
    }
    // Balls the level does not use are hidden and have no entry in _ballInfos. With no level, this
    // hides every object ball.
    for (; number < _ballCount; ++number)
        if (BallSprite2D* ball = _balls[static_cast<size_t>(number)]) ball->hide();
}

void GameManagerLevel::initPlayer() {
    if (!_sceneView) _sceneView = _game->makePlayerScene();
    // A player maker, if set, comes first; the human player is used when there is none or it
    // returns null.
    if (_playerMaker) _player1 = _playerMaker(1, _game);
    if (!_player1) _player1 = std::make_unique<PlayerHuman>(_game, _sceneView.get());
    _player1->setOpponent(nullptr);
    _player2.reset();
    _header = engine::SceneReader::createNodeWithFile(kHeaderFile);
    if (!_header) return;  // the level plays without its header
    _game->setHeader(_header, 1);
    // Null when the maker supplied another kind of player, whose score text is then set through
    // the base class.
    auto* human = dynamic_cast<PlayerHuman*>(_player1.get());
    if (human) human->setLongFormatForScore(true);
    if (auto* score = _header->getChildByName<engine::TextWidget*>("fnt_score")) {
        if (human)
            human->setTxtScore(score);
        else
            _player1->setTxtScore(score);
    }
    if (auto* help = _header->getChildByName<engine::Button*>("btn_help"))
        help->addClickEventListener([this](engine::Ref*) { openHelp(false); });
}

void GameManagerLevel::updateBallList() {
    if (!_player1) return;
    _player1->targetBalls.clear();
    int greens = 0;
    // The green count includes potted greens, but the targets do not: with 3 greens, one of them
    // down, and 1 yellow on the table, the count is 3 and the list holds 3 balls.
    for (const auto& [ball, kind] : _ballInfos) {
        if (kind == GREEN) ++greens;
        if ((kind == GREEN || kind == YELLOW) && ball->isInTable()) _player1->targetBalls.push_back(ball);
    }
    if (auto* human = dynamic_cast<PlayerHuman*>(_player1.get())) human->setGreenBallCount(greens);
}

// --- Judge --------------------------------------------------------------------------------------

void GameManagerLevel::juge() {
    const LevelInfo* level = currentLevel();
    if (!_attacker || !_running || !level) {
        GameManager::juge();
        return;
    }
    // Counted before judging, so the limit check below includes this shot.
    ++_cuesUsed;
    showCues();
    noteFirstHit();
    const bool blackFell = std::any_of(_shot.pottedBalls.begin(), _shot.pottedBalls.end(),
                                       [this](const BallSprite2D* b) { return kindOf(b) == BLACK; });
    // The first matching test gives the reason. This one comes before the red test, which looks at
    // the ball hit first.
    if (_shot.nothingHit) return fail(kNothingHit);
    if (_shot.cuePotted) return fail(kCueLost);
    if (kindOf(_shot.firstHit) == RED) return fail(kRedFirst);
    if (blackFell) return fail(kBlackLost);
    const bool greenLeft = std::any_of(_ballInfos.begin(), _ballInfos.end(), [](const auto& info) {
        return info.second == GREEN && info.first->isInTable();
    });
    // After the fouls, so potting the last green together with a black fails; before the cue
    // limit, so clearing the last green with the last cue wins.
    if (!greenLeft) return win();
    if (_cuesUsed >= level->cueLimit) return fail(kOutOfCues);
    updateBallList();
    keepTurn();
}

void GameManagerLevel::fail(const char* reason) {
    judged(Judgement::Outcome::Result, reason, nullptr);
    _running = false;
    _star = 0;
    showRedToast(reason);
    _game->result(nullptr);
}

void GameManagerLevel::win() {
    Player* a = _attacker;
    judged(Judgement::Outcome::Result, nullptr, a);
    const int next = _levelIndex + 1;
    LevelSaveData& progress = Config::levelSaveData;
    // Only a level beyond the furthest unlocked one is opened and marked new: with 5 unlocked,
    // winning 2 changes nothing, while winning 5 opens 6.
    if (next < static_cast<int>(Config::levels.size()) && next < LevelSaveData::MAX_LEVELS &&
        next > progress.unlockedLevel) {
        progress.unlockedLevel = next;
        progress.newMark[next] = 1;
    }
    // Stopped before the rewards, because the result may have to wait for their prompts.
    _running = false;
    const int limit = currentLevel() ? currentLevel()->cueLimit : 1;
    updateReward(inThisGame([this, a, limit] {
        _star = starsFor(_cuesUsed, limit);
        if (_levelIndex < LevelSaveData::MAX_LEVELS) {
            int32_t& saved = Config::levelSaveData.stars[_levelIndex];
            // Replaying a level for fewer stars keeps the better result.
            saved = std::max(saved, static_cast<int32_t>(_star));
        }
        if (auto* human = dynamic_cast<PlayerHuman*>(a)) human->setStar(_star);
        // Both the unlock and the stars are written by now, so one save covers them.
        Config::saveData();
        _game->result(a);
    }));
}

void GameManagerLevel::updateReward(Callback onWin) {
    Player* a = _attacker;
    // A player who is not human scores nothing, but the callback must still run or the result
    // would never be shown.
    if (!a || !a->isHuman()) {
        if (onWin) onWin();
        return;
    }
    const int n = static_cast<int>(_shot.pottedBalls.size());
    if (n > 0) {
        // The combo counts shots in a row that pot something, not balls: two balls in one shot add
        // 1 to it and 200 to the score.
        ++_comboCount;
        if (a->getMaxCombo() < _comboCount) a->setMaxCombo(_comboCount);
        a->setCombo(_comboCount);
        updateScore(a, 100 * n, "Goal + " + std::to_string(100 * n), {});
        if (_shot.cueCushionFirst) updateScore(a, 300, "Reflect + 300", {});
        const auto& potted = _shot.pottedBalls;
        // Lucky means the ball hit first stayed up while another one fell.
        if (_shot.firstHit && std::find(potted.begin(), potted.end(), _shot.firstHit) == potted.end())
            updateScore(a, 300, "Lucky + 300", {});
    } else {
        _comboCount = 0;
    }
    // Without a callback the shot did not win, so the winner and perfect bonuses are left out.
    if (!onWin) return;
    updateScore(a, 100, "Winner + 100", {});
    const LevelInfo* level = currentLevel();
    if (level && _cuesUsed <= level->cueLimit) {
        updateScore(a, 1000, "Perfect + 1000", {});
        a->setPerfect(true);
    } else {
        a->setPerfect(false);
    }
    // The callback waits for the prompts queued above; with no root to show them on, it runs at
    // once.
    if (engine::Node* root = _game->getRoot())
        Toast::runAfterPrompt(root, std::move(onWin));
    else
        onWin();
}

// --- Header and help ------------------------------------------------------------------------------

void GameManagerLevel::showCues() {
    if (!_header) return;
    auto* cue = _header->getChildByName<engine::TextWidget*>("fnt_cue");
    const LevelInfo* level = currentLevel();
    if (!cue || !level) return;
    char text[48];
    std::snprintf(text, sizeof text, "CUE  %d / %d", _cuesUsed, level->cueLimit);
    cue->setString(text);
}

void GameManagerLevel::openHelp(bool atEntry) {
    if (!_helpBox) return;
    _helpBox->autoHide = atEntry;
    _helpBox->setBlurSrc(_game->getRoot());
    // The match holds still while the help is read.
    _helpBox->onOpen = [this] { _game->pauseGame(); };
    // Pausing and resuming apply to both ways of opening the help; atEntry changes only autoHide.
    // The hooks are set before open so that they are in place when it runs.
    _helpBox->onClose = [this] { _game->resumeGame(); };
    _helpBox->open();
}
