#pragma once

#include "game/online/OnlineManager.h"
#include "game/rules/GameManagerNine.h"

// GM9OL is the manager of an online nine-ball match: the nine-ball rules of GameManagerNine, the
// online flow of OnlineManager, the online header "9.csb". Nine-ball has no clear loser before the
// end, so the flight chance applies to one judging in a thousand.
class GM9OL : public OnlineManager<GameManagerNine> {
public:
    explicit GM9OL(Game* game);

    static constexpr const char* kOnlineHeaderFile = "9.csb";

protected:
    const char* headerFile() const override { return kOnlineHeaderFile; }
    int headerZ() const override { return 12; }
    bool fleeCondition() override;
};
