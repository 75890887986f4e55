#pragma once
// The harness behind every_window.h: the wrapped draw-list functions, the stages and the runs.
#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <cstdio>
#include <memory>

#include "canvas.h"
#include "demo.h"
#include "docs.h"
#include "engine.h"
#include "fake_system.h"
#include "i18n.h"
#include "layers.h"
#include "main.h"
#include "probe.h"
#include "reference.h"
#include "shot.h"
#include "store.h"
#include "utf8.h"

namespace every_window::detail {

struct Recorder {
    bool on = false;
    // Inside the short AddText, which hands on to the long one.
    bool nested = false;
    std::vector<DrawnText> texts;
};
inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline void record(ImDrawList* list, const ImFont* font, float size, const ImVec2& pos, ImU32 colour,
                   const char* begin, const char* end, float wrap, const ImVec4* fine_clip) {
    Recorder& r = recorder();
    if (!r.on || r.nested || !begin) return;
    if (!end) end = begin + std::char_traits<char>::length(begin);
    if (begin == end || (colour & IM_COL32_A_MASK) == 0) return;
    if (!font) font = ImGui::GetFont();
    if (size == 0.0f) size = ImGui::GetFontSize();
    DrawnText t;
    t.text.assign(begin, end);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
    t.rect = {pos, ImVec2(pos.x + extent.x, pos.y + extent.y)};
    t.clip = {list->GetClipRectMin(), list->GetClipRectMax()};
    if (fine_clip) {
        t.clip.min = ImVec2(std::max(t.clip.min.x, fine_clip->x), std::max(t.clip.min.y, fine_clip->y));
        t.clip.max = ImVec2(std::min(t.clip.max.x, fine_clip->z), std::min(t.clip.max.y, fine_clip->w));
    }
    t.size = size;
    const std::string_view s = t.text;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        i += d.size;
        if (d.cp < 0x20 || d.cp == 0x7F) continue;
        if (!font->FindGlyphNoFallback(static_cast<ImWchar>(d.cp)) && t.missing.find(d.cp) == std::u32string::npos)
            t.missing.push_back(d.cp);
    }
    t.window = list->_OwnerName ? list->_OwnerName : "";
    r.texts.push_back(std::move(t));
}

// A fresh folder of a short name in the temporary folder, removed afterwards: the drawing's
// folder shows in the windows, and a test's long name in it would be cut where a user's is not.
struct ShortFolder {
    std::filesystem::path path;
    ShortFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "alle-vensters-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name;
    }
    ~ShortFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ShortFolder(const ShortFolder&) = delete;
    ShortFolder& operator=(const ShortFolder&) = delete;
};

// The program's fonts, built once for all the runs of the process.
inline void keep_fonts() {
    static ui::KeptFonts fonts;
}

inline const gpu::GpuContext& gpu_context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

constexpr std::uint32_t WIDTH = 1600, HEIGHT = 1000;
constexpr std::uint32_t CANVAS_WIDTH = 1200, CANVAS_HEIGHT = 800;
constexpr int FRAMES = 24;

// Windows drawn over another window's text: a dialog's backdrop or a screen over (nearly) the
// whole display puts what lies behind it away on purpose, as do menus, pop-ups and tooltips; a
// window with a title is a dialog the user can move. Over a text, only a bar or panel without
// a title hides it by a fault of the layout.
inline bool hides_on_purpose(const ui::probe::Window& w, ImVec2 display) {
    constexpr ImGuiWindowFlags PUT_OVER = ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup |
                                          ImGuiWindowFlags_Modal | ImGuiWindowFlags_ChildMenu;
    return (w.flags & PUT_OVER) || w.size.x * w.size.y >= 0.9f * display.x * display.y;
}
inline bool covers_by_chance(const ui::probe::Window& w) {
    return !(w.flags & ImGuiWindowFlags_NoBackground) && (w.flags & ImGuiWindowFlags_NoTitleBar);
}

