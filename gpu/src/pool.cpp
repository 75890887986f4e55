#include "pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace pool {

unsigned cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // More processors than the set can name, or no answer: all of them.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned Pool::default_size() {
    return cores();
}

Pool::Pool(unsigned threads) : size_(std::max(threads, 1u)) {}

Pool::~Pool() {
    {
        std::lock_guard l(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void Pool::push(Task t) {
    {
        std::lock_guard l(lock_);
        queue_.push_back(std::move(t));
        // A pool that is never used costs no threads.
        if (workers_.empty())
            for (unsigned i = 0; i < size_; ++i)
                workers_.emplace_back([this, i] { work(i); });
    }
    wake_.notify_one();
}

void Pool::work(unsigned index) {
    const std::string name = "dabo-werk-" + std::to_string(index);
    pthread_setname_np(pthread_self(), name.c_str());
    for (;;) {
        Task t;
        {
            std::unique_lock l(lock_);
            wake_.wait(l, [&] { return stopping_ || !queue_.empty(); });
            // Stopping ends a worker only once the queue is empty.
            if (queue_.empty()) return;
            t = std::move(queue_.front());
            queue_.pop_front();
        }
        t.run();
    }
}

bool Pool::run_queued(const Group* group) {
    Task t;
    {
        std::lock_guard l(lock_);
        const auto it =
            std::find_if(queue_.begin(), queue_.end(), [&](const Task& q) { return q.group == group; });
        if (it == queue_.end()) return false;
        t = std::move(*it);
        queue_.erase(it);
    }
    t.run();
    return true;
}

void Pool::parallel_for(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& fn) {
    if (begin >= end) return;
    const std::size_t n = end - begin;
    // A few chunks per thread even out uneven work without a claim per index.
    const std::size_t chunk = std::max<std::size_t>(1, n / (std::size_t{size_ + 1} * 4));
    struct Range {
        std::atomic<std::size_t> next;
        std::atomic<std::size_t> left;
        std::size_t end;
        const std::function<void(std::size_t)>* fn;
        std::mutex lock;
        std::condition_variable done;
    };
    auto r = std::make_shared<Range>();
    r->next = begin;
    r->left = n;
    r->end = end;
    r->fn = &fn;
    // Helpers that start after the range is used up find nothing to claim and never touch fn,
    // which may be gone by then.
    const auto drain = [r, chunk] {
        for (;;) {
            const std::size_t first = r->next.fetch_add(chunk);
            if (first >= r->end) return;
            const std::size_t last = std::min(first + chunk, r->end);
            for (std::size_t i = first; i < last; ++i)
                (*r->fn)(i);
            if (r->left.fetch_sub(last - first) == last - first) {
                std::lock_guard l(r->lock);
                r->done.notify_all();
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(size_, (n + chunk - 1) / chunk - 1);
    for (std::size_t i = 0; i < helpers; ++i)
        push({drain, nullptr});
    drain();
    std::unique_lock l(r->lock);
    r->done.wait(l, [&] { return r->left == 0; });
}

void Group::wait() {
    while (pool_.run_queued(this)) {
    }
    std::unique_lock l(lock_);
    idle_.wait(l, [&] { return pending_ == 0; });
}

void Group::finished() {
    // Notified under the lock: once the waiter sees the count reach 0 this task touches the
    // group no more, so the group may be gone the moment wait returns.
    std::lock_guard l(lock_);
    if (--pending_ == 0) idle_.notify_all();
}

} // namespace pool
