/*
 * Checks what callers of the thread pool rely on: a submitted task hands its result back through a
 * future, a Group waits for the tasks given to it, and parallel_for returns when its range is
 * done. The harder cases are waits made on a worker itself and a pool destroyed with tasks still
 * queued. Counters that several tasks change are atomic; the plain vector the tasks write to is
 * read only after a wait.
 */
#include "pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Pool, TasksReturnTheirResults) {
    pool::Pool p(3);
    std::vector<std::future<int>> results;
    for (int i = 0; i < 200; ++i)
        results.push_back(p.submit([i] { return i * i; }));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(results[i].get(), i * i);
    // The unique_ptr makes this lambda move-only, so submit must move it along; a std::function
    // could not hold it.
    auto moved_only = p.submit([v = std::make_unique<int>(7)] { return *v + 1; });
    EXPECT_EQ(moved_only.get(), 8);
}

TEST(Pool, WorkersAreNamedWithinFifteenBytes) {
    pool::Pool p(2);
    const std::string name = p.submit([] {
                                  char buf[32] = {};
                                  pthread_getname_np(pthread_self(), buf, sizeof buf);
                                  return std::string(buf);
                              }).get();
    EXPECT_TRUE(name.starts_with("dabo-werk-")) << name;
    // Linux allows a thread name 15 bytes and a terminator and refuses a longer one. The prefix
    // takes 10, leaving 5 for the rest.
    EXPECT_LE(name.size(), 15u);
}

TEST(Pool, ParallelForCallsEveryIndexOnce) {
    pool::Pool p(4);
    // Empty, smaller than the pool, not starting at 0, and far larger than the pool.
    for (auto [begin, end] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {5, 3}, {0, 1}, {3, 6}, {7, 10007}}) {
        // One slot more than the range needs, so that a call for `end` itself is counted and seen.
        std::vector<std::atomic<int>> calls(end + 1);
        p.parallel_for(begin, end, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].load(), i >= begin && i < end ? 1 : 0) << begin << ".." << end << " at " << i;
    }
}

TEST(Pool, NestedWaitsDoNotStallASingleWorker) {
    // Every wait below happens on the pool's only worker, with the inner work still queued.
    pool::Pool p(1);
    std::atomic<int> sum = 0;
    // This task occupies the only worker, so its inner tasks can run only if the waiting thread
    // runs them itself; a wait that merely blocked would never end.
    auto outer = p.submit([&] {
        pool::Group g(p);
        for (int i = 1; i <= 10; ++i)
            g.submit([&, i] { sum += i; });
        g.wait();
        p.parallel_for(0, 100, [&](std::size_t) { sum += 1; });
        return sum.load();
    });
    // 1 + 2 + ... + 10 = 55, plus 100 from the loop. The nested loop below adds 50 more, making
    // 205.
    EXPECT_EQ(outer.get(), 155);
    pool::Group g(p);
    g.submit([&] { p.parallel_for(0, 50, [&](std::size_t) { sum += 1; }); });
    g.wait();
    EXPECT_EQ(sum.load(), 205);
}

TEST(Pool, AGroupWaitsForItsOwnTasks) {
    pool::Pool p(4);
    std::vector<int> out(64, 0);
    {
        pool::Group g(p);
        std::vector<std::future<int>> r;
        for (int i = 0; i < 64; ++i)
            r.push_back(g.submit([&out, i] {
                // The pause makes it likely that tasks are still unfinished when wait is called.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                out[i] = i + 1;
                return i;
            }));
        g.wait();
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out[i], i + 1);
        EXPECT_EQ(r[63].get(), 63);
        // Leaving the scope waits too.
        for (int i = 0; i < 8; ++i)
            g.submit([&out, i] { out[i] = -1; });
    }
    EXPECT_EQ(std::accumulate(out.begin(), out.begin() + 8, 0), -8);
}

TEST(Pool, DestructionRunsEveryQueuedTask) {
    std::atomic<int> ran = 0;
    std::atomic<bool> go = false;
    {
        pool::Pool p(1);
        p.submit([&] {
            // Holds the only worker until `go` is set, so the 100 tasks below are still queued
            // just before the pool is destroyed.
            while (!go)
                std::this_thread::yield();
            ++ran;
        });
        for (int i = 0; i < 100; ++i)
            p.submit([&] { ++ran; });
        go = true;
    }
    EXPECT_EQ(ran.load(), 101);
}

} // namespace

// A process started on some of the processors (taskset, a container's CPU set) sizes its
// threads to those, not to the whole machine.
TEST(Pool, CoresAreThoseTheProcessMayRunOn) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // Searches for a permitted processor, since the process may already be barred from processor
    // 0.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = pool::cores();
    const unsigned size = pool::Pool::default_size();
    // Puts the affinity back before the values are checked, so a failed check cannot leave the
    // thread narrowed.
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(narrowed, 1u);
    EXPECT_EQ(size, 1u);
    // The count must follow the restored set, not a value remembered from the narrowed one.
    EXPECT_EQ(pool::cores(), static_cast<unsigned>(CPU_COUNT(&before)));
}
