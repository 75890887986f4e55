// The window cleaner's two windows: the set-up "glazenwasser" with its level and time chips,
// and the result "glazenwasser-uitslag" with the team score and the film of snapshots.
#include <algorithm>

#include "games.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace cleaner {

namespace {

// Draws the dialog that belongs to the game's current phase and passes the answer on. windows runs
// once a frame: it ticks the game first, then shows the set-up or the result, and draws nothing in
// other phases. setup_window edits the phase's own Setup in place, while result_window only reads.
// Both return an empty optional until a button is pressed, and the answer is handled after the
// dialog has been drawn.
constexpr std::uint32_t TIMES[] = {60, 90, 120, 180};

// A row of chips; the index clicked.
template <class Label> std::optional<std::size_t> chips(std::size_t count, std::size_t selected, Label label) {
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine(0.0f, 6.0f);
        // The index as id keeps chips apart for ImGui even when their labels are equal.
        ImGui::PushID(static_cast<int>(i));
        // The loop goes on after a click, so the row is drawn complete in that frame too.
        if (ui::pill_button(label(i), i == selected, false, true, false).clicked) clicked = i;
        ImGui::PopID();
    }
    return clicked;
}

// "glazenwasser": 0 "Later", 1 "Start", none while undecided; the edits go into `s`.
std::optional<std::size_t> setup_window(phase::Setup& s) {
    ui::heading(uitext::nl("🧽 De Glazenwasser"));
    ui::hint_text(uitext::nl("Teken samen het plaatje na. Maar pas op: de glazenwasser poetst stukken van je tekening weg! "
                             "Klik hem aan om hem weg te jagen, en pak de ladder (hij zit 10 tellen vast) of de regenwolk "
                             "(hij gaat naar huis)."));
    ImGui::Dummy(ImVec2(1, 8));
    ui::small_text(uitext::nl("Wie zitten er in het team? (namen met komma's, of leeg)"));
    ImGui::SetNextItemWidth(-1.0f);
    // ImGui writes straight into the string's buffer. The size passed includes the closing zero,
    // hence the + 1, and the callback has to grow the string when the text outgrows it.
    ImGui::InputText("##namen", s.names.data(), s.names.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                     ui::grow_string, &s.names);
    // An example painted over the empty field; it never becomes part of the names.
    if (s.names.empty()) {
        const ImVec2 r = ImGui::GetItemRectMin();
        ImGui::GetWindowDrawList()->AddText(ImVec2(r.x + 6, r.y + 4), IM_COL32(140, 140, 140, 255), "Anna, Bram, Cas");
    }
    ui::section_caption(uitext::nl("HOE BRUTAAL"));
    if (const auto i = chips(LEVELS.size(), static_cast<std::size_t>(s.level), [](std::size_t k) { return LEVELS[k].name; }))
        s.level = *i;
    ui::section_caption(uitext::nl("TIJD"));
    // A time that isn't in the list gives 4, which matches no chip, so none is shown as selected.
    const std::size_t current =
        static_cast<std::size_t>(std::find(std::begin(TIMES), std::end(TIMES), s.seconds) - std::begin(TIMES));
    // Holds the texts that the label function below hands out as views, so it must outlive the
    // chips call.
    std::array<std::string, 4> labels;
    for (std::size_t i = 0; i < 4; ++i) labels[i] = games::format_mm_ss(TIMES[i]);
    if (const auto i = chips(4, current, [&](std::size_t k) { return std::string_view(labels[k]); })) s.seconds = TIMES[*i];
    static constexpr std::string_view BUTTONS[] = {uitext::nl("Later"), uitext::nl("Start")};
    static constexpr std::string_view IDS[] = {"", "glazenwasser:start"};
    return ui::dialog_buttons(BUTTONS, IDS);
}

