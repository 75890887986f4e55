// The connect-the-dots game: starting it, making and placing a plate, its layers, the rule
// that follows the player's strokes from dot to dot, and its status line.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "dots.h"
#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "layers.h"
#include "main.h"
#include "store.h"
#include "uitext.h"

namespace dots {

namespace {

// Runs the connect-the-dots game on the open drawing, with its state in app.games.dots.
// setup_answer leads either to make_plate, which places a built-in picture, or to an empty canvas
// on which the player draws a shape for make_plate_from_drawing. Both store the dots in canvas
// pixels and set the count of reached dots to zero; on_stroke_end then moves that count forward
// through connect until the last dot sets the finished flag. finish_answer starts another plate or
// clears the way for colouring in.
constexpr std::string_view LINES_LAYER = "Stippen";
// Both names must stay as game_layer_ids expects them, because clear_dot_layers finds the game's
// layers by name and not by a stored id.
constexpr std::string_view COLOUR_LAYER = "Kleur";

std::size_t wanted_dots(const main_::App& app) {
    return app.games.dots ? app.games.dots->dot_count : 25;
}

// The canvas starts afresh: the active layer cleared, the stroke and pending layer changes
// committed and the undo history emptied, so the plate cannot be undone away.
void reset_canvas(main_::App& app) {
    if (!app.open_doc()) return;
    Engine& e = *app.engine;
    e.clear_layer_all(app.open_doc()->meta.active_layer);
    app.request_redraw();
    e.end_stroke();
    e.commit_layer_props();
    // Emptied last, so that what the steps above commit cannot be undone either.
    e.clear_history();
}

// Few dots go with simple pictures: 10 gives level 0, 25 gives 0 or 1 by chance, 50 gives 1 or 2,
// and any other count gives 2.
std::uint32_t level_for(std::uint32_t count, logic::Xorwow& rng) {
    if (count == 10) return 0;
    if (count == 25) return rng.next_bool();
    if (count == 50) return 1 + rng.next_bool();
    return 2;
}

// A thumbnail of the drawing with the frame view off, flattened onto white paper: the
// thumbnail is premultiplied, and a transparent pixel is paper, not ink.
std::optional<DownscaledImage> drawing_on_white(main_::App& app, std::uint32_t side) {
    Engine& e = *app.engine;
    const engine::FrameView kept = e.display.frame_view;
    const bool switched = kept.mode != engine::FrameViewMode::Off;
    if (switched) {
        e.display.frame_view.mode = engine::FrameViewMode::Off;
        // The view mode changes what the composite shows, so it has to be rebuilt before the
        // thumbnail, and once more after the old view is put back.
        e.drawing.doc->recomposite = true;
    }
    auto image = e.thumbnail(side);
    // Restored before the image is checked, so a failed thumbnail does not leave the frame view
    // switched off.
    if (switched) {
        e.display.frame_view = kept;
        e.drawing.doc->recomposite = true;
    }
    e.redraw = true;
    app.request_redraw();
    if (!image) return std::nullopt;
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        // With premultiplied colour, white paper adds 255 - alpha to each channel: a clear pixel
        // (0, 0, 0, 0) becomes 255 white, and black at alpha 128 becomes grey 127.
        const std::uint32_t paper = 255u - image->pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            image->pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, image->pixels[i + c] + paper));
        image->pixels[i + 3] = 255;
    }
    return image;
}

} // namespace

std::uint32_t stored_dot_count() {
    const store::Json v = store::get("dots_count");
    std::int64_t n = 25;
    // Unsigned values are tested first because is_number_integer is true for them as well. Capping
    // at 1000 before the cast keeps a huge number from turning negative, so it ends at 80 and not
    // at 10. A fraction or a text leaves the 25.
    if (v.is_number_unsigned())
        n = static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1000));
    else if (v.is_number_integer())
        n = v.get<std::int64_t>();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 10, 80));
}

void start(main_::App& app) {
    DotsGame g;
    g.dot_count = stored_dot_count();
    // Replaces any earlier game, the list of recent pictures included; the default of setup_open
    // asks for the set-up dialog.
    app.games.dots = std::move(g);
}

