// The human's score label: the count-up to a new score and the callback after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/players/PanelFixture.h"
#include "game/players/PlayerHuman.h"

namespace {

using panelfixture::PanelFixture;

class PlayerScore : public PanelFixture {
protected:
    // Runs frames until the label stops changing for 0.5 s; the distinct texts shown after the start.
    std::vector<std::string> watch(float maxSeconds = 3.0f) {
        std::vector<std::string> shown;
        std::string last = score->getString();
        for (float t = 0; t < maxSeconds; t += 0.01f) {
            frame(0.01f);
            if (score->getString() != last) {
                last = score->getString();
                shown.push_back(last);
            }
        }
        return shown;
    }
};

int numberIn(const std::string& text) {
    return std::stoi(
        text.substr(text.find_last_of(' ') == std::string::npos ? 0 : text.find_last_of(' ') + 1));
}

TEST_F(PlayerScore, CountsUpInAboutElevenStepsAndEndsOnTheScore) {
    for (bool longFormat : {false, true}) {
        PlayerHuman p(nullptr, nullptr);
        p.setLongFormatForScore(longFormat);
        p.setScore(880);
        p.setTxtScore(score);
        EXPECT_EQ(score->getString(), longFormat ? "SCORE  880" : "880");
        p.updateScore(120, 0.0f, {});
        EXPECT_EQ(p.score, 1000) << "the score itself changes at once";
        const std::vector<std::string> shown = watch();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), longFormat ? "SCORE  1000" : "1000");
        EXPECT_GE(shown.size(), 9u);
        EXPECT_LE(shown.size(), 12u);
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GT(numberIn(shown[i]), numberIn(shown[i - 1])) << shown[i];
            if (longFormat) {
                EXPECT_EQ(shown[i].rfind("SCORE  ", 0), 0u) << shown[i];
            }
        }
        EXPECT_GT(numberIn(shown.front()), 880);
        EXPECT_LT(numberIn(shown.front()), 900);
    }
}

TEST_F(PlayerScore, TheCallbackRunsOnceAFifthOfASecondAfterTheEnd) {
    PlayerHuman p(nullptr, nullptr);
    p.setTxtScore(score);
    int calls = 0;
    double doneAt = 0, endedAt = 0;
    p.updateScore(50, 0.25f, [&] {
        ++calls;
        doneAt = now;
    });
    run(0.24f);
    EXPECT_EQ(score->getString(), "0") << "nothing moves during the delay";
    for (int i = 0; i < 300 && score->getString() != "50"; ++i) frame(0.01f);
    endedAt = now;
    ASSERT_EQ(score->getString(), "50");
    run(1.0f);
    ASSERT_EQ(calls, 1);
    EXPECT_NEAR(doneAt - endedAt, 0.2, 0.02);
    // A later count without a callback of its own does not run the old one again.
    p.updateScore(10, 0.0f, {});
    run(1.5f);
    EXPECT_EQ(score->getString(), "60");
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerScore, ANewDeltaDuringACountGoesOnFromWhatIsShown) {
    PlayerHuman p(nullptr, nullptr);
    p.setTxtScore(score);
    p.updateScore(1000, 0.0f, {});
    run(0.2f);
    const int before = numberIn(score->getString());
    ASSERT_GT(before, 0);
    ASSERT_LT(before, 450);
    p.updateScore(-500, 0.0f, {});
    EXPECT_EQ(p.score, 500);
    const std::vector<std::string> shown = watch();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "500");
    // Shown about a third of the way to 1000, the count goes on from there to 500 without
    // jumping to 1000 first.
    int last = before;
    for (const std::string& s : shown) {
        const int v = numberIn(s);
        EXPECT_GT(v, last) << s;
        EXPECT_LE(v, 500) << s;
        last = v;
    }
}

TEST_F(PlayerScore, WithoutALabelThePointsStillCountAndTheCallbackRuns) {
    PlayerHuman p(nullptr, nullptr);
    int calls = 0;
    p.updateScore(30, 0.5f, [&] { ++calls; });
    EXPECT_EQ(p.score, 30);
    EXPECT_EQ(calls, 1);
    // Without a match scene the prompt form counts at once too.
    p.setTxtScore(score);
    p.updateScore(20, "+20", [&] { ++calls; });
    run(1.5f);
    EXPECT_EQ(score->getString(), "50");
    EXPECT_EQ(calls, 2);
}

TEST_F(PlayerScore, AddAndSetShowAtOnceAndTheLabelIsCancelledWithThePlayer) {
    auto p = std::make_unique<PlayerHuman>(nullptr, nullptr);
    p->setTxtScore(score);
    p->addScore(7);
    EXPECT_EQ(score->getString(), "7");
    p->setScore(-3);
    EXPECT_EQ(score->getString(), "-3");
    p->updateScore(100, 0.0f, [] {});
    run(0.1f);
    p.reset();
    EXPECT_FALSE(score->isScheduled(PlayerHuman::kCountKey));
    run(1.0f);  // nothing ticks into the destroyed player
}

}  // namespace
