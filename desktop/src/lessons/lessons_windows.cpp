// The lesson and teacher windows of a frame: the lesson chooser, the one lesson panel that the
// lesson's state asks for, and the four tips windows, with what their results do.
#include <algorithm>

#include "i18n.h"
#include "imgui.h"
#include "lessons.h"
#include "main.h"
#include "net.h"
#include "kit.h"

namespace lessons {

namespace {

void chooser_window(main_::App& app) {
    LessonState& s = app.lesson_state;
    if (!s.lesson_chooser_open) return;
    const ui::Rect screen = ui::screen_rect();
    const bool backdrop = ui::dialog_backdrop("tekenleraar");
    ui::begin_dialog("tekenleraar", 520.0f);
    const ChooserResult r = lesson_chooser(s, ui::dialog_width(screen.width(), 520.0f), screen.height());
    ui::end_dialog();
    if (backdrop || r.cancel || ui::escape_pressed()) s.lesson_chooser_open = false;
    if (r.stop) {
        s.lesson_chooser_open = false;
        app.stop_lesson();
    }
    if (r.custom) {
        s.lesson_chooser_open = false;
        if (s.teacher.custom_lesson) s.teacher.custom_lesson(app, "");
    }
    if (r.chosen) {
        if (auto lesson = translated_lesson(*r.chosen)) app.start_lesson(std::move(*lesson));
    }
}

ui::FrameStyle step_frame() {
    const bool dark = ui::is_dark();
    const auto premul = [](std::uint32_t rgb, std::uint32_t a) {
        const auto ch = [a](std::uint32_t c) {
            const std::uint32_t t = c * a + 128;
            return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
        };
        return ui::Premul{ch((rgb >> 16) & 255), ch((rgb >> 8) & 255), ch(rgb & 255), static_cast<std::uint8_t>(a)};
    };
    ui::FrameStyle f;
    f.fill = premul(dark ? 0x25221E : 0xF7F3EC, 242);
    f.rounding = 16.0f;
    f.margin_side = 14.0f;
    f.margin_top = 10.0f;
    f.margin_bottom = 12.0f;
    f.outline = 1.0f;
    f.outline_color = dark ? premul(0xFFFFFF, 46) : ui::Premul{4, 3, 3, 31};
    f.shadow = {ImVec2(0.0f, 6.0f), 24.0f, static_cast<std::uint8_t>(dark ? 110 : 50)};
    return f;
}

void lesson_panel(main_::App& app) {
    LessonState& s = app.lesson_state;
    if (!s.lesson) return;
    const ActiveLesson lesson = *s.lesson; // the panels work on this frame's copy
    const ui::Rect screen = ui::screen_rect();
    if (s.lesson_begin_open) {
        const bool backdrop = ui::dialog_backdrop("les-begin");
        ui::begin_dialog("les-begin", 460.0f);
        const bool begun = begin_panel(lesson, ui::dialog_width(screen.width(), 460.0f));
        ui::end_dialog();
        if (begun || backdrop || ui::enter_pressed()) s.lesson_begin_open = false;
    } else if (s.lesson_finished) {
        const bool backdrop = ui::dialog_backdrop("les-klaar");
        ui::begin_dialog("les-klaar", 460.0f);
        int result = finish_panel(lesson, s.lesson_stars, ui::dialog_width(screen.width(), 460.0f));
        ui::end_dialog();
        if (backdrop && result == 0) result = 1;
        apply_finish_result(app, result);
    } else if (!s.lesson_hint) {
        // The teacher's bubble after a demonstration stands where the panel stands; its "Terug
        // naar de les" brings the panel back.
        if (lesson.steps.empty() || app.teacher.demo_bubble != 254) return;
        // At the screen's bottom, and aside only within the canvas's width: the classic
        // layout's side panels stay free.
        const ui::Rect region = ui::free_rect();
        const float width = std::min(region.width() - 24.0f, 360.0f);
        const std::vector<std::vector<Vec2>> lines = ghost_lines_on_screen(app);
        const Vec2 anchor = step_panel_anchor({region.min.x, screen.min.y, region.max.x, screen.max.y},
                                              s.step_panel_size, lines);
        ui::Area area;
        area.id = "lespaneel";
        area.layer = ui::Layer::Foreground;
        area.pos = ImVec2(anchor.x, anchor.y);
        area.pivot = ImVec2(0.5f, 1.0f);
        // While the pointer is over the panel it keeps its place: a size that settles after it
        // opened, a text that changes its width or ghost lines that come and go would otherwise
        // move its buttons from under the pointer, and a click aimed at one would paint.
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        const Vec2 at = s.step_panel_at, size = s.step_panel_size;
        area.place = !(size.x > 0.0f && pointer.x >= at.x && pointer.x < at.x + size.x && pointer.y >= at.y &&
                       pointer.y < at.y + size.y);
        area.width = std::max(1.0f, width - 28.0f);
        area.frame = step_frame();
        ui::begin_area(area);
        const StepPanelResult result = step_panel(s, width);
        // The height the window takes in the next frame, from what it holds now: a panel that
        // grows moves aside in the frame it grows, not a frame later.
        const float next_height = ui::kit::window_next_fit_size().y;
        const ui::Rect taken = ui::end_area();
        s.step_panel_size = {taken.width(), next_height};
        s.step_panel_at = {taken.min.x, taken.min.y};
        apply_step_result(app, result);
    } else {
        const std::string hint = *s.lesson_hint;
        const bool backdrop = ui::dialog_backdrop("les-bijna");
        ui::begin_dialog("les-bijna", 420.0f);
        int result = almost_panel(hint, ui::dialog_width(screen.width(), 420.0f));
        ui::end_dialog();
        if (backdrop && result == 0) result = 1;
        apply_almost_result(app, result);
    }
}

// A titled window with a close button bound to its flag; the body runs while it is open.
template <class Body> void tips_window(std::string_view title, bool& open, float width, Body body) {
    if (!open) return;
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
    bool keep = true;
    // The window keeps its Dutch name as its id, whatever language its title is shown in.
    const std::string shown = i18n::tr(title) + "###" + std::string(title);
    if (ImGui::Begin(shown.c_str(), &keep, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                      (width > 0.0f ? 0 : ImGuiWindowFlags_AlwaysAutoResize))) {
        ui::register_window(ui::Layer::Middle);
        body();
    }
    ImGui::End();
    open = keep;
}

void tips_windows(main_::App& app) {
    LessonState& s = app.lesson_state;
    tips_window("Tips voor beginners", s.beginner_tips_open, 420.0f, [] {
        ImGui::BeginChild("tips", ImVec2(0.0f, 520.0f), false);
        beginner_tips_panel();
        ImGui::EndChild();
    });
    tips_window("Kleurharmonie", s.harmony_open, 0.0f, [&] {
        if (const auto c = harmony_panel(colour_8bit(app.tool.colour))) apply_picked_colour(app, *c, "Kleur gekozen");
    });
    tips_window("Huidskleur", s.skin_tones_open, 0.0f, [&] {
        if (const auto t = skin_panel(s.skin_base, colour_8bit(app.tool.colour)))
            apply_picked_colour(app, t->colour, i18n::trf("%1$s gekozen", i18n::tr(t->name)));
    });
    tips_window("Tutorial (YouTube)", s.tutorial_open, 0.0f, [&] {
        if (const auto address = tutorial_panel(s.tutorial_link)) net::open_url(*address);
    });
}

} // namespace

void apply_step_result(main_::App& app, const StepPanelResult& result) {
    LessonState& s = app.lesson_state;
    if (!s.lesson) return;
    if (result.jump && *result.jump < s.lesson->steps.size()) s.lesson_step = *result.jump;
    if (result.technique && s.teacher.demonstrate) {
        s.back_to_lesson = true;
        s.teacher.demonstrate(app, *result.technique);
    }
    if (result.film) net::open_url(*result.film);
    if (!result.command || !s.lesson) return;
    const std::string& c = *result.command;
    const std::size_t shown = shown_step(s);
    const std::string step_title = shown < s.lesson->steps.size() ? s.lesson->steps[shown].title : "";
    if (c == "stop") {
        app.stop_lesson();
    } else if (c == "klaar") {
        app.check_lesson_step();
    } else if (c == "lijnen") {
        s.lesson_ghost_lines = !s.lesson_ghost_lines;
    } else if (c == "laatzien") {
        // The teacher draws the step's lines on his own layer; the step is judged on the lesson's
        // layer only, so what he draws does not count for it.
        s.lesson_ghost_lines = true;
        std::vector<std::vector<Vec2>> lines;
        if (const CanvasDoc* doc = app.open_doc(); doc && shown < s.lesson->steps.size()) {
            const lesson::Placement place = lesson::guide_transform(doc->meta.width, doc->meta.height);
            for (const std::vector<Vec2>& guide : s.lesson->steps[shown].guides) {
                std::vector<Vec2>& line = lines.emplace_back();
                for (const Vec2& p : guide)
                    line.push_back(place.apply(p));
            }
        }
        if (!s.teacher.trace || !s.teacher.trace(app, lines)) app.toast("Kijk: zo lopen de lijnen van deze stap");
    } else if (c == "vraag") {
        if (s.teacher.ask)
            s.teacher.ask(app, i18n::trf("Les \"%1$s\", stap %2$s: %3$s", s.lesson->title, shown + 1, step_title));
    } else if (c == "meld") {
        if (s.teacher.report)
            s.teacher.report(app, "les", s.lesson->title, i18n::trf("Stap %1$s: %2$s", shown + 1, step_title), "");
    }
}

void apply_finish_result(main_::App& app, int result) {
    if (result < 1) return;
    app.stop_lesson();
    if (result == 2) app.lesson_state.lesson_chooser_open = true;
}

void apply_almost_result(main_::App& app, int result) {
    LessonState& s = app.lesson_state;
    if (result < 1) return;
    s.lesson_hint.reset();
    if (result == 2) advance(s, 0);
}

void lesson_windows(main_::App& app, ui::GuiContext&) {
    chooser_window(app);
    lesson_panel(app);
    tips_windows(app);
}

} // namespace lessons
