/*
 * Keeps the repaint requests behind a mutex and makes and ends GUI contexts. A `Repaint` holds its
 * state through a shared pointer; requests merge into one wanted moment, the earliest asked for,
 * which `take_request` hands out once and clears.
 */
#include "kit.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace ui {

// ---- GUI context

struct Repaint::State {
    mutable std::mutex lock;
    std::function<void()> waker;
    std::optional<Clock::time_point> wanted;
    std::atomic<std::uint64_t> requests{0};
};

Repaint::Repaint() : state_(std::make_shared<State>()) {}

void Repaint::request() const {
    state_->requests.fetch_add(1);
    std::function<void()> waker;
    {
        std::lock_guard guard(state_->lock);
        const auto now = Clock::now();
        if (!state_->wanted || *state_->wanted > now) state_->wanted = now;
        // Copied under the lock but called after its release: a waker that uses this handle again
        // would otherwise block on the mutex its own thread holds.
        waker = state_->waker;
    }
    if (waker) waker();
}

void Repaint::request_after(Clock::duration delay) const {
    std::lock_guard guard(state_->lock);
    const auto at = Clock::now() + std::max(delay, Clock::duration::zero());
    // The earlier moment wins: with a repaint due in 100 ms, asking for 500 ms changes nothing.
    if (!state_->wanted || *state_->wanted > at) state_->wanted = at;
}

void Repaint::set_waker(std::function<void()> waker) const {
    std::lock_guard guard(state_->lock);
    state_->waker = std::move(waker);
}

std::optional<Repaint::Clock::time_point> Repaint::take_request(Clock::time_point) const {
    std::lock_guard guard(state_->lock);
    return std::exchange(state_->wanted, std::nullopt);
}

std::uint64_t Repaint::requests() const {
    return state_->requests.load();
}

GuiContext create_context() {
    GuiContext c;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    c.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(c.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // window places are the program's, not a file of the toolkit's
    io.LogFilename = nullptr;
    // Without a previous context the new one stays current.
    if (previous) ImGui::SetCurrentContext(previous);
    return c;
}

void destroy_context(GuiContext& context) {
    context.font_job.reset();
    context.first_font_job.reset();
    if (!context.imgui) return;
    ImGui::DestroyContext(context.imgui);
    // Nulled so that a second call returns early.
    context.imgui = nullptr;
}

} // namespace ui
