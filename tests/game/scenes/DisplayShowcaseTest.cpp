// Runs the built `rackmoor --showcase` with a real GL context and checks its screenshot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/render/Image.h"
#include "support/TempDir.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const engine::Image& image, int x, int y) {
    uint32_t p = image.getPixel(x, y);
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF)};
}

// Share of the pixels of a box (x, y from the top left) that pass a test.
template <typename Test>
double share(const engine::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2, ++all) hits += test(at(image, x, y)) ? 1 : 0;
    return all ? static_cast<double>(hits) / all : 0.0;
}

bool felt(Rgb c) {
    return c.g > c.r + 30 && c.g > c.b + 10;
}
bool wood(Rgb c) {
    return c.r > c.g + 15 && c.g > c.b && c.r > 60;
}

TEST(DisplayShowcase, ScreenshotShowsTheTableWithRollingBallsAndTheBlurredPanel) {
    TempDir dir;
    // Without a display, SDL's offscreen driver still gives a GL context.
    std::string env = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
    std::string shot = dir.file("showcase.png");
    std::string command = env +
                          RACKMOOR_BINARY_DIR "/rackmoor --showcase --frames 30 --seed 5 --screenshot " +
                          shot + " --data-dir " + dir.file("data") + " >" + dir.file("log") + " 2>&1";
    int raw = std::system(command.c_str());
    std::ifstream logFile(dir.file("log"));
    std::stringstream log;
    log << logFile.rdbuf();
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log.str();

    engine::Image image;
    std::string error;
    ASSERT_TRUE(image.initWithFile(shot, &error)) << error;
    ASSERT_EQ(image.getWidth(), 1280);
    ASSERT_EQ(image.getHeight(), 720);

    // The playing area (screen rows counted from the top) is mostly cloth; the rails are wood.
    const int left = 90, right = 920, top = 200, bottom = 600;
    EXPECT_GT(share(image, left, top, right, bottom, felt), 0.80);
    EXPECT_GT(share(image, 120, 136, 460, 160, wood), 0.6);
    // The balls are on it: white cue ball, yellow, red and blue ones among the cloth.
    auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 190; };
    auto yellow = [](Rgb c) { return c.r > 170 && c.g > 140 && c.b < 90; };
    auto red = [](Rgb c) { return c.r > 150 && c.g < 70 && c.b < 70; };
    auto blue = [](Rgb c) { return c.b > 120 && c.r < 80 && c.g < 110; };
    for (auto [name, test] : {std::pair<const char*, bool (*)(Rgb)>{"white", white},
                              {"yellow", yellow},
                              {"red", red},
                              {"blue", blue}})
        EXPECT_GT(share(image, left, 170, right, bottom + 20, test), 0.0008) << name;

    // Balls are lit spheres: across the cue-ball-sized blobs the brightness varies, so a ball's
    // picture is not a flat disc. Checked on the brightest felt-free pixels: some near-white,
    // some clearly shaded.
    auto shadedBall = [](Rgb c) { return !felt(c) && c.r > 90 && c.r < 190 && std::abs(c.r - c.b) < 25; };
    EXPECT_GT(share(image, left, 170, right, bottom + 20, shadedBall), 0.0005);

    // The blurred panel holds the small table: cloth colour without sharp edges. Sharpness is the
    // share of neighbouring pixels whose green differs by more than 30, measured above and below
    // the panel's caption; the sharp table's corner shows what an unblurred picture gives.
    const int px0 = 1040, py0 = 466, px1 = 1250, py1 = 582;
    EXPECT_GT(share(image, px0, py0, px1, py1, felt), 0.4);
    auto sharpness = [&](int x0, int y0, int x1, int y1) {
        int sharp = 0, steps = 0;
        for (int y = y0; y < y1; y += 3)
            for (int x = x0; x < x1; x += 3, ++steps)
                sharp += std::abs(at(image, x, y).g - at(image, x + 1, y).g) > 30 ? 1 : 0;
        return static_cast<double>(sharp) / steps;
    };
    EXPECT_GT(sharpness(20, 130, 240, 250), 0.01);
    EXPECT_LT(sharpness(px0 + 5, py0 + 5, px1 - 5, py0 + 34), 0.005) << "the panel is not blurred";
    EXPECT_LT(sharpness(px0 + 5, py1 - 34, px1 - 5, py1 - 5), 0.005) << "the panel is not blurred";
}

}  // namespace
