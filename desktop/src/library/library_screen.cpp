// The library screen: the plate of the day, the theme grid, a theme's plates, the plate
// dialog, and what a choice starts.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "library.h"
#include "logging.h"
#include "main.h"
#include "pbn.h"
#include "sys.h"
#include "tablet.h"
#include "textcase.h"

namespace library {

namespace {

// The heights at which plates are drawn, not their sizes on screen. They are part of the texture
// key, so a plate shown as cover, tile and preview is drawn three times.
constexpr std::uint32_t COVER_SIZE = 200, PLATE_SIZE = 220, DAY_SIZE = 240, PREVIEW_SIZE = 700;

// Measures the text after ui::kit::drawable, so the width belongs to the characters that are
// really shown. A wrap of 0 means one line.
ImVec2 measure(ui::Family family, float size, std::string_view text, float wrap = 0.0f) {
    const std::string shown = ui::kit::drawable(text);
    return ui::font(family, size)
        .first->CalcTextSizeA(size, FLT_MAX, wrap, shown.c_str(), shown.c_str() + shown.size());
}

// A white tile with the texture inset by 2, or "…" while it is still being drawn.
void paint_tile(ImDrawList* dl, ui::Rect r, std::optional<std::uint32_t> texture, float radius) {
    dl->AddRectFilled(r.min, r.max, IM_COL32(255, 255, 255, 255), radius);
    // There are three cases: no value shows the dots, texture 0 leaves the tile plain white, and
    // any other number is drawn as an image.
    if (texture && *texture != 0) {
        dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*texture)),
                            ImVec2(r.min.x + 2.0f, r.min.y + 2.0f), ImVec2(r.max.x - 2.0f, r.max.y - 2.0f),
                            ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 255),
                            std::max(0.0f, radius - 2.0f));
    } else if (!texture) {
        ui::aligned_text(dl, ui::Family::Medium, 18.0f, r.centre(), ImVec2(0.5f, 0.5f),
                         pbn::screen_colours().grey, "…");
    }
}

} // namespace

// ---- Widgets

