// The bodies of the lesson panels (begin, step, almost, finish), the lesson chooser, and the
// ghost lines over the canvas.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "i18n.h"
#include "imgui.h"
#include "kit.h"
#include "lessons.h"
#include "main.h"
#include "stars.h"
#include "utf8.h"

namespace lessons {

namespace {

// A text at a size in a family, wrapped to the available width, as one item.
void wrapped(ui::Family family, float size, ui::Premul colour, std::string_view text) {
    const std::string shown = ui::kit::drawable(text);
    ImFont* f = ui::font(family, size).first;
    // At least 1, because ImGui takes a wrap width of 0 as no wrapping and the text would run on
    // past the edge.
    const float wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const char* begin = shown.c_str();
    const char* end = begin + shown.size();
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(f, size, pos, ui::straight(colour), begin, end, wrap);
    // Drawing into the draw list does not move the cursor; the Dummy claims the measured space, so
    // that the next item lands below the text.
    ImGui::Dummy(ImVec2(std::max(extent.x, 1.0f), extent.y));
}

void gap(float points) {
    ImGui::Dummy(ImVec2(0.0f, points));
}

// Lays the next item beside the last one while it fits into the row, else on a new row.
struct WrapRow {
    float right = 0.0f; // the row's right edge on screen
    float spacing = 0.0f;
    bool first = true;
    // Call this right before submitting an item, as it reads the rectangle of the last one. With
    // right at 300, spacing 4 and the last item ending at 250, a width of 46 stays on the row and
    // 47 starts a new one.
    void before(float width) {
        if (!first) {
            const float end = ImGui::GetItemRectMax().x + spacing + width;
            if (end <= right) ImGui::SameLine(0.0f, spacing);
        }
        first = false;
    }
};

// Takes the untranslated text and measures its translation, because WrapRow needs the width before
// the pill is drawn.
float pill_width(std::string_view text, bool medium) {
    const ui::FontSpec f = medium ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
    return ui::text_size(f, i18n::tr(text)).x + 24.0f;
}

constexpr std::string_view SHORT_HOST = "youtu.be";
constexpr std::string_view MAIN_HOST = "youtube.com";

bool id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Tests the form only: a match does not mean that such a video exists.
bool is_id(std::string_view s) {
    return s.size() == 11 && std::ranges::all_of(s, id_char);
}

// A heading whose stars (the grade's text within it) are painted at the heading's size: the
// star characters of the font are too small for a child to count.
void heading_with_stars(const std::string& text, std::uint8_t grade) {
    constexpr float SIZE = 20.0f;
    const std::string marks = stars_text(grade);
    // The stars are looked up in the finished text, since a translation may put them anywhere in
    // the sentence. If they are not found, the text is shown as a plain heading.
    const std::size_t at = text.find(marks);
    if (at == std::string::npos) {
        ui::heading(text);
        return;
    }
    const ImU32 colour = ui::straight(ui::text_color());
    // Kept from before the first piece, so that the text after the stars can return to the same
    // height.
    const float top = ImGui::GetCursorScreenPos().y;
    const float line = ui::text_size(ui::medium_font(SIZE), "Ag").y;
    const std::string before = text.substr(0, at), after = text.substr(at + marks.size());
    if (!before.empty()) {
        ui::label(ui::Family::Medium, SIZE, colour, before);
        ImGui::SameLine(0.0f, 0.0f);
    }
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + std::max(0.0f, (line - SIZE) / 2.0f)));
    double fills[3];
    for (std::uint8_t i = 0; i < 3; ++i)
        fills[i] = i < grade ? 1.0 : 0.0;
    stars::paint_row(fills, SIZE);
    if (!after.empty()) {
        ImGui::SameLine(0.0f, 0.0f);
        // Undoes the lowering of the stars, which SameLine would otherwise carry over to the rest
        // of the text.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
        ui::label(ui::Family::Medium, SIZE, colour, after);
    }
    gap(10.0f);
}

} // namespace