// "glazenwasser-uitslag": true "Nog een keer", false "Stoppen", none while undecided.
std::optional<bool> result_window(const CleanerGame& c, const phase::Result& r, Clock::time_point now) {
    ui::heading(uitext::nl("Team-score"));
    // The bonus comes on top of the points out of ten: 7 points with two chases and one power-up
    // make 10.
    const std::uint32_t bonus_points = c.scene ? bonus(*c.scene) : 0;
    const std::int32_t score = r.points + static_cast<std::int32_t>(bonus_points);
    const bool dark = ui::is_dark();
    // From 5 points up the score turns red, with a lighter shade on the dark theme.
    const ImU32 colour = score < 5 ? (dark ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255))
                                   : (dark ? IM_COL32(0xEC, 0x6F, 0x57, 255) : IM_COL32(0xC2, 0x3A, 0x22, 255));
    games::text_in(ui::Family::Medium, 28.0f, colour, std::to_string(score) + i18n::tr(" punten"));
    // The film runs on the time since the round began, so it needs no counter of its own.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.round_start).count();
    // A snapshot whose texture name is 0 has nothing to show and is skipped for its turn.
    if (const auto i = film_index(ms, c.snapshots.size()); i && c.snapshots[*i].name() != 0) {
        const party::CardTexture& t = c.snapshots[*i];
        const float width = ImGui::GetContentRegionAvail().x;
        // Fills the width and keeps the proportions; the max avoids dividing by zero. A 4:3
        // picture at 440 wide would be 330 high, so the cap of 220 brings the width down to about
        // 293.
        float w = width, h = width * static_cast<float>(t.height()) / static_cast<float>(std::max(t.width(), 1u));
        if (h > 220.0f) {
            w *= 220.0f / h;
            h = 220.0f;
        }
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(t.name())), ImVec2(w, h));
    }
    std::string hint = i18n::trf("Lijkt het?  %1$s/10", r.points);
    if (!r.comment.empty()) hint += "\n" + r.comment;
    // Stands in when the game has no scene, so the lines below can read their counts either way.
    const CleanerScene empty;
    const CleanerScene& s = c.scene ? *c.scene : empty;
    hint += "\n" +
            i18n::trn(s.items_taken, "Teambonus  +%1$s   (%2$s× weggejaagd, %3$s power-up)",
                      "Teambonus  +%1$s   (%2$s× weggejaagd, %3$s power-ups)", bonus_points, s.chased, s.items_taken) +
            "\n" + i18n::trn(s.wipes, "De glazenwasser poetste %1$s keer.", "De glazenwasser poetste %1$s keer.", s.wipes);
    ui::hint_text(hint);
    static constexpr std::string_view BUTTONS[] = {uitext::nl("Stoppen"), uitext::nl("Nog een keer")};
    static constexpr std::string_view IDS[] = {"", "glazenwasser:nog"};
    if (const auto b = ui::dialog_buttons(BUTTONS, IDS)) return *b == 1;
    return std::nullopt;
}

} // namespace

void windows(main_::App& app) {
    if (!app.games.cleaner) return;
    tick(app);
    // Looked up again because tick gets the whole app and may have ended the game; the reference
    // is taken after that.
    if (!app.games.cleaner) return;
    CleanerGame& c = *app.games.cleaner;
    if (auto* s = std::get_if<phase::Setup>(&c.phase)) {
        std::optional<std::size_t> answer;
        games::modal_dialog("glazenwasser", 470.0f, [&] { answer = setup_window(*s); });
        // Answered outside the dialog's function, when nothing uses s any more and the phase may
        // be replaced.
        if (answer) setup_answer(app, *answer == 1);
        return;
    }
    if (const auto* r = std::get_if<phase::Result>(&c.phase)) {
        std::optional<bool> again;
        // A copy, so the dialog doesn't depend on the phase staying in place while it is drawn.
        const phase::Result shown = *r;
        games::modal_dialog("glazenwasser-uitslag", 460.0f, [&] { again = result_window(c, shown, app.now()); });
        // One film slot of film_index: without this request the picture would stand still while
        // nobody touches the window.
        app.shell.gui.repaint.request_after(std::chrono::milliseconds(350));
        if (again) result_answer(app, *again);
    }
}

} // namespace cleaner
