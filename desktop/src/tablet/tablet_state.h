#pragma once
// What the touch layout's sheet bodies keep in the App's tool state.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tablet {

// What the sheets keep for the run; lives in the App's tool state.
struct SheetsState {
    // The page of the "Acties" sheet: 0 drawing, 1 share, 2 settings, 3 about Brimlet.
    std::uint8_t actions_tab = 0;
    // A paper choice also takes the paper's own background colour.
    bool paper_with_background = true;
    // The pressure test's strokes: (x, y, response) with x and y in 0..1 of the test area;
    // three NaN values separate strokes. Emptied only by "Wissen".
    std::vector<std::array<float, 3>> pressure_samples;
    // The theme switch asked for; the frame applies it before the next GUI pass, since the
    // fonts cannot be rebuilt inside one.
    std::optional<bool> dark_request;
};

} // namespace tablet
