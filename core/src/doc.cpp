#include "doc.h"

namespace {

constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_NAMES{
    "normal",       "multiply",      "screen",      "overlay",      "darken",     "lighten",
    "color_dodge",  "color_burn",    "hard_light",  "soft_light",   "difference", "add",
    "linear_burn",  "darker_color",  "lighter_color", "vivid_light", "linear_light", "pin_light",
    "hard_mix",     "exclusion",     "subtract",    "divide",       "hue",        "saturation",
    "color",        "luminosity",
};
constexpr std::array<std::string_view, PAPER_KIND_COUNT> PAPER_NAMES{"glad", "washi", "aquarel", "linnen",
                                                                     "kraft"};
constexpr std::array<std::string_view, GUIDE_KIND_COUNT> GUIDE_NAMES{
    "none",         "vertical",     "horizontal", "quadrant", "radial",  "grid",
    "perspective1", "perspective2", "perspective3", "ruler",  "ellipse", "isometric",
};

template <typename E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> DocMeta::layer_index(uint32_t id) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return i;
    return std::nullopt;
}

namespace doc {

std::string_view blend_name(BlendMode m) { return BLEND_NAMES.at(static_cast<std::size_t>(m)); }
std::string_view paper_name(PaperKind p) { return PAPER_NAMES.at(static_cast<std::size_t>(p)); }
std::string_view guide_kind_name(GuideKind g) { return GUIDE_NAMES.at(static_cast<std::size_t>(g)); }
std::optional<BlendMode> blend_from_name(std::string_view n) { return find_name<BlendMode>(BLEND_NAMES, n); }
std::optional<PaperKind> paper_from_name(std::string_view n) { return find_name<PaperKind>(PAPER_NAMES, n); }
std::optional<GuideKind> guide_kind_from_name(std::string_view n) {
    return find_name<GuideKind>(GUIDE_NAMES, n);
}

}  // namespace doc
