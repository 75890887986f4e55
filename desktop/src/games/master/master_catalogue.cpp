// Reading the techniques and scenes of the game catalogue. Every reader keeps the array order
// and never skips an element: an element of the wrong kind becomes an empty record, so the
// lists stay in step with the document.
#include <nlohmann/json.hpp>

#include "master.h"

namespace master {

namespace {

using Json = nlohmann::json;

// Turns the JSON of the catalogue into techniques and scenes. Small readers fetch one value by key
// and give a default when it is missing or of another type, so the readers of whole records need
// no error path. `parse_catalogue` works on a given text, while `catalogue` reads the shared
// built-in document once and keeps the result, which the lookup by id alone then searches.
std::string text_of(const Json& object, const char* key) {
    const auto v = object.find(key);
    return v != object.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// An integer within the signed 64-bit range, as its low 32 bits; fractions and other types are none.
std::optional<std::uint32_t> colour_of(const Json& v) {
    // Tested first, because this library counts an unsigned number as an integer too. 4294901760
    // gives 0xFFFF0000, opaque red.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::uint32_t>(u);
    }
    // A negative number keeps its low bits: -1 becomes 0xFFFFFFFF, opaque white.
    if (v.is_number_integer()) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>()));
    return std::nullopt;
}

// A 1 or "true" is not a boolean here and gives the default.
bool flag(const Json& object, const char* key, bool otherwise) {
    const auto v = object.find(key);
    return v != object.end() && v->is_boolean() ? v->get<bool>() : otherwise;
}

float number(const Json& object, const char* key, float otherwise) {
    const auto v = object.find(key);
    return v != object.end() && v->is_number() ? v->get<float>() : otherwise;
}

// The pointer leads into `root` without a copy, so it must not be used after `root` is gone.
const Json* section(const Json& root, const char* key) {
    if (!root.is_object()) return nullptr;
    const auto v = root.find(key);
    return v != root.end() && v->is_array() ? &*v : nullptr;
}

Scene scene_of(const Json& v) {
    Scene s;
    if (!v.is_object()) return s;
    s.t = text_of(v, "t");
    if (const auto lv = v.find("lv"); lv != v.end()) {
        // Keeps the low eight bits only, so 258 becomes 2. Negative numbers and fractions leave 0.
        if (lv->is_number_unsigned()) s.lv = static_cast<std::uint8_t>(lv->get<std::uint64_t>() & 0xFF);
        else if (lv->is_number_integer() && lv->get<std::int64_t>() >= 0)
            s.lv = static_cast<std::uint8_t>(lv->get<std::int64_t>() & 0xFF);
    }
    if (const auto techs = v.find("techs"); techs != v.end() && techs->is_array())
        for (const Json& id : *techs) s.techs.push_back(id.is_string() ? id.get<std::string>() : std::string());
    if (const auto items = v.find("items"); items != v.end()) s.items = parse_scene_items(*items);
    return s;
}

} // namespace

std::vector<pictures::Point> parse_points(const Json& value) { return pictures::parse_points(value); }

std::vector<SceneItem> parse_scene_items(const Json& items) {
    std::vector<SceneItem> out;
    if (!items.is_array()) return out;
    for (const Json& v : items) {
        SceneItem it;
        if (v.is_object()) {
            if (const auto p = v.find("p"); p != v.end()) it.points = parse_points(*p);
            if (const auto f = v.find("fill"); f != v.end()) it.fill = colour_of(*f);
            // Needs two readable colours; otherwise the gradient stays unset and the painter uses
            // `fill`. Entries after the second are ignored.
            if (const auto g = v.find("grad"); g != v.end() && g->is_array() && g->size() >= 2) {
                const auto a = colour_of((*g)[0]), b = colour_of((*g)[1]);
                if (a && b) it.grad = std::pair{*a, *b};
            }
            it.op = number(v, "op", 1.0f);
            it.blur = number(v, "blur", 0.0f);
            it.radial = flag(v, "radial", false);
            it.mul = flag(v, "mul", false);
            it.tex = flag(v, "tex", false);
            it.stroke = flag(v, "stroke", true);
        }
        // The record left by an element of the wrong kind has no points, and `render_scene` passes
        // over such an item.
        out.push_back(std::move(it));
    }
    return out;
}

std::vector<Technique> parse_techniques(const Json& root) {
    std::vector<Technique> out;
    if (const Json* list = section(root, "techs"))
        for (const Json& v : *list) {
            Technique t;
            // The values follow the field order of `Technique`; all four are strings, so a swap
            // would still compile.
            if (v.is_object()) t = {text_of(v, "id"), text_of(v, "name"), text_of(v, "icon"), text_of(v, "tip")};
            out.push_back(std::move(t));
        }
    return out;
}

std::vector<Scene> parse_scenes(const Json& root) {
    std::vector<Scene> out;
    if (const Json* list = section(root, "scenes"))
        for (const Json& v : *list) out.push_back(scene_of(v));
    return out;
}

Catalogue parse_catalogue(std::string_view text) {
    const Json root = Json::parse(text, nullptr, false);
    // Valid JSON that is not an object gets past this test, but `section` then finds no lists and
    // both stay empty.
    if (root.is_discarded()) return {};
    return {parse_techniques(root), parse_scenes(root)};
}

const Catalogue& catalogue() {
    // A static inside a function is built by one thread while others wait for it.
    static const Catalogue built{parse_techniques(pictures::catalogue_root()), parse_scenes(pictures::catalogue_root())};
    return built;
}

// Returns a copy, so the result does not depend on the list afterwards. An empty `id` finds the
// first record whose id was missing.
std::optional<Technique> find_technique(std::span<const Technique> list, std::string_view id) {
    for (const Technique& t : list)
        if (t.id == id) return t;
    return std::nullopt;
}

std::optional<Technique> find_technique(std::string_view id) { return find_technique(catalogue().techniques, id); }

} // namespace master
