/*
 * Supplies the eight-ball test that OnlineManager::juge asks before it rolls for the opponent's
 * flight.
 */
#include "game/online/GM8OL.h"

GM8OL::GM8OL(Game* game) : OnlineManager<GameManagerEight>(game) {}

bool GM8OL::fleeCondition() {
    Player* p1 = _player1.get();
    Player* p2 = _player2.get();
    return p1 && p2 && p1->getBallType() != BALL_TYPE_NONE && p1->targetBalls.size() < 2 &&
           p2->targetBalls.size() > 5;
}
