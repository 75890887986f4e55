// The bodies of the daily windows: today's assignment, the judged result with its tip cards,
// the tips of a day, the daily lesson panel and the task banner, the painted stars and the
// one-line text field of the group forms. Each draws into the frame its caller opened and
// reports what was pressed; none opens, closes or starts anything.
#include <cmath>

#include "i18n.h"
#include "imgui.h"
#include "kit.h"
#include "social.h"
#include "social_internal.h"
#include "teacher.h"
#include "kit.h"
#include "uitext.h"
#include "utf8.h"

namespace social {

namespace {

using namespace detail;

// Masks off the top byte before making the colour opaque, so a stored colour that carries alpha
// bits draws the same dot as one without.
ImU32 rgb(std::uint32_t c) {
    return ui::straight(ui::opaque(c & 0xFFFFFF));
}

// A row of colour dots of `cell` points, each a circle of `radius`; the index clicked.
std::optional<std::size_t> colour_dots(std::span<const std::uint32_t> colours, float cell, float radius,
                                       bool clickable, std::string_view hover) {
    // Stays empty unless a dot was clicked in this frame. With clickable false, `sense` is told
    // not to take clicks and the tooltip is skipped, which is how today_dialog shows the palette
    // as decoration.
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Zero spacing makes the cells touch, so the visible gap comes from the cell being wider
        // than the circle: 24-point cells with an 11-point radius leave 2 points between
        // neighbours.
        if (i) ImGui::SameLine(0.0f, 0.0f);
        // Every dot uses the label "##punt", so the pushed index is what gives each its own ImGui
        // ID. Without it the dots would share one ID and their clicks would be confused.
        ImGui::PushID(static_cast<int>(i));
        const ui::Response r = ui::kit::sense("##punt", ImVec2(cell, cell), clickable);
        ImGui::PopID();
        ImGui::GetWindowDrawList()->AddCircleFilled(r.rect.centre(), radius, rgb(colours[i]), 32);
        if (clickable && r.hovered && !hover.empty()) ImGui::SetTooltip("%s", i18n::tr(hover).c_str());
        if (r.clicked) clicked = i;
    }
    return clicked;
}

// One tip card: its number and text and one pill button; a press writes its index.
void tip_card(std::size_t index, const teacher::FeedbackTip& tip, std::optional<std::size_t>* slot) {
    // Cards share their button labels, so the card's index keeps the IDs apart. The pop has to
    // come after the card has closed, since the button is created inside its body.
    ImGui::PushID(static_cast<int>(index));
    card(12.0f, ImVec2(10.0f, 8.0f), [&](float) {
        text(plain(14.0f), main_text(), std::to_string(index + 1) + ". " + tip.text);
        // A tip with a technique offers to show it, one without offers to try it; both write the
        // same index. A null slot makes the button do nothing.
        if (ui::pill_button(tip.technique ? "👀 Laat zien" : "✏️ Probeer het", false, false, true, false).clicked && slot)
            *slot = index;
    });
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
}

// Needs a non-null judgement; result_dialog checks that before calling. A low result puts the
// comment and tips first and shows the stars only small at the bottom, while any other result
// opens with large stars. One of the two star rows is drawn, never both.
void result_body(const ResultInputs& in) {
    const teacher::DrawingFeedback& j = *in.judgement;
    if (in.better) text(ui::medium_font(20.0f), ui::opaque(BETTER_GREEN), i18n::tr("📈 Beter geworden!"));
    if (!in.low) {
        teacher::paint_stars(j.stars, j.scale, 34.0f);
        text(ui::medium_font(14.0f), secondary(), teacher::stars_label(j.stars, j.scale) + " " + i18n::tr("sterren"));
    }
    // result_text may itself list tips, but it does so only when the judgement has no `learn`
    // steps, so the cards below and the text have separate roles.
    text(plain(15.0f), main_text(), result_text(j, in.low, in.streak));
    if (!in.cards.empty()) {
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        text(ui::medium_font(15.0f), main_text(), i18n::tr(tips_heading(j.stars, j.scale, in.low)));
        for (std::size_t k = 0; k < in.cards.size(); ++k)
            tip_card(k, in.cards[k], in.card);
    }
    if (in.low) {
        teacher::paint_stars(j.stars, j.scale, 14.0f);
        text(plain(12.0f), secondary(), teacher::stars_label(j.stars, j.scale));
    }
}

} // namespace

using namespace detail;

