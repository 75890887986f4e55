// The copy game's master variant ("🎓 De Meesterproef"): the technique record of a turn, fed
// by the strokes and tools the player uses, and the hint lines of a scene's techniques.
#include "game_ids.h"
#include "games.h"
#include "main.h"

namespace games {

namespace {

// A master turn is running: a scene to copy and the turn's clock going.
custombrush::TechniqueUse* record_of(main_::App& app) {
    CopyGame& c = app.games.copy;
    if (app.games.current_game != logic::ids::NATEKENEN || !c.scene || !c.tracking ||
        !app.games.copy_round_deadline)
        return nullptr;
    return &c.technique_use;
}

bool mirrored(const main_::App& app) {
    const CanvasDoc* doc = app.open_doc();
    if (!doc || !doc->meta.guide) return false;
    const GuideKind k = doc->meta.guide->kind;
    return k == GuideKind::Vertical || k == GuideKind::Horizontal || k == GuideKind::Quadrant ||
           k == GuideKind::Radial;
}

} // namespace

std::vector<std::string> technique_hints(std::span<const std::string> ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids)
        if (const auto t = master::find_technique(id)) out.push_back(t->icon + " " + t->name);
    return out;
}

void copy_note_stroke(main_::App& app, std::string_view brush_key, std::string_view category, bool smudging,
                      float opacity, bool erasing) {
    auto* use = record_of(app);
    if (!use) return;
    use->note_stroke(brush_key, category, smudging, opacity, mirrored(app), app.tool.inside_lines, erasing);
}

void copy_note_tool(main_::App& app, CopyTool tool) {
    auto* use = record_of(app);
    if (!use) return;
    (tool == CopyTool::Gradient ? use->gradient : use->fill) = true;
}

} // namespace games
