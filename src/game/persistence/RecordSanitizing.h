#pragma once

#include <cstdint>

// Shared step of the records' sanitize(): clamps a loaded field into [lo, hi].
// Returns whether the value changed.
inline bool clampField(int32_t& value, int32_t lo, int32_t hi) {
    int32_t clamped = value < lo ? lo : (value > hi ? hi : value);
    bool changed = clamped != value;
    value = clamped;
    return changed;
}
