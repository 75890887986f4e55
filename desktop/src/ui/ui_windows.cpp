// The windows the frame hosts: the new-drawing window, the home screen and "Openen", help,
// the upscale question, the error dialog, the drawing's information and the quit prompt;
// their small contents, and what the frame does with their answers.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "build_info.h"
#include "engine.h"
#include "i18n.h"
#include "io.h"
#include "kit.h"
#include "main.h"
#include "social.h"
#include "store.h"
#include "together.h"
#include "ui.h"
#include "ui_home.h"
#include "ui_windows.h"
#include "uitext.h"
#include "utf8.h"

namespace ui {

namespace fs = std::filesystem;

// ---- Help

namespace {

// The Dutch texts are also what i18n::tr is given, so changing a row here changes the text that is
// looked up for translation. The array size is fixed: a row more than 32 does not compile, while a
// row fewer leaves an empty pair that still gets a table row.
constexpr std::array<HelpRow, 32> HELP = {{
    {"Pen", "tekenen met druk; gum-kant van de pen = gummen"},
    {"Twee vingers", "schuiven, zoomen en draaien"},
    {"Tik met twee vingers", "ongedaan maken"},
    {"Tik met drie vingers", "opnieuw"},
    {"Muiswiel", "zoomen (Shift + wiel = draaien)"},
    {"Spatie + slepen", "schuiven (ook middelste muisknop)"},
    {"Alt + klik", "kleur overnemen van het canvas"},
    {"B / V / E", "penseel / vegen / gum"},
    {"G / S / U / T / C", "vullen / selecteren / vormen / tekst / klonen"},
    {"Pen stilhouden", "vormhulp: rechte lijn of ovaal (daarna ✏ Vorm bewerken)"},
    {"Ctrl+U / L / M / B", "kleurtoon… / niveaus / curven / kleurbalans"},
    {"Ctrl+Shift+X", "vervormen"},
    {"Enter / Esc", "aanpassing of bewerking toepassen / annuleren"},
    {"Ctrl+C / X / V", "kopiëren / knippen / plakken als nieuwe laag"},
    {"Ctrl+Shift+N / Ctrl+J", "nieuwe laag / laag dupliceren"},
    {"Ctrl+E / Ctrl+G", "samenvoegen omlaag / groeperen"},
    {"Ctrl+Alt+G", "knipmasker aan/uit"},
    {"Alt + klik (klonen)", "nieuwe kloonbron"},
    {"Bestand slepen", "PNG/JPG naar het venster = invoegen als laag"},
    {"Ctrl+T", "transformeren (nogmaals = toepassen)"},
    {"Pijltjes", "transformeren: 1 px verschuiven (Shift = 10 px)"},
    {"Ctrl+A / Ctrl+D", "alles selecteren / selectie opheffen"},
    {"Ctrl+Shift+I", "selectie omkeren"},
    {"Delete", "inhoud van de selectie wissen"},
    {"Shift / Alt + slepen", "selectie toevoegen / aftrekken"},
    {"[  en  ]", "kleiner / groter"},
    {"Ctrl+Z / Ctrl+Y", "ongedaan maken / opnieuw"},
    {"Ctrl+S", "opslaan (gebeurt ook automatisch)"},
    {"Ctrl+N / Ctrl+O", "nieuw / openen"},
    {"Ctrl+Shift+E", "exporteren als PNG"},
    {"0", "passend in beeld"},
    {"F", "weergave spiegelen"},
}};

// Draws one line in the medium font. The text goes out unformatted, so a percent sign in it stays
// a percent sign; the font pushed here must be popped before returning or the rest of the window
// would keep it.
void emphasised(const std::string& text) {
    ImGui::PushFont(font(Family::Medium, 14.0f).first);
    ImGui::TextUnformatted(kit::drawable(text).c_str());
    ImGui::PopFont();
}

} // namespace

// The span looks into a constant of static storage, so callers may keep it for as long as the
// program runs.
std::span<const HelpRow> help_rows() {
    return HELP;
}

void help_window(const fs::path& root) {
    // The style is pushed before BeginTable and popped after the if, so push and pop stay paired
    // even when the table is clipped away. EndTable, by contrast, may run only when BeginTable
    // returned true.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 2.0f));
    if (ImGui::BeginTable("hulp", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (const HelpRow& row : HELP) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            emphasised(i18n::tr(row.control));
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(kit::drawable(i18n::tr(row.effect)).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // The finished text is passed as an argument to "%s" and not as the format itself, because a
    // folder name may contain a percent sign.
    ImGui::TextDisabled("%s", i18n::trf("Tekeningen: %1$s", root.string()).c_str());
    ImGui::TextDisabled("%s", i18n::trf("Logbestand: %1$s", (root / "dabo-log.txt").string()).c_str());
    ImGui::TextDisabled(
        "%s",
        i18n::trf("Versie %1$s (code %2$s)", build_info::VERSION_NAME, build_info::VERSION_CODE).c_str());
}

// ---- Upscale question, error, information, quit

void upscale_prompt(std::optional<int>& choice) {
    // The wrap position is relative to the window, so the text breaks 380 pixels right of the
    // cursor. In a window that sizes itself to its content, unwrapped text would stretch it to one
    // long line.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380.0f);
    ImGui::TextUnformatted(
        i18n::tr("Scherp opschalen zodat het de tekening vult? Dan blijft het mooi als je inzoomt. "
                 "Kleiner maken kan daarna altijd nog.")
            .c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(380.0f, 6.0f));
    ImGui::PushFont(font(Family::Medium, 14.0f).first);
    // choice is written only in the frame of a click and otherwise left as it came in. That lets
    // upscale_result tell "no answer yet" (empty) from "leave it" (0).
    if (ImGui::Button(kit::drawable(i18n::tr("✨ Scherp opschalen")).c_str())) choice = 1;
    ImGui::PopFont();
    ImGui::SameLine();
    if (ImGui::Button(i18n::tr("Zo laten").c_str())) choice = 0;
}

// text is used as a translation key first, so both a fixed Dutch message and a text already made
// up can be passed. ok is only ever set to true here, so the caller must start it at false.
void error_dialog(std::string_view text, bool& ok) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
    ImGui::TextUnformatted(kit::drawable(i18n::tr(text)).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    if (ImGui::Button(i18n::tr("Oké").c_str()) || enter_pressed()) ok = true;
}

namespace {

std::string one_decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

} // namespace

// Builds the rows as plain data, apart from the drawing in drawing_info_window. Labels stay Dutch
// and are translated when drawn; values are final. Rows whose value is empty are dropped at the
// end.
std::vector<std::pair<std::string, std::string>> drawing_info_rows(const DocMeta& m,
                                                                   const std::optional<fs::path>& folder) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Naam", m.name);
    // Pixels become centimetres by dividing by 300 per inch and multiplying by 2.54: a width of
    // 2480 gives 8.267 inch, about 20.997 cm, shown as 21.0.
    rows.emplace_back("Formaat",
                      i18n::trf("%1$s × %2$s px (%3$s × %4$s cm bij 300 dpi)", m.width, m.height,
                                one_decimal(m.width / 300.0 * 2.54), one_decimal(m.height / 300.0 * 2.54)));
    rows.emplace_back("Lagen", i18n::trf("%1$s van maximaal %2$s", m.layers.size(),
                                         engine::layer_limit(m.width, m.height)));
    // The three counts below overlap: a locked mask layer is counted once under masks and once
    // under locked, so their sum may exceed the number of layers. The sum serves only to see
    // whether the row is needed.
    const auto count = [&](auto flag) {
        return static_cast<std::size_t>(std::count_if(m.layers.begin(), m.layers.end(), flag));
    };
    const std::size_t masks = count([](const LayerMeta& l) { return l.mask; });
    const std::size_t clips = count([](const LayerMeta& l) { return l.clip; });
    const std::size_t locked = count([](const LayerMeta& l) { return l.locked; });
    // The empty label makes this a continuation of the layers row above it; drawing_info_window
    // draws no label for it. Its place directly after that row therefore matters.
    if (masks + clips + locked > 0)
        rows.emplace_back(
            "", i18n::trf("waarvan %1$s masker, %2$s knipmasker, %3$s vergrendeld", masks, clips, locked));
    rows.emplace_back(uitext::nl("Streken"), std::to_string(m.strokes));
    // Whole hours, then the minutes left over: 5,430,000 ms gives 1 hour, and 90 minutes % 60 =
    // 30, so "1 u 30 min". Hours are not wrapped into days, and seconds are cut off, not rounded.
    rows.emplace_back(uitext::nl("Tekentijd"),
                      i18n::trf("%1$s u %2$s min", m.draw_ms / 3600000, (m.draw_ms / 60000) % 60));
    // A time of 0 means that none was recorded; it gets a text of its own instead of being shown
    // as a date.
    rows.emplace_back(uitext::nl("Gemaakt"), m.created_ms == 0 ? i18n::tr("onbekend") : date_label(m.created_ms));
    rows.emplace_back(uitext::nl("Laatst bewaard"), m.modified_ms == 0 ? i18n::tr("nog niet bewaard") : date_label(m.modified_ms));
    if (folder) rows.emplace_back(uitext::nl("Map"), folder->string());
    // Tests the value, not the label, so the continuation row with its empty label survives while
    // an unnamed drawing simply loses its name row.
    std::erase_if(rows, [](const auto& r) { return r.second.empty(); });
    return rows;
}

void drawing_info_window(const DocMeta& meta, const std::optional<fs::path>& folder) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 2.0f));
    if (ImGui::BeginTable("info", 2, ImGuiTableFlags_SizingFixedFit)) {
        // The rows are built anew in each frame the window is shown, so a new layer or stroke
        // count appears without any refresh.
        for (const auto& [label, value] : drawing_info_rows(meta, folder)) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            if (!label.empty()) emphasised(i18n::tr(label));
            ImGui::TableSetColumnIndex(1);
            // The values are the drawing's own (its name, its folder) or already in the user's
            // language: a name that reads as a Dutch word stays as its owner wrote it.
            ImGui::TextUnformatted(kit::drawable(value).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

// Returns nothing while no button has been pressed, otherwise the position of the button in
// labels. quit_result depends on that order, so swapping the labels would swap their meaning.
std::optional<std::size_t> quit_prompt(float width, std::string_view error) {
    // Leaves 48 pixels of the dialog's width for its sides: 440 gives 392. The lower bound of 1
    // keeps the width positive on a very narrow screen, since ImGui reads a negative item width as
    // a distance from the right edge.
    const float content = std::max(1.0f, width - 48.0f);
    ImGui::PushItemWidth(content);
    heading("Afsluiten?");
    hint_text(i18n::trf(
        "Je tekening kon niet bewaard worden (%1$s). Als je nu afsluit, ben je de laatste wijzigingen "
        "kwijt.",
        std::string(error)));
    constexpr std::array<std::string_view, 2> labels = {"Annuleren", "Toch afsluiten"};
    constexpr std::array<std::string_view, 2> ids = {"", ""};
    const auto answer = dialog_buttons(labels, ids);
    ImGui::PopItemWidth();
    return answer;
}

// ---- Open states

void open_home(Screens& screens) {
    // An open home keeps its state, so asking for it again does not throw away the listed drawings
    // and loaded thumbnails.
    if (!screens.home) screens.home.emplace();
}

void open_new_drawing(Screens& screens) {
    // Unlike open_home this replaces what is there: an already open dialog starts afresh and loses
    // what was typed in it.
    screens.new_drawing = NewDrawingDialog{};
}

// ---- Results

std::uint32_t largest_new_side(const main_::App& app) {
    // The engine's own limit counts up to a ceiling of 16384: an engine allowing 32768 gives
    // 16384, one allowing 8192 gives 8192. Until there is an engine, 4096 applies.
    return app.engine ? std::min<std::uint32_t>(app.engine->max_canvas_size(), 16384) : 4096;
}

namespace {

// The level dialog is drawn by the floating bars while this flag is set.
void open_level_dialog(main_::App& app) {
    app.tool.menus.level_dialog = true;
}

// Returns an owning copy, because new_drawing_result moves the name on into the queued action,
// which outlives the dialog it came from.
std::string trimmed(std::string_view s) {
    return std::string(utf8::trim_blanks(s));
}

} // namespace

// Handles one frame's answers. Creating wins over the ways to close, so a press of Escape in the
// same frame as the create button does not lose the drawing.
void new_drawing_result(main_::App& app, bool create, bool cancel, bool still_open, bool escape) {
    auto& slot = app.tool.screens.new_drawing;
    if (!slot) return;
    if (create) {
        // The input is taken out before reset destroys the dialog. The rest of the function must
        // read d and no longer slot.
        const NewDrawingDialog d = std::move(*slot);
        slot.reset();
        std::string name = trimmed(d.name);
        // A name of nothing but blanks counts as no name and gets the next untitled one,
        // determined now and not when the dialog opened.
        if (name.empty()) name = docs::next_untitled_name(app.shell.docs_root);
        app.queue_action(main_::Action::NewDrawing{std::move(name), d.width, d.height});
        return;
    }
    if (cancel || !still_open || escape) slot.reset();
}

// Works through one frame's answers in a fixed order: duplicating leaves the screen open, opening
// a drawing ends the function at once, and a command may ask for closing. The home state is
// destroyed as the last step, because the reference home points into it.
void home_result(main_::App& app, const HomeAnswers& answers, bool escape) {
    using main_::Action;
    auto& screens = app.tool.screens;
    if (!screens.home) return;
    HomeState& home = *screens.home;
    // Escape leaves the home screen only when a drawing with a folder is open behind it; without
    // one there would be nothing to go back to. The explicit close answer is not bound to this.
    const bool drawing_open = app.open_doc() && app.drawing_folder();
    if (answers.duplicate) {
        // A background save may still be writing the open drawing's folder: let it finish so the
        // copy is never half old, half new.
        if (app.engine && app.drawing_folder() == *answers.duplicate)
            if (auto settled = io::settle_save(*app.engine); !settled) app.toast(settled.error());
        if (auto copied = docs::duplicate_doc(app.shell.docs_root, *answers.duplicate); !copied) {
            app.toast(copied.error());
        } else {
            // Listing again makes the copy appear as a card. The menu is closed only on success;
            // after an error it stays open beside the message.
            home.entries = docs::list_docs(app.shell.docs_root);
            home.menu_for.reset();
            app.toast("Kopie gemaakt");
        }
    }
    if (answers.open) {
        // The state goes first and the drawing is queued after it, so the home screen is already
        // closed by the time the action is carried out.
        const fs::path folder = *answers.open;
        screens.home.reset();
        app.queue_action(Action::OpenDrawing{folder});
        return;
    }
    bool close = answers.close || (escape && drawing_open);
    // The commands are plain words chosen by the home screen. An unknown word falls through
    // without effect, so a renamed command must be changed in both places.
    if (answers.command) {
        const std::string& c = *answers.command;
        if (c == "map") {
            app.queue_action(Action::PickDrawingFolder{});
        } else if (c == "verkenner") {
            app.queue_action(Action::ShowDrawingsFolder{});
        } else if (c == "taal") {
            app.tool.screens.language_dialog_open = true;
        } else if (c == "niveau") {
            open_level_dialog(app);
        } else if (c == "volledig") {
            // Sends the opposite of the chosen state, the same flag home_host passes to the home
            // screen, so the next press switches back.
            app.queue_action(Action::SetFullScreen{!app.tool.fullscreen_chosen});
        } else if (c == "afsluiten") {
            app.queue_action(Action::Quit{});
        } else if (c == "nieuw") {
            // The new-drawing dialog has a slot of its own, so closing the home screen at the end
            // of this function leaves the dialog standing.
            close = true;
            open_new_drawing(screens);
        } else if (c == "spelen") {
            close = true;
            app.games.chooser_open = true;
        } else if (c == "account") {
            app.tool.bars.account_window_open = true;
        } else if (c == "wens") {
            social::open_wish_dialog(app);
        } else if (c == "vrienden") {
            social::open_friends_group(app);
        } else if (c == "samen") {
            close = true;
            together::open_lobby(app);
        }
    }
    if (close) screens.home.reset();
}

// The classic window's counterpart of home_result, working on the same home slot. The else-if
// chain carries out at most one answer per frame, with opening a drawing first. Choosing or
// showing the folder keeps the window open.
void open_window_result(main_::App& app, const OpenWindowAnswers& answers, bool still_open, bool escape) {
    using main_::Action;
    auto& screens = app.tool.screens;
    if (!screens.home) return;
    if (answers.open) {
        const fs::path folder = *answers.open;
        screens.home.reset();
        app.queue_action(Action::OpenDrawing{folder});
    } else if (answers.choose_folder) {
        app.queue_action(Action::PickDrawingFolder{});
    } else if (answers.show_folder) {
        app.queue_action(Action::ShowDrawingsFolder{});
    } else if (answers.together) {
        screens.home.reset();
        together::open_lobby(app);
    } else if ((still_open && escape) || !still_open) {
        screens.home.reset();
    }
}

// Called in each frame of the offer; without a choice nothing happens and the offer stays. An
// answer uses the offer up, so a picture cannot be inserted twice.
void upscale_result(main_::App& app, std::optional<int> choice) {
    auto& offer = app.shell.upscale_offer;
    if (!choice || !offer) return;
    // offer refers to the slot in the app itself. The content is moved out before reset, as the
    // pixels are still needed for the insertion below.
    main_::UpscaleOffer taken = std::move(*offer);
    offer.reset();
    // Choice 1 uses the factor worked out for the offer; 0 inserts the picture with factor 1, thus
    // without enlarging.
    const float factor = *choice == 1 ? taken.factor : 1.0f;
    const std::uint32_t w = taken.picture.width, h = taken.picture.height;
    // Pixels and name are handed over by move, so taken holds no usable picture afterwards, not
    // even when the insertion fails. The error becomes the notice that error_host shows.
    if (auto inserted =
            app.insert_image(w, h, std::move(taken.picture.pixels), std::move(taken.name), factor);
        !inserted)
        app.tool.notice = inserted.error();
}

// The prompt exists as long as quit_error holds a text, so clearing it is what closes the prompt.
// Cancelling and clicking beside the dialog come to the same.
void quit_result(main_::App& app, std::optional<std::size_t> button, bool backdrop) {
    if (!app.shell.quit_error) return;
    // Comparing an empty optional with 1 is false, so "no button" does not quit. The next branch
    // is then left with button 0 or a click on the backdrop.
    if (button == 1u)
        app.queue_action(main_::Action::QuitNow{});
    else if (button || backdrop)
        app.shell.quit_error.reset();
}

// ---- Hosts

namespace {

ImVec2 screen_centre() {
    return screen_rect().centre();
}

// For windows that are centred again in each frame: the user cannot move, resize or fold them,
// ImGui sizes them to their content, and their place is not written to its settings file.
constexpr ImGuiWindowFlags FIXED_WINDOW = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_AlwaysAutoResize;

// Gives a spot 16 pixels inside the canvas corner. When the corner is not a finite number, the
// spot is counted from the screen's origin, so the window never gets a position that is no number.
ImVec2 canvas_corner(const main_::App& app) {
    const ImVec2 c = app.shell.canvas_min;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return ImVec2(16.0f, 16.0f);
    return ImVec2(c.x + 16.0f, c.y + 16.0f);
}

// Empty both when no drawing is open and when the open one has no folder; the home screen treats
// the two alike.
std::optional<fs::path> open_drawing_folder(const main_::App& app) {
    if (!app.open_doc()) return std::nullopt;
    return app.drawing_folder();
}

} // namespace

void new_drawing_host(main_::App& app, GuiContext&) {
    auto& slot = app.tool.screens.new_drawing;
    if (!slot) return;
    const std::uint32_t largest = largest_new_side(app);
    SDL_Window* window = app.shell.window ? app.shell.window->window : nullptr;
    // Without a window to measure, a screen of 2560 by 1600 stands in, so the screen preset still
    // has a size to give.
    const ScreenSize screen = window ? screen_size_capped(window, largest) : ScreenSize{2560, 1600};
    // Width 0 marks a dialog that has not been filled in yet. The preset and the name are thus set
    // once, in its first frame, and later frames keep what the user has entered.
    if (slot->width == 0) {
        choose_preset(*slot, SCREEN_PRESET, screen);
        slot->name = docs::next_untitled_name(app.shell.docs_root);
    }
    bool open = true, create = false, cancel = false;
    ImGui::SetNextWindowPos(screen_centre(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // ImGui takes the window's identity only from the part from "###" on. The translated title may
    // change with the language without ImGui seeing another window.
    ImGui::Begin((i18n::tr("Nieuwe tekening") + "###nieuwe-tekening").c_str(), &open, FIXED_WINDOW);
    register_window(Layer::Middle);
    new_drawing_dialog(*slot, screen, largest, create, cancel);
    ImGui::End();
    // Comes after End, because it may destroy the dialog that new_drawing_dialog has just been
    // working on through a reference.
    new_drawing_result(app, create, cancel, open, escape_pressed());
}

namespace {

// As large as the "thumb.png" a save writes.
constexpr std::uint32_t DRAWING_THUMB_SIDE = 512;

// What the open drawing's thumbnail depends on: its size, paper and layers as they are now.
std::uint64_t drawing_stamp(const DocMeta& meta) {
    // An FNV-1a hash over the values that shape the picture. Layers are mixed in from first to
    // last, so swapping two of them changes the stamp as well. The drawing's name and a layer's
    // locked flag are not mixed in. A new property that changes the picture must be added here, or
    // the card would keep showing the old image.
    std::uint64_t h = 0xCBF29CE484222325u;
    const auto mix = [&h](std::uint64_t v) {
        // Feeds in all eight bytes, lowest first, even of small values. The fixed length keeps
        // neighbouring fields apart: 1 followed by 23 differs from 12 followed by 3.
        for (int i = 0; i < 8; ++i, v >>= 8) {
            h ^= v & 0xFF;
            h *= 0x100000001B3u;
        }
    };
    // Uses the float's bit pattern instead of a rounded number, so the smallest change of opacity
    // or colour counts.
    const auto bits = [](float f) { return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f)); };
    mix(meta.width);
    mix(meta.height);
    for (float c : meta.background)
        mix(bits(c));
    mix(meta.background_visible);
    mix(static_cast<std::uint64_t>(meta.paper));
    for (const LayerMeta& l : meta.layers) {
        mix(l.id);
        mix(l.rev);
        mix(bits(l.opacity));
        mix(static_cast<std::uint64_t>(l.blend));
        // Packs four flags into one value, each in its own bit: visible (1) with mask (4) gives 5,
        // visible with clip (2) gives 3. No two combinations coincide.
        mix(std::uint64_t{l.visible} | std::uint64_t{l.clip} << 1 | std::uint64_t{l.mask} << 2 |
            std::uint64_t{l.alpha_lock} << 3);
    }
    return h;
}

// The open drawing's card shows the drawing as it is, not its "thumb.png" of the last save:
// an undone stroke has gone from it and an erase shows.
void follow_open_drawing(main_::App& app, HomeState& home, const std::optional<fs::path>& current) {
    // During a stroke the card is left alone, so no thumbnail is rendered while the drawing is
    // still changing. The test for an open drawing comes before app.engine is used.
    if (!current || !app.open_doc() || app.engine->drawing.stroke || app.stroke.pending) return;
    // Under the path its card looks it up by; a drawing never saved has no card.
    const auto card = std::ranges::find_if(
        home.entries, [&](const docs::DocEntry& e) { return same_folder(e.path, *current); });
    if (card == home.entries.end()) return;
    const std::uint64_t stamp = drawing_stamp(app.engine->drawing.doc->meta);
    // This runs in each frame of the home screen. An equal stamp ends it here, before the costly
    // rendering of a thumbnail.
    if (home.thumbs.live_stamp(card->path) == stamp) return;
    auto image = app.engine->thumbnail_all_frames(DRAWING_THUMB_SIDE);
    // On failure no stamp is stored, so the next frame tries again.
    if (!image || image->width == 0 || image->height == 0) return;
    // The GUI blends straight colours.
    io::unpremultiply_rgba(image->pixels);
    home.thumbs.put_live(card->path, image->width, image->height, image->pixels, stamp);
}

} // namespace

void home_host(main_::App& app, GuiContext& context) {
    auto& screens = app.tool.screens;
    // First start: the level is asked as soon as the language has been chosen, in the touch
    // layout whose bars show the question; a recorded demo never sees it.
    const bool language_settled =
        (app.tool.screens.language_dialog_shown || !i18n::language_unchosen()) && !app.tool.screens.language_dialog_open;
    // Stands before the test for an open home screen, because the question does not depend on that
    // screen. A negative level means none has been set; level_prompt_shown keeps the question from
    // returning in each frame after it has been closed unanswered.
    if (!app.tool.classic_ui && !demo_recording() && store::level() < 0 && !screens.level_prompt_shown &&
        language_settled) {
        open_level_dialog(app);
        screens.level_prompt_shown = true;
    }
    if (!screens.home) return;
    HomeState& home = *screens.home;
    const std::optional<fs::path> current = open_drawing_folder(app);
    // An empty list is read again in each frame, so a first drawing that turns up in the folder
    // appears by itself. A filled list is kept until something else replaces or empties it.
    if (home.entries.empty()) home.entries = docs::list_docs(app.shell.docs_root);
    home.thumbs.poll(context.repaint);
    follow_open_drawing(app, home, current);
    const Rect s = screen_rect();
    const bool escape = escape_pressed();

    if (app.tool.classic_ui) {
        bool open = true;
        OpenWindowAnswers answers;
        // Place and size are set only as the window appears, so the user can move and resize it
        // afterwards. On a screen of 1920 by 1080, 70% and 75% give 1344 by 810, which is limited
        // to 1000 by 760.
        ImGui::SetNextWindowPos(s.centre(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(
            ImVec2(std::min(0.7f * s.width(), 1000.0f), std::min(0.75f * s.height(), 760.0f)),
            ImGuiCond_Appearing);
        ImGui::Begin((i18n::tr("Openen") + "###openen").c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
        register_window(Layer::Middle);
        open_drawing_window(app.shell.docs_root, home, current, answers);
        ImGui::End();
        open_window_result(app, answers, open, escape);
        return;
    }

    HomeAnswers answers;
    begin_area(covering_area("galerij", s));
    // The empty item of full screen size makes the area's content cover the whole screen, starting
    // at its corner, before the home screen is drawn over it.
    ImGui::SetCursorScreenPos(s.min);
    ImGui::Dummy(ImVec2(s.width(), s.height()));
    home_screen(s, current.has_value(), home, app.tool.fullscreen_chosen, current, answers);
    end_area();
    // Runs after end_area, since it may destroy the state that home refers to. The classic branch
    // above keeps the same order.
    home_result(app, answers, escape);
}

void help_host(main_::App& app, GuiContext&) {
    // Whether the window shows depends on this flag alone. The local open only carries the click
    // on the cross out of ImGui.
    if (!app.tool.screens.help_open) return;
    bool open = true;
    ImGui::Begin((i18n::tr("Hulp en sneltoetsen") + "###hulp").c_str(), &open,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize);
    register_window(Layer::Middle);
    help_window(app.shell.docs_root);
    ImGui::End();
    if (!open) app.tool.screens.help_open = false;
}

void upscale_host(main_::App& app, GuiContext&) {
    const auto& offer = app.shell.upscale_offer;
    if (!offer) return;
    std::optional<int> choice;
    // The numbers in the title differ per picture, yet the part from "###" on keeps it the same
    // window for ImGui.
    const std::string title =
        i18n::trf("Klein plaatje (%1$s×%2$s)", offer->picture.width, offer->picture.height) + "###opschalen";
    ImGui::SetNextWindowPos(screen_centre(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // The null pointer leaves out the cross: the question goes away by one of its two buttons.
    ImGui::Begin(title.c_str(), nullptr, FIXED_WINDOW);
    register_window(Layer::Middle);
    upscale_prompt(choice);
    ImGui::End();
    upscale_result(app, choice);
}

void error_host(main_::App& app, GuiContext&) {
    // The notice is both the text and the sign that the window is open. It stays until it is
    // confirmed, and a later error replaces the text in the same window.
    if (!app.tool.notice) return;
    bool ok = false;
    ImGui::SetNextWindowPos(screen_centre(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin((i18n::tr("Er ging iets mis") + "###fout").c_str(), nullptr, FIXED_WINDOW);
    register_window(Layer::Middle);
    error_dialog(*app.tool.notice, ok);
    ImGui::End();
    if (ok) app.tool.notice.reset();
}

void info_host(main_::App& app, GuiContext&) {
    auto& screens = app.tool.screens;
    // Without an open drawing the window is merely not drawn; the flag stays set, so it returns as
    // soon as a drawing is open again.
    if (!screens.info_open || !app.open_doc()) return;
    bool open = true;
    ImGui::SetNextWindowPos(canvas_corner(app), ImGuiCond_Appearing);
    ImGui::Begin((i18n::tr("Over deze tekening") + "###info").c_str(), &open,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize);
    register_window(Layer::Middle);
    drawing_info_window(app.open_doc()->meta, app.drawing_folder());
    ImGui::End();
    if (!open) screens.info_open = false;
}

void quit_host(main_::App& app, GuiContext&) {
    if (!app.shell.quit_error) return;
    const bool backdrop = dialog_backdrop("afsluiten");
    begin_dialog("afsluiten", 440.0f);
    // Gets the text by reference to quit_error, so the prompt must be finished before quit_result
    // may clear it. That is why the answers are kept in button and backdrop until after
    // end_dialog.
    const auto button = quit_prompt(dialog_width(screen_rect().width(), 440.0f), *app.shell.quit_error);
    end_dialog();
    quit_result(app, button, backdrop);
}

} // namespace ui
