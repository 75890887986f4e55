// The demonstrations on screen: the tap catcher that places one, the frame's playback step and
// the teacher's bubble afterwards.
#include <algorithm>

#include "ai.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "teacher.h"

namespace teacher {

namespace {

// Links the demonstrations to the frame: demo_frame shows a tap catcher while a technique is
// pending, advances a running demonstration and shows the bubble only when none is running. The
// shared state is in app.teacher, where demo_bubble holds a technique's index for the card after
// its demonstration, 254 for hidden and 255 for the menu. A tap is converted to canvas coordinates
// and starts the playback that later frames continue. Pressed pills are noted while the bubble is
// laid out and acted on once its area is closed.
constexpr float GAP = 6.0f;

// Scales each channel by the alpha in whole numbers: 0x23 at alpha 242 is 35 * 242 / 255 = 33.
ui::Premul premul(std::uint32_t rgb, std::uint8_t a) {
    auto ch = [a](std::uint32_t v) { return static_cast<std::uint8_t>((v & 0xFF) * a / 255); };
    return {ch(rgb >> 16), ch(rgb >> 8), ch(rgb), a};
}

// Text at a size and colour, wrapped to the area's width.
void line(ui::FontSpec f, std::string_view text, ui::Premul colour, float width) {
    const std::string shown = ui::kit::drawable(std::string(text));
    // The wrap position is measured within the window, not from the cursor, so the cursor's x is
    // added to the width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::PushFont(ui::font(f.family, f.size).first);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(colour));
    // Takes the text literally, so a percent sign in a translation is not read as a format.
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
}

// Wrapping rows of pills: the next goes beside the last one when it fits, else below.
struct Flow {
    // The right edge in screen coordinates, fixed on construction; a Flow has to be made while the
    // cursor is still at the start of its first row.
    float right;
    bool first = true;
    Flow() : right(ImGui::GetCursorScreenPos().x + std::max(1.0f, ImGui::GetContentRegionAvail().x)) {}
    // Only moves the cursor, so it must be called just before its pill is drawn.
    void next(std::string_view text) {
        const float width = ui::text_size({ui::Family::Proportional, 14.0f}, text).x + 24.0f;
        if (!first) {
            ImGui::SameLine(0.0f, GAP);
            // SameLine has already put the cursor after the last pill, and this takes it back when
            // the next would stick out: at 250 with a width of 80 and an edge at 300, the pill
            // starts a new row.
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        first = false;
    }
};

// While a technique waits: a transparent catcher over the whole screen with a crosshair.
void tap_catcher(main_::App& app) {
    TeacherState& t = app.teacher;
    const ui::Rect s = ui::screen_rect();
    ui::begin_area(ui::covering_area("leraar-tik", s));
    ImGui::SetCursorScreenPos(s.min);
    const ui::Response r = ui::kit::sense("##leraar-tik", ImVec2(s.width(), s.height()), true);
    // A right click on the catcher cancels, like Escape.
    const bool secondary = r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    if (r.hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_None);
        const ImVec2 p = ImGui::GetIO().MousePos;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImU32 c = ui::straight(ui::text_color());
        dl->AddLine(ImVec2(p.x - 12.0f, p.y), ImVec2(p.x + 12.0f, p.y), c, 1.5f);
        dl->AddLine(ImVec2(p.x, p.y - 12.0f), ImVec2(p.x, p.y + 12.0f), c, 1.5f);
        dl->AddCircle(p, 5.0f, c, 16, 1.5f);
    }
    // Closed before the returns below, so begin_area has its partner on each path.
    ui::end_area();
    if (ui::escape_pressed() || secondary) {
        t.pending_technique = NoTechnique;
        return;
    }
    if (!r.clicked) return;
    // Copied before it is cleared, and cleared before anything can fail: one tap is used up by one
    // attempt, also when no document is open.
    const auto technique = static_cast<TeacherTechnique>(t.pending_technique);
    t.pending_technique = NoTechnique;
    if (!app.open_doc()) return;
    const ImVec2 p = ImGui::GetIO().MousePos;
    const float ppp = app.shell.pixels_per_point;
    // The mouse position is in points. At 1.5 pixels per point, x 200 is pixel 300, and with the
    // canvas starting at 60 that is view pixel 240.
    const Vec2 canvas = app.engine->screen_to_canvas(
        Vec2{p.x * ppp - app.shell.canvas_origin_x, p.y * ppp - app.shell.canvas_origin_y});
    teacher_demonstrate(app, technique, canvas.x, canvas.y);
}

} // namespace

// `clicked` is written only on a click, so several rows can share one variable. It views the key's
// own characters, which must outlive the row; the keys in this file are literals.
void choice_row(std::span<const Choice> entries, std::string_view& clicked) {
    Flow flow;
    for (const Choice& c : entries) {
        const std::string label = i18n::tr(c.label);
        flow.next(label);
        // The key serves as the id, so pills stay distinct even if two labels are equal.
        ImGui::PushID(c.key.data(), c.key.data() + c.key.size());
        const ui::Response r = ui::pill_button(c.label, false, c.primary, true, false);
        ImGui::PopID();
        if (ui::demo_recording()) ui::demo_anchor("leraar:" + std::string(c.key), r.rect);
        if (r.clicked) clicked = c.key;
    }
}

// The index is the technique's value, and without a click `chosen` keeps what the caller put in.
void bubble_technique_pills(std::uint8_t& chosen) {
    Flow flow;
    for (std::size_t i = 0; i < TECHNIQUE_COUNT; ++i) {
        const TechniqueLabel& label = technique_labels()[i];
        const std::string text = std::string(label.symbol) + "  " + i18n::tr(label.title);
        flow.next(text);
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(text, false, false, true, false).clicked) chosen = static_cast<std::uint8_t>(i);
        ImGui::PopID();
    }
}

