// "desktop-instellingen.json": the user's working set-up, read key by key so that one bad
// value never costs the rest, and written as one compact line in a fixed key order.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "files.h"
#include "jsonread.h"
#include "logger.h"
#include "settings.h"
#include "utf8.h"

namespace ui {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view TARGET = "Dabo::ui";
// Nothing stored here nests deeper; a deeper file is damaged.
constexpr int MAX_DEPTH = 64;

const Json* field(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void read_clamped(const Json& j, const char* key, double lo, double hi, float& out) {
    if (const Json* v = field(j, key); v && v->is_number())
        out = static_cast<float>(std::clamp(v->get<double>(), lo, hi));
}

// The quick menu's slots as stored, texts only: which of them name an action is the quick
// menu's to say, and the program passes them through its one rule after loading.
std::vector<std::string> quick_slots_from(const Json& array) {
    std::vector<std::string> out;
    for (const Json& e : array)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

Json number(float v) {
    // Widened to 64 bits, written as its shortest decimal; not finite becomes null.
    return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr);
}

Json colour_json(const Rgb& c) {
    return Json::array({number(c[0]), number(c[1]), number(c[2])});
}

BrushSlot preset_slot(std::string_view key) {
    auto preset = brush::preset_by_key(key);
    if (!preset) {
        const auto all = brush::builtin_presets();
        if (!all.empty()) preset = all.front();
    }
    BrushSlot slot;
    if (preset) {
        slot.key = preset->key;
        slot.size = preset->default_size;
        slot.opacity = preset->default_opacity;
    }
    return slot;
}

// A file that is not JSON is kept for the user instead of being overwritten by the next save.
void keep_damaged(const fs::path& folder) {
    std::error_code ec;
    fs::rename(folder / SETTINGS_FILE, folder / DAMAGED_SETTINGS_FILE, ec);
    if (ec)
        logger::warn(TARGET, "beschadigde instellingen niet bewaard: " + ec.message());
    else
        logger::warn(TARGET, "instellingen beschadigd, bewaard als " + std::string(DAMAGED_SETTINGS_FILE));
}

// ---- The settings table

using S = UiSettings;

// One key of the file: its field's default, the reading of a value found under the key (a
// value that is not accepted leaves the field as it is) and the written value.
struct Setting {
    std::string_view key;
    void (*reset)(S&);
    void (*read)(const Json& value, S&);
    Json (*write)(const S&);
};

template <bool S::*M, bool D> constexpr Setting flag(std::string_view key) {
    return {key, [](S& s) { s.*M = D; },
            [](const Json& v, S& s) {
                if (v.is_boolean()) s.*M = v.get<bool>();
            },
            [](const S& s) { return Json(s.*M); }};
}

// A number written without fraction, exponent or minus sign, held to LO..HI.
template <std::uint32_t S::*M, std::uint32_t D, std::uint32_t LO, std::uint32_t HI>
constexpr Setting count(std::string_view key) {
    return {key, [](S& s) { s.*M = D; },
            [](const Json& v, S& s) {
                if (v.is_number_unsigned())
                    s.*M =
                        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v.get<std::uint64_t>(), LO, HI));
            },
            [](const S& s) { return Json(s.*M); }};
}

// A choice among N counted from 0: a count past them gives the default.
template <std::uint32_t S::*M, std::uint32_t D, std::uint32_t N>
constexpr Setting index(std::string_view key) {
    return {key, [](S& s) { s.*M = D; },
            [](const Json& v, S& s) {
                if (!v.is_number_unsigned()) return;
                const auto n = v.get<std::uint64_t>();
                s.*M = n < N ? static_cast<std::uint32_t>(n) : D;
            },
            [](const S& s) { return Json(s.*M); }};
}

template <float S::*M, float D, double LO, double HI> constexpr Setting ranged(std::string_view key) {
    return {key, [](S& s) { s.*M = D; },
            [](const Json& v, S& s) {
                if (v.is_number()) s.*M = static_cast<float>(std::clamp(v.get<double>(), LO, HI));
            },
            [](const S& s) { return number(s.*M); }};
}

