/*
 * Plays whole online-style matches on one device, stepping the platform frame by frame, and writes
 * one JSON object of measurements per opponent style. For each style, run makes an object and
 * calls playMatch repeatedly; a match builds a scene, installs two observers and steps until the
 * result observer raises _ended. The shot-end observer adds up the opponent's turns in _summary,
 * playMatch adds the outcome, and toJson turns the totals into rates and quantiles. Config and the
 * default clock of MyTimer are global, so run resets the online flag and the clock before it shuts
 * the platform down.
 */
#include "game/app/OnlineBotRun.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/app/BotPlayer.h"
#include "game/config/Config.h"
#include "game/core/MyTimer.h"
#include "game/dialogs/WinMsgBoxOL.h"
#include "game/geometry/Calc.h"
#include "game/match/Game.h"
#include "game/online/OnlineMatch.h"
#include "game/online/PlayerAIOL.h"
#include "game/rules/GameManager.h"
#include "game/rules/OnlineReferee.h"
#include "game/table/BallSprite2D.h"
#include "game/table/ShotState.h"
#include "game/table/TableWorld.h"

namespace {

// The remainder folds the difference into -pi to pi, so directions on either side of a full turn
// count as close: 6.2 and 0.1 radians differ by about 10.5 degrees, not 349.5.
double angleDegrees(float a, float b) {
    const double d = std::remainder(double(a) - b, 2.0 * std::numbers::pi);
    return std::fabs(d) * 180.0 / std::numbers::pi;
}

}  // namespace

OnlineBotRun::OnlineBotRun(engine::Platform& platform, int rule, int style, int opponentScore)
    : _platform(platform) {
    _summary.rule = rule;
    _summary.style = style;
    _summary.opponentScore = opponentScore;
}

// The observers capture this object, while the match scene can live on in the node tree, so they
// are emptied here.
OnlineBotRun::~OnlineBotRun() {
    if (_game) {
        _game->setShotEndObserver({});
        _game->setResultObserver({});
    }
}

void OnlineBotRun::observe(Game* game) {
    game->setShotEndObserver([this](const Game& ended) {
        const ShotState* shot = ended.getGameManager()->getShotState();
        if (const TableWorld* world = ended.getTableWorld()) {
            for (const BallSprite2D* ball : ended.getBalls())
                if (ball->isInTable() && !Calc::isInsideOutline(ball->getPosition(), world->getOutline())) {
                    // Counts shots that ended with a ball outside, not balls: the break stops at
                    // the first one. Shots of both sides count, and play goes on.
                    ++_summary.ballsOut;
                    break;
                }
        }
        if (auto* bot = dynamic_cast<BotPlayer*>(shot->shooter)) {
            // The turn is taken and dropped; returning here keeps this player's shots out of the
            // turn, foul and pot figures.
            bot->takeTurn();
            return;
        }
        auto* opp = dynamic_cast<PlayerAIOL*>(shot->shooter);
        if (!opp) return;
        OnlineStyleSummary& s = _summary;
        ++s.turns;
        s.thinkSeconds.push_back(opp->getLastDecideSeconds());
        s.turnSeconds.push_back(opp->getLastThinkSeconds());
        s.aimErrorDegrees.push_back(angleDegrees(opp->getLastChosenAngle(), opp->getLastPlayedAngle()));
        const auto& targets = opp->targetBalls;
        // A foul is the cue ball potted, no ball touched, or a first ball that is not among the
        // shooter's targets.
        if (shot->cuePotted || shot->firstHit == nullptr ||
            std::find(targets.begin(), targets.end(), shot->firstHit) == targets.end())
            ++s.fouls;
        const GoodShot& chosen = opp->currentShot;
        // Other kinds of shot are no pot attempt and leave the pot rate alone. The intended ball
        // must fall; another ball falling does not count. A pot made on a foul still counts as
        // potted.
        if (chosen.kind == SHOT_DIRECT || chosen.kind == SHOT_COMBINATION) {
            ++s.potAttempts;
            const auto& potted = shot->pottedBalls;
            if (std::find(potted.begin(), potted.end(), chosen.potBall) != potted.end()) ++s.potted;
        }
    });
    game->setResultObserver([this](Player* winner) {
        _ended = true;
        _winner = winner;
    });
}

