// "desktop-instellingen.json": the user's working set-up, read key by key so that one bad
// value never costs the rest, and written as one compact line in a fixed key order.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "files.h"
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

void read_bool(const Json& j, const char* key, bool& out) {
    if (const Json* v = field(j, key); v && v->is_boolean()) out = v->get<bool>();
}

// A number written without fraction, exponent or minus sign, capped.
void read_uint(const Json& j, const char* key, std::uint32_t cap, std::uint32_t& out) {
    if (const Json* v = field(j, key); v && v->is_number_unsigned())
        out = static_cast<std::uint32_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), cap));
}

void read_clamped(const Json& j, const char* key, double lo, double hi, float& out) {
    if (const Json* v = field(j, key); v && v->is_number())
        out = static_cast<float>(std::clamp(v->get<double>(), lo, hi));
}

void read_choice(const Json& j, const char* key, std::initializer_list<std::string_view> allowed,
                 std::string& out) {
    const Json* v = field(j, key);
    if (!v || !v->is_string()) return;
    const auto& s = v->get_ref<const std::string&>();
    if (std::find(allowed.begin(), allowed.end(), s) != allowed.end()) out = s;
}

// [x, y] of finite 32-bit floats; any other value gives [0, 0].
void read_shift(const Json& j, const char* key, std::array<float, 2>& out) {
    const Json* v = field(j, key);
    if (!v) return;
    out = {0.0f, 0.0f};
    if (!v->is_array() || v->size() < 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return;
    const float x = static_cast<float>((*v)[0].get<double>()), y = static_cast<float>((*v)[1].get<double>());
    if (std::isfinite(x) && std::isfinite(y)) out = {x, y};
}

// The texts that name a brush, in order, repeats kept.
void read_brush_keys(const Json& j, const char* key, std::size_t limit, std::vector<std::string>& out) {
    const Json* v = field(j, key);
    if (!v || !v->is_array()) return;
    out.clear();
    for (const Json& e : *v) {
        if (out.size() == limit) break;
        if (e.is_string() && brush_exists(e.get_ref<const std::string&>()))
            out.push_back(e.get<std::string>());
    }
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
    read_bool(j, "ai_voice", s.ai_voice);
    if (const Json* v = field(j, "brush")) BrushSlot::from_json(*v, s.brush);
    read_bool(j, "classic_ui", s.classic_ui);
    if (const Json* v = field(j, "color"); v && v->is_array()) {
        // Not clamped; further elements are ignored.
        if (const auto c = read_color_list(Json::array({*v}), 1); !c.empty()) s.colour = c.front();
    }
    read_bool(j, "dark_ui", s.dark_ui);
    if (const Json* v = field(j, "eraser")) BrushSlot::from_json(*v, s.eraser);
    read_bool(j, "fill_all_layers", s.fill_all_layers);
    read_uint(j, "fill_gap", 40, s.fill_gap);
    read_clamped(j, "fill_tolerance", 0.0, 0.5, s.fill_tolerance);
    read_bool(j, "finger_draw", s.finger_draw);
    read_bool(j, "finger_draw_set", s.finger_draw_set);
    read_bool(j, "finger_speed", s.finger_speed);
    read_bool(j, "fullscreen_chosen", s.fullscreen_chosen);
    read_bool(j, "inside_lines", s.inside_lines);
    read_uint(j, "nav_corner", 3, s.nav_corner);
    read_shift(j, "nav_shift", s.nav_shift);
    if (const Json* v = field(j, "online_name"); v && v->is_string())
        s.online_name = utf8::first_chars(v->get_ref<const std::string&>(), 24);
    read_bool(j, "outline", s.outline);
    read_choice(j, "pen_button", {"erase", "pick", "menu", "none"}, s.pen_button);
    read_brush_keys(j, "pinned_brushes", PINNED_BRUSHES, s.pinned_brushes);
    read_uint(j, "predictive", 10, s.predictive);
    read_uint(j, "predictive_last", 10, s.predictive_last);
    if (s.predictive_last == 0) s.predictive_last = 1;
    read_clamped(j, "pressure_gamma", 0.3, 3.0, s.pressure_gamma);
    read_bool(j, "quick_button", s.quick_button);
    if (const Json* v = field(j, "quick_slots"); v && v->is_array()) s.quick_slots = quick_slots_from(*v);
    if (const Json* v = field(j, "recent"); v && v->is_array())
        s.recent = read_color_list(*v, RECENT_COLOURS);
    read_brush_keys(j, "recent_brushes", RECENT_BRUSHES, s.recent_brushes);
    read_bool(j, "repeat_offer", s.repeat_offer);
    if (const Json* v = field(j, "select_shape"); v && v->is_number_unsigned()) {
        const auto shape = v->get<std::uint64_t>();
        s.select_shape = shape < 5 ? static_cast<std::uint32_t>(shape) : 0;
    }
    read_bool(j, "shape_assist", s.shape_assist);
    read_uint(j, "shape_hold", 2, s.shape_hold);
    read_bool(j, "sidebar_right", s.sidebar_right);
    if (const Json* v = field(j, "sidebar_y"))
        s.sidebar_y = v->is_number()
                          ? std::optional(static_cast<float>(std::clamp(v->get<double>(), 0.0, 1.0)))
                          : std::nullopt;
    if (const Json* v = field(j, "smudge")) BrushSlot::from_json(*v, s.smudge);
    read_uint(j, "steady_hand", 2, s.steady_hand);
    if (const Json* v = field(j, "streamline"); v && v->is_object()) {
        s.streamline.clear();
        for (const auto& [key, value] : v->items())
            if (value.is_number())
                s.streamline[key] = static_cast<float>(std::clamp(value.get<double>(), 0.0, 1.0));
    }
    read_uint(j, "teacher_tempo", 2, s.teacher_tempo);
    read_choice(j, "teacher_voice", {"man", "vrouw", "uit"}, s.teacher_voice);
    read_bool(j, "timelapse", s.timelapse);
    read_uint(j, "tools_corner", 3, s.tools_corner);
    read_shift(j, "tools_shift", s.tools_shift);
    read_uint(j, "transform_interp", 2, s.transform_interp);
    read_bool(j, "transform_magnet", s.transform_magnet);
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
    bool too_deep = false;
    const auto limit_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= MAX_DEPTH) too_deep = true;
        return !too_deep;
    };
    const Json parsed = Json::parse(*text, limit_depth, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || too_deep) {
        keep_damaged(folder);
        return defaults();
    }
    return from_json(parsed);
}

