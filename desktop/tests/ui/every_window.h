#pragma once
// Every window, sheet, panel and dialog of the program laid out in one of its layouts, at a
// scale and in a language, with every text the frame drew: where it went, the box it had to fit
// in, the window it belongs to and the characters no font of the atlas has.
//
// Texts are taken where every text of the toolkit and the kit ends up, the draw list's two
// AddText functions, which the test program links wrapped: a program that includes this
// header calls `brimlet_record_drawn_text(<program>)` in CMake.
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit.h"

namespace main_ {
struct App;
}

namespace every_window {

enum class Layout { Classic, Touch };

struct DrawnText {
    std::string text;
    // Where the text reaches: its position and its extent as the font lays it out (wrapped
    // where the draw wrapped it).
    ui::Rect rect;
    // The box it must fit in: the draw list's clip rectangle, narrowed to the widget's own
    // rectangle where the widget clipped the text itself.
    ui::Rect clip;
    float size = 0.0f;
    // Characters the font it was drawn with lacks: the atlas merges every font of a family, so
    // no font in use has them and the toolkit draws its stand-in.
    std::u32string missing;
    // The window whose draw list took it, as the toolkit names it ("Name###id", a child
    // "Parent/Child_…"); the stage that opened it.
    std::string window, stage;
    // Whether that window scrolls (sideways only with a scroll bar that way): a text past its
    // edge along that way is scrolled away, not cut.
    bool scrolls_x = false, scrolls_y = false;
    // The first bar or panel without a title drawn over the text; none when it lies on top or
    // behind a dialog's backdrop, a menu, a pop-up, a tooltip or a screen over the whole display,
    // which put it away on purpose.
    std::string covered_by;
    // Whether no other window at all (its own child windows aside) is drawn over it.
    bool topmost = true;

    // Whether the text's extent passes its box by more than `slack` points.
    bool cut(float slack = 0.5f) const;
};

// One thing to open: a name for the report and what sets the App up for it. `open` runs at the
// frame before the stage's first frame; the stage's last frame is recorded.
struct Stage {
    std::string name;
    std::function<void(main_::App&)> open;
};

// Every stage of the layout: the plain frame, the side sheets and panels with their specials,
// the tool modes and adjustments, the dialogs, lessons, games and showcase scenes, and the
// windows of the frame's table that none of those opens.
std::vector<Stage> stages(Layout layout);

// The texts of the given stages (all of them when empty) in a window of 1600 × 1000 pixels at
// `scale` pixels per point, in the language with that code ("nl", "en", "de", "fr").
std::vector<DrawnText> collect(std::string_view language, float scale, Layout layout,
                               const std::vector<Stage>& only = {});

// One line of a report: stage, window, text, its rect and its box.
std::string describe(const DrawnText& t);

} // namespace every_window

#include "every_window_impl.h"
