// Small pieces of state that many panels share: the status message, the recent colours and
// the recent brushes with the brush slot of each drawing mode.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "settings.h"
#include "values.h"

namespace ui {

namespace {

constexpr float SAME_COLOUR = 0.004f;

bool close(const Rgb& a, const Rgb& b) {
    return std::fabs(a[0] - b[0]) <= SAME_COLOUR && std::fabs(a[1] - b[1]) <= SAME_COLOUR &&
           std::fabs(a[2] - b[2]) <= SAME_COLOUR;
}

} // namespace

StatusMessage status_message(std::string_view text, std::chrono::steady_clock::time_point now) {
    // A text that is already translated (or formatted) has no entry and stays as it is.
    const std::string_view language = i18n::language();
    return {std::string(language == "nl" ? text : i18n::lookup(language, text)), now};
}

std::optional<std::string> active_status(const std::optional<StatusMessage>& message,
                                         std::chrono::steady_clock::time_point now) {
    if (!message) return std::nullopt;
    const auto elapsed = now > message->at ? now - message->at : std::chrono::steady_clock::duration::zero();
    if (elapsed >= STATUS_SHOWN_FOR) return std::nullopt;
    return message->text;
}

void push_recent_color(std::vector<Rgb>& recent, const Rgb& colour) {
    std::erase_if(recent, [&](const Rgb& c) { return close(c, colour); });
    recent.insert(recent.begin(), colour);
    if (recent.size() > RECENT_COLOURS) recent.resize(RECENT_COLOURS);
}

std::optional<Rgb> previous_colour(const std::vector<Rgb>& recent, const Rgb& colour) {
    for (const Rgb& c : recent)
        if (!close(c, colour)) return c;
    return std::nullopt;
}

BrushSlot& slot_for(UiSettings& s, DrawMode mode) {
    switch (mode) {
    case DrawMode::Smudge:
        return s.smudge;
    case DrawMode::Eraser:
        return s.eraser;
    case DrawMode::Brush:
        break;
    }
    return s.brush;
}

void use_brush(UiSettings& s, DrawMode mode, const BrushParams& b) {
    std::erase(s.recent_brushes, b.key);
    s.recent_brushes.insert(s.recent_brushes.begin(), b.key);
    if (s.recent_brushes.size() > RECENT_BRUSHES) s.recent_brushes.resize(RECENT_BRUSHES);
    BrushSlot& slot = slot_for(s, mode);
    slot.key = b.key;
    if (mode == DrawMode::Brush) {
        slot.size = b.default_size;
        slot.opacity = b.default_opacity;
    }
}

} // namespace ui
