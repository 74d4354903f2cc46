// The generated art follows the layouts the game's code relies on: ball pictures as the flat
// hemisphere the rolling shader maps (number disc at the centre, stripes as a band), and the flag
// sheet's cells where the country table says.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ResFolder.h"
#include "engine/render/Image.h"

namespace fs = std::filesystem;
using namespace restest;

namespace {

struct Pixel {
    int r, g, b, a;
    bool whiteish() const { return r > 220 && g > 220 && b > 210; }
};

Pixel at(const engine::Image& image, int x, int y) {
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

engine::Image load(const std::string& name) {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(image.initWithFile((resFolder() / name).string(), &error)) << error;
    return image;
}

TEST(GeneratedArt, BallPicturesMatchTheRollingLayout) {
    // Sample points in a 64 px picture: the middle (number ink, or the cue ball's spin dot), a point
    // of the number disc above the digits, the far left of the middle row (inside a stripe's band)
    // and the top edge (outside the band).
    struct Case {
        int number;
        bool side, top;  // whether these samples are white-ish
    };
    const Case cases[] = {{0, true, true},  {1, false, false}, {5, false, false}, {8, false, false},
                          {9, false, true}, {12, false, true}, {15, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ball " + std::to_string(c.number));
        const engine::Image image = load("pic/ball/" + std::to_string(c.number) + ".png");
        ASSERT_EQ(image.getWidth(), 64);  // the thumbnail shader's radius of 32 assumes this
        ASSERT_EQ(image.getHeight(), 64);
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 7)
                ASSERT_EQ(at(image, x, y).a, 255) << "the shader cuts the disc; the picture must be opaque";
        int ink = 0;  // digits or the spin dot inside the disc
        for (int y = 25; y <= 39; ++y)
            for (int x = 25; x <= 39; ++x) ink += !at(image, x, y).whiteish();
        EXPECT_GT(ink, 12);
        EXPECT_TRUE(at(image, 32, 21).whiteish());
        EXPECT_EQ(at(image, 2, 32).whiteish(), c.side);
        EXPECT_EQ(at(image, 32, 2).whiteish(), c.top);
    }
}

// The table picture lies centred on the 1068 x 528 table panel with a 70 px border of cushion and
// rail: felt inside, wood outside, and a dark, nearly opaque hole at every pocket.
TEST(GeneratedArt, TablePictureHasFeltRailsAndPocketHoles) {
    const engine::Image table = load("pic/game/game_table1.png");
    ASSERT_EQ(table.getWidth(), 1068 + 2 * 70);
    ASSERT_EQ(table.getHeight(), 528 + 2 * 70);
    enum Kind { Felt, Wood, Hole };
    struct Case {
        int x, y;  // picture pixels, top-left origin
        Kind kind;
    };
    const Case cases[] = {{604, 334, Felt}, {300, 300, Felt},  {1000, 500, Felt}, {10, 334, Wood},
                          {300, 8, Wood},   {1198, 334, Wood}, {70, 70, Hole},    {1138, 70, Hole},
                          {70, 598, Hole},  {1138, 598, Hole}, {604, 40, Hole},   {604, 628, Hole}};
    for (const Case& c : cases) {
        const Pixel p = at(table, c.x, c.y);
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        switch (c.kind) {
            case Felt:
                EXPECT_EQ(p.a, 255);
                EXPECT_GT(p.g, p.r + 40);
                break;
            case Wood:
                EXPECT_EQ(p.a, 255);
                EXPECT_GT(p.r, p.g);
                EXPECT_GT(p.g, p.b);
                break;
            case Hole:
                EXPECT_GT(p.a, 180);
                EXPECT_LT(p.r + p.g + p.b, 45);
                break;
        }
    }
}

TEST(GeneratedArt, ChallengeBallsHaveTheirColour) {
    struct Case {
        const char* name;
        int r, g, b;
    };
    const Case cases[] = {
        {"red", 210, 36, 40}, {"green", 30, 150, 70}, {"yellow", 250, 200, 30}, {"black", 28, 28, 32}};
    for (const Case& c : cases) {
        const Pixel p = at(load(std::string("pic/ball/") + c.name + ".png"), 4, 32);
        EXPECT_NEAR(p.r, c.r, 12) << c.name;
        EXPECT_NEAR(p.g, c.g, 12) << c.name;
        EXPECT_NEAR(p.b, c.b, 12) << c.name;
    }
}

TEST(GeneratedArt, FlagFramesSitAtTheCellsOfTheCountryTable) {
    std::vector<std::string> errors;
    const auto frames = atlasFrames(errors);
    const engine::Image sheet = load("ui/b.png");
    ASSERT_EQ(sheet.getWidth(), 17 * 120);
    ASSERT_EQ(sheet.getHeight(), 15 * 120);
    std::ifstream table(fs::path(RACKMOOR_SOURCE_DIR) / "assets/countries/countries.tsv");
    std::string line;
    int used = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int flag = -1;
        std::string code;
        fields >> flag >> code;
        const std::string frame = "flag_" + std::to_string(flag) + ".png";
        if (code == "--") {
            EXPECT_FALSE(frames.count(frame)) << "unused flag number " << flag << " has a frame";
            continue;
        }
        ++used;
        const auto it = frames.find(frame);
        ASSERT_NE(it, frames.end()) << frame;
        EXPECT_EQ(it->second.atlas, "ui/b");
        const int x = (flag % 17) * 120, y = (14 - flag / 17) * 120;
        EXPECT_EQ(it->second.rect, engine::Rect(x, y, 120, 120)) << frame;
        EXPECT_GT(at(sheet, x + 60, y + 60).a, 200) << "flag " << flag << " (" << code << ") is not drawn";
    }
    EXPECT_GT(used, 200);
}

}  // namespace