// Accepts a bare id or a link holding one. The markers are tried in order, and one that is not
// followed by a valid id gives way to the next; nullopt comes only after all three have failed.
// Only the first occurrence of each marker is looked at.
std::optional<std::string> video_id(std::string_view entry) {
    const std::string_view t = utf8::trim_blanks(entry);
    if (is_id(t)) return std::string(t);
    const std::string short_marker = std::string(SHORT_HOST) + "/";
    for (const std::string_view marker : {std::string_view("v="), std::string_view(short_marker),
                                          std::string_view("/embed/")}) {
        const std::size_t at = t.find(marker);
        if (at == std::string_view::npos) continue;
        std::string_view rest = t.substr(at + marker.size());
        // Without this cut the start of a second marker could pass as part of the id. In
        // "v=0123456789v=" the first eleven characters would be "0123456789v"; after the cut ten
        // are left and the entry is refused.
        if (const std::size_t again = rest.find(marker); again != std::string_view::npos)
            rest = rest.substr(0, again);
        // Only the first eleven characters are tested, so parameters behind the id, such as
        // "&t=5", do no harm.
        if (rest.size() >= 11 && is_id(rest.substr(0, 11))) return std::string(rest.substr(0, 11));
    }
    return std::nullopt;
}

// Expects an id as video_id returns it; its letters, digits, "-" and "_" need no escaping in the
// query.
std::string watch_url(std::string_view id) {
    return "https://www." + std::string(MAIN_HOST) + "/watch?v=" + std::string(id);
}

std::string tutorial_search_url() {
    return "https://www." + std::string(MAIN_HOST) + "/results?search_query=tekenen+voor+beginners";
}

bool is_youtube_link(std::string_view t) {
    constexpr std::string_view scheme = "https://";
    if (t.size() <= 7 || !t.starts_with(scheme)) return false;
    const std::string_view after = t.substr(scheme.size());
    // The host ends at the first "#", "/" or "?". A port or user name before that stays part of
    // it, and the comparison below then fails.
    const std::string_view host_raw = after.substr(0, after.find_first_of("#/?"));
    if (host_raw.empty()) return false;
    std::string host(host_raw);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string main(MAIN_HOST);
    // Whole hosts are compared, not endings, so a longer name that merely ends in the main host is
    // turned down. Another subdomain has to be added here by name.
    if (host != SHORT_HOST && host != main && host != "www." + main && host != "m." + main &&
        host != "music." + main)
        return false;
    // No white space anywhere, Unicode's included.
    for (std::size_t i = 0; i < t.size();) {
        const utf8::Decoded d = utf8::decode(t, i);
        i += d.size;
        const char32_t c = d.cp;
        if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
            (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
            c == 0x3000)
            return false;
    }
    return true;
}

bool begin_panel(const ActiveLesson& lesson, float width) {
    ImGui::PushItemWidth(width - 48.0f);
    ui::heading(lesson.title);
    // The lesson's layer by the name it has in the layer list.
    ui::hint_text(i18n::trf("%1$s\n\nTeken de rode spooklijnen na op de laag \"%2$s\". Tik op Klaar als een "
                            "stap af is; Brimlet kijkt mee.",
                            lesson.intro, layer_name(lesson)));
    const std::string_view labels[] = {"Beginnen"};
    const std::string_view ids[] = {"les:begin"};
    // With one button, any value at all means that it was pressed.
    const bool begun = ui::dialog_buttons(labels, ids).has_value();
    ImGui::PopItemWidth();
    return begun;
}

// Only 3 and 2 stars have a text of their own; every other count, 0 included, gets the last one.
std::string finish_text(const ActiveLesson& lesson, std::uint8_t stars) {
    // The lesson's layer by the name it has in the layer list.
    if (stars == 3)
        return i18n::trf("Geweldig gedaan! Je tekening is helemaal van jou. Inkleuren? Maak een laag onder \"%1$s\" "
                         "en kleur daar.",
                         layer_name(lesson));
    return i18n::tr(stars == 2 ? "Mooi gedaan! Nog een keer proberen maakt het steeds makkelijker."
                               : "Je hebt hem af, en dat telt. Probeer hem gerust nog een keer: elke keer gaat het "
                                 "beter.");
}

