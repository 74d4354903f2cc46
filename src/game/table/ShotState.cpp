/*
 * Prepares the shot record for the next shot while leaving the turn's own fields, attackerIsHuman
 * and shooter, as they were.
 */
#include "game/table/ShotState.h"

void ShotState::reset(bool breakShot) {
    isBreak = breakShot;
    nothingHit = true;
    wrongFirstHit = false;
    anyPotted = false;
    ownPotted = false;
    cuePotted = false;
    eightPotted = false;
    ninePotted = false;
    cushionHit = false;
    cueCushionFirst = false;
    cushionContacts = 0;
    firstHit = nullptr;
    pottedBalls.clear();
    ownPottedBalls.clear();
}
