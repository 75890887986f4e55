#pragma once
// What the tests of the social windows and jobs share.
#include <chrono>
#include <optional>
#include <thread>

#include "net.h"

// Waits until the job in the slot has finished, a minute at most.
template <class T> void wait_done(const std::optional<net::NetJob<T>>& slot) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (slot && !slot->finished() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
