#pragma once
// The pieces the bars module's files share.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bars.h"
#include "tools.h"
#include "kit.h"

namespace bars::detail {

// One frame of a panel: the settings it writes, what it knows, where its actions go.
struct Panel {
    main_::ToolState& tool;
    const PanelFacts& facts;
    std::vector<main_::Action>& pending;
    Trace* trace = nullptr;
    PanelEffects effects;
    float slider_width = 150.0f;

    void queue(tools::ToolAction action);
    // The section's title in strong text.
    void heading(const std::string& text);
    // Notes the last item for the trace.
    void record(std::string_view text, bool enabled, bool selected);
    // A button with the text as given; a disabled one is dimmed and ignores clicks. True when
    // clicked.
    bool button(const std::string& text, bool enabled, bool selected = false, const std::string& hover = "",
                bool strong = false);
    // The width `button` gives the text.
    float button_width(const std::string& text, bool selected) const;
    // True when the user changed it.
    bool checkbox(const std::string& text, bool& on, const std::string& hover);
    // One selectable button per option, labelled with its Dutch text translated (in `context`
    // when one is given); a click writes the option's index. True when the value changed.
    bool option_row(std::uint32_t& value, std::span<const std::string_view> labels,
                    std::span<const std::string> hovers = {}, std::string_view context = {});
    bool option_row(std::uint32_t& value, std::initializer_list<std::string_view> labels,
                    std::span<const std::string> hovers = {}) {
        return option_row(value, std::span<const std::string_view>(labels.begin(), labels.size()), hovers);
    }
    // One radio button a line, with the texts as given.
    bool radio_rows(std::uint32_t& value, std::initializer_list<std::string> labels);
    // A gradient-map preset with its three colour stripes along the bottom.
    bool preset_button(const adjust::GradientPreset& preset, bool selected);
};

// A 28 × 20 swatch of the colour; transparent without one.
void swatch(const std::optional<adjust::Colour>& colour);

void clone_section(Panel& p);

// Carries out what the panel left to its caller.
void finish(main_::App& app, const PanelFacts& facts, const PanelEffects& effects);

// Whether the gradient the tool wants differs from the one last sent, for the end kind.
bool gradient_outdated(const main_::ToolState& tool, std::uint32_t end, bool changed);

// ---- The touch bars' widgets (bars_rows.cpp). Items run left to right and wrap onto a new
// line where they no longer fit before `right` (screen x).
struct Flow {
    Panel& p;
    float right;
    bool first = true;
    // Places the next item of the width.
    void next(float width);
    // The next item starts a new row.
    void row() { first = true; }
    // A pill with the text as given (translated); true when clicked.
    bool pill(const std::string& text, bool selected, bool primary = false, bool clickable = true);
    // Grey text of the size in a 44 px high cell.
    void label(const std::string& text, float size);
    // A 13 × 44 cell with a faint vertical line.
    void divider();
};

// Items 6 px apart in both directions while it lives.
struct RowSpacing {
    RowSpacing();
    ~RowSpacing();
    RowSpacing(const RowSpacing&) = delete;
    RowSpacing& operator=(const RowSpacing&) = delete;
};

// The frame of the touch layout's strips and popups.
ui::FrameStyle strip_frame();

// Opens the popup, or closes it when it is the one open.
void toggle_popup(main_::ToolState& tool, std::uint8_t kind);

} // namespace bars::detail
