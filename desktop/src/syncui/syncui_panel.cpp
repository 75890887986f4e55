// The sync window's content: status frame, action cards, note and closing button; and the
// wipe confirmation. The bodies only report an action word or a button; the frame acts on it.
#include <imgui.h>

#include <algorithm>
#include <array>

#include "games.h"
#include "i18n.h"
#include "sync.h"
#include "syncui.h"
#include "uitext.h"

namespace syncui {

namespace {

// Draws the sync window from a PanelInputs value and reports a click as an action word in out,
// carrying out nothing itself. sync_panel fixes the size and calls sync_panel_body, which draws
// the status lines in a filled frame and then the rows that panel_rows chooses for the current
// login and sync state. card_row turns each row into one or two cards, and action_available
// decides whether a card can be clicked. wipe_confirm_body stands apart and returns a button
// index. Colours are written as 0xRRGGBB and chosen by theme at each call.
ImU32 rgb(std::uint32_t c) {
    return IM_COL32((c >> 16) & 255, (c >> 8) & 255, c & 255, 255);
}

ImU32 frame_fill() {
    return rgb(ui::is_dark() ? 0x322E29 : 0xE9E3D8);
}
ImU32 title_on() {
    return rgb(ui::is_dark() ? 0xEC6F57 : 0xC23A22);
}
ImU32 title_off() {
    return rgb(ui::is_dark() ? 0xF1EBE0 : 0x1E1C1A);
}
ImU32 secondary() {
    return rgb(ui::is_dark() ? 0xB5AB9D : 0x5F5953);
}

// Wrapped text at a size and colour, as the status lines show it (translated by the caller).
void wrapped(float size, ImU32 colour, std::string_view text, float width) {
    ImGui::PushFont(ui::font(ui::Family::Proportional, size).first);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The wrap position is measured from the window's left side, not from the cursor: a cursor at
    // 12 with a width of 300 wraps at 312.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

} // namespace

// The count is passed twice: first to choose between singular and plural, then as the third value
// in the text. One drawing gives "tekening", three give "tekeningen".
std::string usage_line(std::uint64_t used, std::uint64_t quota, std::int64_t drawings) {
    return i18n::trn(drawings, "%1$s van %2$s gebruikt · %3$s tekening in de cloud",
                     "%1$s van %2$s gebruikt · %3$s tekeningen in de cloud", sync_::size_text(used),
                     sync_::size_text(quota), drawings);
}

// Matches whole words exactly. A new action in panel_rows must be added here too, or its card is
// drawn disabled and never reports a click.
bool action_available(std::string_view action) {
    return action == "toggle" || action == "now" || action == "wipe" || action == "close" || action == "give" ||
           action == "take" || action == "recv" || action == "send_all" || action == "send_one";
}

float content_width(float window_width) {
    return std::max(0.0f, window_width - 48.0f);
}

// Half of what is left after the gap of 8: 408 gives 200. Below 248 the floor of 120 wins, and two
// cards with their gap are then wider than the space available.
float card_width(float available) {
    return std::max((available - 8.0f) / 2.0f, 120.0f);
}

void sync_status_lines(const PanelInputs& in) {
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushFont(ui::font(ui::Family::Medium, 20.0f).first);
    ImGui::PushStyleColor(ImGuiCol_Text, in.sync_on ? title_on() : title_off());
    // Shown in the interface's language, as every other line.
    ImGui::TextUnformatted(i18n::tr(in.sync_on ? "☁ Synchroniseren staat aan" : "☁ Synchroniseren staat uit").c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    std::string second;
    // The order matters: someone logged out gets the login hint whatever the configured flag says,
    // and usage appears only when both conditions hold.
    if (!in.logged_in)
        second = i18n::tr("Log in om je tekeningen op al je toestellen te hebben. Direct overzetten kan ook zonder account.");
    else if (!in.configured)
        second = i18n::tr(sync_::user_text("niet_ingesteld", ""));
    else
        second = usage_line(in.used, in.quota, in.drawings);
    wrapped(14.0f, secondary(), second, width);
    // The quota test also guards the division below. Dividing as doubles keeps the fraction, so 3
    // of 10 fills 0.3 of the bar, and use above the quota stops at a full bar.
    if (in.logged_in && in.quota > 0) {
        const float fraction =
            std::min(1.0f, static_cast<float>(static_cast<double>(in.used) / static_cast<double>(in.quota)));
        ImGui::ProgressBar(fraction, ImVec2(width, 8.0f), "");
    }
    if (!in.status.empty()) wrapped(13.0f, secondary(), i18n::tr(in.status), width);
}

// Writes out only on a click, so the caller's value survives a frame without one. Give it in empty
// to tell the two apart.
void card_row(float width, const Card& first, const std::optional<Card>& second, std::optional<std::string>& out) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    auto one = [&](const Card& card) {
        const bool available = action_available(card.action);
        if (!available) ImGui::BeginDisabled();
        // The action word keeps the ids of cards apart even where their titles match. The copy
        // supplies the terminating zero that PushID needs.
        ImGui::PushID(std::string(card.action).c_str());
        // option_card has to come first in this condition: it draws the card, and with the
        // operands swapped an unavailable card would not be drawn at all.
        if (games::option_card(card.title, card.text, false, width - 20.0f, 70.0f) && available)
            out = std::string(card.action);
        ImGui::PopID();
        if (!available) ImGui::EndDisabled();
    };
    one(first);
    if (second) {
        // The same gap of 8 that card_width subtracts, so two cards of 200 fill exactly 408.
        ImGui::SameLine(0.0f, 8.0f);
        one(*second);
    }
}

// The rows follow the state: three when logged out or not configured, four with sync off and five
// with it on, when wiping is offered. An empty caption places a row under the caption before it.
std::vector<PanelRow> panel_rows(const PanelInputs& in) {
    std::vector<PanelRow> rows;
    if (in.logged_in && in.configured) {
        rows.push_back({uitext::nl("Synchroniseren"),
                        Card{in.sync_on ? uitext::nl("☁ Synchroniseren: aan") : uitext::nl("☁ Synchroniseren: uit"),
                             uitext::nl("Tik om aan of uit te zetten. Privélagen gaan ook mee (onversleuteld); spel-tekeningen nooit."),
                             "toggle"},
                        Card{uitext::nl("🔄 Nu synchroniseren"),
                             in.busy ? uitext::nl("Bezig…") : uitext::nl("Elke 10 minuten vanzelf"), "now"}});
        if (in.sync_on)
            rows.push_back({"", Card{uitext::nl("🗑 Cloud wissen"), uitext::nl("Alle tekeningen uit de cloud; hier blijven ze"), "wipe"},
                            std::nullopt});
    }
    const Card give{uitext::nl("📲 Ander toestel koppelen"),
                    uitext::nl("QR-code: daar inloggen en verder tekenen met deze tekening"), "give"};
    const Card take{uitext::nl("📥 Verder van ander toestel"), uitext::nl("De code van je andere toestel typen"), "take"};
    if (in.logged_in) rows.push_back({uitext::nl("Verder op ander toestel"), give, take});
    else rows.push_back({uitext::nl("Verder op ander toestel"), take, std::nullopt});
    rows.push_back({uitext::nl("Direct overzetten (zonder cloud)"),
                    Card{uitext::nl("📤 Versturen"), uitext::nl("Hele galerij; het andere toestel scant de QR-code"), "send_all"},
                    Card{uitext::nl("📤 Deze tekening"), uitext::nl("Alleen de tekening die open is"), "send_one"}});
    rows.push_back({"", Card{uitext::nl("📥 Ontvangen"), uitext::nl("Plak de code van het andere toestel (Code kopiëren)"), "recv"},
                    std::nullopt});
    return rows;
}

void sync_panel_body(const PanelInputs& in, std::optional<std::string>& out) {
    ui::heading("Op al je toestellen");
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The frame's height is known only after the lines are laid out. They come first, in
        // channel 1, and the fill follows in channel 0, which the merge puts underneath.
        dl->ChannelsSplit(2);
        dl->ChannelsSetCurrent(1);
        ImGui::SetCursorScreenPos(ImVec2(at.x + 12.0f, at.y + 10.0f));
        ImGui::BeginGroup();
        ImGui::PushItemWidth(width - 24.0f);
        ImGui::BeginChild("##status-lines", ImVec2(width - 24.0f, 0.0f), ImGuiChildFlags_AutoResizeY);
        sync_status_lines(in);
        ImGui::EndChild();
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        const float bottom = ImGui::GetItemRectMax().y + 10.0f;
        dl->ChannelsSetCurrent(0);
        dl->AddRectFilled(at, ImVec2(at.x + width, bottom), frame_fill(), 10.0f);
        dl->ChannelsMerge();
        ImGui::SetCursorScreenPos(ImVec2(at.x, bottom));
        // Moving the cursor alone does not enlarge the window's content in ImGui; this empty item
        // claims the frame's area, and the layout continues from there.
        ImGui::Dummy(ImVec2(width, 0.0f));
    }
    const float cw = card_width(ImGui::GetContentRegionAvail().x);
    for (const PanelRow& row : panel_rows(in)) {
        if (!row.caption.empty()) ui::section_caption(row.caption);
        card_row(cw, row.first, row.second, out);
    }
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    wrapped(12.0f, secondary(),
            i18n::tr("Zelfde netwerk: rechtstreeks. Anders via de server, versleuteld met de sleutel in de code (de server kan niets lezen)."),
            ImGui::GetContentRegionAvail().x);
    const std::array<std::string_view, 1> close{"Sluiten"};
    // With a single button any returned index means closing, so its value is not looked at.
    if (ui::dialog_buttons(close)) out = "close";
}

void sync_panel(float window_width, const ui::Rect& screen, const PanelInputs& in, std::optional<std::string>& out) {
    const float width = content_width(window_width);
    const float most = std::max(100.0f, screen.height() - 120.0f);
    // Applies to the next window only, so it must stay directly before BeginChild. Equal minimum
    // and maximum fix the width, while the height follows the content up to the limit and scrolls
    // beyond: a screen of 800 allows 680.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, most));
    ImGui::BeginChild("##sync-panel", ImVec2(width, 0.0f), ImGuiChildFlags_AutoResizeY);
    sync_panel_body(in, out);
    ImGui::EndChild();
}

// Returns 0 for cancelling, 1 for wiping and nothing while no button is pressed. The wiping itself
// is left to the caller.
std::optional<std::size_t> wipe_confirm_body(float window_width) {
    const float width = content_width(window_width);
    ImGui::BeginGroup();
    // An item without height that gives the group its full width, however short the texts are.
    ImGui::Dummy(ImVec2(width, 0.0f));
    ui::heading("Cloudtekeningen wissen?");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ui::hint_text("Alle tekeningen van je account worden van de Brimlet-server gewist en synchroniseren gaat uit. Tekeningen op deze computer blijven staan.");
    ImGui::PopTextWrapPos();
    const std::array<std::string_view, 2> buttons{"Annuleren", "Wissen"};
    const auto pressed = ui::dialog_buttons(buttons);
    ImGui::EndGroup();
    return pressed;
}

} // namespace syncui
