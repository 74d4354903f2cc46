/*
 * Checks a task queue served by one background thread: the order of execution, what stop() does
 * with waiting tasks, and starting again. Results are read only after flush() or stop() has waited
 * for the worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/audio/AudioWorker.h"

using engine::AudioWorker;

TEST(AudioWorker, RunsTasksInPostingOrderOnOneThread) {
    AudioWorker worker;
    worker.start();
    // Plain vectors are enough here, since the worker alone writes them and the test reads them
    // after flush().
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(worker.post([&order, &threads, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
    worker.flush();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(AudioWorker, StopRunsWhatIsQueuedThenRefusesNewTasks) {
    AudioWorker worker;
    EXPECT_FALSE(worker.post([] {})) << "a worker that never started takes nothing";
    worker.start();
    std::atomic<int> done{0};
    // The sleep keeps the worker busy, so the ten tasks after it are most likely still queued when
    // stop() is called. All 1 + 10 must have run.
    worker.post([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++done;
    });
    for (int i = 0; i < 10; ++i) worker.post([&done] { ++done; });
    worker.stop();
    EXPECT_EQ(done.load(), 11);
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.post([&done] { ++done; }));
    worker.flush();  // returns at once on a stopped worker
    EXPECT_EQ(done.load(), 11);

    worker.start();  // a stopped worker can start again
    EXPECT_TRUE(worker.post([&done] { ++done; }));
    worker.flush();
    EXPECT_EQ(done.load(), 12);
}