// Returns 0 while nothing is pressed, 2 for another lesson and 1 for removing the ghost lines.
// These codes are not the button indexes: index 0 gives 2 and index 1 gives 1.
int finish_panel(const ActiveLesson& lesson, std::uint8_t stars, float) {
    // The stars in the text and the grade passed along must come from the same count, or
    // heading_with_stars cannot find them to paint over.
    heading_with_stars(i18n::trf("Les klaar: %1$s  %2$s", lesson.title, stars_text(stars)), stars);
    ui::hint_text(finish_text(lesson, stars));
    const std::string_view labels[] = {"Nog een les", "Spooklijnen weg"};
    const std::string_view ids[] = {"", "les:weg"};
    const auto pressed = ui::dialog_buttons(labels, ids);
    if (!pressed) return 0;
    return *pressed == 0 ? 2 : 1;
}

// Uses the same kind of codes as finish_panel: 0 for no press, 2 for going on anyway and 1 for
// drawing further.
int almost_panel(std::string_view hint, float) {
    ui::heading("Bijna");
    ui::hint_text(hint);
    const std::string_view labels[] = {"Toch volgende", "Verder tekenen"};
    const std::string_view ids[] = {"les:toch", ""};
    const auto pressed = ui::dialog_buttons(labels, ids);
    if (!pressed) return 0;
    return *pressed == 0 ? 2 : 1;
}

