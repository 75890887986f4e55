#pragma once
// The master variant's catalogue ("🎓 De Meesterproef"): the ten painting techniques a player is
// asked to show and the twelve technique scenes to copy, read leniently from the games'
// built-in catalogue document, and the painter that turns a scene into an example image.
//
// Scenes use the catalogue's 1000 × 1000 box (x right, y down); colours are 0xAARRGGBB.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pictures.h"

namespace master {

struct Technique {
    std::string id;   // the key scenes and the technique detector use ("lagen")
    std::string name; // "Lagen"
    std::string icon; // one emoji
    std::string tip;  // where the technique is found in the menus
    friend bool operator==(const Technique&, const Technique&) = default;
};

struct SceneItem {
    std::vector<pictures::Point> points; // a closed outline
    std::optional<std::uint32_t> fill;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> grad; // start (top or centre), end
    float op = 1.0f;
    float blur = 0.0f; // box units
    bool radial = false, mul = false, tex = false, stroke = true;
    friend bool operator==(const SceneItem&, const SceneItem&) = default;
};

struct Scene {
    std::string t; // the title; also what the copy game remembers as used
    std::uint8_t lv = 0;
    std::vector<std::string> techs; // technique ids
    std::vector<SceneItem> items;   // painted in order
    friend bool operator==(const Scene&, const Scene&) = default;
};

struct Catalogue {
    std::vector<Technique> techniques;
    std::vector<Scene> scenes;
};

// The built-in techniques and scenes, built on the first call from any thread and kept.
const Catalogue& catalogue();
// The first technique whose id is exactly `id`.
std::optional<Technique> find_technique(std::string_view id);
std::optional<Technique> find_technique(std::span<const Technique> list, std::string_view id);

// The readers; nothing is an error: a missing or ill-typed value takes its default.
std::vector<Technique> parse_techniques(const nlohmann::json& root);
std::vector<Scene> parse_scenes(const nlohmann::json& root);
std::vector<SceneItem> parse_scene_items(const nlohmann::json& items);
std::vector<pictures::Point> parse_points(const nlohmann::json& value);
// Both lists from a whole document text; empty when it does not parse.
Catalogue parse_catalogue(std::string_view text);

struct SceneImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // straight, opaque, rows from the top
};
// The scene painted into an opaque n × n image. Depends only on the scene and n: the texture
// speckles come from a generator seeded with the title.
SceneImage render_scene(const Scene& scene, std::uint32_t n);
// The seed value of a title: h = h·31 + c over its UTF-16 code units, wrapping at 32 bits.
std::int32_t title_hash(std::string_view title);

} // namespace master
