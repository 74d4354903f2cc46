#pragma once

#include <cstdint>
#include <vector>

class BallSprite2D;
class TableSide;

// What happened during the current shot. The game manager embeds one, resets it before each shot
// (reset) and reads it when judging; the contact listener writes the contact facts into it while
// the physics world steps. The balls and the shooter are not owned: they belong to the match
// scene and the manager and outlive the record's use during one shot.
struct ShotState {
    // --- Set by the manager ------------------------------------------------------------------
    bool attackerIsHuman = false;  // the current attacker is a human player
    bool isBreak = false;          // this shot opens a game
    bool nothingHit = true;        // the cue ball touched no ball (the judge clears it)
    bool wrongFirstHit = false;    // the first ball touched was not a legal target (judge)

    // --- Written by the contact listener -------------------------------------------------------
    bool anyPotted = false;                  // some ball, cue ball included, fell into a pocket
    bool ownPotted = false;                  // a ball of the shooter's own group fell (eight-ball)
    bool cuePotted = false;                  // the cue ball fell
    bool eightPotted = false;                // ball 8 fell
    bool ninePotted = false;                 // ball 9 fell
    bool cushionHit = false;                 // some ball touched a cushion
    bool cueCushionFirst = false;            // the cue ball touched a cushion before any ball
    int32_t cushionContacts = 0;             // ball-cushion contacts begun during the shot, repeats included
    BallSprite2D* firstHit = nullptr;        // first ball the cue ball touched; null if none
    std::vector<BallSprite2D*> pottedBalls;  // every ball that fell, in order, cue ball included
    std::vector<BallSprite2D*> ownPottedBalls;  // the shooter's own-group balls that fell

    // --- Set with the attacker -----------------------------------------------------------------
    TableSide* shooter = nullptr;  // the attacking player as the contact listener sees it

    // Clears everything the shot writes, for a new shot: isBreak as given, nothingHit true, the
    // contact facts false / zero / empty. attackerIsHuman and shooter belong to the turn and are
    // kept. The lists keep their capacity, so a shot allocates nothing after the first few.
    void reset(bool breakShot);
};