namespace {

// Draws one chip per step and puts the index of a clicked one in out.jump; steps still ahead can
// be clicked as well. Here s is the index of the step being shown.
void step_chips(const ActiveLesson& lesson, std::size_t s, float right, StepPanelResult& out) {
    const bool dark = ui::is_dark();
    WrapRow row{right, 4.0f};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    for (std::size_t i = 0; i < lesson.steps.size(); ++i) {
        const char* mark = i < s ? "✓" : i == s ? "▶" : "○";
        const std::string text = std::string(mark) + " " + lesson.steps[i].title;
        const ui::FontSpec f = i == s ? ui::medium_font(12.0f) : ui::FontSpec{ui::Family::Proportional, 12.0f};
        const ImVec2 ts = ui::text_size(f, text);
        // Leaves 8 points at either side and 4 above and below. The offset at which the text is
        // drawn further down has to match.
        const ImVec2 size(ts.x + 16.0f, ts.y + 8.0f);
        row.before(size.x);
        // The chips share one label, so the step's index on the ID stack is what keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        const ui::Response r = ui::kit::sense("##stap", size, true);
        ImGui::PopID();
        ui::Premul fill, ink;
        if (i == s) {
            fill = dark ? ui::Premul{51, 22, 16, 56} : ui::Premul{31, 10, 6, 38};
            ink = ui::accent_color();
        } else {
            fill = ui::opaque(dark ? 0x322E29 : 0xE9E3D8);
            ink = i < s ? ui::text_color() : ui::grey_color();
        }
        // Painted after sensing, because only then is the chip's rectangle known.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(fill), 10.0f);
        ImFont* font = ui::font(f.family, f.size).first;
        const std::string shown = ui::kit::drawable(text);
        dl->AddText(font, f.size, ImVec2(r.rect.min.x + 8.0f, r.rect.min.y + 4.0f), ui::straight(ink),
                    shown.c_str());
        if (r.clicked) out.jump = i;
    }
    ImGui::PopStyleVar();
}

// Needs a lesson with at least one step, which step_panel checks before calling. Presses are only
// recorded in out; nothing in the lesson state changes here.
void step_buttons(const LessonState& state, std::size_t s, float right, StepPanelResult& out) {
    const ActiveLesson& lesson = *state.lesson;
    const std::size_t n = lesson.steps.size();
    WrapRow row{right, 6.0f};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    // The order matters: WrapRow decides on the row from the width, and must do so before the pill
    // is submitted. A primary pill is measured in the medium font.
    const auto pill = [&](std::string_view text, bool primary, bool clickable, std::string_view hover = {}) {
        row.before(pill_width(text, primary));
        const ui::Response r = ui::pill_button(text, false, primary, clickable, false);
        if (!hover.empty() && r.hovered) ImGui::SetTooltip("%s", i18n::tr(hover).c_str());
        return r;
    };
    // With 3 steps, s = 2 is the last one and gets the exclamation mark. Both captions send the
    // same command.
    const ui::Response done = pill(s + 1 >= n ? "Klaar!" : "Klaar", true, true);
    if (ui::demo_recording()) ui::demo_anchor("les:klaar", done.rect);
    if (done.clicked) out.command = "klaar";
    // The test on s comes first: the first step gets no such pill, and s - 1 cannot wrap around.
    if (s > 0 && pill("Vorige", false, true).clicked) out.jump = s - 1;
    // The caption names what a press will do, so it is the opposite of the present state.
    if (pill(state.lesson_ghost_lines ? "Lijnen uit" : "Lijnen aan", false, true).clicked) out.command = "lijnen";
    if (pill("Stop", false, true).clicked) out.command = "stop";
    // Waits for the teacher: shown, but only pressable once the teacher answers.
    if (pill("✨ Help", false, static_cast<bool>(state.teacher.ask), "Vraag de leraar om mee te kijken").clicked)
        out.command = "vraag";
    if (pill("Laat zien", false, true).clicked) out.command = "laatzien";
    // Both callbacks must be set: one to find techniques for this step, the other to demonstrate
    // them. Otherwise these pills are left out.
    if (state.teacher.techniques && state.teacher.demonstrate) {
        // The search uses the step's words as stored, not the translation shown in the panel.
        const std::string words = ui::search_key(lesson.steps[s].title + " " + lesson.steps[s].text);
        for (const TechniqueButton& t : state.teacher.techniques(words, 3)) {
            // The technique's number keeps two pills with the same caption apart.
            ImGui::PushID(t.technique);
            if (pill(t.symbol + " " + t.title, false, true).clicked) out.technique = t.technique;
            ImGui::PopID();
        }
    }
    // A built-in lesson finds its film by its index in the video list. No pill is drawn while the
    // list is still being fetched, when it is too short or when the entry holds no id, so the pill
    // can appear some frames after the panel. Other lessons get the report pill instead.
    if (lesson.source == LessonSource::BuiltIn) {
        if (const auto entry = video_entry(lesson.index)) {
            if (const auto id = video_id(*entry)) {
                if (pill("▶ Filmpje", false, true, "Het uitlegfilmpje bij deze les (opent in je browser)").clicked)
                    out.film = watch_url(*id);
            }
        }
    } else if (pill("⚑", false, static_cast<bool>(state.teacher.report), "Deze les melden").clicked) {
        out.command = "meld";
    }
    ImGui::PopStyleVar();
}

} // namespace

StepPanelResult step_panel(const LessonState& state, float width) {
    StepPanelResult out;
    // Nothing is drawn without a lesson or steps. The code below relies on this when it
    // dereferences the lesson and indexes its steps.
    if (!state.lesson || state.lesson->steps.empty()) return out;
    const ActiveLesson& lesson = *state.lesson;
    const std::size_t s = shown_step(state);
    const float inner = width - 28.0f;
    // A screen position, since WrapRow compares it with item rectangles on screen. The wrap
    // position set next counts from the window instead, hence GetCursorPosX.
    const float right = ImGui::GetCursorScreenPos().x + inner;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    wrapped(ui::Family::Medium, 12.0f, ui::grey_color(),
            i18n::trf("%1$s  ·  stap %2$s van %3$s", lesson.title, s + 1, lesson.steps.size()));
    wrapped(ui::Family::Serif, 18.0f, ui::text_color(), i18n::tr(lesson.steps[s].title));
    gap(4.0f);
    wrapped(ui::Family::Proportional, 14.0f, ui::text_color(), i18n::tr(lesson.steps[s].text));
    gap(8.0f);
    step_chips(lesson, s, right, out);
    gap(10.0f);
    step_buttons(state, s, right, out);
    ImGui::PopTextWrapPos();
    return out;
}

