// The two racks: which ball stands where, and that the balls of a rack never touch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "game/core/TableConstants.h"
#include "game/rules/Rack.h"

namespace {

// Checks the racks as plain geometry, with no scene: expected centres are worked out from the
// table size and the ball radius and compared with the computed spots. The position tests look
// balls up by number through byNumber, while the spacing test uses the lists as returned, because
// it relies on the apex coming first.
const engine::Size TABLE(1068.0f, 528.0f);

std::map<int, engine::Vec2> byNumber(const std::vector<Rack::Spot>& spots) {
    std::map<int, engine::Vec2> out;
    // emplace refuses a number already present, so a duplicate is reported here and the first
    // position is kept.
    for (const Rack::Spot& spot : spots)
        EXPECT_TRUE(out.emplace(spot.number, spot.position).second) << "ball " << spot.number << " twice";
    return out;
}

TEST(RackTest, TriangleHoldsBallsOneToFifteenWithSevenAtTheApexAndEightInTheMiddle) {
    const auto balls = byNumber(Rack::triangle(TABLE));
    ASSERT_EQ(balls.size(), 15u);
    // Fifteen distinct whole numbers from 1 to 15 leave no room for a gap.
    EXPECT_EQ(balls.begin()->first, 1);
    EXPECT_EQ(balls.rbegin()->first, 15);
    // Half the distance between neighbours in a row. Rows lie 1.732 d apart, close to the square
    // root of 3, so neighbours in adjoining rows are also about 2 d apart.
    const float d = BALL_RADIUS + 0.1f;
    EXPECT_FLOAT_EQ(balls.at(7).x, 0.7f * 1068.0f);
    EXPECT_FLOAT_EQ(balls.at(7).y, 264.0f);
    // Row 2 (third row): 3, 8, 13 from bottom to top; 8 on the centre line.
    EXPECT_NEAR(balls.at(8).x, 0.7f * 1068.0f + 2 * 1.732f * d, 1e-3);
    EXPECT_NEAR(balls.at(8).y, 264.0f, 1e-3);
    EXPECT_NEAR(balls.at(3).y, 264.0f - 2 * d, 1e-3);
    EXPECT_NEAR(balls.at(13).y, 264.0f + 2 * d, 1e-3);
    // The back row: 6 at the bottom, 14 at the top.
    EXPECT_NEAR(balls.at(6).y, 264.0f - 4 * d, 1e-3);
    EXPECT_NEAR(balls.at(14).y, 264.0f + 4 * d, 1e-3);
    EXPECT_NEAR(balls.at(14).x, 0.7f * 1068.0f + 4 * 1.732f * d, 1e-3);
}

TEST(RackTest, DiamondHoldsBallsOneToNineWithOneAtTheApexAndNineInTheCentre) {
    const auto balls = byNumber(Rack::diamond(TABLE));
    ASSERT_EQ(balls.size(), 9u);
    const float d = BALL_RADIUS + 0.1f;
    const float apexX = 0.7f * 1068.0f;
    struct Expected {
        int number;
        float row;
        float dy;  // in units of d from the centre line
    };
    // Ball 9, for example, is two rows behind the apex with no offset: x is 747.6 + 3.464 d and y
    // is 264.
    const Expected expected[] = {{1, 0, 0}, {6, 1, -1}, {5, 1, 1}, {4, 2, -2}, {9, 2, 0},
                                 {2, 2, 2}, {8, 3, -1}, {7, 3, 1}, {3, 4, 0}};
    for (const Expected& e : expected) {
        EXPECT_NEAR(balls.at(e.number).x, apexX + 1.732f * d * e.row, 1e-3) << e.number;
        EXPECT_NEAR(balls.at(e.number).y, 264.0f + d * e.dy, 1e-3) << e.number;
    }
}

TEST(RackTest, RackedBallsKeepAGapAndFollowTheTableSize) {
    // The second size shows that the apex moves with the table: 0.7 and 0.5 of 800 by 400 give 560
    // and 200.
    for (const engine::Size& size : {TABLE, engine::Size(800.0f, 400.0f)}) {
        for (const auto& spots : {Rack::triangle(size), Rack::diamond(size)}) {
            for (size_t i = 0; i < spots.size(); ++i)
                for (size_t j = i + 1; j < spots.size(); ++j)
                    EXPECT_GT(spots[i].position.distance(spots[j].position), 2.0f * BALL_RADIUS + 0.1f)
                        << spots[i].number << " and " << spots[j].number;
            EXPECT_FLOAT_EQ(spots.front().position.x, 0.7f * size.width);
            EXPECT_FLOAT_EQ(spots.front().position.y, 0.5f * size.height);
        }
    }
}

}  // namespace