// Takes the bounds of the dots and the picture together and scales them evenly. In a 1000 × 800
// box, content from (100, 200) to (900, 700) gives min(800 / 800, 576 / 500) = 1 and the offsets 0
// and -50, which leaves 100 free left and right and 150 above and below.
Placement fit_box(ViewBox box, const pictures::Picture* picture, std::span<const Vec2> dots) {
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
    bool any = false;
    auto add = [&](float x, float y) {
        if (!any) {
            min_x = max_x = x;
            min_y = max_y = y;
            any = true;
            return;
        }
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    };
    for (const Vec2& d : dots) add(d.x, d.y);
    if (picture) {
        for (const auto& line : picture->lines)
            for (const pictures::Point& p : line) add(p.x, p.y);
        for (const auto& fill : picture->fills)
            for (const pictures::Point& p : fill.p) add(p.x, p.y);
    }
    const float W = box.width, H = box.height;
    const float bw = max_x - min_x, bh = max_y - min_y;
    // At least 1 as divisor, so a single dot or a straight line does not divide by zero.
    const float sw = 0.8f * W / std::max(bw, 1.0f), sh = 0.72f * H / std::max(bh, 1.0f);
    float s = std::min(sw, sh);
    if (std::isnan(s)) s = sw;
    Placement p;
    p.scale = s;
    p.offset_x = box.x + (W - bw * s) / 2.0f - min_x * s;
    p.offset_y = box.y + (H - bh * s) / 2.0f - min_y * s;
    return p;
}

ViewBox visible_box(std::uint32_t w, std::uint32_t h, ui::Rect free, const std::function<Vec2(ImVec2)>& to_canvas) {
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const ViewBox whole{0.0f, 0.0f, W, H};
    if (free.empty() || !std::isfinite(free.min.x) || !std::isfinite(free.min.y) || !std::isfinite(free.max.x) ||
        !std::isfinite(free.max.y))
        return whole;
    // The view may be turned: the box holds all four corners.
    float x0 = W, y0 = H, x1 = 0.0f, y1 = 0.0f;
    for (const ImVec2 corner : {free.min, ImVec2(free.max.x, free.min.y), free.max, ImVec2(free.min.x, free.max.y)}) {
        const Vec2 c = to_canvas(corner);
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, W);
    y1 = std::min(y1, H);
    // No overlap leaves an end at or before its start; the whole drawing is used then, so the fit
    // never gets an empty box.
    if (!(x1 > x0 && y1 > y0)) return whole;
    return {x0, y0, x1 - x0, y1 - y0};
}

Placement fit_transform(const main_::App& app, const pictures::Picture* picture, std::span<const Vec2> dots) {
    if (!app.open_doc()) return Placement{};
    const DocMeta& meta = app.open_doc()->meta;
    const auto& shell = app.shell;
    const float ppp = shell.pixels_per_point > 0.0f ? shell.pixels_per_point : 1.0f;
    const ViewBox box = visible_box(meta.width, meta.height, ui::free_canvas_rect(app), [&](ImVec2 p) {
        // Screen points become pixels first, then relative to the canvas origin, which is what
        // screen_to_canvas is given here.
        return app.engine->screen_to_canvas(Vec2{p.x * ppp - shell.canvas_origin_x, p.y * ppp - shell.canvas_origin_y});
    });
    return fit_box(box, picture, dots);
}

void clear_dot_layers(main_::App& app) {
    if (app.open_doc()) {
        Engine& e = *app.engine;
        // The ids are collected in a list of their own before the loop, so deleting layers does
        // not disturb it.
        for (const std::uint32_t id : game_layer_ids(app.open_doc()->meta.layers)) {
            e.set_layer_locked(id, false);
            (void)e.delete_layer(id);
        }
        layers::clear_thumbnails(app.tool.layer_panel);
    }
    if (app.games.dots) {
        app.games.dots->lines_layer = false;
        app.games.dots->finished = false;
    }
}