void run_bubble_choice(main_::App& app, std::string_view key) {
    TeacherState& t = app.teacher;
    // These only hide the bubble. The example layer and example_pending stay as they are, so the
    // menu can still offer to remove or keep the drawing.
    if (key == "zelf" || key == "les" || key == "sluiten") {
        t.demo_bubble = 254;
    } else if (key == "nog") {
        // Neither a technique's index nor 254, so the menu appears in place of the card.
        t.demo_bubble = 255;
    } else if (key == "vraag") {
        t.demo_bubble = 254;
        ai::ask_teacher(app, "");
    } else if (key == "weg" || key == "houden") {
        if (app.open_doc() && t.example_layer) {
            // Both choices lift the lock; a kept example stays behind as an unlocked layer under
            // its new name.
            app.engine->set_layer_locked(*t.example_layer, false);
            if (key == "weg") {
                app.engine->delete_layer(*t.example_layer);
                // Goes back to the layer used before the demonstration, now that the example layer
                // is deleted.
                if (t.previous_active_layer) app.engine->set_active_layer(*t.previous_active_layer);
            } else {
                app.engine->set_layer_props(*t.example_layer, std::string("Leraar (voorbeeld)"), std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, true);
            }
            app.request_redraw();
        }
        // Forgetting the id makes the next demonstration create a new layer, so it does not draw
        // over an example that was kept.
        t.example_layer.reset();
        t.example_pending = false;
        t.demo_bubble = 254;
        app.toast(key == "weg" ? "Voorbeeld weggehaald" : "Voorbeeld gehouden op de laag \"Leraar (voorbeeld)\"");
    }
}

