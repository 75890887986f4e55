// A small pool of worker threads for the engine's CPU work: packing, encoding and decoding
// that may run next to the event-loop thread. Tasks never touch the GPU: its context belongs
// to the thread that made it.
//
// Workers are named "dabo-werk-<n>" and start with the first task. Destroying the pool runs
// every task already queued before the workers end, so no work is left behind.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace pool {

class Group;

// The processor threads this process may run on: fewer than the machine has when it was
// started on some of them (taskset, a container's CPU set). At least 1.
unsigned cores();

class Pool {
  public:
    // One thread for each processor the process may use, at least 1.
    static unsigned default_size();

    explicit Pool(unsigned threads = default_size());
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool();

    unsigned size() const { return size_; }

    // Runs `fn` on a worker; the future carries its result. Waiting on the future from inside a
    // task can stall the pool: wait for a Group there instead.
    template <class F> std::future<std::invoke_result_t<F&>> submit(F fn) {
        return enqueue(nullptr, std::move(fn));
    }

    // fn(i) for every i in [begin, end), spread over the workers and the calling thread;
    // returns once every call has returned. Safe to call from inside a task.
    void parallel_for(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& fn);

  private:
    friend class Group;
    struct Task {
        std::function<void()> run;
        Group* group; // none for a task of its own
    };

    template <class F> std::future<std::invoke_result_t<F&>> enqueue(Group* group, F fn) {
        using R = std::invoke_result_t<F&>;
        // std::function needs a copyable callable; the packaged task is shared for that.
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        push({[task] { (*task)(); }, group});
        return result;
    }

    void push(Task t);
    void work(unsigned index);
    // Runs one queued task of the group (any task for none) on the calling thread; false when
    // there is none.
    bool run_queued(const Group* group);

    unsigned size_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

// Tasks that are waited for together. The waiting thread runs the group's tasks that no worker
// has started yet, so waiting from inside a task cannot stall the pool. The destructor waits.
class Group {
  public:
    explicit Group(Pool& pool) : pool_(pool) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    ~Group() { wait(); }

    template <class F> std::future<std::invoke_result_t<F&>> submit(F fn) {
        {
            std::lock_guard l(lock_);
            ++pending_;
        }
        return pool_.enqueue(this, [this, fn = std::move(fn)]() mutable {
            struct Done {
                Group* g;
                ~Done() { g->finished(); }
            } done{this};
            return fn();
        });
    }

    // Returns once every task submitted so far has run.
    void wait();

  private:
    void finished();

    Pool& pool_;
    std::mutex lock_;
    std::condition_variable idle_;
    std::size_t pending_ = 0;
};

} // namespace pool
