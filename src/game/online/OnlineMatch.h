#pragma once

#include <memory>

class Game;
class GameManager;

// OnlineMatch connects the online managers to the match scene: the scene asks it for the
// manager of an online match (GM8OL for eight-ball, GM9OL for nine-ball, by Config::gRule).
struct OnlineMatch {
    // Installs makeManager as the scene's online manager maker (once at start-up).
    static void install();
    // The online manager of the current rule for game; null for a rule without one.
    static std::unique_ptr<GameManager> makeManager(Game* game);
};
