#pragma once

#include "game/online/OnlineManager.h"
#include "game/rules/GameManagerEight.h"

// GM8OL is the manager of an online eight-ball match: the eight-ball rules of GameManagerEight,
// the online flow of OnlineManager, the online header "7.csb". The opponent thinks of fleeing
// only once the groups are decided and it is clearly behind (the local player has fewer than two
// balls left, the opponent more than five).
class GM8OL : public OnlineManager<GameManagerEight> {
public:
    explicit GM8OL(Game* game);

    static constexpr const char* kOnlineHeaderFile = "7.csb";

    // Groups decided, the local player on its last ball or the eight, the opponent far behind.
    bool fleeCondition() override;

protected:
    const char* headerFile() const override { return kOnlineHeaderFile; }
    int headerZ() const override { return 12; }
};
