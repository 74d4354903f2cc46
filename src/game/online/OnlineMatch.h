#pragma once

#include <memory>

struct PlayerInfo;
class Game;
class GameManager;

// OnlineMatch connects the online managers to the match scene: the scene asks it for the
// manager of an online match (GM8OL for eight-ball, GM9OL for nine-ball, by Config::gRule).
struct OnlineMatch {
    // Installs makeManager as the scene's online manager maker (once at start-up).
    static void install();
    // The online manager of the current rule for game; null for a rule without one.
    static std::unique_ptr<GameManager> makeManager(Game* game);
    // Takes a profile from the server as the opponent (Config::opponentInfo): out-of-range
    // fields are brought into range, an empty nickname becomes "Player".
    static void adoptOpponent(const PlayerInfo& info);
    // Makes up an opponent of a style (clamped to 0-7) locally: a name, a flag and the score
    // (negative: a random one from 0 to 6000).
    static void makeUpOpponent(int style, int score);
};
