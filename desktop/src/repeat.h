#pragma once
// Pattern repeat: the last finished strokes, the search for a motif drawn three times in a row
// with a steady shift, and the offer to continue it up to the canvas edge as one undo step.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc.h"
#include "engine.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace repeat {

using Rgb = std::array<float, 3>;

// One finished stroke: its samples, six floats each (x, y in canvas pixels, then the pen values
// the engine takes, replayed unchanged), and what it was drawn with.
struct RecordedStroke {
    std::vector<float> samples;
    std::string brush_key;
    float size = 0.0f;
    float opacity = 1.0f;
    Rgb colour{0.0f, 0.0f, 0.0f};
    float streamline = 0.0f;
    float pressure_gamma = 1.0f;
    bool speed = false;
};
// A record holds at most this many floats (60,000 samples); later samples still paint.
inline constexpr std::size_t RECORD_LIMIT = 360'000;
inline constexpr std::size_t HISTORY_LIMIT = 12;
inline constexpr std::uint32_t COPY_LIMIT = 200;

// The last repetition of a motif and the mean shift from one repetition to the next.
struct RepeatPattern {
    std::vector<RecordedStroke> group; // 1 to 3 strokes in drawing order
    Vec2 step;
};

struct RepeatOffer {
    RepeatPattern pattern;
    std::uint32_t copies = 0; // 1 to 200
    std::chrono::steady_clock::time_point made;
};

// What the App keeps of the pattern repeat: the offer over the canvas, and the pattern offered
// last (never offered twice while the painter continues it by hand).
struct RepeatState {
    std::optional<RepeatOffer> offer;
    std::optional<RepeatPattern> last_pattern;
};

// Appends the stroke, dropping the oldest beyond twelve.
void remember_stroke(std::vector<RecordedStroke>& history, RecordedStroke stroke);
// After a recorded stroke: makes an offer when the history ends in a new repetition.
void offer_after_stroke(main_::App& app);

std::optional<RepeatPattern> detect_repetition(std::span<const RecordedStroke> history);
bool same_shape(const RecordedStroke& earlier, const RecordedStroke& later);
// Sixteen points evenly spaced along the samples' path (x, y of each six-float sample).
std::array<Vec2, 16> resample_16(std::span<const float> samples);
// Whether the new pattern continues the last offered one (no second offer for it).
bool same_step(const std::optional<RepeatPattern>& last, const RepeatPattern& next);
// How many further copies have a bounding box that still touches the canvas, up to `limit`.
std::uint32_t copies_that_fit(const RepeatPattern& pattern, std::uint32_t width, std::uint32_t height,
                              std::uint32_t limit);
// For k = 1..n every stroke of the group moved by k steps.
std::vector<RecordedStroke> expand_copies(const RepeatPattern& pattern, std::uint32_t n);

// The stroke's samples in chunks of at most 64, each sample's x and y moved from canvas pixels
// to where live input comes from through the view, so that the engine puts it back in place.
void view_chunks(const RecordedStroke& stroke, const engine::ViewTransform& view,
                 const std::function<void(std::span<const float>)>& feed);

// What the offer's row reports this frame.
struct OfferAnswer {
    std::optional<std::uint32_t> accept; // the number of copies
    bool dismiss = false;
};
// The buttons: all copies, "+3" when more than three fit, and dismiss.
OfferAnswer offer_row(std::uint32_t copies);
// Draws k copies of the offered pattern as one undo step and drops the offer.
void accept_offer(main_::App& app, std::uint32_t k);
// The frame's host: times the offer out, shows it over the canvas and acts on the answer.
void offer_ui(main_::App& app, ui::GuiContext& context);

} // namespace repeat