// The texts of one stage's last frame, each with its window's facts.
inline std::vector<DrawnText> run_stage(const Stage& stage, float scale, Layout layout) {
    ShortFolder work;
    Engine engine = Engine::new_(gpu_context());
    if (!engine.new_document(i18n::tr("Bloem in de wei"), CANVAS_WIDTH, CANVAS_HEIGHT, docs::new_doc_dir(work.path)))
        return {};
    (void)engine.add_layer();
    std::vector<DrawnText> out;
    {
        main_::App app(work.path);
        app.engine = std::move(engine);
        app.reload_brushes();
        app.shell.window_ready = true;
        app.tool.classic_ui = layout == Layout::Classic;
        app.tool.screens.language_dialog_shown = true;
        ui::set_dark(false);
        ui::apply_style(app.shell.gui);
        app.demo.anchors = std::make_shared<demo::DemoAnchors>();
        auto frames =
            demo::OffscreenFrames::create(app, gpu_context(), WIDTH, HEIGHT, scale, "alle-vensters", "uitlezen");
        if (!frames) return {};
        app.update_title();
        Recorder& r = recorder();
        for (int i = 0; i < FRAMES; ++i) {
            if (i == 2 && stage.open) stage.open(app);
            r.on = i == FRAMES - 1;
            r.texts.clear();
            const bool resized = (*frames)->run_ui(i * 0.1, 0.1f, {});
            r.on = false;
            if (resized || main_::canvas_view_due(*app.engine)) (*frames)->render_canvas();
        }
        out = std::move(r.texts);
        r.texts.clear();
        ui::CurrentGui current(app.shell.gui.imgui);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // The windows back to front, as the toolkit keeps them.
        std::vector<ui::probe::Window> shown;
        for (ui::probe::Window& w : ui::probe::windows())
            if (w.active) shown.push_back(std::move(w));
        for (DrawnText& t : out) {
            t.stage = stage.name;
            const auto own = std::ranges::find(shown, t.window, &ui::probe::Window::name);
            if (own == shown.end()) continue;
            // The text scrolls with its window and with each window around it (a child window
            // "A/B" lies in "A"). Only a window with a horizontal scroll bar scrolls sideways; any
            // window whose content is taller scrolls with the wheel unless it says it does not.
            for (std::string name = t.window;;) {
                const auto w = std::ranges::find(shown, name, &ui::probe::Window::name);
                if (w != shown.end()) {
                    t.scrolls_x |= w->content_size.x > w->inner.width() + 0.5f &&
                                   (w->flags & (ImGuiWindowFlags_HorizontalScrollbar |
                                                ImGuiWindowFlags_AlwaysHorizontalScrollbar));
                    t.scrolls_y |= w->content_size.y > w->inner.height() + 0.5f &&
                                   !(w->flags & ImGuiWindowFlags_NoScrollWithMouse);
                }
                const std::size_t slash = name.rfind('/');
                if (slash == std::string::npos) break;
                name.resize(slash);
            }
            for (auto over = own + 1; over != shown.end(); ++over) {
                if (over->name.starts_with(own->name + "/")) continue;
                const ui::Rect w = over->rect();
                const ImVec2 lo(std::max(w.min.x, t.rect.min.x), std::max(w.min.y, t.rect.min.y));
                const ImVec2 hi(std::min(w.max.x, t.rect.max.x), std::min(w.max.y, t.rect.max.y));
                if (hi.x - lo.x <= 1.0f || hi.y - lo.y <= 1.0f) continue;
                t.topmost = false;
                // Behind a dialog's backdrop or a screen over everything the text is put away on
                // purpose; a child window ("A/B" in "A") covers as its root window does.
                auto root = shown.end();
                if (over->flags & ImGuiWindowFlags_ChildWindow)
                    root = std::ranges::find(shown, over->name.substr(0, over->name.find('/')),
                                             &ui::probe::Window::name);
                const ui::probe::Window& cover = root != shown.end() ? *root : *over;
                if (hides_on_purpose(cover, display)) break;
                if (covers_by_chance(cover)) {
                    t.covered_by = over->name;
                    break;
                }
            }
        }
        frames->reset();
    }
    return out;
}

