// The layer operations the games share: clearing the game drawing's active layer, helper layers
// (a scribble, boxes) that a game lays over the drawing, and removing them again.
#include "layers.h"
#include "main.h"
#include "uitext.h"

namespace games {

void refresh_layers(main_::App& app) {
    if (app.open_doc()) {
        // The open stroke ends before the layer is cleared, so that it is wiped along with the
        // rest.
        app.finish_stroke(false);
        app.engine->clear_layer_all(app.open_doc()->meta.active_layer);
    }
    app.request_redraw();
}

// False, with no layer remembered, when no drawing is open or the engine refuses the layer.
bool add_helper_layer(main_::App& app, std::string_view name, std::span<const std::uint8_t> rgba) {
    if (!app.open_doc()) return false;
    app.finish_stroke(false);
    Engine& e = *app.engine;
    e.commit_layer_props();
    const std::uint32_t active = app.open_doc()->meta.active_layer;
    const auto added = e.add_image_layer(rgba, std::string(name));
    if (!added) {
        app.toast(uitext::nl("Hulplaag maken lukt niet"));
        return false;
    }
    // remove_game_layers deletes by these ids. add_picture_layer doesn't fill the list; it returns
    // the id to its caller.
    app.games.helper_layers.push_back(*added);
    // The player goes on drawing where he was, under or over the helper.
    e.set_active_layer(active);
    e.drawing.doc->recomposite = true;
    e.redraw = true;
    layers::clear_thumbnails(app.tool.layer_panel);
    app.request_redraw();
    return true;
}

void remove_game_layers(main_::App& app) {
    GamesState& g = app.games;
    if (app.open_doc()) {
        app.finish_stroke(false);
        // A deletion that fails is passed over, so the remaining helpers still go.
        for (const std::uint32_t id : g.helper_layers) (void)app.engine->delete_layer(id);
    }
    g.helper_layers.clear();
    ChallengeState& c = g.challenge;
    c.deadline.reset();
    c.blind = false;
    c.line_done = false;
    c.box_index = 0;
    c.secs = 0;
    g.challenge_colours.reset();
    g.limited_colours = false;
    // Runs after the helpers are deleted, so it clears the layer that is active then.
    refresh_layers(app);
    layers::clear_thumbnails(app.tool.layer_panel);
}

std::pair<bool, std::uint32_t> add_picture_layer(main_::App& app, const pictures::Picture& picture, float scale,
                                                float offset_x, float offset_y, float line_width, bool draw_lines,
                                                std::string_view name) {
    if (!app.open_doc()) return {false, 0};
    Engine& e = *app.engine;
    const std::uint32_t w = app.open_doc()->meta.width, h = app.open_doc()->meta.height;
    // Widening the first factor keeps the product out of 32 bits, where 32768 by 32768 pixels of 4
    // bytes would wrap to 0.
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 0);
    pictures::rasterize(rgba, w, h, picture, pictures::Fit{scale, offset_x, offset_y}, line_width, draw_lines);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint32_t a = rgba[i + 3];
        // The colours are multiplied by their alpha before the layer is added: 200 at alpha 128
        // becomes 100, and a fully transparent pixel becomes 0. Alpha itself is unchanged.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>(rgba[i + c] * a / 255u);
    }
    const std::uint32_t active = app.open_doc()->meta.active_layer;
    const auto added = e.add_image_layer(rgba, std::string(name));
    if (!added) return {false, 0};
    e.end_stroke();
    e.commit_layer_props();
    CanvasDoc& doc = *app.open_doc();
    // The earlier active layer is restored only if it still exists and the new layer took its
    // place.
    if (doc.meta.layer_index(active) && doc.meta.active_layer != active) {
        e.set_active_layer(active);
        doc.recomposite = true;
        e.redraw = true;
    }
    doc.modified = true;
    layers::clear_thumbnails(app.tool.layer_panel);
    app.request_redraw();
    return {true, *added};
}

} // namespace games