void teacher_demo_bubble(main_::App& app) {
    TeacherState& t = app.teacher;
    if (t.demo_bubble == 254) return;
    const bool dark = ui::is_dark();
    const ui::Rect free = ui::free_rect();
    const float w = std::min(free.width() - 24.0f, 360.0f);
    // The text width without the two side margins of 14: a bubble of 360 leaves 332. The minimum
    // of 1 covers a very narrow screen.
    const float inner = std::max(w - 28.0f, 1.0f);
    ui::Area area;
    area.id = "leraarpaneel";
    area.layer = ui::Layer::Foreground;
    area.pos = ImVec2(free.centre().x, free.max.y - 16.0f);
    // The position is the bubble's bottom centre, so longer text makes it grow upwards.
    area.pivot = ImVec2(0.5f, 1.0f);
    area.width = inner;
    ui::FrameStyle frame;
    frame.fill = premul(dark ? 0x23201C : 0xEAE7E0, 242);
    frame.outline = 1.0f;
    frame.outline_color = dark ? premul(0xFFFFFF, 46) : premul(0x000000, 31);
    frame.rounding = 16.0f;
    frame.margin_side = 14.0f;
    frame.margin_top = 10.0f;
    frame.margin_bottom = 12.0f;
    frame.shadow = {ImVec2(0.0f, 6.0f), 24.0f, static_cast<std::uint8_t>(dark ? 110 : 50)};
    area.frame = frame;
    ui::begin_area(area);
    // An invisible item of full width keeps the bubble from shrinking to its text.
    ImGui::Dummy(ImVec2(inner, 0.0f));
    std::string_view key;
    std::uint8_t chosen = NoTechnique;
    const bool back = app.lesson_state.back_to_lesson;
    if (t.demo_bubble < TECHNIQUE_COUNT) {
        const TechniqueInfo info = technique_info(static_cast<TeacherTechnique>(t.demo_bubble));
        // The technique's title stays Dutch here.
        line(ui::serif_font(18.0f), "🧑‍🏫 " + std::string(info.title), ui::text_color(), inner);
        line({ui::Family::Proportional, 13.0f},
             i18n::tr("Probeer het nu zelf, naast mijn voorbeeld. Mijn laag \"Leraar\" staat vast, dus je tekent er "
                      "niet per ongeluk op."),
             ui::grey_color(), inner);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        // The last pill depends on where the user came from: back to the lesson, or on to the menu
        // for another technique.
        const Choice choices[] = {{"zelf", uitext::nl("Zelf proberen"), true},
                                  {"weg", uitext::nl("Weghalen"), false},
                                  {"houden", uitext::nl("Houden"), false},
                                  back ? Choice{"les", uitext::nl("Terug naar de les"), false}
                                       : Choice{"nog", uitext::nl("Nog iets voordoen"), false}};
        choice_row(choices, key);
    } else {
        line(ui::serif_font(18.0f), i18n::tr("🧑‍🏫 De leraar staat achter je"), ui::text_color(),
             inner);
        line({ui::Family::Proportional, 13.0f},
             i18n::tr("Vraag iets, of laat iets voordoen: tik op een techniek en dan op de plek waar ik het mag laten "
                      "zien."),
             ui::grey_color(), inner);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        const Choice ask[] = {{"vraag", uitext::nl("💬 Vraag iets"), true}};
        choice_row(ask, key);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        {
            const ui::FontSpec f = ui::medium_font(12.0f);
            const std::string caption = ui::kit::drawable(i18n::tr("DOE HET VOOR"));
            ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, ImGui::GetCursorScreenPos(),
                                                ui::straight(ui::grey_color()), caption.c_str(),
                                                caption.c_str() + caption.size());
            // AddText does not move the cursor, so the caption's space is reserved here; otherwise
            // the pills would be drawn over it.
            ImGui::Dummy(ui::text_size(f, caption));
        }
        bubble_technique_pills(chosen);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        const Choice pending[] = {{"weg", uitext::nl("Weghalen"), false},
                                  {"houden", uitext::nl("Houden"), false},
                                  {"sluiten", uitext::nl("Sluiten"), false}};
        const Choice closing[] = {{"sluiten", uitext::nl("Sluiten"), false}};
        // Removing and keeping are offered only while a finished example still awaits that
        // decision.
        if (t.example_pending)
            choice_row(pending, key);
        else
            choice_row(closing, key);
    }
    ui::end_area();
    // Choosing a technique hides the bubble and waits for a tap, except for Mix, which leaves the
    // menu open.
    if (chosen != NoTechnique) choose_teacher_demo(app, static_cast<TeacherTechnique>(chosen));
    if (!key.empty()) run_bubble_choice(app, key);
}

void demo_frame(main_::App& app) {
    TeacherState& t = app.teacher;
    // Comes first, so a tap that starts a demonstration gets its first playback step in the same
    // frame.
    if (t.pending_technique != NoTechnique) tap_catcher(app);
    if (t.teacher_demo) {
        // Playback moves only when a frame is drawn, so each step asks for the next one.
        app.request_redraw();
        advance_demo(app);
    }
    // teacher_demo is tested again because advance_demo may just have finished it, and the card
    // can then appear at once.
    if (t.demo_bubble != 254 && !t.teacher_demo) teacher_demo_bubble(app);
}

} // namespace teacher
