/*
 * Repairs loaded statistics and settings in place and counts results without overflow.
 */
#include "game/persistence/GameSaveData.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "game/persistence/RecordSanitizing.h"

bool GameSaveData::sanitize() {
    bool changed = false;
    // The |= calls clampField for every counter, even after one has changed; a short-circuiting ||
    // would skip the rest.
    for (int32_t* counter : {&eightWins, &eightLosses, &eightBestCombo, &eightBestScore, &nineWins,
                             &nineLosses, &nineBestCombo, &nineBestScore})
        changed |= clampField(*counter, 0, INT32_MAX);
    for (float* volume : {&musicVolume, &effectsVolume}) {
        // Written as a negated range test so that NaN fails it too.
        if (!(*volume >= 0.0f && *volume <= 1.0f)) {
            *volume = 0.5f;
            changed = true;
        }
    }
    changed |= clampField(aiLevel, 0, 2);
    return changed;
}

void GameSaveData::countOne(int32_t& counter) {
    // Tested before adding, because signed overflow is undefined.
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}
