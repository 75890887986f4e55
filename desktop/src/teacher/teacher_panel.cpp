// The teacher panel, the body of the touch layout's teacher sheet: asking the teacher, the
// techniques it demonstrates, more help, reading aloud, its voice and its tempo. It draws its
// widgets, then carries out at most one command.
#include <algorithm>

#include "ai.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "teacher.h"
#include "voice.h"

namespace teacher {

namespace {

constexpr float PILL_GAP = 6.0f;

ui::Premul row_colour(bool hovered) {
    const bool dark = ui::is_dark();
    if (hovered) return dark ? ui::Premul{0x3C, 0x38, 0x32, 255} : ui::Premul{0xDE, 0xD7, 0xCA, 255};
    return dark ? ui::Premul{0x32, 0x2E, 0x29, 255} : ui::Premul{0xE9, 0xE3, 0xD8, 255};
}

// Wrapping rows: the next item of `width` goes beside the last one when it fits, else below.
struct FlowRow {
    // Screen coordinates, measured once at construction; create the row when the cursor stands at
    // the start of its first item.
    float left = 0.0f, right = 0.0f;
    bool first = true;
    FlowRow() {
        left = ImGui::GetCursorScreenPos().x;
        right = left + std::max(1.0f, ImGui::GetContentRegionAvail().x);
    }
    // Call this just before drawing each item, with the width that item will take. The first item
    // stays where it is, even when it is wider than the row.
    void next(float width) {
        if (!first) {
            ImGui::SameLine(0.0f, PILL_GAP);
            // SameLine has already moved the cursor beside the last item, so this tests the real
            // right edge of the new one. NewLine undoes that move and starts a row below.
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        first = false;
    }
};

// The width must be known before the pill is drawn, for FlowRow::next. A selected pill is measured
// in the medium font, so its width can differ from that of the same pill unselected.
float pill_width(std::string_view dutch, bool selected) {
    const ui::FontSpec f = selected ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
    return ui::text_size(f, i18n::tr(dutch)).x + 24.0f;
}

// The fields are views and own nothing: the texts must outlive the row, which string literals do.
// The command is a word that run_panel_command compares.
struct Row {
    std::string_view title, subtitle, command;
};

} // namespace

// Indexed by technique, so the order has to stay equal to that of the technique values:
// technique_pills reports the position of the clicked label as the technique.
const std::array<TechniqueLabel, TECHNIQUE_COUNT>& technique_labels() {
    static constexpr std::array<TechniqueLabel, TECHNIQUE_COUNT> LABELS = {{
        {"▤", uitext::nl("Arceren")},
        {"▦", uitext::nl("Kruisarcering")},
        {"◐", uitext::nl("Licht naar donker")},
        {"●", uitext::nl("Bol met schaduw")},
        {"≋", uitext::nl("Vacht")},
        {"✦", uitext::nl("Glans")},
        {"☁", uitext::nl("Zacht vegen")},
        {"🎨", uitext::nl("Mengen")},
        {"◯", uitext::nl("Binnen de lijnen")},
    }};
    return LABELS;
}

std::string layer_names(std::span<const LayerMeta> layers) {
    std::string out;
    for (const LayerMeta& layer : layers) {
        if (!out.empty()) out += ", ";
        out += layer.name;
    }
    return out;
}

// The engine is tested first, so open_doc is not called without one. With no open drawing the
// question is still complete, only with nothing after "Lagen:".
std::string layers_question(const main_::App& app) {
    const CanvasDoc* doc = app.engine ? app.open_doc() : nullptr;
    return "Op welke laag kan ik het beste verder tekenen, en moet ik een nieuwe laag maken? Lagen: " +
           (doc ? layer_names(doc->meta.layers) : std::string());
}

// Both texts are measured with wrapping first, because the click area needs the full height before
// anything is painted. The margins are 12 at each side and 10 above and below, hence the 24 and
// the 20.
bool menu_row(float width, std::string_view title, std::string_view subtitle) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const ui::FontSpec title_font = ui::medium_font(15.0f), sub_font{ui::Family::Proportional, 12.0f};
    const std::string t = ui::kit::drawable(i18n::tr(title)), s = ui::kit::drawable(i18n::tr(subtitle));
    const float wrap = std::max(1.0f, width - 24.0f);
    const ImVec2 ts = ui::text_size(title_font, t, wrap), ss = ui::text_size(sub_font, s, wrap);
    // The id uses the untranslated title, so it does not change with the language. Two rows with
    // the same title in one window would share an id.
    const std::string id = "##rij" + std::string(title);
    const ui::Response r = ui::kit::sense(id.c_str(), ImVec2(width, ts.y + ss.y + 20.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The background goes into the draw list before the texts, since later entries are painted
    // over earlier ones.
    dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(row_colour(r.hovered)), 12.0f);
    const ImVec2 at(r.rect.min.x + 12.0f, r.rect.min.y + 10.0f);
    dl->AddText(ui::font(title_font.family, title_font.size).first, title_font.size, at,
                ui::straight(ui::text_color()), t.c_str(), t.c_str() + t.size(), wrap);
    dl->AddText(ui::font(sub_font.family, sub_font.size).first, sub_font.size, ImVec2(at.x, at.y + ts.y),
                ui::straight(ui::grey_color()), s.c_str(), s.c_str() + s.size(), wrap);
    return r.clicked;
}

void section_caption(std::string_view text) {
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    const ui::FontSpec f = ui::medium_font(12.0f);
    const std::string shown = ui::kit::drawable(i18n::tr(text));
    const ImVec2 size = ui::text_size(f, shown);
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, ImGui::GetCursorScreenPos(),
                                        ui::straight(ui::grey_color()), shown.c_str(),
                                        shown.c_str() + shown.size());
    // Text added to the draw list does not move the layout cursor; this reserves its room, so that
    // the next widget does not land on top of it.
    ImGui::Dummy(size);
}

// Writes to `chosen` only on a click and leaves it alone otherwise, so the caller sets it to
// NoTechnique beforehand. The demonstration itself is started by teacher_panel.
void technique_pills(main_::App& app, std::uint8_t& chosen) {
    // The demonstrations are the teacher's own part; until it can demonstrate, the pills stand
    // disabled.
    const bool can_demonstrate = static_cast<bool>(app.lesson_state.teacher.demonstrate);
    FlowRow row;
    ImGui::BeginDisabled(!can_demonstrate);
    for (std::size_t i = 0; i < TECHNIQUE_COUNT; ++i) {
        const TechniqueLabel& label = technique_labels()[i];
        const std::string text = std::string(label.symbol) + "  " + i18n::tr(label.title);
        row.next(pill_width(text, false));
        ImGui::PushID(static_cast<int>(i));
        const ui::Response r = ui::pill_button(text, false, false, can_demonstrate, false);
        ImGui::PopID();
        // The anchor is named after the untranslated title, so a recording finds the same pill in
        // each language.
        if (ui::demo_recording()) ui::demo_anchor("voordoen:" + std::string(label.title), r.rect);
        if (r.clicked && can_demonstrate) chosen = static_cast<std::uint8_t>(i);
    }
    ImGui::EndDisabled();
}

// "uit" is only stored: no voice is set and nothing is spoken. For the others set_voice comes
// before the sample sentence, so that the sentence follows the choice.
void choose_voice(main_::App& app, std::string_view value) {
    app.tool.teacher_voice = std::string(value);
    if (value == "uit") return;
    voice::set_voice(value);
    // Spoken in Dutch whatever the language: the voice introduces itself.
    voice::say("Hallo! Zo klink ik.", static_cast<std::uint8_t>(std::min<std::uint32_t>(app.tool.teacher_tempo, 2)),
               false);
}

void voice_choice(main_::App& app) {
    static constexpr std::pair<std::string_view, std::string_view> VOICES[] = {
        {uitext::nl("🧑 Man"), "man"}, {uitext::nl("👩 Vrouw (internet)"), "vrouw"}, {uitext::nl("🔇 Geen stem"), "uit"}};
    FlowRow row;
    // The choice is applied after the loop, so all pills of this frame are compared with the same
    // stored voice.
    std::optional<std::string_view> picked;
    for (const auto& [label, value] : VOICES) {
        const bool selected = app.tool.teacher_voice == value;
        row.next(pill_width(label, selected));
        // PushID reads up to a terminating zero, which a string_view does not promise; it holds
        // here because the values are string literals.
        ImGui::PushID(value.data());
        if (ui::pill_button(label, selected, false, true, false).clicked) picked = value;
        ImGui::PopID();
    }
    if (picked) choose_voice(app, *picked);
}

// The tempo is the position in the list: 0 for Rustig, 1 for Normaal, 2 for Snel. A stored value
// above 2 shows no pill as selected.
void tempo_choice(std::uint32_t& tempo) {
    static constexpr std::string_view TEMPI[] = {uitext::nl("Rustig"), uitext::nl("Normaal"), uitext::nl("Snel")};
    FlowRow row;
    for (std::uint32_t i = 0; i < 3; ++i) {
        row.next(pill_width(TEMPI[i], tempo == i));
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(TEMPI[i], tempo == i, false, true, false).clicked) tempo = i;
        ImGui::PopID();
    }
}

