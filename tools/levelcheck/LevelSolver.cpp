/*
 * Finds shots that win a level by playing them in the real match scene, one frame at a time.
 * solve() takes aims from the ball geometry, adds random ones, and tries each with play(), which
 * builds a new scene through start() and fires through shoot(). The aims that won are then ranked
 * with robustness(), which replays them slightly disturbed. All trials share the Director's
 * running scene and the saved current level, so they must run one after another, and candidates()
 * describes whatever position the last trial left behind.
 */
#include "LevelSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/match/Game.h"
#include "game/match/ShotRunner.h"
#include "game/players/Player.h"
#include "game/rules/GameManagerLevel.h"
#include "game/rules/MatchSetup.h"
#include "game/table/BallSprite2D.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;
// Frame limits turn a shot or a scene that never comes to rest into a failed trial instead of an
// endless loop.
constexpr uint64_t kMaxShotFrames = 3600;
constexpr uint64_t kMaxSettleFrames = 1200;
constexpr int kSecondShotsPerOpening = 150;
// Winning aims compared for the solution, and the samples each is measured with.
constexpr size_t kCompared = 6;
constexpr int kComparingSamples = 16;

// Processor time of the process, not wall time, so a busy machine does not shorten the search.
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct P {
    double x, y;
};
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator*(P a, double s) {
    return {a.x * s, a.y * s};
}
double len(P a) {
    return std::hypot(a.x, a.y);
}
// A zero vector gives {1, 0} instead of a division by zero, for example when two points coincide.
P unit(P a) {
    const double l = len(a);
    return l > 0 ? a * (1.0 / l) : P{1, 0};
}
// Degrees counterclockwise from the x axis when y points up: from (0, 0) to (0, 5) is 90.
double angleOf(P from, P to) {
    return std::atan2(to.y - from.y, to.x - from.x) / kDegreesToRadians;
}
// Distance from p to the segment ab.
double segDist(P p, P a, P b) {
    const P e = b - a, u = p - a;
    const double l2 = e.x * e.x + e.y * e.y;
    // t is the nearest point's place along ab, held to the ends. For a = (0, 0), b = (10, 0), the
    // point (3, 4) gives t = 0.3 and distance 4, while (13, 4) gives t = 1 and distance 5. When a
    // equals b, the distance to a is used.
    const double t = l2 > 0 ? std::clamp((u.x * e.x + u.y * e.y) / l2, 0.0, 1.0) : 0.0;
    return len(u - e * t);
}

// scale sets the decimals kept: 12.34 with scale 10 gives 12.3.
double round3(double v, double scale) {
    return std::round(v * scale) / scale;
}

}  // namespace

// Prints the same number of decimals that rounded() keeps, so a rounded shot is written without
// loss.
std::string LevelSolver::Shot::line() const {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.1f %.2f %.2f", angle, force, side, follow);
    return text;
}