// One of the texts of CHOICES; the first is the default.
template <std::string S::*M, const auto& CHOICES> constexpr Setting choice(std::string_view key) {
    return {key, [](S& s) { s.*M = std::string(CHOICES.front()); },
            [](const Json& v, S& s) {
                if (!v.is_string()) return;
                const auto& text = v.get_ref<const std::string&>();
                if (std::find(CHOICES.begin(), CHOICES.end(), text) != CHOICES.end()) s.*M = text;
            },
            [](const S& s) { return Json(s.*M); }};
}

// A text cut to its first LIMIT characters; empty by default.
template <std::string S::*M, std::size_t LIMIT> constexpr Setting text(std::string_view key) {
    return {key, [](S& s) { (s.*M).clear(); },
            [](const Json& v, S& s) {
                if (v.is_string()) s.*M = utf8::first_chars(v.get_ref<const std::string&>(), LIMIT);
            },
            [](const S& s) { return Json(s.*M); }};
}

// [x, y] of finite 32-bit floats, [0, 0] by default; any other value gives [0, 0].
template <std::array<float, 2> S::*M> constexpr Setting shift(std::string_view key) {
    return {key,
            [](S& s) {
                s.*M = {0.0f, 0.0f};
            },
            [](const Json& v, S& s) {
                s.*M = {0.0f, 0.0f};
                if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return;
                const float x = static_cast<float>(v[0].get<double>()),
                            y = static_cast<float>(v[1].get<double>());
                if (std::isfinite(x) && std::isfinite(y)) s.*M = {x, y};
            },
            [](const S& s) {
                return Json::array({number((s.*M)[0]), number((s.*M)[1])});
            }};
}

// A brush slot; empty here, from the presets in `defaults()`.
template <BrushSlot S::*M> constexpr Setting slot(std::string_view key) {
    return {key, [](S& s) { s.*M = BrushSlot{}; }, [](const Json& v, S& s) { BrushSlot::from_json(v, s.*M); },
            [](const S& s) { return (s.*M).to_json(); }};
}

// A colour, not clamped; further elements are ignored.
template <Rgb S::*M, float R, float G, float B> constexpr Setting colour(std::string_view key) {
    return {key,
            [](S& s) {
                s.*M = {R, G, B};
            },
            [](const Json& v, S& s) {
                if (!v.is_array()) return;
                if (const auto c = read_color_list(Json::array({v}), 1); !c.empty()) s.*M = c.front();
            },
            [](const S& s) { return colour_json(s.*M); }};
}

// At most LIMIT colours; none by default.
template <std::vector<Rgb> S::*M, std::size_t LIMIT> constexpr Setting colours(std::string_view key) {
    return {key, [](S& s) { (s.*M).clear(); },
            [](const Json& v, S& s) {
                if (v.is_array()) s.*M = read_color_list(v, LIMIT);
            },
            [](const S& s) { return color_list_json(s.*M); }};
}

// The texts that name a brush, in order, repeats kept, at most LIMIT; none by default.
template <std::vector<std::string> S::*M, std::size_t LIMIT>
constexpr Setting brush_keys(std::string_view key) {
    return {key, [](S& s) { (s.*M).clear(); },
            [](const Json& v, S& s) {
                if (!v.is_array()) return;
                auto& out = s.*M;
                out.clear();
                for (const Json& e : v) {
                    if (out.size() == LIMIT) break;
                    if (e.is_string() && brush_exists(e.get_ref<const std::string&>()))
                        out.push_back(e.get<std::string>());
                }
            },
            [](const S& s) { return Json(s.*M); }};
}

// A list of texts as the normaliser makes it of an array.
template <std::vector<std::string> S::*M, std::vector<std::string> (*DEFAULT)(),
          std::vector<std::string> (*NORMALISE)(const Json&)>
constexpr Setting texts(std::string_view key) {
    return {key, [](S& s) { s.*M = DEFAULT(); },
            [](const Json& v, S& s) {
                if (v.is_array()) s.*M = NORMALISE(v);
            },
            [](const S& s) { return Json(s.*M); }};
}

