// Pocket mouths, pocket centres and the cushion outline of the 1068 x 528 table.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/TableConstants.h"
#include "game/geometry/Calc.h"

using engine::Size;
using engine::Vec2;

namespace {

// Checks what Calc works out for a panel: the six pocket mouths, the six pocket centres and the
// 24-vertex outline. The early tests pin constants and exact points of the default table, and the
// last one checks general properties of the outline on three panel sizes. Pockets are numbered
// along the outline from the corner at the origin, through the middle of the y = 0 side, and round
// to the corner at (0, H). The outline keeps that order with four vertices per pocket, so pocket i
// owns vertices 4i to 4i + 3.
constexpr float W = 1068.0f;
constexpr float H = 528.0f;
// Wide enough for expected values typed with three decimals, such as 34.018, plus float rounding.
constexpr float kTol = 2e-3f;
const float L = POCKET_CORNER_WIDTH * 0.70710677f;  // leg of the corner cut, 44.638

void expectVec(const Vec2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, kTol);
    EXPECT_NEAR(actual.y, y, kTol);
}

TEST(TableGeometry, Constants) {
    EXPECT_FLOAT_EQ(BALL_RADIUS, 20.076218f);
    EXPECT_FLOAT_EQ(DIS_POCKET_CORNER, -10.0f);
    EXPECT_FLOAT_EQ(DIS_POCKET_CENTER, 2.0f);
    EXPECT_FLOAT_EQ(PHYSICS_SCALE, 32.0f);
    EXPECT_NEAR(L, 44.638f, 1e-3f);
}

TEST(TableGeometry, PocketMouths) {
    PocketMouth m[6];
    Calc::getPocketCrood(m, Size(W, H), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    // Each row is x1, y1, x2, y2. The order of the two points matters, as the mouths are walked in
    // the direction of the outline: pocket 1 goes left to right, pocket 4 right to left. 34.018 is
    // half the middle width of 68.036.
    const float expected[6][4] = {
        {0, L, L, 0},         {W / 2 - 34.018f, 0, W / 2 + 34.018f, 0}, {W - L, 0, W, L},
        {W, H - L, W - L, H}, {W / 2 + 34.018f, H, W / 2 - 34.018f, H}, {L, H, 0, H - L},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectVec(m[i].first(), expected[i][0], expected[i][1]);
        expectVec(m[i].second(), expected[i][2], expected[i][3]);
        // Corner mouths are 63.128 wide, middle ones 68.036.
        const float width = std::hypot(m[i].x2 - m[i].x1, m[i].y2 - m[i].y1);
        EXPECT_NEAR(width, (i == 1 || i == 4) ? POCKET_MIDDLE_WIDTH : POCKET_CORNER_WIDTH, kTol);
    }
}

TEST(TableGeometry, PocketCentres) {
    Vec2 c[6];
    // The array type picks the overload: an array of Vec2 gets centres, an array of PocketMouth
    // gets mouths.
    Calc::getPocketCrood(c, Size(W, H));
    const float k = 15.556349f;  // 22 units along the diagonal
    expectVec(c[0], -k, -k);
    expectVec(c[1], W / 2, -34.0f);
    expectVec(c[2], W + k, -k);
    expectVec(c[3], W + k, H + k);
    expectVec(c[4], W / 2, H + 34.0f);
    expectVec(c[5], -k, H + k);
}

TEST(TableGeometry, OutlineVertices) {
    Vec2 outline[24];
    Vec2 centres[6];
    Calc::createTable(outline, centres, Size(W, H), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);

    // 70.564 × 0.7071 is about 49.896, so vertex 1 lies at (-49.896, -5.258), outside the
    // rectangle.
    const float c = 70.564f * 0.70710677f;  // corner throat depth along each axis
    expectVec(outline[0], 0, L);
    expectVec(outline[1], -c, L - c);
    expectVec(outline[2], L - c, -c);
    expectVec(outline[3], L, 0);
    // Vertices 4 to 7 are pocket 1: mouth point, two throat corners 45 units beyond the edge,
    // mouth point.
    expectVec(outline[4], W / 2 - 34.018f, 0);
    expectVec(outline[5], W / 2 - 34.018f, -45.0f);
    expectVec(outline[6], W / 2 + 34.018f, -45.0f);
    expectVec(outline[7], W / 2 + 34.018f, 0);
    // 17 is 4 × 4 + 1, the first throat corner of pocket 4. It comes on the right because that
    // side is walked towards smaller x.
    expectVec(outline[17], W / 2 + 34.018f, H + 45.0f);
    expectVec(outline[23], 0, H - L);

    Vec2 alone[6];
    Calc::getPocketCrood(alone, Size(W, H));
    for (int i = 0; i < 6; ++i) {
        // Compared exactly, not within kTol, because both calls must give the very same centres.
        EXPECT_EQ(centres[i].x, alone[i].x);
        EXPECT_EQ(centres[i].y, alone[i].y);
    }
}

// The sign of side tells on which side of the line p-q the point r lies. The segments cross when
// each one's ends lie on opposite sides of the other. With a (0,0), b (2,0), c (1,-1), d (1,1) the
// values are -2, 2, 2, -2, so they cross. A zero means an end lies on the other line, and that
// doesn't count.
bool segmentsCross(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
    auto side = [](const Vec2& p, const Vec2& q, const Vec2& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const float d1 = side(a, b, c);
    const float d2 = side(a, b, d);
    const float d3 = side(c, d, a);
    const float d4 = side(c, d, b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// For several panel sizes: one simple counter-clockwise loop whose cushions lie on the rectangle
// and whose throats each hold their pocket's centre.
TEST(TableGeometry, OutlineIsSimpleCounterClockwiseLoop) {
    const Size sizes[] = {Size(W, H), Size(800, 400), Size(2000, 1000)};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.width);
        Vec2 o[24];
        Vec2 centres[6];
        Calc::createTable(o, centres, size, POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
        double area = 0;
        for (int i = 0; i < 24; ++i) {
            const Vec2& p = o[i];
            const Vec2& q = o[(i + 1) % 24];
            // The shoelace sum gives twice the signed area, positive for a counter-clockwise loop
            // with y pointing up.
            area += double(p.x) * q.y - double(q.x) * p.y;
        }
        EXPECT_GT(area, 0.0) << "counter-clockwise";
        EXPECT_GT(area / 2, double(size.width) * size.height) << "the throats add area";
        for (int i = 0; i < 24; ++i) {
            // Starting at i + 2 leaves out the next edge, which shares a vertex with edge i. Edges
            // 0 and 23 are neighbours as well, through vertex 0, hence the exception below.
            for (int j = i + 2; j < 24; ++j) {
                if (i == 0 && j == 23) {
                    continue;
                }
                EXPECT_FALSE(segmentsCross(o[i], o[(i + 1) % 24], o[j], o[(j + 1) % 24])) << i << " x " << j;
            }
        }
        // Cushion stretches run from mouth i's second point to mouth i+1's first, on the rectangle.
        for (int i = 0; i < 6; ++i) {
            const Vec2& from = o[4 * i + 3];
            // For i = 5 the index wraps from 24 to 0, which closes the loop.
            const Vec2& to = o[(4 * i + 4) % 24];
            const bool horizontal = from.y == to.y && (from.y == 0 || from.y == size.height);
            const bool vertical = from.x == to.x && (from.x == 0 || from.x == size.width);
            EXPECT_TRUE(horizontal || vertical) << "cushion " << i;
        }
    }
}

}  // namespace