// Trials play rounded shots, so a win is a win of the very numbers that line() prints.
LevelSolver::Shot LevelSolver::Shot::rounded() const {
    Shot s;
    // Wraps the angle into one turn before rounding: 270 becomes -90.
    double a = std::fmod(angle, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    s.angle = round3(a, 1000.0);
    s.force = std::clamp(round3(force, 10.0), 1.0, 100.0);
    s.side = round3(side, 100.0);
    s.follow = round3(follow, 100.0);
    // Keep the point inside the unit disc after rounding.
    while (s.side * s.side + s.follow * s.follow > 1.0) {
        // Shrinks both parts by the same factor, which roughly keeps the direction. For 0.71 and
        // 0.71 the squares add up to 1.0082; one step gives 0.67 and 0.67, which is inside.
        s.side = round3(s.side * 0.95, 100.0);
        s.follow = round3(s.follow * 0.95, 100.0);
    }
    return s;
}

// Looked up on every call because start() replaces the scene; a pointer kept across it would
// belong to the old match.
Game* LevelSolver::game() const {
    return Game::fromScene(engine::Director::getInstance()->getRunningScene());
}

// Null when no match is running or when its manager is not a level manager.
GameManagerLevel* LevelSolver::manager() const {
    Game* g = game();
    return g ? dynamic_cast<GameManagerLevel*>(g->getGameManager()) : nullptr;
}

bool LevelSolver::waitSettled() {
    // The test comes before the step, so a table already at rest costs no frame.
    for (uint64_t frames = 0; !ShotRunner::isTurnSettled(game()); ++frames)
        if (frames >= kMaxSettleFrames || !platform.stepFrame()) return false;
    return true;
}

bool LevelSolver::start(int index) {
    // A new match scene for every trial: the physics world then starts exactly as in a fresh
    // game (a reset table would keep the contacts of balls still near each other, with their
    // impulses, and a chaotic shot could go another way).
    Config::levelSaveData.currentLevel = index;
    MatchSetup setup;
    setup.fixedSeed = true;
    engine::Director::getInstance()->replaceScene(Game::createScene(setup));
    platform.stepFrame();
    // Waits until the match and its level manager exist and "ReadyGo" is no longer scheduled. The
    // order matters: game() must be known to be non-null before it is asked about the schedule.
    for (uint64_t frames = 0; !game() || !manager() || game()->isScheduled("ReadyGo"); ++frames)
        if (frames >= kMaxSettleFrames || !platform.stepFrame()) return false;
    return manager()->getLevelIndex() == index && waitSettled();
}

// Needs a settled table. Broken means the trial could not be played or judged, which is different
// from Lost.
LevelSolver::Verdict LevelSolver::shoot(const Shot& shot) {
    Game* g = game();
    GameManagerLevel* m = manager();
    if (!g || !m || !ShotRunner::isTurnSettled(g)) return Verdict::Broken;
    // Both counters are read before the shot, because its end and its judgement are recognised
    // only by their change.
    const uint64_t before = g->getStoppedShotCount();
    const uint64_t judgedBefore = m->getLastJudgement().serial;
    // Exactly what a script line gives: its numbers as floats, the angle turned as the runner does.
    const float degrees = static_cast<float>(shot.angle);
    const float angle = static_cast<float>(degrees * kDegreesToRadians);
    g->setSightAngle(angle);
    // side and follow are fractions of the ball radius, so 1.0 lies on the ball's edge; the factor
    // turns them into physics units.
    g->shootBall(static_cast<float>(shot.force), angle,
                 engine::Vec2(static_cast<float>(shot.side), static_cast<float>(shot.follow)) *
                     (BALL_RADIUS / PHYSICS_SCALE));
    if (Player* a = m->getAttacker()) a->attackDone = true;
    for (uint64_t frames = 0; g->getStoppedShotCount() == before; ++frames)
        if (frames >= kMaxShotFrames || !platform.stepFrame()) return Verdict::Broken;
    const Judgement& j = m->getLastJudgement();
    // Without a new serial the last judgement belongs to an earlier shot and must not be read as
    // this one's result.
    if (j.serial == judgedBefore) return Verdict::Broken;
    if (j.outcome == Judgement::Outcome::Result) return j.winner == 1 ? Verdict::Won : Verdict::Lost;
    return Verdict::Continue;
}

// Starts from a new scene each time, so earlier trials cannot affect the result. Stops at the
// first shot that decides the level; Continue means it is still open after all of them.
LevelSolver::Verdict LevelSolver::play(int index, const std::vector<Shot>& shots) {
    if (!start(index)) return Verdict::Broken;
    Verdict v = Verdict::Continue;
    for (size_t i = 0; i < shots.size(); ++i) {
        if (i > 0 && !waitSettled()) return Verdict::Broken;
        v = shoot(shots[i]);
        if (v != Verdict::Continue) return v;
    }
    return v;
}

// Lists shots for the current position, most promising first, since solve() may run out of time
// before the end. Empty when there is no match or no cue ball.
std::vector<LevelSolver::Shot> LevelSolver::candidates() const {
    std::vector<Shot> out;
    Game* g = game();
    GameManagerLevel* m = manager();
    if (!g || !m || !g->getMainBall()) return out;
    const double r = BALL_RADIUS;
    const LevelTable::Geometry table = GameManagerLevel::tableGeometry();
    const P cue{g->getMainBall()->getPositionX(), g->getMainBall()->getPositionY()};
    struct B {
        P p;
        int kind;
    };
    std::vector<B> balls;
    for (BallSprite2D* ball : g->getBalls()) {
        // Balls with a negative kind or no longer on the table neither block a path nor become
        // targets.
        const int kind = m->kindOf(ball);
        if (kind >= 0 && ball->isInTable())
            balls.push_back({{ball->getPositionX(), ball->getPositionY()}, kind});
    }
    std::vector<P> pockets;
    for (const auto& p : table.pockets) pockets.push_back({p.x, p.y});
    // Whether the path of a ball from a to b passes clear of every ball but the ones skipped.
    auto clear = [&](P a, P b, const B* skip1, const B* skip2) {
        for (const B& o : balls) {
            // Skipped balls are recognised by address, so callers must pass elements of balls, not
            // copies.
            if (&o == skip1 || &o == skip2) continue;
            // Centres are 2r apart when two balls touch; the slack of 0.5 still accepts a path
            // that barely grazes.
            if (segDist(o.p, a, b) < 2.0 * r - 0.5) return false;
        }
        return true;
    };
    // Priority 0 is an open direct pot, 1 an open combination over another ball, 2 a blocked
    // direct pot, 3 a cushion shot, 4 the rest.
    struct Base {
        double angle;
        int priority;  // 0 best
    };
    std::vector<Base> bases;
    // Each rail is an axis (0 for x, 1 for y) and a position one radius inside the edge, where the
    // ball's centre turns back.
    const double rails[4][2] = {{0, r}, {0, table.width - r}, {1, r}, {1, table.height - r}};
    // A bounce is aimed as a straight line to the mirrored target: with the rail at x = 10, the
    // point (50, 30) becomes (-30, 30).
    auto mirror = [](P p, const double* rail) {
        return rail[0] == 0 ? P{2 * rail[1] - p.x, p.y} : P{p.x, 2 * rail[1] - p.y};
    };
    for (const B& green : balls) {
        if (green.kind != GameManagerLevel::GREEN) continue;
        for (const P& pocket : pockets) {
            // Where the cue ball's centre must be on contact to drive the green at the pocket.
            // With r = 10, a green at (100, 50) and a pocket at (200, 50), that is (80, 50).
            const P ghost = green.p - unit(pocket - green.p) * (2 * r);
            const bool pocketClear = clear(green.p, pocket, &green, nullptr);
            // The angle between the cue ball's path and the green's. The clamp keeps rounding from
            // pushing the cosine past 1, where acos gives NaN.
            const double cut = std::acos(std::clamp((unit(ghost - cue).x * unit(pocket - green.p).x +
                                                     unit(ghost - cue).y * unit(pocket - green.p).y),
                                                    -1.0, 1.0));
            // 1.45 radians is about 83 degrees; nearer to 90 the cue ball hardly moves the green.
            if (cut < 1.45)
                bases.push_back(
                    {angleOf(cue, ghost), pocketClear && clear(cue, ghost, &green, nullptr) ? 0 : 2});
            // One cushion before the green.
            for (const auto& rail : rails) bases.push_back({angleOf(cue, mirror(ghost, rail)), 3});
            // The green off a cushion into the pocket.
            for (const auto& rail : rails) {
                const P image = mirror(pocket, rail);
                const P g2 = green.p - unit(image - green.p) * (2 * r);
                bases.push_back({angleOf(cue, g2), 3});
            }
            // Another ball onto the green.
            for (const B& other : balls) {
                if (&other == &green || other.kind == GameManagerLevel::RED) continue;
                // Worked out backwards: the other ball must arrive at the green's contact point,
                // and the cue ball must strike the other ball so that it goes there.
                const P ghostOther = other.p - unit(ghost - other.p) * (2 * r);
                const bool open =
                    clear(other.p, ghost, &other, &green) && clear(cue, ghostOther, &other, nullptr);
                bases.push_back({angleOf(cue, ghostOther), open && pocketClear ? 1 : 4});
            }
        }
    }
    for (const B& b : balls)
        if (b.kind != GameManagerLevel::RED) bases.push_back({angleOf(cue, b.p), 4});
    // Stable, so aims of equal priority keep their order and the same position gives the same
    // list.
    std::stable_sort(bases.begin(), bases.end(),
                     [](const Base& a, const Base& b) { return a.priority < b.priority; });

    // First every aim at three forces, then a fan of offsets, forces and shot points.
    for (const Base& b : bases)
        for (double force : {30.0, 50.0, 75.0, 100.0}) out.push_back(Shot{b.angle, force, 0, 0}.rounded());
    // Offsets are degrees around the aim, smallest first. Each aim gets 7 x 6 x 5 = 210 shots from
    // these tables.
    const double offsets[] = {0.0, -0.25, 0.25, -0.6, 0.6, -1.2, 1.2};
    const double forces[] = {15.0, 22.0, 40.0, 60.0, 85.0, 100.0};
    const double spins[][2] = {{0, 0}, {0, -0.6}, {0, 0.6}, {-0.5, 0}, {0.5, 0}};
    for (int pass = 0; pass < 2; ++pass)
        for (const Base& b : bases) {
            // Pass 0 keeps priorities 0 and 1, pass 1 keeps the others, so open pots get their
            // whole fan first.
            if ((pass == 0) != (b.priority <= 1)) continue;
            for (double off : offsets)
                for (double force : forces)
                    for (const auto& spin : spins)
                        out.push_back(Shot{b.angle + off, force, spin[0], spin[1]}.rounded());
        }
    return out;
}

// budget is in processor seconds and is checked between trials, so the last trial and the ranking
// afterwards can go past it. Returns an empty result when the level cannot be started.
LevelSolver::Found LevelSolver::solve(int index, double budget, uint32_t seed) {
    Found found;
    const double started = cpuSeconds();
    std::mt19937 random(seed);
    const LevelInfo* info = nullptr;
    if (!start(index) || !(info = manager()->currentLevel())) return found;
    const int cues = info->cueLimit;
    std::vector<double> winningAims;
    // Keeps a win only if its first angle is at least one degree from those noted. remainder
    // handles the wrap: 179.8 and -179.9 differ by 0.3 and count as one aim.
    auto noteWin = [&](const std::vector<Shot>& shots) {
        if (found.shots.empty()) found.shots = shots;
        for (double a : winningAims)
            if (std::fabs(std::remainder(a - shots.front().angle, 360.0)) < 1.0) return;
        winningAims.push_back(shots.front().angle);
        found.winners.push_back(shots);
    };
    auto timeLeft = [&] { return cpuSeconds() - started < budget; };
    // Stop early once a solution is known and a fair share of the budget has gone into counting
    // other winning aims.
    auto enough = [&] { return !found.shots.empty() && cpuSeconds() - started > budget * 0.5; };

    std::vector<Shot> firsts = candidates();
    std::uniform_real_distribution<double> angle(-180.0, 180.0), force(10.0, 100.0), spin(-0.7, 0.7);
    // Random shots come last, for wins the geometry does not suggest. The braces evaluate left to
    // right, so a seed gives a fixed order of draws.
    for (int i = 0; i < 4000; ++i)
        firsts.push_back(Shot{angle(random), force(random), spin(random) * 0.5, spin(random)}.rounded());

    std::vector<std::vector<Shot>> openings;  // first shots that leave the level running (two cues)
    for (const Shot& first : firsts) {
        if (!timeLeft() || enough()) break;
        ++found.trials;
        const Verdict v = play(index, {first});
        if (v == Verdict::Won) noteWin({first});
        if (v == Verdict::Continue && cues > 1) {
            // The most promising openings potted a green: try those first.
            const bool greenDown = manager()->getCuesUsed() == 1 && [&] {
                // The scene still stands as the first shot left it, so the greens can be counted
                // and compared with the level's starting number.
                int left = 0;
                for (BallSprite2D* b : game()->getBalls())
                    if (manager()->kindOf(b) == GameManagerLevel::GREEN && b->isInTable()) ++left;
                return left < static_cast<int>(info->greenPos.size());
            }();
            if (greenDown) {
                openings.insert(openings.begin(), {first});
                // Search the second shot right away from this opening.
                // A bounded share for each opening, so one bad position does not eat the budget.
                const std::vector<Shot> seconds = candidates();
                int tried = 0;
                // The list was made before this loop because play() replaces the scene. Each try
                // repeats the first shot from the start and counts on it leaving the same
                // position.
                for (const Shot& second : seconds) {
                    if (!timeLeft() || enough() || ++tried > kSecondShotsPerOpening) break;
                    ++found.trials;
                    if (play(index, {first, second}) == Verdict::Won) {
                        noteWin({first, second});
                        // One win per opening is enough: noteWin() compares first shots only and
                        // would drop the next one.
                        break;
                    }
                }
            }
        }
    }
    // Taken before the list is cut down, so it counts all the aims found and not just those
    // compared.
    found.distinctAims = static_cast<int>(winningAims.size());
    // The most forgiving of the winning aims becomes the solution (a sturdier replay, and the
    // difficulty measured around the way a player would most likely find).
    if (found.winners.size() > kCompared) found.winners.resize(kCompared);
    std::vector<std::pair<double, std::vector<Shot>>> ranked;
    // The same seed gives every winner the same disturbances, so the shares can be compared.
    for (const auto& winner : found.winners)
        ranked.emplace_back(robustness(index, winner, kComparingSamples, seed), winner);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    found.winners.clear();
    for (auto& [share, winner] : ranked) found.winners.push_back(std::move(winner));
    if (!found.winners.empty()) found.shots = found.winners.front();
    found.cpuSeconds = cpuSeconds() - started;
    return found;
}

// Share of wins when only the first shot is disturbed, by up to one degree and a tenth of its
// force; 12 wins in 16 samples give 0.75. Later shots are replayed unchanged.
double LevelSolver::robustness(int index, const std::vector<Shot>& solution, int samples, uint32_t seed) {
    if (solution.empty() || samples <= 0) return 0.0;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> da(-1.0, 1.0), df(-0.1, 0.1);
    int wins = 0;
    for (int i = 0; i < samples; ++i) {
        std::vector<Shot> shots = solution;
        Shot s = shots.front();
        s.angle += da(random);
        s.force = std::min(100.0, s.force * (1.0 + df(random)));
        shots.front() = s.rounded();
        if (play(index, shots) == Verdict::Won) ++wins;
    }
    return static_cast<double>(wins) / samples;
}