// Only reports what was pressed; starting or stopping a lesson is left to the caller. The chosen
// value is an index into lesson::all_lessons(), so it depends on the order of that list.
ChooserResult lesson_chooser(const LessonState& state, float width, float screen_height) {
    ChooserResult out;
    ImGui::PushItemWidth(width - 48.0f);
    ui::heading("Tekenleraar");
    // Keeps 220 points free for what stands around the list, but gives the list at least 200: a
    // screen of 700 gives 480, one of 400 gives 200.
    const float height = std::max(screen_height - 220.0f, 200.0f);
    ImGui::BeginChild("lessen", ImVec2(0.0f, height), false);
    // The card is drawn only while a lesson is running, because the test on the lesson comes
    // first.
    if (state.lesson && ui::choice_card("Les stoppen", "Spooklijnen weg, je tekening blijft", true).clicked)
        out.stop = true;
    // A lesson on request waits for the teacher.
    if (ui::choice_card("✨ Les op maat", "Zeg wat je wilt tekenen; de leraar maakt een stappenplan", false,
                        static_cast<bool>(state.teacher.custom_lesson))
            .clicked)
        out.custom = true;
    const std::vector<lesson::Lesson> all = lesson::all_lessons();
    for (std::size_t i = 0; i < all.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The number of steps is passed twice: first to choose between singular and plural, then
        // as the value for %2$s.
        const std::string subtitle =
            i18n::trn(all[i].steps.size(), "%1$s · %2$s stap", "%1$s · %2$s stappen", shown_text(all[i].level), all[i].steps.size());
        const ui::Response r = ui::choice_card(shown_text(all[i].title), subtitle, false);
        if (ui::demo_recording()) ui::demo_anchor("lesson:" + std::to_string(i), r.rect);
        if (r.clicked) out.chosen = i;
        ImGui::PopID();
    }
    // The cancel button comes after the child window, so it does not scroll away with the lessons.
    ImGui::EndChild();
    const std::string_view labels[] = {"Annuleren"};
    if (ui::dialog_buttons(labels)) out.cancel = true;
    ImGui::PopItemWidth();
    return out;
}

namespace {

// Each ghost line that shows now, in window points, with its step (`current`, `light`).
template <class Visit>
void for_each_ghost_line(const main_::App& app, Vec2 origin, float pixels_per_point, Visit visit) {
    const LessonState& s = app.lesson_state;
    // The test for empty steps also guards the size() - 1 below, which would wrap around.
    if (!s.lesson || s.lesson->steps.empty() || !s.lesson_ghost_lines || !app.open_doc() || !app.engine) return;
    const DocMeta& meta = app.open_doc()->meta;
    const lesson::Placement place = lesson::guide_transform(meta.width, meta.height);
    // A ratio of zero or less cannot be divided by and counts as 1.
    const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    const auto to_window = [&](Vec2 p) {
        // A guide point is first placed on the canvas for the document's size, then turned into
        // screen pixels by the engine, moved by the origin and divided into points. A pixel x of
        // 300 with an origin of 100 and a ratio of 2 ends at 200.
        const Vec2 v = app.engine->canvas_to_screen(place.apply(p));
        return ImVec2((v.x + origin.x) / ppp, (v.y + origin.y) / ppp);
    };
    // Steps up to and including the current one are shown. A step number past the end is held at
    // the last: with 5 steps, 5 gives index 4.
    const std::size_t last = std::min<std::size_t>(s.lesson_step, s.lesson->steps.size() - 1);
    for (std::size_t i = 0; i <= last; ++i) {
        const ActiveStep& step = s.lesson->steps[i];
        for (const std::vector<Vec2>& g : step.guides) {
            if (g.size() < 2) continue;
            std::vector<ImVec2> pts;
            pts.reserve(g.size());
            for (const Vec2& p : g)
                pts.push_back(to_window(p));
            // The points live only for this call, so a visitor that wants to keep them must copy
            // them, as ghost_lines_on_screen does.
            visit(pts, i == last, step.light);
        }
    }
}

} // namespace

