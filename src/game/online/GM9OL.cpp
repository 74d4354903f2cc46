/*
 * Leaves nine-ball flight to chance, rolled anew on each call.
 */
#include "game/online/GM9OL.h"

GM9OL::GM9OL(Game* game) : OnlineManager<GameManagerNine>(game) {}

bool GM9OL::fleeCondition() {
    return random().rand01() < 0.001;
}
