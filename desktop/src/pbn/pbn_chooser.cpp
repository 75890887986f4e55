// How a plate comes into being and how a finished one is left: the chooser with its five
// pages, the background jobs that build plates, and the finish dialog.
#include <algorithm>

#include "docs.h"
#include "games.h"
#include "i18n.h"
#include "image.h"
#include "io.h"
#include "kit.h"
#include "library.h"
#include "logging.h"
#include "main.h"
#include "palettes.h"
#include "pbn.h"
#include "pictures.h"
#include "sys.h"
#include "update.h"

namespace pbn {

namespace fs = std::filesystem;

namespace {

// Takes a plate from choice to background job, and a finished plate from its dialog to a saved
// picture or the next choice. The chooser draws one page per frame and answers with the page to go
// to; a final choice starts a job that replaces `game.job`, and the job's body builds the plate
// from a request it holds itself. Bodies touch neither the app nor the game, so everything they
// need must be in the request beforehand. The finish dialog works on the installed plate and
// either saves its solution or drops it together with the stored copy.
constexpr float CHOOSER_WIDTH = 440.0f;
constexpr float FINISH_WIDTH = 380.0f;
constexpr std::uint32_t LINE_ART_WIDTH = 1100, LINE_ART_HEIGHT = 1400;
constexpr std::uint32_t IMAGE_SIDE = 1100;
// The open drawing is captured at this size; the job then passes it on with IMAGE_SIDE, as it does
// a photo.
constexpr std::uint32_t DRAWING_SIDE = 1400;
// Both drawings of a picture and the line mask share this side, so one pixel index fits all three.
constexpr std::uint32_t PICTURE_SIDE = 1000;
// The chooser's picture tiles: 104 points wide, as high as a page, drawn at 220 pixels.
constexpr float PICTURE_TILE = 104.0f;
constexpr std::uint32_t PICTURE_TILE_PIXELS = 220;

// The pictures offered as plates: those of the games' catalogue with at least two areas to
// colour, in catalogue order.
std::vector<const pictures::Picture*> plate_pictures() {
    std::vector<const pictures::Picture*> out;
    for (const pictures::Picture& p : pictures::all())
        if (p.fills.size() >= 2) out.push_back(&p);
    return out;
}

// A picture's tile: its thumbnail as the library draws it, with the library's thin outline.
ui::Response picture_tile(main_::App& app, const pictures::Picture& picture) {
    // Goes through the library's own texture lookup, so a thumbnail is shared with the library
    // rather than drawn separately here.
    const LibraryPlate plate{picture.t, 0, 0, 0, 0.5f};
    const ui::Response r = library::tile_button(
        library::plate_texture(app.library, app.shell.gui.repaint, plate, PICTURE_TILE_PIXELS), PICTURE_TILE,
        PICTURE_TILE * 1.414f, 8.0f);
    // Drawn after the tile so that the outline lies on top of it.
    ImGui::GetWindowDrawList()->AddRect(r.rect.min, r.rect.max, screen_colours().thin_border, 8.0f, 0, 1.0f);
    if (ui::demo_recording()) ui::demo_anchor("plaatje:" + picture.t, r.rect);
    return r;
}

// The title is set at once, before the plate exists. `body` runs off the event-loop thread and can
// outlive the caller's frame, so it must own its data: the callers capture by value.
void start_job(main_::App& app, std::function<PlateResult()> body, std::string title) {
    PbnGame& game = app.pbn_game;
    game.title = std::move(title);
    game.chooser.reset();
    // A job still running is dropped: its plate, when it comes, is never collected.
    game.job = net::spawn_job(std::move(body), app.shell.gui.repaint);
}

std::string detail_subtitle(const DetailLevel& level) {
    return std::to_string(level.colours) + " " + i18n::tr("kleuren");
}

} // namespace

bool picture_known(std::string_view name) {
    return pictures::find(name).has_value();
}

std::optional<std::vector<std::uint8_t>> render_picture_square(std::string_view name, std::uint32_t size,
                                                               bool lines) {
    const auto picture = pictures::find(name);
    if (!picture) return std::nullopt;
    // Starts as opaque white, so whatever the picture leaves uncovered stays white. Widening
    // `size` first makes the multiplication run in size_t.
    std::vector<std::uint8_t> rgba(std::size_t{size} * size * 4, 255);
    // The line scale grows with the square: 1000 pixels give 5.0, 220 pixels give 1.1.
    pictures::rasterize(rgba, size, size, *picture, pictures::bounds(*picture, static_cast<float>(size), 0.9f),
                        static_cast<float>(size) / 200.0f, lines);
    return rgba;
}

// ---- Jobs

PlateResult line_art_plate_job(const LineArtRequest& r) {
    // `kind` is cast without a range check here; the chooser clamps it to 0–7 before making a
    // request. The seed goes into both the drawing and the plate made from it.
    const auto page = coloring::coloring_page(static_cast<ColoringKind>(r.kind), r.seed, r.detail,
                                              LINE_ART_WIDTH, LINE_ART_HEIGHT);
    return pbnplate::plate_from_line_art(page, LINE_ART_WIDTH, LINE_ART_HEIGHT, r.colours, r.seed);
}

PlateResult library_plate_job(const LibraryRequest& r) {
    // Library plates use 12 colours whatever their detail; the request has no field for it.
    return line_art_plate_job(LineArtRequest{r.seed, r.kind, r.detail, 12});
}

PlateResult image_plate_job(const ImageRequest& r) {
    // Ready pixels win over a path; the file is read only when there are none.
    std::optional<RgbaImage> picture = r.image;
    if (!picture && r.path) {
        // Decoded here rather than on the event-loop thread: a large photo takes a while.
        auto loaded = image::load_image_file(*r.path);
        if (!loaded) {
            logging::warn("Dabo::pbn", "foto laden mislukt: " + r.path->string() + ": " + loaded.error());
            return std::nullopt;
        }
        // Pixels in a request are premultiplied already, those from a file are converted here, so
        // both reach the plate builder in the same form. A red of 200 at alpha 128 becomes about
        // 100.
        io::premultiply_rgba(loaded->pixels);
        picture = std::move(*loaded);
    }
    // A request with neither pixels nor a path ends here without a plate, for instance when no
    // drawing was open.
    if (!picture) return std::nullopt;
    return pbnplate::plate_from_image(picture->pixels, picture->width, picture->height, r.colours, r.detail,
                                      IMAGE_SIDE);
}

PlateResult picture_plate_job(std::string_view name) {
    // The two renders differ only in the `lines` flag, so what differs between them is line work.
    const auto a = render_picture_square(name, PICTURE_SIDE, true);
    const auto b = render_picture_square(name, PICTURE_SIDE, false);
    const std::size_t n = std::size_t{PICTURE_SIDE} * PICTURE_SIDE;
    // An unknown name gives no render at all; the size check guards the indexing below, which
    // reads 4,000,000 bytes from each.
    if (!a || !b || a->size() < n * 4 || b->size() < n * 4) return std::nullopt;
    // Only the alpha channel carries the mask: 255 on a line, 0 elsewhere, with the colour left
    // black.
    std::vector<std::uint8_t> mask(n * 4, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int sa = (*a)[i * 4] + (*a)[i * 4 + 1] + (*a)[i * 4 + 2];
        const int sb = (*b)[i * 4] + (*b)[i * 4 + 1] + (*b)[i * 4 + 2];
        // The sums run from 0 to 765. A pixel is line when it is dark by itself, such as (40, 40,
        // 40) with 120, or clearly darker than without lines: 400 against 600 differs by 200 and
        // counts, 500 against 600 does not. The second test catches lighter and half-covered line
        // pixels over a bright area.
        if (sa < 180 || sb - sa > 150) mask[i * 4 + 3] = 255;
    }
    // The colours come from the render without lines, so the outlines do not mix into them.
    return pbnplate::plate_from_picture(mask, *b, PICTURE_SIDE, PICTURE_SIDE);
}

void start_line_art_plate(main_::App& app, LineArtRequest request, std::string title) {
    start_job(
        app, [request] { return line_art_plate_job(request); }, std::move(title));
}

void start_image_plate(main_::App& app, ImageRequest request, std::string title) {
    // Moving the request into the closure keeps the drawing's pixels from being copied here.
    start_job(
        app, [request = std::move(request)] { return image_plate_job(request); }, std::move(title));
}

void start_library_plate(main_::App& app, LibraryRequest request, std::string title) {
    // Opens the screen itself, as the picture variant does; the line-art and image variants leave
    // `open` as it is.
    app.pbn_game.open = true;
    start_job(
        app, [request] { return library_plate_job(request); }, std::move(title));
}

void start_picture_plate(main_::App& app, std::string_view name) {
    // An unknown name stops before anything changes: the screen stays as it was and a running job
    // goes on.
    if (!picture_known(name)) return;
    app.pbn_game.open = true;
    // The name is copied into a string because the view may be gone by the time the job runs.
    start_job(
        app, [n = std::string(name)] { return picture_plate_job(n); }, capitalised(i18n::tr(name)));
}

// ---- Chooser

std::optional<ChooserPage> step_back(ChooserPage page) {
    if (page.page == 0) return std::nullopt;
    if (page.page == 2) return ChooserPage{1, 0};
    // The parameter falls back to 0, as only page 2 reads it.
    return ChooserPage{0, 0};
}

void choose_photo_level(main_::App& app, const DetailLevel& level) {
    PbnGame& game = app.pbn_game;
    game.chooser.reset();
    ImageRequest request;
    request.colours = level.colours;
    request.detail = level.detail;
    // A remembered photo goes before the open drawing. That is why the drawing card on the start
    // page clears `photo_path` first.
    if (game.photo_path) {
        request.path = *game.photo_path;
        start_image_plate(app, std::move(request), i18n::tr("Mijn foto"));
        return;
    }
    // The drawing is captured here, not in the job, since the engine belongs to the app. If there
    // is no drawing or the capture fails, the job still starts and ends without a plate.
    if (app.open_doc()) {
        // Every layer counts, whatever frame the animation view shows.
        if (auto shot = app.engine->thumbnail_all_frames(DRAWING_SIDE))
            request.image = RgbaImage{shot->width, shot->height, std::move(shot->pixels)};
        app.request_redraw();
    }
    start_image_plate(app, std::move(request), "Mijn tekening");
}

ChooserAnswer chooser_ui(ChooserPage page, main_::App& app) {
    PbnGame& game = app.pbn_game;
    ChooserAnswer answer;
    // Only notes the answer; show_chooser applies it after the dialog is closed. The outer
    // optional says whether to change page, the inner one is empty to close the chooser.
    const auto go = [&](std::optional<ChooserPage> p) { answer.page = p; };
    switch (page.page) {
    case 0: {
        ui::heading("Kleuren op nummer");
        // The order of the tests matters: the disk is asked only when no plate is in memory, and
        // the card is drawn only when both hold.
        if (!game.plate && saved_plate_exists() &&
            ui::choice_card("Verder kleuren", "Ga door waar je gebleven was", true).clicked) {
            go(std::nullopt);
            // When loading fails the chooser closes all the same and the reason appears as a
            // toast.
            if (auto loaded = load_progress(app); !loaded) app.toast(loaded.error());
        }
        if (!plate_pictures().empty() &&
            ui::choice_card("🐱 Onze plaatjes", "Dieren, eten, voertuigen… met mooie vlakken", false).clicked)
            go(ChooserPage{4, 0});
        if (ui::choice_card("🌸 Mandala's en patronen", "Een nieuwe plaat, elke keer anders", false).clicked)
            go(ChooserPage{1, 0});
        if (ui::choice_card("📷 Van je eigen foto", "Wij maken er genummerde vlakken van", false).clicked) {
            go(std::nullopt);
            app.queue_file_open(docs::OpenKind::PaintByNumbersPhoto);
        }
        if (ui::choice_card("🎨 Van je tekening", "Je eigen tekening als kleuren op nummer", false).clicked) {
            game.photo_path.reset();
            go(ChooserPage{3, 0});
        }
        break;
    }
    case 1:
        ui::heading("Mandala's en patronen");
        // The index is the theme's kind and travels to page 2 as its parameter. The bound must
        // match the length of THEME_KINDS.
        for (std::int32_t k = 0; k < 8; ++k) {
            const std::string title = std::string(THEME_KINDS[k].icon) + "  " + i18n::tr(THEME_KINDS[k].name);
            ImGui::PushID(k);
            if (ui::choice_card(title, "Kies hierna hoe gedetailleerd", false).clicked) go(ChooserPage{2, k});
            ImGui::PopID();
        }
        break;
    case 2: {
        // Keeps the table lookup and the request in range: -1 becomes 0 and 9 becomes 7.
        const std::int32_t kind = std::clamp(page.parameter, 0, 7);
        ui::heading(THEME_KINDS[kind].name);
        for (const DetailLevel& level : THEME_LEVELS) {
            if (!ui::choice_card(level.label, detail_subtitle(level), false).clicked) continue;
            go(std::nullopt);
            // The current time in milliseconds is the seed, so choosing the same theme and level
            // again later starts from another one.
            start_line_art_plate(app,
                                 LineArtRequest{update::now_ms(), static_cast<std::uint32_t>(kind),
                                                level.detail, level.colours},
                                 std::string(THEME_KINDS[kind].name));
        }
        break;
    }
    case 3:
        ui::heading("Hoeveel details?");
        for (const DetailLevel& level : PHOTO_LEVELS) {
            if (!ui::choice_card(level.label, detail_subtitle(level), false).clicked) continue;
            go(std::nullopt);
            choose_photo_level(app, level);
        }
        break;
    default: {
        ui::heading("Onze plaatjes");
        // The tiles are the library's thumbnails of the same pictures.
        library::receive_rendered_plates(app.library);
        const std::vector<const pictures::Picture*> shown = plate_pictures();
        // Leaves 220 points of the screen for what surrounds the list: 800 gives 580. The minimum
        // of 1 matters because ImGui reads 0 or a negative child height as relative to the space
        // left.
        const float height = std::max(1.0f, ui::screen_rect().height() - 220.0f);
        ImGui::BeginChild("plaatjes", ImVec2(0.0f, height), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
        const auto chosen = games::tile_grid(std::span<const pictures::Picture* const>(shown), PICTURE_TILE,
                                             [&](std::span<const pictures::Picture* const> row) {
                                                 // The index counts within this row only; the grid
                                                 // turns it into the picture itself, which `chosen`
                                                 // then refers to.
                                                 std::optional<std::size_t> clicked;
                                                 for (std::size_t i = 0; i < row.size(); ++i) {
                                                     if (i > 0) ImGui::SameLine(0.0f, 8.0f);
                                                     ImGui::PushID(row[i]->t.c_str());
                                                     if (picture_tile(app, *row[i]).clicked) clicked = i;
                                                     ImGui::PopID();
                                                 }
                                                 return clicked;
                                             });
        ImGui::EndChild();
        if (chosen) {
            go(std::nullopt);
            start_picture_plate(app, (*chosen)->t);
        }
        break;
    }
    }
    // On the start page without a plate there is nothing to go back to, so the button says that it
    // closes.
    const std::string_view label = page.page == 0 && !game.plate ? "Sluiten" : "Terug";
    const std::string_view labels[] = {label};
    answer.button = ui::dialog_buttons(labels).has_value();
    return answer;
}

void show_chooser(main_::App& app) {
    PbnGame& game = app.pbn_game;
    if (!game.chooser) return;
    // A copy, because starting a job inside chooser_ui resets `game.chooser` while the page is
    // still being drawn and is needed again below.
    const ChooserPage page = *game.chooser;
    const bool backdrop = ui::dialog_backdrop("pbn-kies");
    ui::begin_dialog("pbn-kies", CHOOSER_WIDTH);
    const ChooserAnswer answer = chooser_ui(page, app);
    ui::end_dialog();
    // A chosen page goes before the button and the backdrop, so one frame never makes two steps.
    if (answer.page) {
        game.chooser = *answer.page;
        return;
    }
    if (!answer.button && !backdrop) return;
    game.chooser = step_back(page);
    // Closing the start page leaves the whole screen only when it would be empty; with a plate or
    // a running job it stays open.
    if (!game.chooser && page.page == 0 && !game.plate && !game.job) game.open = false;
}

// ---- Finish

std::string hint_phrase(std::uint32_t hints) {
    return hints > 0 ? i18n::trn(hints, "%1$s hint", "%1$s hints", hints) : i18n::tr("zonder hints");
}

void finish_text(std::size_t fills, std::string_view hints) {
    const ScreenColours c = screen_colours();
    ui::label(ui::Family::Medium, 20.0f, c.text, i18n::tr("🎉 Klaar!"));
    ui::label(ui::Family::Proportional, 14.0f, c.grey,
              i18n::trn(fills, "%1$s vlak ingekleurd, %2$s.", "%1$s vlakken ingekleurd, %2$s.", fills, hints));
}

std::optional<std::size_t> finish_ui(const PbnGame& game) {
    // `order` holds one entry per fill, so its length is the number of coloured regions.
    finish_text(game.order.size(), hint_phrase(game.hints));
    // The positions are the case numbers in finish_choice; both must change together.
    static constexpr std::string_view LABELS[] = {"Nog een", "Bewaren in Afbeeldingen", "Sluiten"};
    return ui::dialog_buttons(LABELS);
}

fs::path pictures_folder() {
    // With an error code the folder tests do not throw: a missing or unreadable folder counts as
    // none, and the next candidate is tried.
    std::error_code ec;
    const auto home = sys::home();
    // A configured picture folder is used only if it exists. Otherwise "Afbeeldingen", "Pictures"
    // and the home folder itself follow, in that order; the empty path at the end makes the file
    // name relative to the working folder.
    if (auto xdg = docs::xdg_user_dir("PICTURES", home); xdg && fs::is_directory(*xdg, ec)) return *xdg;
    if (home) {
        for (const char* name : {"Afbeeldingen", "Pictures"})
            if (fs::is_directory(fs::path(*home) / name, ec)) return fs::path(*home) / name;
        if (fs::is_directory(*home, ec)) return *home;
    }
    return {};
}

std::expected<fs::path, std::string> save_solution(const PbnGame& game, const fs::path& dir) {
    if (!game.plate) return std::unexpected(std::string("Bewaren lukte niet"));
    const std::vector<std::uint8_t> pixels = game.plate->render_solution();
    // A picture saved before, or any other file of that name, stays: the next free number is taken.
    const fs::path path =
        free_png_path(dir, palettes::file_name_for(i18n::trf("Kleuren op nummer %1$s", game.title)));
    // The log gets the path and the cause, while the caller gets only the short text for the user.
    if (auto written = write_png_file(path, game.plate->width, game.plate->height, pixels); !written) {
        logging::warn("Dabo::pbn", "plaat bewaren mislukt: " + path.string() + ": " + written.error());
        return std::unexpected(std::string("Bewaren lukte niet"));
    }
    return path;
}

void finish_choice(main_::App& app, std::size_t button) {
    PbnGame& game = app.pbn_game;
    switch (button) {
    case 0:
        game.drop_plate();
        game.needs_render = true;
        game.chooser = ChooserPage{};
        // Without this the start page, which now has no plate in memory, would offer to continue
        // the plate just finished.
        delete_saved_plate(app);
        break;
    case 1: {
        // The plate stays after saving, whether or not it worked, so saving again or another
        // button remains possible.
        auto saved = save_solution(game, pictures_folder());
        app.toast(saved ? i18n::trf("Bewaard: %1$s", saved->string()) : i18n::tr("Bewaren lukte niet"));
        break;
    }
    default:
        game.open = false;
        game.drop_plate();
        delete_saved_plate(app);
        break;
    }
}

// The backdrop's answer is ignored on purpose: a press beside the dialog does nothing, and only a
// button leads out of it.
void show_finish(main_::App& app) {
    (void)ui::dialog_backdrop("pbn-klaar");
    ui::begin_dialog("pbn-klaar", FINISH_WIDTH);
    const auto button = finish_ui(app.pbn_game);
    ui::end_dialog();
    if (button) finish_choice(app, *button);
}

} // namespace pbn