ui::Response tab_pill(std::string_view label, bool selected) {
    // A selected pill swaps the text and bar colours.
    const pbn::ScreenColours c = pbn::screen_colours();
    const std::string shown = i18n::tr(label);
    const ImVec2 extent = measure(ui::Family::Medium, 14.0f, shown);
    // The translated label is also the widget's id, so two pills with the same text need different
    // id scopes. The clickable area is 42 high and 24 wider than the text; the visible pill is
    // inset by 3 on each side and so is 36 high.
    const ui::Response r = ui::kit::sense(shown.c_str(), ImVec2(extent.x + 24.0f, 42.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 lo(r.rect.min.x + 3.0f, r.rect.min.y + 3.0f), hi(r.rect.max.x - 3.0f, r.rect.max.y - 3.0f);
    dl->AddRectFilled(lo, hi, selected ? c.text : c.bar, 16.0f);
    dl->AddRect(lo, hi, c.thin_border, 16.0f, 0, 1.0f);
    ui::aligned_text(dl, ui::Family::Medium, 14.0f, r.rect.centre(), ImVec2(0.5f, 0.5f),
                     selected ? c.bar : c.text, shown);
    return r;
}

ui::Response tile_button(std::optional<std::uint32_t> texture, float width, float height, float radius) {
    // The id is the same for each tile, so a caller that shows several must push its own id around
    // the call, as theme_page does with the plate number.
    const ui::Response r = ui::kit::sense("##tegel", ImVec2(width, height), true);
    paint_tile(ImGui::GetWindowDrawList(), r.rect, texture, radius);
    return r;
}

void section_caption(std::string_view text) {
    ImGui::Dummy(ImVec2(0.0f, 14.0f));
    // The text is translated before it goes to capitals, because the translation is looked up by
    // the text as written.
    ui::label(ui::Family::Medium, 12.0f, pbn::screen_colours().grey, textcase::upper(i18n::tr(text)));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
}

void plate_card(std::optional<std::uint32_t> texture, float h, std::optional<PlateChoice>& choice,
                const LibraryPlate& plate) {
    const float w = h / 1.414f;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Centres the tile. When it is wider than the space left, the shift is held at 0 and it starts
    // at the left edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - w) / 2.0f));
    const ui::Response tile = tile_button(texture, w, h, 8.0f);
    ImGui::GetWindowDrawList()->AddRect(tile.rect.min, tile.rect.max, pbn::screen_colours().thin_border, 8.0f,
                                        0, 1.0f);
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    // The choice is written only on a click, so a caller's earlier value survives the other
    // frames.
    if (tab_pill("🖍 Inkleuren", true).clicked) choice = PlateChoice{plate, PlateMode::ColourIn};
    // The pills wrap when they do not fit side by side.
    const float second = measure(ui::Family::Medium, 14.0f, i18n::tr("🔢 Kleuren op nummer")).x + 24.0f;
    // Compares the right edge the second pill would have, after a gap of 8, with the right edge of
    // the content. The 24 in its width is tab_pill's own padding and must follow it.
    if (ImGui::GetItemRectMax().x + 8.0f + second <=
        ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        ImGui::SameLine();
    if (tab_pill("🔢 Kleuren op nummer", false).clicked)
        choice = PlateChoice{plate, PlateMode::PaintByNumbers};
}

// At least two columns, however narrow the window. A width of 700 gives floor(4.43) = 4 columns
// and tiles of 700 / 4 - 8 = 167; the 8 is the gap that the callers add back between tiles.
Grid theme_grid(float w) {
    Grid g;
    g.columns = static_cast<std::size_t>(std::max(2.0f, std::floor(w / 158.0f)));
    g.tile = w / static_cast<float>(g.columns) - 8.0f;
    return g;
}

// The same sum with narrower tiles: a width of 700 gives 5 columns of 700 / 5 - 8 = 132.
Grid plate_grid(float w) {
    Grid g;
    g.columns = static_cast<std::size_t>(std::max(2.0f, std::floor(w / 138.0f)));
    g.tile = w / static_cast<float>(g.columns) - 8.0f;
    return g;
}

// ---- The list

namespace {

void day_card(main_::App& app, float width, ListAnswer& answer) {
    const LibraryPlate day = plate_of_the_day(sys::now());
    // Checked before the caption is drawn, so a day whose picture is not known leaves no empty
    // heading.
    if (!plate_available(day)) return;
    section_caption("Plaat van de dag");
    const pbn::ScreenColours c = pbn::screen_colours();
    const LibraryTheme& theme = themes()[day.theme];
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The 170 is the height of the tile, with 12 above and below: 194 in all. The background needs
    // this height before the contents are placed on it.
    const float height = 12.0f + 170.0f + 12.0f;
    dl->AddRectFilled(top, ImVec2(top.x + width, top.y + height), c.button, 18.0f);
    ImGui::SetCursorScreenPos(ImVec2(top.x + 12.0f, top.y + 12.0f));
    // Keeps the ids of this tile and these pills apart from equal ones elsewhere in the list.
    ImGui::PushID("dag");
    // A click on the tile only selects the plate, which opens the preview dialog. The pills below
    // skip the dialog and answer with a choice at once.
    if (tile_button(plate_texture(app.library, app.shell.gui.repaint, day, DAY_SIZE), 120.0f, 170.0f, 8.0f)
            .clicked)
        app.library.selected = std::pair(day, std::string("Plaat van de dag"));
    const float x = top.x + 12.0f + 120.0f + 14.0f;
    ImGui::SetCursorScreenPos(ImVec2(x, top.y + 14.0f));
    ui::label(ui::Family::Medium, 18.0f, c.text, std::string(theme.icon) + " " + i18n::tr(theme.title));
    ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y + 4.0f));
    // The wrap position counts from the window's left edge, and the text is to end 12 before the
    // card's right edge.
    ImGui::PushTextWrapPos(top.x + width - 12.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, c.grey);
    ImGui::TextWrapped("%s",
                       ui::kit::drawable(i18n::tr("Elke dag een nieuwe plaat. Kleur hem in of speel hem als "
                                                  "kleuren op nummer."))
                           .c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y + 6.0f));
    if (tab_pill("🖍 Inkleuren", true).clicked) answer.choice = PlateChoice{day, PlateMode::ColourIn};
    ImGui::SameLine();
    if (tab_pill("🔢 Op nummer", false).clicked) answer.choice = PlateChoice{day, PlateMode::PaintByNumbers};
    ImGui::PopID();
    // The contents were placed at absolute positions, so the cursor is put below the card by hand;
    // the empty item then makes the layout count the card's full width.
    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + height));
    ImGui::Dummy(ImVec2(width, 0.0f));
}