void make_plate(main_::App& app) {
    // The old game layers go first, then a running stroke is ended, and only then is the canvas
    // wiped, so nothing of the last round ends up under the new plate.
    clear_dot_layers(app);
    app.finish_stroke(false);
    reset_canvas(app);
    games::GamesState& gs = app.games;
    const std::uint32_t count = gs.dots ? gs.dots->dot_count : 25;
    const std::uint32_t level = level_for(count, gs.rng);
    static const std::vector<std::string> none;
    const std::vector<std::string>& recent = gs.dots ? gs.dots->recent_pictures : none;
    const pictures::Picture picture = logic::pick_copy_picture(pictures::all(), level, 0, gs.rng, recent);
    // Remembered so that the next picks can take the recent titles into account. The twenty-first
    // title pushes out the oldest.
    if (gs.dots) {
        auto& r = gs.dots->recent_pictures;
        r.push_back(picture.t);
        if (r.size() > RECENT_PICTURES) r.erase(r.begin());
    }
    DotPlate plate = plate_from_picture(picture, count);
    // Fitted on the whole picture and not just the dots, because the detail lines and the later
    // colouring use the same scale and offsets.
    const Placement at = fit_transform(app, &picture, plate.dots);
    std::vector<Vec2> mapped;
    mapped.reserve(plate.dots.size());
    for (const Vec2& d : plate.dots)
        mapped.push_back(Vec2{d.x * at.scale + at.offset_x, d.y * at.scale + at.offset_y});
    bool added = false;
    std::uint32_t layer = 0;
    if (!plate.details.empty() && app.open_doc()) {
        pictures::Picture lines;
        lines.t = picture.t;
        lines.lines = plate.details;
        lines.lv = picture.lv;
        const auto& m = app.open_doc()->meta;
        // The line width follows the drawing: a smaller side of 1100 pixels gives 5.
        const float width = static_cast<float>(std::min(m.width, m.height)) / 220.0f;
        std::tie(added, layer) =
            games::add_picture_layer(app, lines, at.scale, at.offset_x, at.offset_y, width, true, LINES_LAYER);
        // Locked against the player's strokes; clear_dot_layers unlocks it before deleting.
        if (added) app.engine->set_layer_locked(layer, true);
    }
    if (!gs.dots) return;
    DotsGame& g = *gs.dots;
    // Moved only here, after the dots and details above have been read from it.
    g.plate = std::move(plate);
    g.scale = at.scale;
    g.offset_x = at.offset_x;
    g.offset_y = at.offset_y;
    g.dots = std::move(mapped);
    g.reached = 0;
    g.lines_layer = added;
    g.lines_layer_id = layer;
    g.own_shape = false;
    g.setup_open = false;
    g.finished = false;
    app.toast(uitext::nl("Begin bij 1 en teken naar 2, 3, 4…"));
}

void make_plate_from_drawing(main_::App& app) {
    if (!app.open_doc()) return;
    const auto image = drawing_on_white(app, 640);
    std::optional<DotPlate> plate;
    if (image) plate = plate_from_drawing(ink_from_rgba(image->pixels), image->width, image->height, wanted_dots(app));
    // Nothing has been changed yet at this point, so the player keeps the drawing and can go on
    // with it.
    if (!plate) {
        app.toast(uitext::nl("Teken eerst een flinke vorm"));
        return;
    }
    const auto& m = app.open_doc()->meta;
    const float side = static_cast<float>(std::max(m.width, m.height));
    std::vector<Vec2> mapped;
    // Plate units run from 0 to 1000 over the longer side: in a drawing of 1600 × 1200 the dot
    // (500, 250) lands at (800, 400), on the line that was drawn.
    for (const Vec2& d : plate->dots) mapped.push_back(Vec2{d.x / 1000.0f * side, d.y / 1000.0f * side});
    app.finish_stroke(false);
    // Wipes the player's shape, so it must come after the plate has been worked out from it.
    reset_canvas(app);
    if (!app.games.dots) return;
    DotsGame& g = *app.games.dots;
    g.dots = std::move(mapped);
    g.scale = 1.0f;
    g.offset_x = g.offset_y = 0.0f;
    g.plate = std::move(plate);
    g.reached = 0;
    g.finished = false;
    g.own_shape = false;
    app.toast(uitext::nl("Je stippenplaat is klaar! Geef hem aan iemand anders: weet die wat het is?"));
}

float hit_radius(std::uint32_t width, std::uint32_t height, float zoom, float pixels_per_point) {
    // A fixed size on the screen, so zooming out widens the radius in canvas pixels: at zoom 0.5
    // and one pixel per point it is 44. The largest of the three wins; at zoom 1 on 1000 × 800
    // that is the share, 22.4.
    const float screen = 22.0f * pixels_per_point / std::max(zoom, 0.01f);
    const float share = 0.028f * static_cast<float>(std::min(width, height));
    return std::max({screen, share, 18.0f});
}

