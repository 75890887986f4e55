// The master variant of the copy game: choosing a technique scene, the scene as the picture the
// likeness is read against, and the points for the techniques a drawing shows.
#include <algorithm>

#include "logic.h"

namespace logic {

namespace {

// Compares through string_view, so the scene's owned strings and the borrowed words of the drawing
// can be looked up in either direction.
template <class T, class U> bool among(std::span<const T> list, const U& value) {
    return std::ranges::any_of(list, [&](const T& v) { return std::string_view(v) == std::string_view(value); });
}

} // namespace

// Splits the scene's techniques into hit and missed, and collects what was used beyond them as
// extra. Words the catalogue does not know land in none of the three lists and earn nothing.
TechniqueCheck check_techniques(std::span<const std::string> scene_techs, std::span<const std::string_view> used,
                                bool hint_used, std::span<const master::Technique> catalogue) {
    TechniqueCheck out;
    out.hint_used = hint_used;
    for (const std::string& id : scene_techs)
        if (const auto t = master::find_technique(catalogue, id)) (among(used, id) ? out.hit : out.missed).push_back(*t);
    for (const std::string_view word : used)
        if (!among(scene_techs, word))
            if (const auto t = master::find_technique(catalogue, word)) out.extra.push_back(*t);
    // Missed and extra techniques cost nothing; only the hint does. A hint without a single hit
    // would go below zero, which the max below turns into 0.
    const std::int32_t points =
        TECHNIQUE_POINTS * static_cast<std::int32_t>(out.hit.size()) - (hint_used ? HINT_COST : 0);
    out.score = std::max(points, 0);
    return out;
}

TechniqueCheck check_techniques(std::span<const std::string> scene_techs, std::span<const std::string_view> used,
                                bool hint_used) {
    return check_techniques(scene_techs, used, hint_used, master::catalogue().techniques);
}

// Here an unused scene matters more than the right level, the reverse of pick_copy_picture: a
// fresh scene of another level is preferred to a used one of the wanted level. An empty list gives
// nullopt and leaves g untouched.
std::optional<master::Scene> pick_copy_scene(std::span<const master::Scene> list, std::uint64_t level,
                                             std::uint64_t fallback, Xorwow& g, std::span<const std::string> used) {
    const std::uint32_t wanted = picture_level(level, fallback);
    std::vector<const master::Scene*> pools[3];
    for (const master::Scene& s : list) {
        const bool fresh = std::ranges::find(used, s.t) == used.end();
        if (fresh && s.lv == wanted) pools[0].push_back(&s);
        if (fresh) pools[1].push_back(&s);
        pools[2].push_back(&s);
    }
    for (const auto& pool : pools)
        if (!pool.empty()) return *pool[g.below(static_cast<std::int32_t>(pool.size()))];
    return std::nullopt;
}

pictures::Picture scene_to_picture(const master::Scene& scene) {
    constexpr std::uint32_t NO_FILL = 0xFFCCCCCC;
    pictures::Picture p;
    p.t = scene.t;
    p.lv = scene.lv;
    for (const master::SceneItem& item : scene.items) {
        // Every item becomes a fill, but only stroked ones become lines as well. likeness_score
        // takes lines alone, so a shape without a stroke does not count towards the likeness.
        if (item.stroke) p.lines.push_back(item.points);
        p.fills.push_back(pictures::PictureFill{item.points, 0, item.fill.value_or(NO_FILL)});
    }
    return p;
}

} // namespace logic