void theme_tiles(main_::App& app, float w) {
    const pbn::ScreenColours c = pbn::screen_colours();
    const Grid g = theme_grid(w);
    const float inner = g.tile - 16.0f;
    // From top to bottom: margin, thumbnail, gap, title, count and margin. A tile of 152 has an
    // inner width of 136, so the height is 163.2 + 58 = 221.2. The offsets of the two text lines
    // below depend on the same numbers.
    const float height = 8.0f + 1.2f * inner + 6.0f + 18.0f + 16.0f + 10.0f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    std::size_t shown = 0;
    for (std::uint32_t i = 0; i < THEME_COUNT; ++i) {
        if (!theme_available(i)) continue;
        const LibraryTheme& theme = themes()[i];
        // Places are counted over the themes shown, not over the table, so a skipped theme leaves
        // no hole. With 5 columns, the seventh theme shown lands in column 1 of row 1.
        const std::size_t column = shown % g.columns, row = shown / g.columns;
        ++shown;
        const ImVec2 lo(origin.x + static_cast<float>(column) * (g.tile + 8.0f),
                        origin.y + static_cast<float>(row) * (height + 8.0f));
        ImGui::SetCursorScreenPos(lo);
        ImGui::PushID(static_cast<int>(i));
        const std::string id = ui::id_pair("thema", theme.id);
        // The whole tile is one button, and its picture and texts are only painted on it. It comes
        // first because the painting uses its rectangle.
        const ui::Response r = ui::kit::sense(id.c_str(), ImVec2(g.tile, height), true);
        ImGui::PopID();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(r.rect.min, r.rect.max, c.button, 16.0f);
        const ui::Rect thumb{ImVec2(lo.x + 8.0f, lo.y + 8.0f),
                             ImVec2(lo.x + 8.0f + inner, lo.y + 8.0f + 1.2f * inner)};
        // The cover is the theme's first plate. The front is there because theme_available has
        // already passed this index, so the theme has at least one plate.
        paint_tile(dl, thumb,
                   plate_texture(app.library, app.shell.gui.repaint, theme_plates(i).front(), COVER_SIZE),
                   8.0f);
        ui::aligned_text(dl, ui::Family::Medium, 14.0f, ImVec2(lo.x + 8.0f, thumb.max.y + 6.0f), ImVec2(0, 0),
                         c.text, std::string(theme.icon) + " " + i18n::tr(theme.title));
        ui::aligned_text(dl, ui::Family::Proportional, 12.0f, ImVec2(lo.x + 8.0f, thumb.max.y + 24.0f),
                         ImVec2(0, 0), c.grey, std::to_string(plate_count(i)) + i18n::tr(" platen"));
        if (ui::demo_recording()) ui::demo_anchor("bibliotheek:" + std::string(theme.id), r.rect);
        if (r.clicked) {
            // Only the state changes here. The remaining tiles are still drawn, and library_list
            // shows the theme's page from the next frame.
            app.library.in_theme = true;
            app.library.theme = i;
        }
    }
    // Rounds up: 12 tiles in 5 columns give (12 + 4) / 5 = 3 rows. No tiles give 0 rows.
    const std::size_t rows = (shown + g.columns - 1) / g.columns;
    ImGui::SetCursorScreenPos(origin);
    // One empty item over the whole grid tells the scroll area how high it is, since the tiles
    // were placed by hand.
    ImGui::Dummy(ImVec2(w, static_cast<float>(rows) * (height + 8.0f)));
}