bool OnlineBotRun::playMatch() {
    OnlineStyleSummary& s = _summary;
    // Counts matches begun, so a failed one is in games but not in finished; the index names it in
    // the stuck messages.
    const int index = s.games++;
    Config::bOnlineMode = true;
    Config::gMode = 2;
    Config::gRule = s.rule;
    OnlineMatch::makeUpOpponent(s.style, s.opponentScore);
    // Read after makeUpOpponent, so that whatever it does to the opponent's score stays out of the
    // points this match is found to add.
    const int ownWins = Config::playerInfoSaveData.successtimes;
    const int ownLosses = Config::playerInfoSaveData.failedtimes;
    const int oppScore = Config::opponentInfo.score;
    MatchSetup setup;
    setup.fixedSeed = true;
    setup.playerMaker = [](int side, RulesTable* table) -> std::unique_ptr<Player> {
        // Side 1 is the local player at strength 2 with instant shots; the other side gets the
        // online opponent being measured.
        if (side == 1) return std::make_unique<BotPlayer>(dynamic_cast<Game*>(table), 2, true);
        auto opp = std::make_unique<PlayerAIOL>(table);
        opp->setInstantTurns(true);
        return opp;
    };
    // _game is still the previous match here. Its observers go first, or a late event from it
    // could end or alter the count of the new match.
    if (_game) {
        _game->setShotEndObserver({});
        _game->setResultObserver({});
    }
    _ended = false;
    _winner = nullptr;
    engine::Scene* scene = Game::createScene(std::move(setup));
    _game = Game::fromScene(scene);
    if (!_game) {
        s.stuck.push_back("match " + std::to_string(index) + ": the match scene could not be made");
        return false;
    }
    // Installed before the scene is shown, so that no early shot or result is missed.
    observe(_game);
    // Both sides play on this device: whether a server answers is no part of the measure.
    if (OnlineReferee* online = _game->getOnlineReferee()) online->enableNetworkCheck(false);
    engine::Director::getInstance()->replaceScene(scene);
    bool away = false;
    for (uint64_t frame = 0; !_ended; ++frame) {
        if (frame > MAX_MATCH_FRAMES) {
            s.stuck.push_back("match " + std::to_string(index) + ": no result within " +
                              std::to_string(MAX_MATCH_FRAMES) + " frames");
            return false;
        }
        if (!_platform.stepFrame()) {
            s.stuck.push_back("match " + std::to_string(index) + ": the game stopped after " +
                              std::to_string(frame) + " frames");
            return false;
        }
        ++s.frames;
        // Counts the moments the flag turns on, not the frames it stays on: off, on, on, off, on
        // gives 2.
        if (Config::bAiDisconnect && !away) ++s.disconnections;
        away = Config::bAiDisconnect;
    }
    // The early returns above skip everything from here on, so the outcome rates are shares of
    // finished matches.
    ++s.finished;
    GameManager* manager = _game->getGameManager();
    auto* opp = dynamic_cast<PlayerAIOL*>(manager->getPlayer2());
    if (_winner && _winner == manager->getPlayer2()) ++s.opponentWins;
    if (opp && opp->fled) ++s.fled;
    // An opponent that both fled and escaped is counted as fled alone, so the two figures never
    // overlap.
    if (opp && opp->escaped && !opp->fled) ++s.timedOut;
    if (WinMsgBoxOL* box = _game->getWinMsgBoxOL(); box && !box->opponentLeaves()) ++s.rematches;
    // The saved profile's change over the match, which can be compared with the winner seen by the
    // observer.
    s.ownWinsCounted += Config::playerInfoSaveData.successtimes - ownWins;
    s.ownLossesCounted += Config::playerInfoSaveData.failedtimes - ownLosses;
    s.opponentPointsAdded += Config::opponentInfo.score - oppScore;
    return true;
}

// Interpolates linearly between the two nearest sorted values; q must lie in 0 to 1. For 1, 2, 4,
// 8 and q 0.75 the position is 2.25, giving 4 + (8 - 4) x 0.25 = 5. values is a copy because it is
// sorted here. No values give 0.
double OnlineBotRun::quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double pos = q * static_cast<double>(values.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(values.size() - 1, lo + 1);
    return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
}

