// The tool commands the shell needs: switching tools and ending an open edit.
#include "tools.h"

#include "engine.h"
#include "main.h"

namespace tools {

namespace {

// Gathers the call operators of several lambdas in one object, so std::visit picks the lambda by
// the type held in the variant. A kind without a matching lambda does not compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };

// Opens the edit session the tool works on, where it needs nothing more to start.
void open_session(Engine& engine, Tool tool) {
    // The result is dropped, so the tool stays chosen even when the engine opens no session.
    if (tool == Tool::Transform)
        (void)engine.begin_transform();
    else if (tool == Tool::Liquify)
        (void)engine.begin_warp();
}

} // namespace

std::expected<std::string, std::string> run_tool_action(Engine& engine, main_::App& app,
                                                        const ToolAction& action, const std::array<float, 3>&,
                                                        float) {
    // A reference, so assigning to it in the lambdas changes the app's own tool.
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
                // What was open is noted before apply_edit, because the message depends on it and
                // the edit may be gone afterwards.
                const bool transform = engine.drawing.edit && engine.drawing.edit->transform();
                const bool open = engine.drawing.edit.has_value();
                if (open) engine.apply_edit();
                active = Tool::Draw;
                // With nothing open there is nothing to report, and an empty text shows no
                // message; the tool still goes back to drawing.
                if (!open) return std::string();
                return std::string(transform ? "Transformatie toegepast" : "Toegepast");
            },
            [&](const ToolAction::Cancel&) -> std::expected<std::string, std::string> {
                // Read before the cancel, for the same reason as in Apply.
                const bool transform = engine.drawing.edit && engine.drawing.edit->transform();
                engine.cancel_edit();
                active = Tool::Draw;
                return std::string(transform ? "Transformatie geannuleerd"
                                             : "Geannuleerd: alles is zoals het was");
            },
            [&](const ToolAction::LiquifyUndoStroke&) -> std::expected<std::string, std::string> {
                return std::string(engine.warp_undo() ? "Streek teruggezet" : "Niets meer terug te zetten");
            },
        },
        action.kind);
}

} // namespace tools