void theme_page(main_::App& app, float w) {
    const pbn::ScreenColours c = pbn::screen_colours();
    LibraryState& lib = app.library;
    // The rest of the page is still drawn in this frame; the theme grid returns in the next.
    if (tab_pill("‹ Alle thema's", false).clicked) lib.in_theme = false;
    // Held within the table, because the stored index is used directly to read it.
    const std::uint32_t index = std::min<std::uint32_t>(lib.theme, THEME_COUNT - 1);
    const LibraryTheme& theme = themes()[index];
    ui::label(ui::Family::Medium, 20.0f, c.text, std::string(theme.icon) + " " + i18n::tr(theme.title));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const Grid g = plate_grid(w);
    // Follows the page's proportions, so the texture is not visibly stretched.
    const float height = 1.414f * g.tile;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const std::vector<LibraryPlate> plates = theme_plates(index);
    std::size_t shown = 0;
    for (const LibraryPlate& plate : plates) {
        if (!plate_available(plate)) continue;
        const std::size_t column = shown % g.columns, row = shown / g.columns;
        ++shown;
        ImGui::SetCursorScreenPos(ImVec2(origin.x + static_cast<float>(column) * (g.tile + 8.0f),
                                         origin.y + static_cast<float>(row) * (height + 8.0f)));
        // The number is unique within a theme, which is enough because one theme is shown at a
        // time.
        ImGui::PushID(static_cast<int>(plate.number));
        const ui::Response r =
            tile_button(plate_texture(lib, app.shell.gui.repaint, plate, PLATE_SIZE), g.tile, height, 10.0f);
        ImGui::PopID();
        ImGui::GetWindowDrawList()->AddRect(r.rect.min, r.rect.max, c.thin_border, 10.0f, 0, 1.0f);
        // The title is stored with the plate at the click, and the dialog shows that stored text.
        if (r.clicked) lib.selected = std::pair(plate, plate.title());
    }
    const std::size_t rows = (shown + g.columns - 1) / g.columns;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(w, static_cast<float>(rows) * (height + 8.0f)));
}

} // namespace

// Draws and reports, but starts nothing: closing and choosing go back in the answer, and
// library_frame acts on them after the area has ended. Opening a theme and selecting a plate do
// change the state directly.
ListAnswer library_list(ui::Rect s, main_::App& app) {
    ListAnswer answer;
    const pbn::ScreenColours c = pbn::screen_colours();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(s.min, s.max, c.bar);
    ImGui::SetCursorScreenPos(ImVec2(s.min.x + 14.0f, s.min.y + 12.0f));
    ui::label(ui::Family::Serif, 22.0f, c.text, i18n::tr("Kleurplatenbibliotheek"));
    // The button's width must be known before it is drawn, to set it against the right edge. It
    // repeats tab_pill's padding of 24.
    const float close_w = measure(ui::Family::Medium, 14.0f, i18n::tr("Sluiten")).x + 24.0f;
    ImGui::SetCursorScreenPos(ImVec2(s.max.x - 14.0f - close_w, s.min.y + 6.0f));
    const ui::Response close = tab_pill("Sluiten", false);
    if (ui::demo_recording()) ui::demo_anchor("bibliotheek:sluiten", close.rect);
    answer.close = close.clicked;
    const float top = s.min.y + 58.0f;
    ImGui::SetCursorScreenPos(ImVec2(s.min.x, top));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    // At least 1 high, because ImGui reads a zero or negative size as a size relative to the space
    // left.
    ImGui::BeginChild("bibliotheek-lijst", ImVec2(s.width(), std::max(1.0f, s.max.y - top)), false);
    const float w = s.width() - 44.0f;
    ImGui::SetCursorPosX(14.0f);
    // Within the group new lines start at the margin of 14 just set; without it only the first
    // item would be indented.
    ImGui::BeginGroup();
    if (!app.library.in_theme) {
        day_card(app, s.width() - 28.0f, answer);
        section_caption("Thema's");
        theme_tiles(app, w);
    } else {
        theme_page(app, w);
    }
    ImGui::Dummy(ImVec2(0.0f, 16.0f));
    ImGui::EndGroup();
    ImGui::EndChild();
    ImGui::PopStyleColor();
    return answer;
}