// Reading aloud is a switch and leaves the sheet open; any other command asks the sheet to close
// before it starts its action.
void run_panel_command(main_::App& app, std::string_view command) {
    if (command == "voorlezen") {
        app.tool.ai_voice = !app.tool.ai_voice;
        // The flag has been switched by now, so the toast tells the new state.
        app.toast(app.tool.ai_voice ? "De leraar leest zijn berichten voor" : "De leraar praat niet meer");
        return;
    }
    app.tool.sheet.close_request = true;
    if (command == "vraag") {
        ai::ask_teacher(app, "");
    } else if (command == "les") {
        ai::request_custom_lesson(app, "");
    } else if (command == "meekijken") {
        ai::toggle_teacher_watch(app);
    } else if (command == "lagen") {
        ai::ask_teacher(app, layers_question(app));
    } else if (command == "idee") {
        ai::ask_teacher(app, "Geef me één leuk idee om mijn tekening mooier of grappiger te maken.");
    } else if (command == "kleurplaat") {
        ai::open_ai_coloring(app);
    }
}

// Clicks are only noted in `command` and `chosen` while drawing. The actions change the app and
// the sheet, so they wait until the last widget is done.
void teacher_panel(main_::App& app, float width) {
    const ui::FontSpec heading = ui::serif_font(18.0f);
    const std::string title = ui::kit::drawable(i18n::tr("✨ Leraar"));
    ImGui::GetWindowDrawList()->AddText(ui::font(heading.family, heading.size).first, heading.size,
                                        ImGui::GetCursorScreenPos(), ui::straight(ui::text_color()), title.c_str(),
                                        title.c_str() + title.size());
    ImGui::Dummy(ui::text_size(heading, title));
    const float w = std::min(width, std::max(1.0f, ImGui::GetContentRegionAvail().x));
    std::string_view command;
    if (menu_row(w, "💬 Vraag de leraar", "Typ een vraag, of laat hem gewoon kijken: compliment en een tip"))
        command = "vraag";

    section_caption("DOE HET VOOR");
    // The wrap position is relative to the window, not to the cursor, hence the sum. The wrap,
    // font and colour pushes each need their own pop below, or they would carry over to the next
    // widgets.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
    ImGui::PushFont(ui::font(ui::Family::Proportional, 12.0f).first);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
    ImGui::TextUnformatted(
        i18n::tr("Tik op een techniek en dan op de plek waar de leraar het mag laten zien.").c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    std::uint8_t chosen = NoTechnique;
    technique_pills(app, chosen);

    section_caption("MEER HULP VAN DE LERAAR");
    // Both switches are read once before the rows are built, so the title and subtitle of a row
    // describe the same state.
    const bool watching = ai::dialogs(app).teacher_watching;
    const bool reading = app.tool.ai_voice;
    const Row rows[] = {
        {"Volg de leraar", "Zeg wat je wilt tekenen: stappenplan met spooklijnen", "les"},
        {watching ? uitext::nl("Meekijken uitzetten") : uitext::nl("Laat de leraar meekijken"),
         uitext::nl("Af en toe een korte tip terwijl je tekent"), "meekijken"},
        {uitext::nl("Waar teken ik het best op?"),
         uitext::nl("De leraar kijkt naar je lagen en zegt waar iets het handigst kan"), "lagen"},
        {uitext::nl("Idee nodig?"), uitext::nl("Een leuk idee om je tekening af te maken"), "idee"},
        {uitext::nl("Kleurplaat van elk onderwerp"),
         uitext::nl("Beschrijf iets en je krijgt er een kleurplaat van (gemaakt met AI)"), "kleurplaat"},
        {reading ? uitext::nl("🔇 Stil (niet voorlezen)") : uitext::nl("🔊 Voorlezen"),
         reading ? uitext::nl("De leraar praat nu; tik om alleen te laten lezen")
                 : uitext::nl("De leraar leest zijn berichten voor"),
         "voorlezen"},
    };
    // Only one command is kept: a click on a later row would replace an earlier one.
    for (const Row& row : rows)
        if (menu_row(w, row.title, row.subtitle)) command = row.command;

    section_caption("STEM VAN DE LERAAR");
    voice_choice(app);
    section_caption("TEMPO VAN DE LERAAR");
    tempo_choice(app.tool.teacher_tempo);

    // No test of `demonstrate` is needed here: technique_pills sets a technique only when that
    // function is present, and calling an empty std::function would throw.
    if (chosen != NoTechnique) {
        app.tool.sheet.close_request = true;
        // Recorded before the demonstration starts, so it tells whether a lesson was open at the
        // moment of the tap.
        app.lesson_state.back_to_lesson = app.lesson_state.lesson.has_value();
        app.lesson_state.teacher.demonstrate(app, chosen);
    }
    if (!command.empty()) run_panel_command(app, command);
}

// Does nothing unless the teacher's sheet is the open one. The lambda holds the app by reference,
// and the panel gets 34 less than the width of the sheet.
void teacher_sheet(main_::App& app) {
    ui::SheetState& sheet = app.tool.sheet;
    if (sheet.open != ui::SHEET_TEACHER) return;
    ui::sheet_shell(sheet, [&app](const ui::SheetPlacement& p) { teacher_panel(app, p.width - 34.0f); });
}

} // namespace teacher
