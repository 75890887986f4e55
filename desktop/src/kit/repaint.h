#pragma once
// How background work asks the window for a frame. Apart from the kit's header so that the
// modules that run on other threads (web jobs, exports, updates) need nothing of the GUI.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

// How background work asks the window for a new frame. Copies share one state; every
// member is safe to call from any thread.
class Repaint {
  public:
    using Clock = std::chrono::steady_clock;
    Repaint();
    // A frame as soon as possible: wakes the event loop through the installed waker.
    void request() const;
    // A frame no later than `delay` from now; the frame turns it into its repaint deadline.
    void request_after(Clock::duration delay) const;
    // What wakes the event loop (the event-loop proxy); none before the window exists.
    void set_waker(std::function<void()> waker) const;
    // Takes what was asked since the last call: the earliest instant a frame is wanted.
    std::optional<Clock::time_point> take_request(Clock::time_point now) const;
    // How many immediate requests were made (for tests).
    std::uint64_t requests() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace ui
