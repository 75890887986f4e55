// The tool commands the shell needs: switching tools and ending an open edit.
#include "tools.h"

#include "engine.h"
#include "main.h"

namespace tools {

namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };

// Opens the edit session the tool works on, where it needs nothing more to start.
void open_session(Engine& engine, Tool tool) {
    if (tool == Tool::Transform)
        (void)engine.begin_transform();
    else if (tool == Tool::Liquify)
        (void)engine.begin_warp();
}

bool has_selection(const Engine& engine) {
    return engine.drawing.doc && engine.drawing.doc->selection_bytes;
}

} // namespace

std::expected<std::string, std::string> run_tool_action(Engine& engine, main_::App& app,
                                                        const ToolAction& action, const std::array<float, 3>&,
                                                        float) {
    Tool& active = app.tool.active_tool;
    return std::visit(
        Overloaded{
            [&](const ToolAction::SetTool& t) -> std::expected<std::string, std::string> {
                // Choosing another tool applies the edit of the one before.
                if (engine.drawing.edit) engine.apply_edit();
                active = t.tool;
                open_session(engine, t.tool);
                return std::string();
            },
            [&](const ToolAction::Apply&) -> std::expected<std::string, std::string> {
                const bool transform = engine.drawing.edit && engine.drawing.edit->transform();
                const bool open = engine.drawing.edit.has_value();
                if (open) engine.apply_edit();
                active = Tool::Draw;
                if (!open) return std::string();
                return std::string(transform ? "Transformatie toegepast" : "Toegepast");
            },
            [&](const ToolAction::Cancel&) -> std::expected<std::string, std::string> {
                const bool transform = engine.drawing.edit && engine.drawing.edit->transform();
                engine.cancel_edit();
                active = Tool::Draw;
                return std::string(transform ? "Transformatie geannuleerd"
                                             : "Geannuleerd: alles is zoals het was");
            },
            [&](const ToolAction::LiquifyUndoStroke&) -> std::expected<std::string, std::string> {
                return std::string(engine.warp_undo() ? "Streek teruggezet" : "Niets meer terug te zetten");
            },
            [&](const ToolAction::SelectAll&) -> std::expected<std::string, std::string> {
                engine.select_all();
                return std::string("Alles geselecteerd");
            },
            [&](const ToolAction::Deselect&) -> std::expected<std::string, std::string> {
                engine.deselect();
                return std::string("Selectie opgeheven");
            },
            [&](const ToolAction::InvertSelection&) -> std::expected<std::string, std::string> {
                if (!has_selection(engine)) return std::string("Geen selectie om om te keren");
                engine.invert_selection();
                return std::string("Selectie omgekeerd");
            },
            [&](const ToolAction::DeleteInSelection&) -> std::expected<std::string, std::string> {
                if (!has_selection(engine))
                    return std::unexpected(
                        std::string("Geen selectie (Delete wist alleen binnen een selectie)"));
                engine.clear_layer(engine.drawing.doc->meta.active_layer);
                return std::string("Inhoud van de selectie gewist");
            },
            [&](const ToolAction::OpenAdjustment& a) -> std::expected<std::string, std::string> {
                if (engine.drawing.edit) engine.apply_edit();
                if (!engine.begin_adjust(a.kind)) {
                    active = Tool::Draw;
                    return std::unexpected(std::string("Deze laag is vergrendeld"));
                }
                active = Tool::Adjust;
                return std::string();
            },
            [&](const ToolAction::NudgeTransform& n) -> std::expected<std::string, std::string> {
                if (const auto p = engine.transform_params())
                    engine.transform_set((*p)[0] + n.dx, (*p)[1] + n.dy, (*p)[2], (*p)[3]);
                return std::string();
            },
            [&](const ToolAction::UpdateLiquify&) -> std::expected<std::string, std::string> {
                engine.set_warp_brush(app.tool.liquify_mode, app.tool.liquify_size,
                                      app.tool.liquify_strength);
                return std::string();
            },
        },
        action.kind);
}

std::optional<std::string> fill_at(Engine& engine, main_::App& app, float x, float y,
                                   const std::array<float, 3>& colour, float tolerance) {
    // Gaps in the line art up to two pixels do not let the paint through.
    constexpr std::uint32_t GROW = 2;
    app.request_redraw();
    if (engine.active_layer_locked()) return "Deze laag is vergrendeld";
    if (!engine.fill_at(x, y, colour, 1.0f, tolerance, GROW, app.tool.fill_all_layers))
        return "Hier valt niets te vullen";
    return std::nullopt;
}

} // namespace tools