// Walks the lines through the same helper as paint_ghost_lines, so both follow the same rules for
// which lines show and where. The result is empty when none do.
std::vector<std::vector<Vec2>> ghost_lines_on_screen(const main_::App& app) {
    std::vector<std::vector<Vec2>> out;
    for_each_ghost_line(app, Vec2{app.shell.canvas_origin_x, app.shell.canvas_origin_y}, app.shell.pixels_per_point,
                        [&](const std::vector<ImVec2>& pts, bool, bool) {
                            std::vector<Vec2>& line = out.emplace_back();
                            for (const ImVec2& p : pts)
                                line.push_back({p.x, p.y});
                        });
    return out;
}

// Returns the bottom centre of the panel, not a corner. The height above the screen's bottom is
// fixed; only x moves, and only when the panel would cover points of the lines in the middle.
Vec2 step_panel_anchor(Box screen, Vec2 panel, std::span<const std::vector<Vec2>> lines) {
    constexpr float BOTTOM = 16.0f, SIDE = 12.0f, GAP = 16.0f;
    const float bottom = screen.y1 - BOTTOM;
    const float middle = (screen.x0 + screen.x1) / 2.0f;
    // The points of the lines under the panel when its bottom centre stands at x.
    const auto covered = [&](float x) {
        std::size_t n = 0;
        for (const std::vector<Vec2>& line : lines)
            for (const Vec2& p : line)
                n += p.x >= x - panel.x / 2.0f && p.x <= x + panel.x / 2.0f && p.y >= bottom - panel.y &&
                     p.y <= bottom;
        return n;
    };
    std::size_t least = covered(middle);
    // An empty set of lines also ends here, so left and right below are always set from real
    // points.
    if (least == 0) return {middle, bottom};
    float left = FLT_MAX, right = -FLT_MAX;
    for (const std::vector<Vec2>& line : lines)
        for (const Vec2& p : line) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
    // On the screen, as far as it is wide enough.
    const float lo = screen.x0 + SIDE + panel.x / 2.0f, hi = screen.x1 - SIDE - panel.x / 2.0f;
    // When the panel and its margins are wider than the screen, hi falls below lo. std::clamp does
    // not allow that, so the panel stays in the middle.
    const auto held = [&](float x) { return hi < lo ? middle : std::clamp(x, lo, hi); };
    float best = middle;
    // Tries the right of all lines, then the left. On a screen from 0 to 1000 with a panel of 400
    // and lines from 300 to 500, the right gives 500 + 16 + 200 = 716; the left gives 84, which is
    // held at 212.
    for (const float x : {held(right + GAP + panel.x / 2.0f), held(left - GAP - panel.x / 2.0f)}) {
        const std::size_t n = covered(x);
        // Strictly fewer points are needed to move: on a tie the middle wins over both sides, and
        // the right over the left.
        if (n < least) {
            least = n;
            best = x;
        }
    }
    return {best, bottom};
}

void paint_ghost_lines(const main_::App& app, ImDrawList* dl, Vec2 origin, float pixels_per_point) {
    for_each_ghost_line(app, origin, pixels_per_point, [&](const std::vector<ImVec2>& pts, bool current, bool light) {
        // Earlier steps are drawn thin and faint whether they are light or not; light matters only
        // for the current step, where it gives dashes instead of a solid line.
        if (!current) {
            // The flags are 0, so the line stays open: its last point is not joined to the first.
            dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), IM_COL32(30, 30, 25, 51), 0, 2.0f);
        } else if (!light) {
            dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), IM_COL32(210, 68, 43, 153), 0, 3.0f);
        } else {
            ui::dashed_polyline(dl, pts, IM_COL32(210, 68, 43, 136), 2.0f, 8.0f, 6.0f);
        }
    });
}

} // namespace lessons
