// The drawings of the icons, in the order of `icons::Icon`: a 24 × 24 design box, lines of
// absolute M, L, H, V, C, A and Z commands. Each comment says what the drawing shows.
#include <array>

#include "icons.h"
#include "panic.h"

namespace icons {

namespace {

struct Drawing {
    std::string_view name;
    std::string_view path;
};

constexpr std::array<Drawing, ICON_COUNT> DRAWINGS{{
    // a paint brush, tip at lower left: bristles, their metal band and the handle (so that it
    // cannot pass for the pencil)
    {"Brush",
     "M11.2 9.2 L14.2 6.2 L17.8 9.8 L14.8 12.8 Z M16 8 L21 3 M11.2 9.2 C6.5 10.5 4.5 15.5 3.5 20.5 C8.5 19.5 "
     "13.5 17.5 14.8 12.8"},
    // an eraser block on a base line
    {"Eraser", "M8.5 19.5 L4.6 15.6 C4 15 4 14 4.6 13.4 L13.4 4.6 C14 4 15 4 15.6 4.6 L19.4 8.4 C20 9 20 10 "
               "19.4 10.6 L10.5 19.5 Z M9 9 L15 15 M8.5 19.5 L20 19.5"},
    // a hand with a wavy stroke above it
    {"Smudge", "M9 20.5 V11 A1.5 1.5 0 0 1 12 11 V9 A1.5 1.5 0 0 1 15 9 V10 A1.5 1.5 0 0 1 18 10 V15.5 C18 "
               "18.5 16 20.5 13 20.5 Z M9 14 L7.6 12.6 A1.4 1.4 0 0 0 5.6 14.6 L9 18 M3.5 6 C5.5 4.5 7.5 7.5 "
               "9.5 6 C11.5 4.5 13.5 7.5 15.5 6"},
    // three stacked sheets
    {"Layers", "M12 4 L20.5 8.5 L12 13 L3.5 8.5 Z M3.5 12.5 L12 17 L20.5 12.5 M3.5 16.5 L12 21 L20.5 16.5"},
    // four squares
    {"Grid", "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z"},
    // a wrench
    {"Wrench", "M14.7 4.2 A4.5 4.5 0 0 0 9.6 10.2 L4.3 15.5 A2.1 2.1 0 0 0 7.3 18.5 L12.6 13.2 A4.5 4.5 0 0 "
               "0 18.6 8.1 L15.9 10.8 L13.2 10.2 L12.6 7.5 Z"},
    // an arrow turning back to the left
    {"Undo", "M9 7 L4.5 11.5 L9 16 M4.5 11.5 H14 C17.3 11.5 19.5 13.7 19.5 16.5 C19.5 17.5 19.3 18.3 19 19"},
    // the mirror image of `Undo`
    {"Redo", "M15 7 L19.5 11.5 L15 16 M19.5 11.5 H10 C6.7 11.5 4.5 13.7 4.5 16.5 C4.5 17.5 4.7 18.3 5 19"},
    // a pipette
    {"Eyedropper", "M15 4.5 C16 3.5 17.8 3.5 18.8 4.5 L19.5 5.2 C20.5 6.2 20.5 8 19.5 9 L17 11.5 L12.5 7 Z "
                   "M14 8.5 L6 16.5 L5 20 L8.5 19 L16.5 11"},
    // a plus sign
    {"Plus", "M12 5 V19 M5 12 H19"},
    // an open eye
    {"Eye", "M2.5 12 C5 7 8.5 5 12 5 C15.5 5 19 7 21.5 12 C19 17 15.5 19 12 19 C8.5 19 5 17 2.5 12 Z M15 12 "
            "A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 Z"},
    // an eye struck through
    {"EyeOff",
     "M2.5 12 C5 7 8.5 5 12 5 C15.5 5 19 7 21.5 12 C19 17 15.5 19 12 19 C8.5 19 5 17 2.5 12 Z M4 4 L20 20"},
    // a padlock
    {"Lock", "M7 11 V8 C7 5.2 9.2 3.5 12 3.5 C14.8 3.5 17 5.2 17 8 V11 M5.5 11 H18.5 V20 H5.5 Z"},
    // a waste bin
    {"Trash", "M4.5 7 H19.5 M9 7 V4.5 H15 V7 M6.5 7 L7.5 20 H16.5 L17.5 7 M10 10.5 V16.5 M14 10.5 V16.5"},
    // two overlapping squares
    {"Copy", "M8 8 H19 V19 H8 Z M5 15.5 V5 H15.5"},
    // an arrow down onto a line
    {"Download", "M12 4 V14 M8 10 L12 14 L16 10 M5 19 H19"},
    // an arrow up
    {"ArrowUp", "M12 19 V5 M6 11 L12 5 L18 11"},
    // an arrow down
    {"ArrowDown", "M12 5 V19 M6 13 L12 19 L18 13"},
    // an arrow up out of an open box
    {"Share", "M12 15 V3.5 M7.5 8 L12 3.5 L16.5 8 M5 12 V20 H19 V12"},
    // a framed picture with hills
    {"Image", "M3.5 5 H20.5 V19 H3.5 Z M3.5 16 L9 10.5 L14 15.5 M13 14.5 L15.5 12 L20.5 17"},
    // a check mark
    {"Check", "M5 12.5 L10 17.5 L19 7"},
    // a cross
    {"Close", "M6 6 L18 18 M18 6 L6 18"},
    // four corner brackets
    {"Corners", "M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15"},
    // a floppy disk
    {"Save", "M5 4 H16 L20 8 V20 H5 Z M8 4 V9 H15 V4 M8 20 V14 H16 V20"},
    // a ring with eight short rays
    {"Sun", "M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 Z M12 2.5 V5.5 M12 18.5 V21.5 M2.5 12 H5.5 M18.5 12 "
            "H21.5 M5.3 5.3 L7.4 7.4 M16.6 16.6 L18.7 18.7 M5.3 18.7 L7.4 16.6 M16.6 7.4 L18.7 5.3"},
    // three dots in a row
    {"More",
     "M6 12 A1.2 1.2 0 1 1 5.99 12 Z M12 12 A1.2 1.2 0 1 1 11.99 12 Z M18 12 A1.2 1.2 0 1 1 17.99 12 Z"},
    // a four-pointed star with a small plus
    {"Sparkle",
     "M12 3 L13.8 9.2 L20 11 L13.8 12.8 L12 19 L10.2 12.8 L4 11 L10.2 9.2 Z M18.5 3.5 V7.5 M16.5 5.5 H20.5"},
    // a capital T
    {"Text", "M5 7 V4.5 H19 V7 M12 4.5 V19.5 M9 19.5 H15"},
    // a play triangle with a bar before it
    {"Play", "M8 5 L19 12 L8 19 Z M4 4 V20"},
    // a dashed axis between two mirrored triangles
    {"Mirror",
     "M12 3 V5.5 M12 8 V10.5 M12 13.5 V16 M12 18.5 V21 M9 6.5 L4 12 L9 17.5 Z M15 6.5 L20 12 L15 17.5 Z"},
    // three lines with knobs
    {"Sliders", "M4 6 H20 M4 12 H20 M4 18 H20 M9 4 V8 M15 10 V14 M7 16 V20"},
    // a dashed square
    {"Marquee",
     "M4 4 H8 M11 4 H13 M16 4 H20 V8 M20 11 V13 M20 16 V20 H16 M13 20 H11 M8 20 H4 V16 M4 13 V11 M4 8 V4"},
    // a cross of four arrows
    {"Move", "M12 3 V21 M3 12 H21 M12 3 L9.5 5.5 M12 3 L14.5 5.5 M12 21 L9.5 18.5 M12 21 L14.5 18.5 M3 12 "
             "L5.5 9.5 M3 12 L5.5 14.5 M21 12 L18.5 9.5 M21 12 L18.5 14.5"},
    // a light bulb
    {"Bulb",
     "M9 18 H15 M10 21 H14 M12 3 C8.7 3 6.5 5.5 6.5 8.5 C6.5 10.7 7.7 12 8.8 13.2 C9.4 13.8 9.5 14.5 9.5 15 "
     "H14.5 C14.5 14.5 14.6 13.8 15.2 13.2 C16.3 12 17.5 10.7 17.5 8.5 C17.5 5.5 15.3 3 12 3 Z"},
    // a paint bucket with a drop
    {"Bucket", "M4.5 11.5 L11 5 L18 12 L11.5 18.5 C10.7 19.3 9.5 19.3 8.7 18.5 L4.5 14.3 C3.7 13.5 3.7 12.3 "
               "4.5 11.5 Z M4.5 12 H17.5 M8 3 L11 6 M20 14 C20 14 21.8 16.6 21.8 17.8 A1.8 1.8 0 0 1 18.2 "
               "17.8 C18.2 16.6 20 14 20 14 Z"},
    // a square and a circle
    {"Shapes", "M3.5 12.5 H11.5 V20.5 H3.5 Z M20.5 9 A5 5 0 1 1 10.5 9 A5 5 0 1 1 20.5 9 Z"},
    // a rubber stamp over a line
    {"Stamp", "M9.5 12 V9.5 A2.5 2.5 0 1 1 14.5 9.5 V12 M4.5 12 H19.5 V16 H4.5 Z M6 19.5 H18"},
    // three wavy lines
    {"Waves", "M4 8 C7 5 9 11 12 8 C15 5 17 11 20 8 M4 13 C7 10 9 16 12 13 C15 10 17 16 20 13 M4 18 C7 15 9 "
              "21 12 18 C15 15 17 21 20 18"},
    // a pencil over a base line
    {"Pencil", "M4 20.5 H20 M6 17.5 L6.5 14 L15.5 5 L18.5 8 L9.5 17 Z M13.5 7 L16.5 10"},
    // a circle struck through
    {"Clear", "M5 5 L19 19 M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z"},
    // a game controller with a cross and two buttons
    {"Gamepad", "M7 9 V13 M5 11 H9 M15.5 10 H15.51 M17.5 12.5 H17.51 M7.5 6.5 H16.5 C19.5 6.5 21 9 21 12.5 "
                "C21 16 19.8 18 18 18 C16.2 18 15.6 15.5 14 15.5 H10 C8.4 15.5 7.8 18 6 18 C4.2 18 3 16 3 "
                "12.5 C3 9 4.5 6.5 7.5 6.5 Z"},
}};

const Drawing& drawing(Icon icon) {
    const auto i = static_cast<std::size_t>(icon);
    if (i >= ICON_COUNT) panic::fail("icons: no such icon");
    return DRAWINGS[i];
}

} // namespace

std::string_view icon_name(Icon icon) {
    return drawing(icon).name;
}

std::string_view path_string(Icon icon) {
    return drawing(icon).path;
}

} // namespace icons
