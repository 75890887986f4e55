#pragma once
// An output for the sound tests in place of the sound card: it keeps every block each stream
// was given and plays them in real time (or faster), so that the sound threads run as they do
// on a device.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio.h"

struct FakeStreamLog {
    std::uint32_t rate = 0;
    std::size_t block = 0;
    std::vector<std::vector<std::int16_t>> blocks; // in the order queued
    bool reset = false;
    bool closed = false;
    // All samples queued, one after the other.
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out;
        for (const auto& b : blocks)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

class FakeOutput {
  public:
    using Clock = std::chrono::steady_clock;

    // `speed` > 1 plays faster than real time; `device` false: no output can be opened.
    explicit FakeOutput(double speed = 1.0, bool device = true) : state_(std::make_shared<State>()) {
        state_->speed = speed;
        state_->device = device;
        audio::set_opener([s = state_](std::uint32_t rate, std::size_t block, std::string& error)
                              -> std::unique_ptr<audio::Stream> {
            // Taken under the lock: two sounds open at once, and the list may grow under the other.
            std::shared_ptr<FakeStreamLog> log;
            {
                std::unique_lock lock(s->lock);
                s->opening_cv.wait(lock, [&] { return !s->hold_open; });
                if (!s->device) {
                    error = "geen apparaat (test)";
                    ++s->refused;
                    return nullptr;
                }
                log = std::make_shared<FakeStreamLog>();
                log->rate = rate;
                log->block = block;
                s->streams.push_back(log);
            }
            s->changed.notify_all();
            return std::make_unique<Stream>(s, std::move(log));
        });
    }
    ~FakeOutput() {
        release_open();
        // Sounds still running end before the opener goes.
        audio::stop_all(std::chrono::seconds(10));
        audio::set_opener({});
    }

    // Opening waits until `release_open`.
    void hold_open() {
        std::lock_guard guard(state_->lock);
        state_->hold_open = true;
    }
    void release_open() {
        {
            std::lock_guard guard(state_->lock);
            state_->hold_open = false;
        }
        state_->opening_cv.notify_all();
    }

    std::vector<std::shared_ptr<FakeStreamLog>> streams() const {
        std::lock_guard guard(state_->lock);
        std::vector<std::shared_ptr<FakeStreamLog>> out;
        for (const auto& s : state_->streams)
            out.push_back(std::make_shared<FakeStreamLog>(*s));
        return out;
    }
    std::size_t refused() const {
        std::lock_guard guard(state_->lock);
        return state_->refused;
    }
    bool all_closed() const {
        std::lock_guard guard(state_->lock);
        for (const auto& s : state_->streams)
            if (!s->closed) return false;
        return true;
    }

    // Polls the condition every millisecond until it holds or the time is up.
    template <class F> static bool wait_until(F condition, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!condition()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable opening_cv, changed;
        std::vector<std::shared_ptr<FakeStreamLog>> streams;
        double speed = 1.0;
        bool device = true;
        bool hold_open = false;
        std::size_t refused = 0;
    };

    class Stream final : public audio::Stream {
      public:
        Stream(std::shared_ptr<State> state, std::shared_ptr<FakeStreamLog> log)
            : state_(std::move(state)), log_(std::move(log)) {}
        ~Stream() override {
            std::lock_guard guard(state_->lock);
            log_->closed = true;
        }
        void queue(std::size_t index, std::span<const std::int16_t> block) override {
            const auto length = std::chrono::duration<double>(static_cast<double>(block.size()) /
                                                              log_->rate / state_->speed);
            const auto start = std::max(Clock::now(), last_end_);
            last_end_ = start + std::chrono::duration_cast<Clock::duration>(length);
            end_[index] = last_end_;
            std::lock_guard guard(state_->lock);
            log_->blocks.emplace_back(block.begin(), block.end());
        }
        bool done(std::size_t index) const override { return Clock::now() >= end_[index]; }
        void reset() override {
            for (auto& e : end_)
                e = Clock::time_point{};
            last_end_ = Clock::time_point{};
            std::lock_guard guard(state_->lock);
            log_->reset = true;
        }

      private:
        std::shared_ptr<State> state_;
        std::shared_ptr<FakeStreamLog> log_;
        std::array<Clock::time_point, audio::BLOCKS> end_{};
        Clock::time_point last_end_{};
    };

    std::shared_ptr<State> state_;
};