inline void queue_tool(main_::App& app, tools::ToolAction action) {
    app.queue_action(main_::Action::Tool{std::move(action)});
}

} // namespace every_window::detail

// The draw list's two text functions, linked wrapped (`brimlet_record_drawn_text`): the long one
// is what every toolkit text and the kit's labels call; the short one hands on to it inside the
// toolkit, where the wrapping does not reach.
extern "C" {
void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList*, const ImFont*, float,
                                                                           const ImVec2&, ImU32, const char*,
                                                                           const char*, float, const ImVec4*);
void __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList*, const ImVec2&, ImU32, const char*, const char*);

[[gnu::used]] inline void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(
    ImDrawList* list, const ImFont* font, float size, const ImVec2& pos, ImU32 colour, const char* begin,
    const char* end, float wrap, const ImVec4* fine_clip) {
    every_window::detail::record(list, font, size, pos, colour, begin, end, wrap, fine_clip);
    __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(list, font, size, pos, colour, begin, end,
                                                                       wrap, fine_clip);
}

[[gnu::used]] inline void __wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList* list, const ImVec2& pos,
                                                                           ImU32 colour, const char* begin,
                                                                           const char* end) {
    every_window::detail::record(list, nullptr, 0.0f, pos, colour, begin, end, 0.0f, nullptr);
    auto& r = every_window::detail::recorder();
    r.nested = true;
    __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(list, pos, colour, begin, end);
    r.nested = false;
}
}

