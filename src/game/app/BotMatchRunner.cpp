/*
 * Plays computer games one after another and adds each shot to a single running summary, which
 * toJson turns into text. run starts the games, playGame loops over the shots of one and decides
 * when it is over, and stopAsked records a request to stop in the summary, where run finds it
 * after the game. The summary is never reset, so a second run on the same runner adds to the
 * first.
 */
#include "game/app/BotMatchRunner.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

bool BotMatchRunner::run(int games, std::string& error) {
    for (int index = 0; index < games; ++index) {
        if (!_match.startGame(error)) {
            // The match's own message is kept behind the game's index. A game that failed to start
            // is not counted, but the totals of earlier games stay.
            error = "game " + std::to_string(index) + " could not start: " + error;
            return false;
        }
        playGame(index);
        ++_summary.games;
        // Tested after the count, so the game that was cut short is included in games.
        if (_summary.interrupted) break;
    }
    return true;
}

bool BotMatchRunner::stopAsked() {
    // The flag is only ever set, never cleared: once a stop was asked for, later calls return true
    // whatever the check says.
    if (_stop && _stop()) _summary.interrupted = true;
    return _summary.interrupted;
}

void BotMatchRunner::playGame(int index) {
    int shots = 0;
    int lowest = -1;  // fewest balls seen on the table this game; -1 before the first shot
    // Shots in a row without a new low. If the first shot leaves 15 balls and the next 14, the
    // count is 0 both times; a ball re-spotted to 15 and potted back to 14 then counts as two
    // shots without progress.
    int sinceProgress = 0;
    for (;;) {
        const BotShot shot = _match.playShot();
        if (!shot.failure.empty()) {
            // The failed shot is not counted: shots holds those played before it.
            _summary.stuck.push_back({index, shots, shot.failure});
            return;
        }
        ++shots;
        ++_summary.shots;
        // Keeps the array indices below in range; a side outside 0 and 1 is counted for the nearer
        // one.
        const int side = std::clamp(shot.side, 0, 1);
        if (shot.foul) ++_summary.fouls[static_cast<size_t>(side)];
        if (shot.directAttempt) {
            ++_summary.directAttempts[static_cast<size_t>(side)];
            if (shot.directPotted) ++_summary.directPotted[static_cast<size_t>(side)];
        }
        // Unmeasured shots are left out of the turn count too, so they do not pull the average
        // down.
        if (shot.searchSeconds >= 0.0) {
            ++_summary.timedTurns;
            _summary.searchSecondsTotal += shot.searchSeconds;
            _summary.searchSecondsMax = std::max(_summary.searchSecondsMax, shot.searchSeconds);
        }
        if (shot.gameOver) {
            // A game that ends without a winner adds to neither side and so appears as unfinished
            // in the JSON.
            if (shot.winner == 0 || shot.winner == 1) ++_summary.wins[static_cast<size_t>(shot.winner)];
            stopAsked();
            return;
        }
        if (stopAsked()) return;
        // Re-spotted balls come back, so progress is a new low, not any pot.
        if (lowest < 0 || shot.ballsLeft < lowest) {
            lowest = shot.ballsLeft;
            sinceProgress = 0;
        } else if (++sinceProgress >= STUCK_SHOTS) {
            _summary.stuck.push_back(
                {index, shots, "no progress for " + std::to_string(STUCK_SHOTS) + " shots"});
            return;
        }
    }
}

std::string BotMatchRunner::toJson(const BotSummary& s, const Settings& settings) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    auto pair = [&](const char* key, const std::array<int, 2>& values) {
        w.Key(key);
        w.StartArray();
        w.Int(values[0]);
        w.Int(values[1]);
        w.EndArray();
    };
    w.StartObject();
    w.Key("rule");
    w.Int(settings.rule);
    pair("bots", settings.levels);
    w.Key("seed");
    w.Uint(settings.seed);
    w.Key("games");
    w.Int(s.games);
    pair("wins", s.wins);
    w.Key("unfinished");
    // Whatever neither side won: stuck games, an interrupted one and games that ended without a
    // winner.
    w.Int(s.games - s.wins[0] - s.wins[1]);
    w.Key("shots");
    w.Int64(s.shots);
    w.Key("averageShotsPerGame");
    // The guard matters for an empty run: 0 / 0 would be NaN, which JSON cannot express and the
    // writer refuses.
    w.Double(s.games > 0 ? static_cast<double>(s.shots) / s.games : 0.0);
    pair("fouls", s.fouls);
    w.Key("directPots");
    w.StartObject();
    pair("attempted", s.directAttempts);
    pair("potted", s.directPotted);
    w.EndObject();
    w.Key("searchMs");
    w.StartObject();
    w.Key("turns");
    w.Int64(s.timedTurns);
    w.Key("average");
    // Seconds become milliseconds here: 1.5 s over 3 turns gives 500.
    w.Double(s.timedTurns > 0 ? s.searchSecondsTotal * 1000.0 / static_cast<double>(s.timedTurns) : 0.0);
    w.Key("max");
    w.Double(s.searchSecondsMax * 1000.0);
    w.EndObject();
    w.Key("stuck");
    w.StartArray();
    for (const StuckGame& g : s.stuck) {
        w.StartObject();
        w.Key("game");
        w.Int(g.game);
        w.Key("shots");
        w.Int(g.shots);
        w.Key("reason");
        w.String(g.reason.c_str(), static_cast<rapidjson::SizeType>(g.reason.size()));
        w.EndObject();
    }
    w.EndArray();
    // The key is missing from a complete run, so a reader must take its absence as false.
    if (s.interrupted) {
        w.Key("interrupted");
        w.Bool(true);
    }
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
