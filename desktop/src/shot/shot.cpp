/*
 * Turns a command line into one PNG of the interface, drawn offscreen with no window. Arguments
 * are parsed into a ShotArgs, and run builds an engine, a document and an App in a temporary work
 * folder, then steps the interface frame by frame. What was asked for is staged at fixed early
 * frames, since later stages build on what earlier frames laid out and opened. Staging works
 * either by setting App state directly or by queueing actions on it. After a minimum number of
 * frames the loop goes on until requested pictures have arrived or a deadline passes, and the
 * pixels are then read back, encoded and written.
 */
#include "shot.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <thread>

#include "custombrush.h"
#include "demo.h"
#include "docs.h"
#include "export.h"
#include "files.h"
#include "i18n.h"
#include "io.h"
#include "layers.h"
#include "library.h"
#include "logger.h"
#include "main.h"
#include "store.h"
#include "sys.h"
#include "tablet.h"
#include "ui_home.h"

namespace shot {

namespace fs = std::filesystem;

namespace {

// The drawing's size in pixels, which the showcase strokes' fractions are multiplied by: the point
// (0.40, 0.45) lands on pixel (960, 720).
constexpr std::uint32_t CANVAS_WIDTH = 2400, CANVAS_HEIGHT = 1600;
// The least number of frames drawn. At 0.1 second of interface time each, the last of them runs at
// 2.3 seconds, however fast the machine is.
constexpr int FRAMES = 24;
// How long the picture waits, after its frames, for the pictures its screens asked for.
constexpr auto PICTURE_WAIT = std::chrono::seconds(30);
constexpr std::string_view TARGET = "Dabo::shot";

// Accepts a whole string of decimal digits with at most one leading plus, which from_chars itself
// would refuse. "+1920" gives 1920, while "", "12px", "-5" and numbers beyond 32 bits give
// nothing.
std::optional<std::uint32_t> parse_side(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Temporary folders in the shared temporary folder get a name no one can guess or take first.
std::expected<fs::path, std::string> make_work_folder() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    // mkdtemp overwrites the six X's in place, so the name has to be a writable string, and
    // afterwards it holds the path of the folder that was made.
    std::string name = (tmp / ("dabo-shot-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) return std::unexpected(files::system_text(errno));
    return fs::path(name);
}

// Uses the error-code form so that a failed clean-up neither throws nor turns a finished picture
// into an error.
void remove_quietly(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Milliseconds since the epoch. A clock set before the epoch gives 0, because a negative count
// would become a huge number in the unsigned cast.
std::uint64_t wall_ms() {
    const auto since = sys::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count(), 0));
}

void queue_tool(main_::App& app, tools::ToolAction action) {
    app.queue_action(main_::Action::Tool{std::move(action)});
}

// What "--dialog" and "--game" name must be a stage this program has.
bool stage_known(std::string_view name) {
    // Must accept the same names as App::shot_stage. Any name starting with "les-" counts as
    // known, whatever follows, because shot_stage opens the lesson for those too.
    return name == "galerij" || name == "tekenleraar" || (name.size() >= 4 && name.starts_with("les-"));
}

// Whether a picture that a shown screen asked for is still on its way from its worker: the
// library's and the paint-by-numbers chooser's tiles, the time-lapse player's frame and the
// gallery's thumbnails.
bool pictures_pending(const main_::App& app) {
    if (library::renders_pending(app.library)) return true;
    // A frame that is wanted but not loaded yet counts as pending, as well as a load already under
    // way.
    if (const auto& player = app.lapse.player; player && (player->load || export_::frame_to_load(*player)))
        return true;
    return app.tool.screens.home && app.tool.screens.home->thumbs.loading();
}

void draw_showcase(main_::App& app) {
    Engine& engine = *app.engine;
    const auto& strokes = showcase_strokes();
    // Stops one short of the end: the last stroke is the bird, which gets its own layer below.
    // Without that layer the bird is left out and the rest of the drawing stands.
    for (std::size_t i = 0; i + 1 < strokes.size(); ++i)
        draw_stroke(CANVAS_WIDTH, CANVAS_HEIGHT, engine, strokes[i].brush, strokes[i].size, strokes[i].colour,
                    strokes[i].points);
    if (engine.add_layer()) {
        const ShowcaseStroke& bird = strokes.back();
        draw_stroke(CANVAS_WIDTH, CANVAS_HEIGHT, engine, bird.brush, bird.size, bird.colour, bird.points);
    }
}

// Frame 2: the tool mode, the card's specials, the search text and the card's side panel.
void stage_frame_two(main_::App& app, const ShotArgs& args) {
    if (args.mode) stage_mode(app, *args.mode);
    if (args.card) stage_card_specials(app, *args.card);
    if (args.zoek) tablet::extras_search() = *args.zoek;
    if (!args.card) return;
    const auto panel = card_side_panel(*args.card);
    if (!panel) return;
    app.tool.sheet.open = panel->sheet;
    // The anchors start from a fresh set in run, which is why this lookup comes after earlier
    // frames. If the name has no rectangle, the sheet still opens and keeps the anchor it had.
    if (const auto rect = demo::anchor(app.demo.anchors, panel->anchor)) app.tool.sheet.anchor = *rect;
}

} // namespace

// Only "--screenshot" decides whether there is a result. A size or scale that cannot be read is
// passed over, and the default in ShotArgs stays.
std::optional<ShotArgs> parse_args(const std::vector<std::string>& args) {
    const auto path = sys::option_value(args, "--screenshot");
    if (!path) return std::nullopt;
    ShotArgs a;
    a.path = *path;
    a.card = sys::option_value(args, "--card");
    a.mode = sys::option_value(args, "--mode");
    a.game = sys::option_value(args, "--game");
    a.dialog = sys::option_value(args, "--dialog");
    a.scroll = sys::option_value(args, "--scroll");
    a.zoek = sys::option_value(args, "--zoek");
    // Both sides must parse or neither is used: "1280x720" sets 1280 by 720, while "1280x" and
    // "1x2x3" leave 1920 by 1080.
    if (const auto size = sys::option_value(args, "--size")) {
        const std::size_t x = size->find('x');
        const auto w =
            x == std::string::npos ? std::nullopt : parse_side(std::string_view(*size).substr(0, x));
        const auto h =
            x == std::string::npos ? std::nullopt : parse_side(std::string_view(*size).substr(x + 1));
        if (w && h) {
            a.width = *w;
            a.height = *h;
        }
    }
    if (const auto scale = sys::option_value(args, "--scale")) {
        float v = 0.0f;
        // from_chars also reads "inf" and "nan" as valid floats, so a successful parse alone is
        // not enough, and the end check refuses trailing text such as "2x".
        const auto [end, ec] = std::from_chars(scale->data(), scale->data() + scale->size(), v);
        // A scale that is not a positive number would leave the interface without points.
        if (ec == std::errc() && end == scale->data() + scale->size() && std::isfinite(v) && v > 0.0f)
            a.scale = v;
    }
    a.classic = sys::has_option(args, "--classic");
    a.dark = sys::has_option(args, "--dark");
    return a;
}

// The order matters: strokes are painted from first to last, and draw_showcase takes the last
// entry for the separate layer. A stroke added after the bird would take its place there.
const std::vector<ShowcaseStroke>& showcase_strokes() {
    static const std::vector<ShowcaseStroke> strokes = {
        {"round_soft",
         160,
         {0.55f, 0.72f, 0.45f},
         {{0.05f, 0.75f}, {0.30f, 0.62f}, {0.55f, 0.72f}, {0.80f, 0.60f}, {0.95f, 0.70f}}},
        {"round_soft", 120, {0.98f, 0.78f, 0.30f}, {{0.78f, 0.20f}, {0.80f, 0.22f}, {0.78f, 0.24f}}},
        {"pencil_hb", 10, {0.12f, 0.11f, 0.10f}, {{0.40f, 0.80f}, {0.41f, 0.60f}, {0.40f, 0.45f}}},
        {"brush_pen", 40, {0.85f, 0.30f, 0.25f}, {{0.40f, 0.45f}, {0.40f, 0.39f}}},
        {"brush_pen", 40, {0.85f, 0.30f, 0.25f}, {{0.40f, 0.45f}, {0.45f, 0.45f}}},
        {"brush_pen", 40, {0.85f, 0.30f, 0.25f}, {{0.40f, 0.45f}, {0.40f, 0.51f}}},
        {"brush_pen", 40, {0.85f, 0.30f, 0.25f}, {{0.40f, 0.45f}, {0.35f, 0.45f}}},
        {"fineliner",
         6,
         {0.15f, 0.25f, 0.55f},
         {{0.15f, 0.30f}, {0.20f, 0.25f}, {0.25f, 0.30f}, {0.30f, 0.25f}}},
    };
    return strokes;
}

void draw_stroke(std::uint32_t canvas_width, std::uint32_t canvas_height, Engine& engine,
                 std::string_view brush, float size, Rgb colour, std::span<const Vec2> points) {
    if (points.empty()) return;
    std::optional<BrushParams> params = brush::preset_by_key(brush);
    // An unknown brush key falls back to the first built-in preset, so the stroke is still drawn,
    // only with another brush.
    if (!params) {
        const auto all = brush::builtin_presets();
        if (all.empty()) return;
        params = all.front();
    }
    engine.begin_stroke(*params, size, 1.0f, colour, false, 0.3f, 1.0f, false);
    const std::size_t n = points.size();
    for (int j = 0; j <= 60; ++j) {
        const float f = static_cast<float>(j) / 60.0f;
        Vec2 p = points[0];
        // With a single point all 61 samples fall on it. The interpolation needs two, since n - 2
        // would wrap around for n = 1.
        if (n >= 2) {
            // Samples are shared out evenly per segment, not by length. With five points g runs
            // from 0 to 4, so each segment takes 15 steps; at j = 20, g is 1.33, a third of the
            // way from points[1] to points[2].
            const float g = f * static_cast<float>(n - 1);
            // The clamp is for the final sample: with five points g is 4 there, k becomes 3 and t
            // becomes 1, which lands exactly on points[4]. Unclamped, points[k + 1] would read
            // past the end.
            const std::size_t k = std::min(static_cast<std::size_t>(std::floor(g)), n - 2);
            const float t = g - static_cast<float>(k);
            p = {points[k].x + (points[k + 1].x - points[k].x) * t,
                 points[k].y + (points[k + 1].y - points[k].y) * t};
        }
        // Fractions become canvas pixels and then view coordinates, so the engine's view must
        // already be set up when a stroke is drawn.
        const Vec2 view = engine.canvas_to_screen(
            Vec2{p.x * static_cast<float>(canvas_width), p.y * static_cast<float>(canvas_height)});
        // Pressure is 0.1 at both ends and 1.0 at j = 30, so strokes start and finish thin with
        // pressure-sensitive brushes. The last value climbs by 8 per sample, up to 480.
        const float sample[6] = {view.x, view.y, 0.9f * std::sin(f * std::numbers::pi_v<float>) + 0.1f,
                                 0.0f,   0.0f,   8.0f * static_cast<float>(j)};
        engine.stroke_points(sample);
    }
    engine.end_stroke();
}

// Tool changes go through the action queue, whereas the held handle and the drawing aid are set on
// the App at once.
bool stage_mode(main_::App& app, std::string_view mode) {
    using tools::Tool;
    using tools::ToolAction;
    struct Plain {
        std::string_view name;
        Tool tool;
    };
    static constexpr Plain PLAIN[] = {
        {"vullen", Tool::Fill},      {"selecteren", Tool::Select}, {"transformeren", Tool::Transform},
        {"verloop", Tool::Gradient}, {"vervormen", Tool::Liquify}, {"klonen", Tool::Clone},
        {"vormen", Tool::Shape}};
    for (const Plain& p : PLAIN)
        if (mode == p.name) {
            queue_tool(app, ToolAction::SetTool{p.tool});
            return true;
        }
    if (mode == "warp") {
        queue_tool(app, ToolAction::SetTool{Tool::Transform});
        queue_tool(app, ToolAction::SetTransformMode{static_cast<std::uint8_t>(tools::TransformMode::Warp)});
        return true;
    }
    if (mode == "hoek-slepen") {
        queue_tool(app, ToolAction::SetTool{Tool::Transform});
        // As if a finger held the box's bottom-right corner.
        app.gesture.kind = main_::GestureKind::TransformHandle;
        app.gesture.index = 2;
        return true;
    }
    if (mode == "aanpassen" || mode.starts_with("aanpassen:")) {
        std::uint32_t n = 0;
        // "aanpassen:" is ten characters long, so only a longer name carries a number:
        // "aanpassen:3" starts adjustment 3. A bare "aanpassen", an empty number or one that does
        // not parse in full gives 0.
        if (mode.size() > 10) {
            const std::string_view number = mode.substr(10);
            std::uint32_t v = 0;
            const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
            if (ec == std::errc() && end == number.data() + number.size()) n = v;
        }
        queue_tool(app, ToolAction::StartAdjustment{n});
        return true;
    }
    if (mode == "tekenhulp") {
        app.tool.bars.drawing_aid_open = true;
        return true;
    }
    return false;
}

void stage_card_specials(main_::App& app, std::string_view card) {
    if (card == "lagen-opties") {
        if (app.open_doc()) {
            app.tool.layer_panel.options_open = true;
            app.tool.layer_panel.options_layer = app.open_doc()->meta.active_layer;
        }
    } else if (card == "zwevende-kleur") {
        app.tool.colour_panel.floating_color_open = true;
    } else if (card == "penseel-editor") {
        // An editor that is already open is kept. If the "watercolor" brush is not found, the
        // editor stays closed.
        if (!app.tool.brushes.editor)
            if (const auto brush = custombrush::brush_by_key("watercolor"))
                app.tool.brushes.editor = custombrush::start_custom_brush(*brush, std::nullopt, wall_ms());
    } else if (card == "paletten") {
        app.tool.colour_panel.palette_list_open = true;
    }
}

// Variants are first reduced to the panel they belong to: "lagen-opties" becomes "lagen" and
// "paletten" becomes "kleur". What sets the variant apart is staged by stage_card_specials, which
// gets the full name.
std::optional<SidePanel> card_side_panel(std::string_view card) {
    // "-opties" is seven characters, and it is dropped from any card name, not only from
    // "lagen-opties".
    if (card.ends_with("-opties")) card.remove_suffix(7);
    if (card == "penseel-editor") card = "penselen";
    if (card == "paletten") card = "kleur";
    static constexpr std::pair<std::string_view, SidePanel> TABLE[] = {
        {"acties", {ui::SHEET_ACTIONS, "actions"}},
        {"aanpassen", {ui::SHEET_ADJUST, "adjust"}},
        {"extras", {ui::SHEET_EXTRAS, "extras"}},
        {"delen", {ui::SHEET_SHARE, "actions"}},
        {"instellingen", {ui::SHEET_SETTINGS, "actions"}},
        {"kleur", {ui::SHEET_COLOUR, "color"}},
        {"penselen", {ui::SHEET_BRUSHES, "tool:brush"}},
        {"lagen", {ui::SHEET_LAYERS, "layers"}},
        {"leraar", {ui::SHEET_TEACHER, "actions"}},
        {"stickers", {ui::SHEET_STICKERS, "layers"}},
        {"meer", {ui::SHEET_MORE, "actions"}},
    };
    for (const auto& [name, panel] : TABLE)
        if (card == name) return panel;
    // "zwevende-kleur" also ends here, as it floats and has no side panel; unknown_names makes an
    // exception for it.
    return std::nullopt;
}

std::vector<std::string> unknown_names(const ShotArgs& args) {
    const auto listed = [](std::span<const std::string_view> names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> lines;
    if (args.game && !listed(shot::showcase_game_ids(), *args.game))
        lines.push_back(i18n::trf("onbekend spel: %1$s", *args.game));
    // A screen is known if either App::shot_stage or showcase_scene handles it, the same two
    // places run tries in turn.
    if (args.dialog && !stage_known(*args.dialog) && !listed(shot::showcase_scene_names(), *args.dialog))
        lines.push_back(i18n::trf("onbekend scherm: %1$s", *args.dialog));
    if (args.card && !card_side_panel(*args.card) && *args.card != "zwevende-kleur")
        lines.push_back(i18n::trf("onbekende kaart: %1$s", *args.card));
    return lines;
}

std::expected<void, std::string> run(const ShotArgs& args) {
    // The scenes store example values (a friends group, a level, the bars' corners); they live
    // only as long as this run, and the user's own stay as they were.
    store::keep_stored_in_memory();

    auto work = make_work_folder();
    if (!work) return std::unexpected(work.error());

    auto gpu = gpu::GpuContext::new_(gpu::create_instance());
    if (!gpu) return std::unexpected(gpu.error());
    Engine engine = Engine::new_(*gpu);
    layers::name_new_layers_in_language(engine);
    // The document is made inside the work folder and before the App exists, so the App starts
    // with a drawing already open in its engine.
    if (auto made =
            engine.new_document(i18n::tr("Bloem in de wei"), CANVAS_WIDTH, CANVAS_HEIGHT, docs::new_doc_dir(*work));
        !made)
        return std::unexpected(made.error());

    // Declared outside the block so that it outlives the App: the App is destroyed at the closing
    // brace, before the folder it works in is removed.
    std::expected<void, std::string> result;
    {
        main_::App app(*work);
        // From here on the engine belongs to the App; the local variable has been moved from and
        // must not be used again.
        app.engine = std::move(engine);
        app.reload_brushes();
        app.shell.window_ready = true;
        app.tool.classic_ui = args.classic;
        app.tool.dark_ui = args.dark;
        // A showcase picture never asks the first start's language question.
        app.tool.screens.language_dialog_shown = true;
        ui::set_dark(args.dark);
        ui::apply_style(app.shell.gui);
        app.demo.anchors = std::make_shared<demo::DemoAnchors>();
        app.demo.scroll = args.scroll;
        app.save_settings(*work);

        auto frames = demo::OffscreenFrames::create(app, *gpu, args.width, args.height, args.scale,
                                                    "schermafdruk", "uitlezen");
        if (!frames) return std::unexpected(frames.error());
        app.update_title();
        // The deadline is set before the first frame, so the time spent on the fixed frames counts
        // towards it.
        const auto wait_until = std::chrono::steady_clock::now() + PICTURE_WAIT;
        // Frame 0 lays out the interface and receives the drawing, frame 1 opens the game or
        // screen, and frame 2 sets the mode and panel. The loop can first end after i = 23, and
        // from then on each round draws one more frame.
        for (int i = 0;; ++i) {
            // Staged before run_ui, so the same frame already shows it. The game comes first, so
            // that a screen named as well is opened on top of it.
            if (i == 1 && args.game) shot::showcase_game(app, *args.game);
            if (i == 1 && args.dialog && !app.shot_stage(*args.dialog)) shot::showcase_scene(app, *args.dialog);
            if (i == 2) stage_frame_two(app, args);
            const bool resized = (*frames)->run_ui(i * 0.1, 0.1f, {});
            // The strokes need the view that the first run_ui sets up. Limiting this to frame 0
            // keeps a later resize from painting the flower again, or onto a game's canvas.
            if (resized && i == 0) draw_showcase(app);
            // As in the window, the canvas is drawn only when something changed: a view drawn
            // again unchanged shows the same.
            if (resized || main_::canvas_view_due(*app.engine)) (*frames)->render_canvas();
            // Past its frames the picture waits for what its screens asked for: the frame
            // that takes the last of them in draws it.
            if (i + 1 < FRAMES) continue;
            if (!pictures_pending(app)) break;
            // Running out of time is not an error: the picture is made with what has arrived, and
            // a warning is logged.
            if (std::chrono::steady_clock::now() >= wait_until) {
                logger::warn(TARGET, "schermafdruk zonder alle plaatjes: ze kwamen niet op tijd");
                break;
            }
            // A short pause gives the workers time without keeping a processor core busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result =
            (*frames)->read_back([&](const demo::FramePixels& pixels) -> std::expected<void, std::string> {
                std::vector<std::uint8_t> rgba;
                // Packs the rows into one block without gaps for the encoder. The size_t comes
                // first so the product is not computed in 32 bits; 1920 by 1080 takes 8,294,400
                // bytes.
                rgba.reserve(std::size_t{pixels.width} * pixels.height * 4);
                for (std::uint32_t r = 0; r < pixels.height; ++r) {
                    const auto row = pixels.row(r);
                    rgba.insert(rgba.end(), row.begin(), row.end());
                }
                // The encoder is given the requested size, so the frame must have exactly the
                // width and height that were passed to create.
                auto png = io::encode_png(args.width, args.height, rgba, false);
                if (!png) return std::unexpected(png.error());
                if (auto written = files::replace(args.path, std::span<const std::uint8_t>(*png)); !written)
                    return std::unexpected(files::system_text(written.error().error));
                return {};
            });
        // Lets go of the offscreen frames while the App and GPU context they were created with
        // still exist.
        frames->reset();
    }
    if (!result) return result;
    remove_quietly(*work);
    return {};
}

} // namespace shot

namespace main_ {

// Returns whether the name was handled here; on false, run passes it on to showcase_scene.
bool App::shot_stage(std::string_view name) {
    if (name == "galerij") {
        // Starts the gallery from a fresh state; pictures_pending then holds the picture back
        // while its thumbnails load.
        tool.screens.home = ui::HomeState{};
        queue_action(Action::Save{});
        return true;
    }
    if (name == "tekenleraar") {
        lesson_state.lesson_chooser_open = true;
        return true;
    }
    if (name.size() < 4 || !name.starts_with("les-")) return false;
    // The stages show lesson 5 of the catalogue.
    if (auto lesson = lessons::translated_lesson(5)) start_lesson(std::move(*lesson));
    // "les-begin" keeps the start window that the other lesson stages close in order to show the
    // lesson itself.
    if (name == "les-begin") return true;
    lesson_state.lesson_begin_open = false;
    if (name == "les-bijna") {
        lesson_state.lesson_hint =
            "Nog niet alle spooklijnen staan er. Teken eerst de rode lijnen na; die zijn het belangrijkst.";
    } else if (name == "les-klaar") {
        lesson_state.lesson_finished = true;
        lesson_state.lesson_stars = 3;
    } else if (name == "les-paneel") {
        lesson_state.lesson_step = 2;
    }
    // Other "les-" names also end here, with the lesson started and its start window closed, in
    // line with stage_known.
    return true;
}

} // namespace main_
