/*
 * Bounds loaded challenge progress in place.
 */
#include "game/persistence/LevelSaveData.h"

#include <algorithm>

#include "game/persistence/RecordSanitizing.h"

bool LevelSaveData::sanitize(int levelCount) {
    // 60 levels give 59, 0 gives 0, and 500 gives 79.
    int32_t last = std::clamp(levelCount, 1, MAX_LEVELS) - 1;
    bool changed = clampField(currentLevel, 0, last);
    changed |= clampField(unlockedLevel, 0, last);
    for (int32_t& s : stars) changed |= clampField(s, 0, 3);
    return changed;
}