namespace every_window {

inline bool DrawnText::cut(float slack) const {
    const bool x = rect.min.x < clip.min.x - slack || rect.max.x > clip.max.x + slack;
    const bool y = rect.min.y < clip.min.y - slack || rect.max.y > clip.max.y + slack;
    return (x && !scrolls_x) || (y && !scrolls_y);
}

inline std::vector<Stage> stages(Layout layout) {
    using detail::queue_tool;
    using tools::Tool;
    using tools::ToolAction;
    std::vector<Stage> s;
    s.push_back({"gewoon", {}});
    // The side sheets of the touch layout and the panels' specials of both.
    for (const char* card : {"acties", "aanpassen", "extras", "delen", "instellingen", "kleur", "penselen", "lagen",
                             "leraar", "stickers", "meer", "lagen-opties", "zwevende-kleur", "penseel-editor",
                             "paletten"}) {
        const auto panel = shot::card_side_panel(card);
        const bool special = std::string_view(card).ends_with("-opties") || std::string_view(card) == "zwevende-kleur" ||
                             std::string_view(card) == "penseel-editor" || std::string_view(card) == "paletten";
        if (layout == Layout::Classic && !special) continue;
        s.push_back({std::string("--card ") + card, [card = std::string(card), panel](main_::App& app) {
                         shot::stage_card_specials(app, card);
                         if (!panel || app.tool.classic_ui) return;
                         app.tool.sheet.open = panel->sheet;
                         if (const auto rect = demo::anchor(app.demo.anchors, panel->anchor))
                             app.tool.sheet.anchor = *rect;
                     }});
    }
    std::vector<std::string> modes = {"vullen", "selecteren", "transformeren", "verloop",     "vervormen",
                                      "klonen", "vormen",     "warp",          "hoek-slepen", "tekenhulp"};
    for (std::size_t n = 0; n < engine::ADJUST_KIND_COUNT; ++n)
        modes.push_back("aanpassen:" + std::to_string(n));
    for (const std::string& mode : modes)
        s.push_back({"--mode " + mode, [mode](main_::App& app) { shot::stage_mode(app, mode); }});
    for (const char* dialog : {"galerij", "tekenleraar", "les-begin", "les-bijna", "les-klaar", "les-paneel"})
        s.push_back({std::string("--dialog ") + dialog,
                     [dialog = std::string(dialog)](main_::App& app) { app.shot_stage(dialog); }});
    for (std::string_view scene : shot::showcase_scene_names())
        s.push_back({"--dialog " + std::string(scene),
                     [scene = std::string(scene)](main_::App& app) { shot::showcase_scene(app, scene); }});
    for (std::string_view game : shot::showcase_game_ids())
        s.push_back({"--game " + std::string(game),
                     [game = std::string(game)](main_::App& app) { shot::showcase_game(app, game); }});
    // The windows of the frame's table that none of the above opens.
    s.push_back({"help", [](main_::App& app) { app.tool.screens.help_open = true; }});
    s.push_back({"info", [](main_::App& app) { app.tool.screens.info_open = true; }});
    s.push_back({"woordenlijst", [](main_::App& app) { app.tool.bars.word_list_open = true; }});
    s.push_back({"tekst", [](main_::App& app) { app.tool.text_tool_request = true; }});
    s.push_back({"nieuwe-tekening", [](main_::App& app) { app.tool.screens.new_drawing = ui::NewDrawingDialog{}; }});
    s.push_back({"taal", [](main_::App& app) { app.tool.screens.language_dialog_open = true; }});
    s.push_back({"papier", [](main_::App& app) { canvas::open_dialog(app.tool.resize); }});
    s.push_back({"laagstijl", [](main_::App& app) {
                     if (app.open_doc()) layers::open_style_dialog(app.style_dialog, app.open_doc()->meta.active_layer);
                 }});
    s.push_back({"animatie", [](main_::App& app) { app.queue_action(main_::Action::ToggleAnimation{}); }});
    s.push_back({"voorbeeld", [](main_::App& app) {
                     app.reference.emplace();
                     std::vector<std::uint8_t> pixels(64 * 48 * 4, 200);
                     reference::set_image(*app.reference, 64, 48, std::move(pixels));
                 }});
    s.push_back({"samen", [](main_::App& app) { app.together.lobby_open = true; }});
    return s;
}

inline std::vector<DrawnText> collect(std::string_view language, float scale, Layout layout,
                                      const std::vector<Stage>& only) {
    detail::ShortFolder home;
    FakeSystem system;
    system.set("HOME", (home.path / "home").string());
    system.set("XDG_DATA_HOME", (home.path / "data").string());
    system.set("XDG_CONFIG_HOME", (home.path / "config").string());
    system.set("XDG_CACHE_HOME", (home.path / "cache").string());
    system.set("DABO_LANG", std::string(language));
    store::reset_for_test();
    i18n::reset_for_test();
    store::keep_stored_in_memory();
    detail::keep_fonts();
    std::vector<DrawnText> out;
    for (const Stage& stage : only.empty() ? stages(layout) : only) {
        auto texts = detail::run_stage(stage, scale, layout);
        out.insert(out.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    }
    store::reset_for_test();
    i18n::reset_for_test();
    return out;
}

inline std::string describe(const DrawnText& t) {
    char where[160];
    std::snprintf(where, sizeof where, " at (%.0f,%.0f)-(%.0f,%.0f) in (%.0f,%.0f)-(%.0f,%.0f)", t.rect.min.x,
                  t.rect.min.y, t.rect.max.x, t.rect.max.y, t.clip.min.x, t.clip.min.y, t.clip.max.x, t.clip.max.y);
    std::string s = t.stage + " | " + t.window + " | \"" + t.text + "\"" + where;
    if (!t.missing.empty()) {
        s += " lacks";
        for (char32_t c : t.missing) {
            char code[16];
            std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
            s += code;
        }
    }
    if (!t.covered_by.empty()) s += " under " + t.covered_by;
    return s;
}

} // namespace every_window