Json UiSettings::to_json() const {
    Json streamline_json = Json::object();
    for (const auto& [key, value] : streamline)
        streamline_json[key] = number(value);
    Json recent_json = color_list_json(recent);
    Json j = palette_keys;
    j["ai_voice"] = ai_voice;
    j["brush"] = brush.to_json();
    j["classic_ui"] = classic_ui;
    j["color"] = colour_json(colour);
    j["dark_ui"] = dark_ui;
    j["eraser"] = eraser.to_json();
    j["fill_all_layers"] = fill_all_layers;
    j["fill_gap"] = fill_gap;
    j["fill_tolerance"] = number(fill_tolerance);
    j["finger_draw"] = finger_draw;
    j["finger_draw_set"] = finger_draw_set;
    j["finger_speed"] = finger_speed;
    j["fullscreen_chosen"] = fullscreen_chosen;
    j["inside_lines"] = inside_lines;
    j["nav_corner"] = nav_corner;
    j["nav_shift"] = Json::array({number(nav_shift[0]), number(nav_shift[1])});
    j["online_name"] = online_name;
    j["outline"] = outline;
    j["pen_button"] = pen_button;
    j["pinned_brushes"] = pinned_brushes;
    j["predictive"] = predictive;
    j["predictive_last"] = predictive_last;
    j["pressure_gamma"] = number(pressure_gamma);
    j["quick_button"] = quick_button;
    j["quick_slots"] = quick_slots;
    j["recent"] = std::move(recent_json);
    j["recent_brushes"] = recent_brushes;
    j["repeat_offer"] = repeat_offer;
    j["select_shape"] = select_shape;
    j["shape_assist"] = shape_assist;
    j["shape_hold"] = shape_hold;
    j["sidebar_right"] = sidebar_right;
    j["sidebar_y"] = sidebar_y ? number(*sidebar_y) : Json(nullptr);
    j["smudge"] = smudge.to_json();
    j["steady_hand"] = steady_hand;
    j["streamline"] = std::move(streamline_json);
    j["teacher_tempo"] = teacher_tempo;
    j["teacher_voice"] = teacher_voice;
    j["timelapse"] = timelapse;
    j["tools_corner"] = tools_corner;
    j["tools_shift"] = Json::array({number(tools_shift[0]), number(tools_shift[1])});
    j["transform_interp"] = transform_interp;
    j["transform_magnet"] = transform_magnet;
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