std::string OnlineBotRun::toJson(const OnlineStyleSummary& s) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    // A zero denominator gives 0, so a run without attempts or finished matches still writes a
    // valid number.
    auto rate = [](int n, int of) { return of > 0 ? static_cast<double>(n) / of : 0.0; };
    auto integer = [&w](const char* key, int value) {
        w.Key(key);
        w.Int(value);
    };
    auto real = [&w](const char* key, double value) {
        w.Key(key);
        w.Double(value);
    };
    // A group of quantiles ({"median", 0.5}, ...) of values; "spread" is the interquartile range.
    auto quantiles = [&](const char* key, const std::vector<double>& values,
                         std::initializer_list<const char*> names) {
        w.Key(key);
        w.StartObject();
        for (const char* name : names) {
            const std::string n = name;
            // Any name other than median and p90 falls through to the interquartile range.
            real(name, n == "median" ? quantile(values, 0.5)
                       : n == "p90"  ? quantile(values, 0.9)
                                     : quantile(values, 0.75) - quantile(values, 0.25));
        }
        w.EndObject();
    };
    w.StartObject();
    integer("rule", s.rule);
    integer("style", s.style);
    integer("opponentScore", s.opponentScore);
    w.Key("seed");
    w.Uint(s.seed);
    integer("games", s.games);
    integer("finished", s.finished);
    integer("turns", s.turns);
    w.Key("frames");
    w.Uint64(s.frames);
    integer("ballsOut", s.ballsOut);
    quantiles("thinkSeconds", s.thinkSeconds, {"median", "spread", "p90"});
    quantiles("turnSeconds", s.turnSeconds, {"median", "spread"});
    quantiles("aimErrorDegrees", s.aimErrorDegrees, {"median", "p90"});
    real("potRate", rate(s.potted, s.potAttempts));
    real("foulRate", rate(s.fouls, s.turns));
    real("winRate", rate(s.opponentWins, s.finished));
    real("fleeRate", rate(s.fled, s.finished));
    real("rematchRate", rate(s.rematches, s.finished));
    integer("disconnections", s.disconnections);
    integer("timedOut", s.timedOut);
    w.Key("profiles");
    w.StartObject();
    integer("ownWins", s.ownWinsCounted);
    integer("ownLosses", s.ownLossesCounted);
    integer("opponentPoints", s.opponentPointsAdded);
    w.EndObject();
    w.Key("stuck");
    w.StartArray();
    for (const std::string& reason : s.stuck)
        w.String(reason.c_str(), static_cast<rapidjson::SizeType>(reason.size()));
    w.EndArray();
    w.EndObject();
    // The writer puts no line breaks in, so each style takes exactly one line of output.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

int OnlineBotRun::run(engine::Platform& platform, engine::Application& app,
                      const engine::Platform::RunOptions& options, int rule, const std::vector<int>& styles,
                      int games, int opponentScore, uint32_t seed, std::ostream& out) {
    if (!platform.launch(app, options)) {
        std::cerr << "rackmoor: the game could not start\n";
        platform.shutdown();
        return 1;
    }
    // The countdowns and turn clocks count the run's simulated seconds.
    MyTimer::setDefaultClock([] {
        // Simulated time is frames times the frame interval, so it does not depend on how fast the
        // machine steps them.
        engine::Director* d = engine::Director::getInstance();
        return static_cast<double>(d->getTotalFrames()) * d->getAnimationInterval();
    });
    int status = 0;
    for (int style : styles) {
        // Made afresh for each style, so no totals carry over, and destroyed at the end of the
        // pass, while the platform is still launched.
        OnlineBotRun match(platform, rule, style, std::max(0, opponentScore));
        match._summary.seed = seed;
        for (int i = 0; i < games; ++i)
            if (!match.playMatch()) status = 1;
        // Written even when matches failed: the reasons are in the stuck list, the remaining
        // matches and styles are still played, and the status stays 1.
        out << toJson(match.summary());
        out.flush();
    }
    // The clock reads the Director, so it is removed before the platform shuts down.
    MyTimer::setDefaultClock({});
    Config::bOnlineMode = false;
    platform.shutdown();
    return status;
}