// Painting by numbers starts at once, from a picture's name or from the seed, kind and detail of a
// generated plate. Colouring in only starts a job here, and poll_page opens the page when it is
// ready.
void run_choice(main_::App& app, const PlateChoice& choice) {
    const LibraryPlate& plate = choice.plate;
    if (choice.mode == PlateMode::PaintByNumbers) {
        if (plate.picture) {
            pbn::start_picture_plate(app, *plate.picture);
            return;
        }
        const LibraryTheme& theme = themes()[std::min<std::size_t>(plate.theme, THEME_COUNT - 1)];
        pbn::start_library_plate(app,
                                 pbn::LibraryRequest{plate.seed,
                                                     static_cast<std::uint32_t>(std::max(theme.kind, 0)),
                                                     plate.detail},
                                 plate.title());
        return;
    }
    // A page of several megapixels takes a moment: it is drawn off the event-loop thread, at
    // the largest size the graphics card can hold.
    app.toast("Kleurplaat maken…");
    // Without an engine the limit is 0, which colour_in_height takes as no limit.
    const std::uint32_t limit = app.engine ? app.engine->max_canvas_size() : 0;
    const std::uint32_t height = colour_in_height(limit);
    // The plate and height are captured by value, because the job may run after this call has
    // returned and the choice is gone.
    app.library.page_job =
        net::spawn_job([plate, height] { return render_plate(plate, height); }, app.shell.gui.repaint);
}

// Does nothing without a job or while it is still drawing, so it can be called every frame.
void poll_page(main_::App& app) {
    auto& job = app.library.page_job;
    if (!job) return;
    auto page = job->poll();
    if (!page) return;
    // The job is cleared before the page is opened, so a page is opened once even when opening
    // fails.
    job.reset();
    if (auto opened = app.open_coloring_page(page->width, page->height, std::move(page->pixels), false);
        !opened) {
        logging::warn("Dabo::bibliotheek", "kleurplaat openen mislukt: " + opened.error());
        app.tool.notice = opened.error();
    }
}

void library_frame(main_::App& app) {
    // Comes before the check on open: run_choice is called with the library already closed, and a
    // finished page would otherwise never be picked up.
    poll_page(app);
    LibraryState& lib = app.library;
    if (!lib.open) return;
    // Before the drawing, so that new textures appear in this same frame.
    receive_rendered_plates(lib);
    const ui::Rect s = ui::screen_rect();
    ui::begin_area(ui::covering_area("kleurplatenbibliotheek", s));
    ListAnswer answer = library_list(s, app);
    ui::end_area();
    // A plate clicked in the list above is already selected here, so its dialog opens in the same
    // frame.
    if (lib.selected) {
        const bool backdrop = ui::dialog_backdrop("plaat-voorbeeld");
        // The preview takes 55% of the screen height, but at least 200. On a screen of 1280 by 800
        // that is 440, and the dialog is 440 / 1.414 + 80 = 391 wide. The width always stays 32
        // below that of the screen.
        const float h = std::max(0.55f * s.height(), 200.0f);
        const float width = std::min(h / 1.414f + 80.0f, s.width() - 32.0f);
        const auto texture = plate_texture(lib, app.shell.gui.repaint, lib.selected->first, PREVIEW_SIZE);
        std::optional<PlateChoice> choice;
        ui::begin_dialog("plaat-voorbeeld", width);
        const LibraryPlate plate = lib.selected->first;
        const auto button =
            tablet::plate_choice_dialog(texture, lib.selected->second, h, width, choice, plate);
        ui::end_dialog();
        if (choice) answer.choice = choice;
        // A click beside the dialog, its button or a choice closes it. The texture stays in the
        // cache, so opening the plate again shows it at once.
        if (backdrop || button || answer.choice) lib.selected.reset();
    }
    if (answer.close) lib.open = false;
    if (answer.choice) {
        // Closed first, so the library no longer covers what the choice opens.
        lib.open = false;
        run_choice(app, *answer.choice);
    }
}

} // namespace library
