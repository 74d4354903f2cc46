/*
 * Computes where the racked balls stand, from the table size and the ball radius. Both racks are
 * built row by row from the apex towards larger x, and each takes its ball numbers from a fixed
 * list through one running index, so the order of that list decides which ball stands where.
 */
#include "game/rules/Rack.h"

#include "game/core/TableConstants.h"

namespace {

// Row spacing along x: the rows of touching balls sit sqrt(3) * d apart.
constexpr float ROW_FACTOR = 1.732f;

}  // namespace

float Rack::spacing() {
    return BALL_RADIUS + 0.1f;
}

std::vector<Rack::Spot> Rack::triangle(const engine::Size& table) {
    static const int numbers[15] = {7, 9, 4, 3, 8, 13, 12, 1, 11, 2, 6, 15, 10, 5, 14};
    const float d = spacing();
    const float apexX = 0.7f * table.width;
    const float midY = 0.5f * table.height;
    std::vector<Spot> spots;
    int next = 0;
    // Each row is centred on midY: row 2 starts at -2d and steps by 2d, giving -2d, 0 and +2d.
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k <= row; ++k)
            spots.push_back({numbers[next++], engine::Vec2(apexX + ROW_FACTOR * d * static_cast<float>(row),
                                                           midY - d * static_cast<float>(row) +
                                                               2.0f * d * static_cast<float>(k))});
    return spots;
}

std::vector<Rack::Spot> Rack::diamond(const engine::Size& table) {
    static const int numbers[9] = {1, 6, 5, 4, 9, 2, 8, 7, 3};
    // Highest k of each row. The rows hold 1 + 2 + 3 + 2 + 1 balls, which must add up to the nine
    // numbers above.
    static const int lastIndex[5] = {0, 1, 2, 1, 0};
    const float d = spacing();
    const float apexX = 0.7f * table.width;
    const float midY = 0.5f * table.height;
    std::vector<Spot> spots;
    int next = 0;
    for (int row = 0; row < 5; ++row) {
        const float c = static_cast<float>(lastIndex[row]);
        for (int k = 0; k <= lastIndex[row]; ++k)
            spots.push_back({numbers[next++], engine::Vec2(apexX + ROW_FACTOR * d * static_cast<float>(row),
                                                           midY - d * c + 2.0f * d * static_cast<float>(k))});
    }
    return spots;
}
