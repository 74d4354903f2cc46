#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "game/core/MyTimer.h"

namespace {

// A clock the test moves by hand, and frames of the engine scheduler that advance separately, so
// real time and frame time can drift apart as they do in the background.
class MyTimerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::getInstance()->reset(); }
    void TearDown() override { engine::Director::getInstance()->reset(); }

    MyTimer::Clock clock() {
        return [this] { return now; };
    }
    // n frames of dt seconds, the clock moving with them.
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) {
            now += dt;
            engine::Director::getInstance()->getScheduler()->update(static_cast<float>(dt));
        }
    }

    double now = 1000.0;
};

TEST_F(MyTimerTest, UnscheduleReturnsTheRealSecondsBetweenTicks) {
    MyTimer timer(clock());
    timer.schedule(nullptr, 0, 30, 0);
    EXPECT_TRUE(timer.isScheduled());
    frames(750, 1.0 / 60.0);  // 12.5 s, no tick yet
    EXPECT_NEAR(timer.unschedule(), 12.5, 1e-6);
    EXPECT_FALSE(timer.isScheduled());
    // Idle time is not counted, and the value stays readable.
    now += 100;
    EXPECT_NEAR(timer.unschedule(), 12.5, 1e-6);
    EXPECT_NEAR(timer.getElapsed(), 12.5, 1e-6);
}

TEST_F(MyTimerTest, TicksReportSecondsFromTheEndOfTheDelay) {
    MyTimer timer(clock());
    std::vector<double> ticks;
    timer.schedule([&](double s) { ticks.push_back(s); }, 2.0, 1.0, 5.0);
    frames(119, 1.0 / 60.0);
    EXPECT_TRUE(ticks.empty());
    // Stopping inside the delay counts nothing (never less than the start value).
    MyTimer early(clock());
    early.schedule(nullptr, 3.0, 1.0, 5.0);
    now += 1.0;
    EXPECT_DOUBLE_EQ(early.unschedule(), 5.0);
    now -= 1.0;

    frames(1, 1.0 / 60.0);  // the end of the delay
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_NEAR(ticks[0], 5.0, 1e-6);
    frames(120, 1.0 / 60.0);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[1], 6.0, 1e-6);
    EXPECT_NEAR(ticks[2], 7.0, 1e-6);
}

TEST_F(MyTimerTest, BackgroundSecondsCountInTheNextTick) {
    MyTimer timer(clock());
    std::vector<double> ticks;
    timer.schedule([&](double s) { ticks.push_back(s); }, 0, 1.0, 0);
    frames(60, 1.0 / 60.0);
    ASSERT_EQ(ticks.size(), 1u);
    now += 10.0;  // ten seconds in the background: no frames at all
    frames(60, 1.0 / 60.0);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(ticks[1], 12.0, 1e-6);
}

TEST_F(MyTimerTest, RestartReplacesTheRunAndStopsTheOldTicks) {
    MyTimer timer(clock());
    int first = 0;
    std::vector<double> second;
    timer.schedule([&](double) { ++first; }, 0, 0.5, 0);
    frames(30, 1.0 / 60.0);
    EXPECT_EQ(first, 1);
    timer.schedule([&](double s) { second.push_back(s); }, 0, 1.0, 100.0);
    frames(60, 1.0 / 60.0);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0], 101.0, 1e-6);
    EXPECT_EQ(timer.getInterval(), 1.0);
}

TEST_F(MyTimerTest, StoppedOrDestroyedTimersGetNoMoreTicks) {
    int ticks = 0;
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    {
        MyTimer timer(clock());
        timer.schedule([&](double) { ++ticks; }, 0, 0.1, 0);
        EXPECT_TRUE(scheduler->isScheduled(MyTimer::kTickKey, &timer));
    }
    frames(60, 1.0 / 60.0);  // a dangling tick would run on freed memory (caught under asan)
    EXPECT_EQ(ticks, 0);

    MyTimer timer(clock());
    timer.schedule(
        [&](double) {
            ++ticks;
            timer.unschedule();  // a timer may stop itself from its own action
        },
        0, 0.1, 0);
    frames(60, 1.0 / 60.0);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(scheduler->isScheduled(MyTimer::kTickKey, &timer));
}

TEST(MyTimerClock, SteadySecondsNeverGoBack) {
    double last = MyTimer::steadySeconds();
    for (int i = 0; i < 1000; ++i) {
        const double t = MyTimer::steadySeconds();
        EXPECT_GE(t, last);
        last = t;
    }
    MyTimer timer;  // the default clock
    timer.schedule(nullptr, 0, 10, 0);
    EXPECT_GE(timer.unschedule(), 0.0);
}

}  // namespace