// The numbers of an object by name, each held to 0..1; entries that are no number are left out.
std::map<std::string, float> shares_of(const Json& object) {
    std::map<std::string, float> out;
    for (const auto& [name, value] : object.items())
        if (value.is_number()) out[name] = static_cast<float>(std::clamp(value.get<double>(), 0.0, 1.0));
    return out;
}

// A share 0..1, or none: none by default and for any value that is no number.
template <std::optional<float> S::*M> constexpr Setting optional_share(std::string_view key) {
    return {key, [](S& s) { (s.*M).reset(); },
            [](const Json& v, S& s) {
                s.*M = v.is_number()
                           ? std::optional(static_cast<float>(std::clamp(v.get<double>(), 0.0, 1.0)))
                           : std::nullopt;
            },
            [](const S& s) { return s.*M ? number(*(s.*M)) : Json(nullptr); }};
}

// Shares 0..1 by name; an object replaces them all, its entries that are no number left out.
template <std::map<std::string, float> S::*M> constexpr Setting shares(std::string_view key) {
    return {key, [](S& s) { (s.*M).clear(); },
            [](const Json& v, S& s) {
                if (v.is_object()) s.*M = shares_of(v);
            },
            [](const S& s) {
                Json out = Json::object();
                for (const auto& [name, value] : s.*M)
                    out[name] = number(value);
                return out;
            }};
}

constexpr std::array<std::string_view, 4> PEN_BUTTONS{"erase", "pick", "menu", "none"};
constexpr std::array<std::string_view, 3> TEACHER_VOICES{"man", "vrouw", "uit"};

// Every stored key, in byte order: the order the file is read and written in.
constexpr auto SETTINGS = std::to_array<Setting>({
    flag<&S::ai_voice, false>("ai_voice"),
    slot<&S::brush>("brush"),
    flag<&S::classic_ui, false>("classic_ui"),
    colour<&S::colour, 0.118f, 0.110f, 0.102f>("color"),
    flag<&S::dark_ui, false>("dark_ui"),
    slot<&S::eraser>("eraser"),
    flag<&S::fill_all_layers, true>("fill_all_layers"),
    count<&S::fill_gap, 0, 0, 40>("fill_gap"),
    ranged<&S::fill_tolerance, 0.12f, 0.0, 0.5>("fill_tolerance"),
    flag<&S::finger_draw, true>("finger_draw"),
    flag<&S::finger_draw_set, false>("finger_draw_set"),
    flag<&S::finger_speed, false>("finger_speed"),
    flag<&S::fullscreen_chosen, false>("fullscreen_chosen"),
    flag<&S::inside_lines, false>("inside_lines"),
    count<&S::nav_corner, 0, 0, 3>("nav_corner"),
    shift<&S::nav_shift>("nav_shift"),
    text<&S::online_name, 24>("online_name"),
    flag<&S::outline, true>("outline"),
    choice<&S::pen_button, PEN_BUTTONS>("pen_button"),
    brush_keys<&S::pinned_brushes, PINNED_BRUSHES>("pinned_brushes"),
    count<&S::predictive, 0, 0, 10>("predictive"),
    count<&S::predictive_last, 4, 1, 10>("predictive_last"),
    ranged<&S::pressure_gamma, 1.0f, 0.3, 3.0>("pressure_gamma"),
    flag<&S::quick_button, false>("quick_button"),
    texts<&S::quick_slots, default_quick_slots, quick_slots_from>("quick_slots"),
    colours<&S::recent, RECENT_COLOURS>("recent"),
    brush_keys<&S::recent_brushes, RECENT_BRUSHES>("recent_brushes"),
    flag<&S::repeat_offer, true>("repeat_offer"),
    index<&S::select_shape, 0, 5>("select_shape"),
    flag<&S::shape_assist, true>("shape_assist"),
    count<&S::shape_hold, 1, 0, 2>("shape_hold"),
    flag<&S::sidebar_right, false>("sidebar_right"),
    optional_share<&S::sidebar_y>("sidebar_y"),
    slot<&S::smudge>("smudge"),
    count<&S::steady_hand, 0, 0, 2>("steady_hand"),
    shares<&S::streamline>("streamline"),
    count<&S::teacher_tempo, 0, 0, 2>("teacher_tempo"),
    choice<&S::teacher_voice, TEACHER_VOICES>("teacher_voice"),
    flag<&S::timelapse, true>("timelapse"),
    count<&S::tools_corner, 1, 0, 3>("tools_corner"),
    shift<&S::tools_shift>("tools_shift"),
    count<&S::transform_interp, 0, 0, 2>("transform_interp"),
    flag<&S::transform_magnet, false>("transform_magnet"),
});

} // namespace

