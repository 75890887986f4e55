// The dice themes: read from the games' built-in catalogue ("dice"), each part a list of options
// with a line picture. The option names are Dutch and are translated where they are shown.
#include <nlohmann/json.hpp>

#include "dice.h"

namespace dice {

namespace {

using Json = nlohmann::json;

// Turns the "dice" list of the built-in catalogue into themes kept for the whole run. parse_themes
// passes a theme's parts to parse_parts, which has parse_options read the options of each one;
// themes holds the result and option_name looks up a name in a theme. Text that is absent or not a
// string reads as empty, so an incomplete entry does not stop the load.
std::string text_of(const Json& object, const char* key) {
    const auto v = object.find(key);
    return v != object.end() && v->is_string() ? v->get<std::string>() : std::string();
}

} // namespace

std::vector<DiceOption> parse_options(const Json& options) {
    std::vector<DiceOption> out;
    if (!options.is_array()) return out;
    for (const Json& v : options) {
        DiceOption o;
        if (v.is_object()) {
            o.n = text_of(v, "n");
            if (const auto pic = v.find("pic"); pic != v.end()) o.pic = pictures::parse_picture(*pic);
        }
        // Added even when v is no object, so later options keep their index: of three entries with
        // a number in the middle, the third is still option 2.
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<std::vector<DiceOption>> parse_parts(const Json& parts) {
    std::vector<std::vector<DiceOption>> out;
    if (!parts.is_array()) return out;
    for (const Json& p : parts) out.push_back(parse_options(p));
    return out;
}

std::vector<DiceTheme> parse_themes(const Json& root) {
    std::vector<DiceTheme> out;
    if (!root.is_object()) return out;
    const auto list = root.find("dice");
    if (list == root.end() || !list->is_array()) return out;
    for (const Json& v : *list) {
        DiceTheme t;
        if (v.is_object()) {
            t.id = text_of(v, "id");
            t.name = text_of(v, "name");
            if (const auto parts = v.find("parts"); parts != v.end()) t.parts = parse_parts(*parts);
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::span<const DiceTheme> themes() {
    // Parsed on the first call only; the returned span points into this static list.
    static const std::vector<DiceTheme> built = parse_themes(pictures::catalogue_root());
    return built;
}

std::string_view option_name(const DiceTheme& theme, std::size_t part, std::size_t option) {
    // An index out of range gives an empty name. The view points into the theme and must not
    // outlive it.
    if (part >= theme.parts.size() || option >= theme.parts[part].size()) return {};
    return theme.parts[part][option].n;
}

} // namespace dice
