// Background jobs: their threads, the order of result and repaint, replaced and dropped jobs.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "net.h"

using namespace std::chrono_literals;

namespace {

std::string own_thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

std::size_t own_stack_size() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

template <class T> std::optional<T> wait_for(net::NetJob<T>& job, std::chrono::milliseconds most = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
        if (auto r = job.poll()) return r;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

} // namespace

TEST(NetJobs, RunOnNamedThreadsWithTheirOwnStack) {
    ui::Repaint repaint;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    auto running = std::make_shared<std::promise<void>>();
    std::future<void> started = running->get_future();
    auto job = net::spawn_job(
        [go, running] {
            running->set_value();
            go.wait();
            return std::make_pair(own_thread_name(), own_stack_size());
        },
        repaint);

    started.wait();
    // While the job waits, the process has a thread of that name (as ps and top show it).
    bool seen = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        seen = seen || name == "dabo-net";
    }
    EXPECT_TRUE(seen);
    release.set_value();

    const auto result = wait_for(job);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "dabo-net");
    EXPECT_GE(result->second, net::JOB_STACK_BYTES);
    EXPECT_LT(result->second, net::JOB_STACK_BYTES + (1u << 20));

    std::promise<std::string> detached;
    net::spawn_detached([&detached] { detached.set_value(own_thread_name()); });
    EXPECT_EQ(detached.get_future().get(), "dabo-net");
}

TEST(NetJobs, TheResultIsThereBeforeTheRepaintIsAsked) {
    ui::Repaint repaint;
    std::optional<net::NetJob<int>> job;
    job = net::spawn_job([] { return 42; }, repaint);
    // Each repaint request finds the result already waiting.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (repaint.requests() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(repaint.requests(), 1u);
    EXPECT_TRUE(job->finished());
    EXPECT_EQ(job->poll(), 42);
    // One result only.
    EXPECT_EQ(job->poll(), std::nullopt);
}

TEST(NetJobs, AReplacedJobsLateResultIsDropped) {
    ui::Repaint repaint;
    std::promise<void> first_go;
    std::shared_future<void> go = first_go.get_future().share();
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    std::optional<net::NetJob<std::shared_ptr<int>>> slot;
    slot = net::spawn_job([go, alive]() mutable {
        go.wait();
        return std::exchange(alive, nullptr);
    }, repaint);
    alive.reset();
    // A second job of the same kind takes the slot before the first one answers.
    slot = net::spawn_job([] { return std::make_shared<int>(2); }, repaint);
    auto second = wait_for(*slot);
    ASSERT_TRUE(second);
    EXPECT_EQ(**second, 2);

    first_go.set_value();
    // The first job still ends and asks for its frame; its value goes nowhere and is freed.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((repaint.requests() < 2 || !watch.expired()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(repaint.requests(), 2u);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(slot->poll(), std::nullopt);
}

// The ending program waits for job threads that still run (their web client would meet the
// libraries' clean-up at exit), and learns when one does not end in time.
TEST(NetJobs, TheEndingProgramCanWaitForRunningJobs) {
    ASSERT_TRUE(net::wait_for_jobs(5s)) << "jobs of earlier tests still run";
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    net::spawn_detached([go] { go.wait(); });
    auto job = net::spawn_job([go] {
        go.wait();
        return 1;
    }, ui::Repaint{});
    EXPECT_FALSE(net::wait_for_jobs(50ms));
    release.set_value();
    EXPECT_TRUE(net::wait_for_jobs(5s));
    EXPECT_TRUE(job.finished());
}