bool brush_exists(std::string_view key) {
    return brush::preset_by_key(key).has_value();
}

std::vector<std::string> default_quick_slots() {
    return {"undo", "newLayer", "eraser", "pick", "flip", "mergeDown"};
}

void BrushSlot::from_json(const Json& value, BrushSlot& slot) {
    if (!value.is_object()) return;
    if (const Json* k = field(value, "key");
        k && k->is_string() && brush_exists(k->get_ref<const std::string&>()))
        slot.key = k->get<std::string>();
    read_clamped(value, "size", 1.0, 2000.0, slot.size);
    read_clamped(value, "opacity", 0.01, 1.0, slot.opacity);
}

Json BrushSlot::to_json() const {
    return Json{{"key", key}, {"opacity", number(opacity)}, {"size", number(size)}};
}

std::vector<Rgb> read_color_list(const Json& array, std::size_t limit) {
    std::vector<Rgb> out;
    if (!array.is_array()) return out;
    for (const Json& e : array) {
        if (out.size() >= limit) break;
        if (!e.is_array() || e.size() < 3 || !e[0].is_number() || !e[1].is_number() || !e[2].is_number())
            continue;
        out.push_back({static_cast<float>(e[0].get<double>()), static_cast<float>(e[1].get<double>()),
                       static_cast<float>(e[2].get<double>())});
    }
    return out;
}

Json color_list_json(std::span<const Rgb> colours) {
    Json out = Json::array();
    for (const Rgb& c : colours)
        out.push_back(colour_json(c));
    return out;
}

UiSettings::UiSettings() {
    for (const Setting& row : SETTINGS)
        row.reset(*this);
}

UiSettings UiSettings::defaults() {
    UiSettings s;
    s.brush = preset_slot("pencil_hb");
    s.eraser = preset_slot("round_hard");
    s.eraser.size = 40.0f;
    s.eraser.opacity = 1.0f;
    s.smudge = preset_slot("round_soft");
    s.smudge.size = std::max(s.smudge.size, 30.0f);
    s.smudge.opacity = 0.7f;
    if (const auto pencil = brush::preset_by_key("pencil_hb")) s.brush_category = pencil->category;
    return s;
}

UiSettings UiSettings::from_json(const Json& j) {
    UiSettings s = defaults();
    for (const Setting& row : SETTINGS)
        if (const Json* v = field(j, std::string(row.key).c_str())) row.read(*v, s);
    for (const char* key : {"palette", "palette_active", "palettes"})
        if (const Json* v = field(j, key)) s.palette_keys[key] = *v;
    if (const auto found = brush::preset_by_key(s.brush.key)) s.brush_category = found->category;
    return s;
}

UiSettings UiSettings::load(const fs::path& folder) {
    bool unreadable = false;
    const auto text = files::read_existing(folder / SETTINGS_FILE, unreadable);
    if (!text) {
        if (unreadable) keep_damaged(folder);
        return defaults();
    }
    const Json parsed = jsonread::parse_nested(*text, MAX_DEPTH);
    if (parsed.is_discarded()) {
        keep_damaged(folder);
        return defaults();
    }
    return from_json(parsed);
}

Json UiSettings::to_json() const {
    Json j = palette_keys;
    for (const Setting& row : SETTINGS)
        j[std::string(row.key)] = row.write(*this);
    return j;
}

std::string UiSettings::to_bytes() const {
    // The default object keeps its keys in byte order, nested ones too.
    return to_json().dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<void, std::string> UiSettings::save(const fs::path& folder) const {
    if (auto written = files::replace(folder / SETTINGS_FILE, to_bytes()); !written)
        return std::unexpected(files::system_text(written.error().error));
    return {};
}

} // namespace ui
