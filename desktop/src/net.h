#pragma once
// Background jobs with one result: the body runs once on a detached thread "dabo-net", hands
// its result over and asks the window for a frame, in which the owner polls the job without
// blocking. Dropping the job drops its result when it comes; the thread's memory stays its own.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ui.h"

namespace net {

// Names the calling thread "dabo-net".
void name_job_thread();

// Opens an https address in the default browser, without a shell; anything that is not an
// https address without blanks or control characters is refused. Failures are only logged.
void open_url(std::string_view address);
// Whether `open_url` would hand the address to the browser.
bool openable_url(std::string_view address);

template <class T> class NetJob {
  public:
    using Clock = std::chrono::steady_clock;

    // The result once, when it has arrived; later polls give none.
    std::optional<T> poll() {
        std::lock_guard guard(slot_->lock);
        if (!slot_->result) return std::nullopt;
        slot_->taken = true;
        return std::exchange(slot_->result, std::nullopt);
    }
    // The body has finished (its result may have been taken already).
    bool finished() const {
        std::lock_guard guard(slot_->lock);
        return slot_->result.has_value() || slot_->taken;
    }
    Clock::time_point started() const { return started_; }

  private:
    struct Slot {
        mutable std::mutex lock;
        std::optional<T> result;
        bool taken = false;
    };
    template <class F> friend auto spawn_job(F body, ui::Repaint repaint) -> NetJob<std::invoke_result_t<F&>>;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
    Clock::time_point started_ = Clock::now();
};

// Starts `body` (no arguments, returns the result) and gives the job that carries its result.
template <class F> auto spawn_job(F body, ui::Repaint repaint) -> NetJob<std::invoke_result_t<F&>> {
    NetJob<std::invoke_result_t<F&>> job;
    std::thread([slot = job.slot_, body = std::move(body), repaint = std::move(repaint)]() mutable {
        name_job_thread();
        auto result = body();
        {
            std::lock_guard guard(slot->lock);
            slot->result.emplace(std::move(result));
        }
        repaint.request();
    }).detach();
    return job;
}

} // namespace net