// Edits the caller's string in place and returns true when the user changed it or when it had to
// be cut to the limit. The limit is applied after the widget has run, so it also covers pasted
// text and a value that was already too long on entry.
bool text_field(std::string& value, std::string_view hint, std::size_t max_chars, bool large) {
    bool changed = false;
    const ui::FontSpec f = large ? ui::medium_font(22.0f) : plain(16.0f);
    // The ID comes from the string's address because every field uses the label "##tekst". The
    // caller's string must therefore stay at the same address from frame to frame, otherwise ImGui
    // sees a new widget and the field loses focus.
    ImGui::PushID(&value);
    card(12.0f, ImVec2(12.0f, 8.0f), [&](float width) {
        ImGui::PushFont(ui::font(f.family, f.size).first);
        // A transparent frame background lets the card's own fill show through as the field's
        // background.
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::SetNextItemWidth(width);
        std::string& typed = value;
        changed = ui::kit::text_field("##tekst", typed, i18n::tr(hint).c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
    });
    ImGui::PopID();
    // At most `max_chars` characters (code points) are kept.
    std::size_t chars = 0, i = 0;
    // Steps over whole code points, so the cut never lands inside a multi-byte character. For
    // "Zoë" (4 bytes) with a limit of 3, i reaches 4 and nothing is cut; with a limit of 2, i
    // stops at 2 and "Zo" remains.
    while (i < value.size() && chars < max_chars) {
        i += utf8::decode(value, i).size;
        ++chars;
    }
    if (i < value.size()) {
        value.resize(i);
        changed = true;
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    return changed;
}

// Returns the position of the pressed button: 0 closes, 1 asks for the ranking, 2 asks to draw.
// Without a challenge the title and dots are left out, but the status line and buttons still
// appear.
std::optional<std::size_t> today_dialog(const TodayInputs& in) {
    ui::heading("☀ Opdracht van vandaag");
    if (in.challenge) {
        text(ui::serif_font(20.0f), main_text(), challenge_title(in.challenge->subject));
        std::vector<std::uint32_t> colours;
        for (const std::uint32_t c : in.challenge->colours)
            colours.push_back(c & 0xFFFFFF);
        colour_dots(colours, 30.0f, 14.0f, false, "");
    }
    text(plain(14.0f), secondary(), today_line(in.done_today, in.streak));
    if (in.stars > 0) {
        ImGui::AlignTextToFramePadding();
        // The row's start is saved before the label is drawn, because `text` ends in a Dummy that
        // moves the cursor to the next line. The stars are then placed back on this row, 8 points
        // after the label's measured width.
        const ImVec2 row = ImGui::GetCursorScreenPos();
        const std::string label = i18n::tr("Ingeleverd:");
        text(plain(14.0f), secondary(), label);
        const float w = ui::text_size(plain(14.0f), label).x;
        ImGui::SetCursorScreenPos(ImVec2(row.x + w + 8.0f, row.y));
        teacher::paint_stars(in.stars, in.scale, 18.0f);
    }
    text(plain(12.0f), secondary(), i18n::tr("Klaar? Klik bovenaan op 📮 Inleveren: de leraar geeft sterren."));
    const std::string_view draw = in.done_today ? uitext::nl("Nog eens") : uitext::nl("Tekenen");
    // Labels and ids are parallel arrays, and the returned index refers to this order. Reordering
    // one means reordering the other and whatever the caller does with the index.
    const std::string_view labels[] = {"Sluiten", "🏆 Ranglijst", draw};
    const std::string_view ids[] = {"dag:sluiten", "dag:rang", "dag:tekenen"};
    return ui::dialog_buttons(labels, ids);
}

// Returns the pressed button, 0 for done and 1 for going on to improve or learn, or nothing while
// the window is just showing. With no judgement it draws nothing at all, which protects
// result_body's dereference.
std::optional<std::size_t> result_dialog(const ResultInputs& in) {
    if (!in.judgement) return std::nullopt;
    const teacher::DrawingFeedback& j = *in.judgement;
    ui::heading(result_heading(j.stars, j.scale));
    // Keeps 220 points of the screen height outside the scrolling part, for the heading and
    // buttons. A screen of 800 points gives a body of at most 580; one of 250 would give 30, so
    // the floor of 60 applies.
    const float most = std::max(60.0f, ui::screen_rect().height() - 220.0f);
    // The constraint holds for the next window only, so it must directly precede BeginChild.
    // Together with AutoResizeY the body grows with its content up to this height and scrolls
    // beyond it.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, most));
    if (ImGui::BeginChild("uitslag", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY)) result_body(in);
    // ImGui requires EndChild even when BeginChild returned false, so it stands outside the
    // condition.
    ImGui::EndChild();
    // Only the label depends on whether there are lessons; the id and index stay the same, so the
    // caller has to look at `learn` itself to tell the cases apart.
    const std::string_view labels[] = {"Klaar", j.learn.empty() ? uitext::nl("✏️ Nog mooier maken") : uitext::nl("🧑‍🏫 Leer van de leraar")};
    const std::string_view ids[] = {"dag:klaar", "dag:leren"};
    return ui::dialog_buttons(labels, ids);
}

// There is a single button, so whether any was pressed is the whole answer. Zero stars hides the
// star row instead of painting an empty one.
bool tips_dialog(const TipsInputs& in) {
    ui::heading(in.title);
    if (in.stars > 0) {
        teacher::paint_stars(in.stars, in.scale, 24.0f);
        text(plain(13.0f), secondary(), teacher::stars_label(in.stars, in.scale) + " " + i18n::tr("sterren"));
    }
    text(plain(15.0f), main_text(), tips_text(in.comment, in.tips));
    const std::string_view labels[] = {"Aan de slag"};
    const std::string_view ids[] = {"dagtips:ok"};
    return ui::dialog_buttons(labels, ids).has_value();
}

// Builds (label, action word, primary) triples, leaving out buttons that have no use at this step.
// The words must be null-terminated literals, because lesson_panel hands word.data() to PushID as
// a C string.
std::vector<std::tuple<std::string_view, std::string_view, bool>> lesson_buttons(const LessonInputs& in) {
    std::vector<std::tuple<std::string_view, std::string_view, bool>> b;
    b.emplace_back(uitext::nl("✏️ Nu jij"), "zelf", true);
    if (in.example_layer) b.emplace_back(uitext::nl("🙈 Voorbeeld weg"), "weg", false);
    if (in.has_demo) b.emplace_back(uitext::nl("👀 Nog eens"), "nog", false);
    // The index counts from zero, so the last tip gets no next button: with count 2, index 0 gives
    // 1 < 2 and shows it, while index 1 gives 2 < 2 and does not.
    if (in.index + 1 < in.count) b.emplace_back(uitext::nl("Volgende tip"), "volgende", false);
    b.emplace_back(uitext::nl("📮 Opnieuw inleveren"), "inleveren", false);
    b.emplace_back("Sluiten", "sluiten", false);
    return b;
}

void lesson_panel(const LessonInputs& in) {
    text(ui::medium_font(12.0f), secondary(), i18n::trf("🧑‍🏫 Tip %1$s van %2$s", in.index + 1, in.count));
    text(plain(16.0f), main_text(), in.tip);
    // The right edge is fixed before any button is placed, since the cursor and the available
    // width change as the row fills.
    const float right = ImGui::GetCursorScreenPos().x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
    bool first = true;
    for (const auto& [label, word, primary] : lesson_buttons(in)) {
        const ui::FontSpec f = primary ? ui::medium_font(14.0f) : plain(14.0f);
        const float w = ui::text_size(f, i18n::tr(label)).x + 24.0f;
        // Flows the buttons like words: one joins the current row only if it fits. With the
        // previous button ending at 200, a width of 90 and the edge at 300, 200 + 6 + 90 = 296
        // fits. GetItemRectMax refers to the last item, so nothing else may be drawn between two
        // buttons.
        if (!first && ImGui::GetItemRectMax().x + 6.0f + w <= right) ImGui::SameLine(0.0f, 6.0f);
        first = false;
        ImGui::PushID(word.data());
        if (ui::pill_button(label, false, primary, true, false).clicked && in.action) *in.action = std::string(word);
        ImGui::PopID();
    }
}

std::string_view banner_mark(bool daily) {
    return daily ? "☀" : "🎱";
}

std::string_view banner_hand_in_label(double stars) {
    return stars < 1.0 ? uitext::nl("📮 Inleveren") : uitext::nl("📮 Opnieuw inleveren");
}

void task_banner(const BannerInputs& in) {
    // The group makes the whole banner one item to the caller's layout. Through `action` it
    // reports 1 for hide and 2 for hand in, and leaves the value untouched when neither was
    // pressed.
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    text(plain(15.0f), main_text(), std::string(banner_mark(in.daily_date.has_value())) + " " + in.task);
    // The dots come from the same list that is indexed here, so the result is always in range. The
    // top byte is stripped so the caller receives a plain RGB value.
    if (const auto k = colour_dots(in.colours, 24.0f, 11.0f, true, "Klik = deze kleur"); k && in.colour)
        *in.colour = in.colours[*k] & 0xFFFFFF;
    if (!in.colours.empty()) ImGui::SameLine(0.0f, 8.0f);
    // Only a task with a date can be handed in; other tasks get just the hide button. The day's
    // stars choose the button's label.
    if (in.daily_date) {
        const ui::Response r = ui::pill_button(banner_hand_in_label(stars_on(*in.daily_date)), false, true, true, false);
        if (r.hovered) ImGui::SetTooltip("%s", i18n::tr("De leraar geeft sterren").c_str());
        if (r.clicked && in.action) *in.action = 2;
        ImGui::SameLine(0.0f, 6.0f);
    }
    ImGui::PushID("verberg");
    if (ImGui::SmallButton("✖") && in.action) *in.action = 1;
    ImGui::PopID();
    // IsItemHovered looks at the last item, which is still the small button because PopID adds
    // none. An item drawn in between would take over the tooltip.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Opdracht verbergen").c_str());
    ImGui::EndGroup();
}

} // namespace social
