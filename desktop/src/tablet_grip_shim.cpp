// A stand-in for the floating layer's drag grip until that layer exists: a plain 12-point
// strip that reports its interaction.
#include "tablet_internal.h"
#include "ui_internal.h"

namespace bars {

ui::Response drag_grip(bool horizontal) {
    return ui::kit::sense("##greep", horizontal ? ImVec2(12.0f, 44.0f) : ImVec2(44.0f, 12.0f), true);
}

} // namespace bars