std::size_t connect(std::span<const Vec2> dots, std::size_t reached, std::span<const float> points, float r) {
    const std::size_t n = dots.size();
    if (reached >= n) return reached;
    // Begins at the last reached dot, which has to be touched again. With 3 reached the target is
    // index 2, dot 3; a stroke over dots 3 and 4 returns 4, one over dot 3 alone returns 3, so no
    // progress.
    std::size_t target = reached > 0 ? reached - 1 : 0;
    for (std::size_t i = 0; i + 1 < points.size() && target < n;) {
        const Vec2 d = dots[target];
        if (std::hypot(points[i] - d.x, points[i + 1] - d.y) <= r)
            ++target;
        else
            i += 2;
    }
    return target > reached ? target : reached;
}

void on_stroke_end(main_::App& app, std::span<const float> points) {
    if (app.games.current_game != logic::ids::STIPPEN || !app.games.dots || !app.open_doc()) return;
    DotsGame& g = *app.games.dots;
    if (g.dots.empty() || g.reached >= g.dots.size()) return;
    const auto& m = app.open_doc()->meta;
    const float r = hit_radius(m.width, m.height, app.engine->view().zoom, app.shell.pixels_per_point);
    const std::size_t now = connect(g.dots, g.reached, points, r);
    if (now == g.reached) return;
    g.reached = now;
    if (g.reached < g.dots.size())
        app.toast(i18n::trf("Goed zo! Nu naar %1$s", g.reached + 1));
    else
        g.finished = true;
}

void setup_answer(main_::App& app, std::uint32_t count, std::optional<int> choice) {
    if (!app.games.dots) return;
    DotsGame& g = *app.games.dots;
    // Handled before the choice is looked at, so a changed count is stored even when no button was
    // pressed.
    if (count != g.dot_count) {
        g.dot_count = count;
        store::set("dots_count", store::Json(count));
    }
    if (!choice) return;
    if (*choice == 1) {
        make_plate(app);
    } else if (*choice == 2) {
        clear_dot_layers(app);
        if (app.open_doc()) app.engine->clear_layer_all(app.open_doc()->meta.active_layer);
        app.request_redraw();
        g.setup_open = false;
        g.own_shape = true;
        // Without dots on_stroke_end returns at once, so the player can draw the shape freely
        // until a plate is made from it.
        g.dots.clear();
        g.reached = 0;
        g.plate.reset();
    } else {
        games::end_game(app, false);
    }
}

void finish_answer(main_::App& app, int button) {
    if (!app.games.dots) return;
    DotsGame& g = *app.games.dots;
    if (button == 0) {
        make_plate(app);
        return;
    }
    g.finished = false;
    if (button == 1) {
        // Without dots the strokes are no longer checked, and the player can colour on the same
        // canvas.
        g.dots.clear();
        return;
    }
    if (button != 2 || !g.plate || !g.plate->picture) return;
    const pictures::Picture picture = *g.plate->picture;
    // Uses the scale and offsets kept by make_plate, so the coloured picture falls exactly where
    // the dots were. A plate made from a drawing has no picture and has already returned above.
    const auto [added, layer] =
        games::add_picture_layer(app, picture, g.scale, g.offset_x, g.offset_y, 1.0f, false, COLOUR_LAYER);
    if (added) (void)app.engine->move_layer(layer, 0);
    g.dots.clear();
    app.toast(i18n::trf("Tadaa! Een %1$s 🌈", i18n::tr(picture.t)));
}

bool waits_for_shape(const main_::App& app) {
    return app.games.dots && app.games.dots->own_shape;
}

std::string status_text(const main_::App& app) {
    if (!app.games.dots) return i18n::tr("🔢 Verbind de stippen");
    const DotsGame& g = *app.games.dots;
    // Asked first, because the dots are empty while the player draws and the general text would
    // appear instead.
    if (g.own_shape) return i18n::tr("✏️ Teken een vorm (een dier, een huis…), klik dan op Maak stippen");
    const std::size_t n = g.dots.size(), k = g.reached;
    if (n == 0) return i18n::tr("🔢 Verbind de stippen");
    // With 7 of 25 reached this names dot 8 as the next one, followed by 7 and 25.
    if (k < n) return i18n::trf("🔢 Nu naar %1$s   ·   %2$s van %3$s", k + 1, k, n);
    return i18n::tr("🔢 Klaar! 🎉");
}

} // namespace dots
