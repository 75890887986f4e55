// The dialogs of the party games: one per phase, drawn each frame by the games window. Each
// body only reports what was pressed; the answer is applied after the dialog is drawn.
#include <algorithm>
#include <utility>

#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "party.h"
#include "uitext.h"

namespace party {

namespace {

// The four choices are compared by value with the phase's seconds, so a stored time outside this
// list leaves every time pill unselected.
constexpr std::uint32_t SECONDS_CHOICES[4] = {30, 45, 60, 90};
// The position in this array is the level number stored in the phase: index 0 is "Makkelijk",
// index 3 "Expert". Reordering the names would change what a stored level means.
constexpr std::string_view LEVEL_NAMES[4] = {uitext::nl("Makkelijk"), uitext::nl("Gemiddeld"), uitext::nl("Moeilijk"),
                                             uitext::nl("Expert")};

// The drawing size of the guessing dialogs: 0.45 of the free area's smaller side.
float drawing_size() {
    // Read anew on each call, so drawings follow a resized window. A free area of 1200 × 800 gives
    // 0.45 × 800 = 360.
    const ui::Rect s = ui::screen_rect();
    return 0.45f * std::min(s.width(), s.height());
}

void section_label(std::string_view text) {
    const ImU32 muted = ui::is_dark() ? IM_COL32(0xB5, 0xAB, 0x9D, 255) : IM_COL32(0x5F, 0x59, 0x53, 255);
    games::text_in(ui::Family::Medium, 13.0f, muted, i18n::tr(text));
}

void space(float points) {
    ImGui::Dummy(ImVec2(1.0f, points));
}

// Edits `text` in place. The buffer size is capacity plus one because a std::string also has room
// for its terminator; when typing needs more, the resize callback grows the string through the
// pointer passed last. The translated hint is held in a local because ImGui wants a terminated C
// string that lives through the call.
bool text_line(const char* id, std::string& text, std::string_view hint) {
    ImGui::SetNextItemWidth(-1.0f);
    const std::string h = i18n::tr(hint);
    return ImGui::InputTextWithHint(id, h.c_str(), text.data(), text.capacity() + 1,
                                    ImGuiInputTextFlags_CallbackResize, ui::grow_string, &text);
}

// One button of its own, right-aligned.
bool single_button(std::string_view label, std::string_view anchor) {
    // One-element arrays feed the same button row as the larger dialogs. With a single label the
    // index tells nothing, so only the presence of an answer is returned.
    const std::string_view labels[1] = {label};
    const std::string_view anchors[1] = {anchor};
    return ui::dialog_buttons(labels, anchors).has_value();
}

// An id other than the two tested here gets the texts of the third game; game_blurb falls through
// in the same way, so a new game needs a branch in both.
std::string_view game_heading(std::string_view id) {
    if (id == logic::ids::VALSE_KUNSTENAAR) return uitext::nl("🕵️ Valse kunstenaar");
    if (id == logic::ids::DOORTEKEN) return uitext::nl("🔗 Doorteken");
    return uitext::nl("🔍 Wie tekende dit?");
}

std::string_view game_blurb(std::string_view id) {
    if (id == logic::ids::VALSE_KUNSTENAAR)
        return uitext::nl("Iedereen zet om de beurt één lijn aan dezelfde tekening. Eén speler weet het onderwerp niet "
                          "en doet maar alsof. Wie is de valse kunstenaar?");
    if (id == logic::ids::DOORTEKEN)
        return uitext::nl("Zin → tekening → raden → tekening… Je ziet alleen wat de speler vóór jou deed. Aan het eind "
                          "zie je de hele ketting!");
    return uitext::nl("Iedereen tekent hetzelfde onderwerp, om de beurt. Daarna raadt iedereen wie welke tekening maakte.");
}

// The set-up: the answer (0 "Later", 1 "Start") or none; edits go back into the phase.
std::optional<int> setup_window(PartyGame& p, phase::Setup& s) {
    std::optional<int> answer;
    // The body runs inside the modal_dialog call and writes to `answer` through its reference
    // capture. Without a press the optional stays empty and the phase goes on to the next frame.
    games::modal_dialog("party-setup", 460.0f, [&] {
        ui::heading(game_heading(p.game));
        ui::hint_text(game_blurb(p.game));
        space(8.0f);
        games::text_in(ui::Family::Proportional, 14.0f, ImGui::GetColorU32(ImGuiCol_Text),
                i18n::trf("Wie spelen er mee? (minstens %1$s, namen met komma's)", min_players(p.game)));
        text_line("##namen", s.text, uitext::nl("Anna, Bram, Cas"));
        // The chain game has no word level, because its players write their own sentences. The
        // fake-artist game below has no time per drawing. The third game shows both rows.
        if (p.game != logic::ids::DOORTEKEN) {
            space(10.0f);
            section_label(uitext::nl("WOORDEN"));
            for (std::uint32_t l = 0; l < 4; ++l) {
                if (l > 0) ImGui::SameLine(0.0f, 6.0f);
                ImGui::PushID(static_cast<int>(l));
                // The pill is drawn from the old level, and a click changes the phase afterwards,
                // so the new selection shows on the next frame.
                if (ui::pill_button(LEVEL_NAMES[l], s.level == l, false, true, false).clicked) s.level = l;
                ImGui::PopID();
            }
        }
        if (p.game != logic::ids::VALSE_KUNSTENAAR) {
            space(10.0f);
            section_label(uitext::nl("TIJD PER TEKENING"));
            for (std::size_t k = 0; k < 4; ++k) {
                if (k > 0) ImGui::SameLine(0.0f, 6.0f);
                // Offset by 10 so that these ids, 10 to 13, can't collide with the level pills' 0
                // to 3 in the same dialog.
                ImGui::PushID(static_cast<int>(10 + k));
                if (ui::pill_button(seconds_label(SECONDS_CHOICES[k]), s.seconds == SECONDS_CHOICES[k], false, true, false)
                        .clicked)
                    s.seconds = SECONDS_CHOICES[k];
                ImGui::PopID();
            }
        }
        const std::string_view labels[2] = {uitext::nl("Later"), uitext::nl("Start")};
        const std::string_view anchors[2] = {"party:later", "party:start"};
        // The button index is the answer itself, so the order of `labels` is part of the contract
        // with setup_answer.
        if (const auto b = ui::dialog_buttons(labels, anchors)) answer = static_cast<int>(*b);
    });
    return answer;
}

// Shows the name, message and button text that the phase carries, so one dialog serves every
// hand-over. True only in the frame of the press.
bool hand_window(const phase::HandOver& h) {
    bool pressed = false;
    games::modal_dialog("party-hand", 420.0f, [&] {
        ui::heading(i18n::trf("Geef de computer aan %1$s", h.name));
        ui::hint_text(h.message);
        pressed = single_button(h.button, "party:ok");
    });
    return pressed;
}

bool secret_window(const PartyGame& p, std::size_t player) {
    // Without a round, or with a player index past the names, no dialog is drawn and false is
    // returned, so the phase stays as it is. The other round dialogs guard themselves likewise
    // before they index anything.
    if (!p.fake_round || player >= p.fake_round->names.size()) return false;
    const FakeArtistRound& f = *p.fake_round;
    bool pressed = false;
    games::modal_dialog("party-geheim", 420.0f, [&] {
        ui::heading(f.names[player]);
        games::text_in(ui::Family::Medium, 18.0f, games::strong_text_colour(),
                player == f.fake ? i18n::tr("Jij bent de valse kunstenaar! Je weet het onderwerp niet. Doe alsof en raad het.")
                                 : i18n::trf("Het onderwerp is: %1$s", f.subject));
        pressed = single_button(uitext::nl("Verstoppen"), "party:verstop");
    });
    return pressed;
}

// A card per player but one; the chosen index.
std::optional<std::size_t> vote_window(const PartyGame& p, std::size_t voter) {
    if (!p.fake_round || voter >= p.fake_round->names.size()) return std::nullopt;
    const FakeArtistRound& f = *p.fake_round;
    std::optional<std::size_t> chosen;
    games::modal_dialog("party-stem", 400.0f, [&] {
        ui::heading(i18n::trf("%1$s, wie is het?", f.names[voter]));
        for (std::size_t i = 0; i < f.names.size(); ++i) {
            // The voter is skipped but the numbering is kept: with four players and voter 1 the
            // cards return 0, 2 or 3, which are still indices into `names`.
            if (i == voter) continue;
            ImGui::PushID(static_cast<int>(i));
            if (ui::choice_card(f.names[i], "", false).clicked) chosen = i;
            ImGui::PopID();
        }
    });
    return chosen;
}

bool guess_window(const PartyGame& p, std::string& text) {
    // The second test guards the name lookup in the heading, which indexes `names` with `fake`.
    if (!p.fake_round || p.fake_round->fake >= p.fake_round->names.size()) return false;
    bool pressed = false;
    games::modal_dialog("party-raad", 420.0f, [&] {
        ui::heading(i18n::trf("Ontmaskerd! %1$s, één kans:", p.fake_round->names[p.fake_round->fake]));
        ui::hint_text(uitext::nl("Raad je het onderwerp, dan win je toch."));
        space(6.0f);
        text_line("##raad", text, uitext::nl("Wat was het onderwerp?"));
        // This must directly follow the text field, since IsItemDeactivated asks about the last
        // item drawn. Losing focus alone, for example by a click elsewhere, doesn't count as an
        // answer; the Enter key must be pressed in the same frame.
        if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGuiKey_Enter)) pressed = true;
        if (single_button(uitext::nl("Raden"), "party:raden")) pressed = true;
    });
    return pressed;
}

// 1 "Klaar", 2 "🎲 Andere", else 0.
int chain_window(PartyGame& p, std::string& text) {
    // With no chain round the result is 0, which the caller treats as nothing pressed.
    if (!p.chain) return 0;
    const ChainRound& c = *p.chain;
    int answer = 0;
    games::modal_dialog("party-zin", 460.0f, [&] {
        ui::heading(c.player(c.step));
        // Step 0 has nothing before it and asks for a fresh sentence. A later step shows the
        // drawing stored under the previous step's number and asks what it is; the test also keeps
        // `step - 1` from wrapping below zero.
        if (c.step > 0) {
            drawing_card(p, c.step - 1, drawing_size());
            space(8.0f);
        }
        text_line("##zin", text, c.step == 0 ? uitext::nl("Verzin een zin") : uitext::nl("Wat is dit?"));
        if (c.step == 0) {
            const std::string_view labels[2] = {uitext::nl("🎲 Andere"), uitext::nl("Klaar")};
            const std::string_view anchors[2] = {"", "party:klaar"};
            // Button order and answer codes differ: index 0, "🎲 Andere", becomes 2 and index 1,
            // "Klaar", becomes 1, which leaves 0 free for no press.
            if (const auto b = ui::dialog_buttons(labels, anchors)) answer = *b == 0 ? 2 : 1;
        } else if (single_button(uitext::nl("Klaar"), "")) {
            answer = 1;
        }
    });
    return answer;
}

std::optional<std::size_t> whodrew_window(PartyGame& p, std::size_t guesser) {
    // Three things must hold before drawing: a round exists, the guesser has a name, and the
    // current position lies within `order`.
    if (!p.whodrew || guesser >= p.whodrew->names.size() || p.whodrew->drawing >= p.whodrew->order.size())
        return std::nullopt;
    const WhoDrewRound& w = *p.whodrew;
    std::optional<std::size_t> chosen;
    games::modal_dialog("party-wie", 460.0f, [&] {
        ui::heading(i18n::trf("%1$s: wie tekende dit?", w.names[guesser]));
        // `drawing` is a position in the showing order, not a player. `order` turns it into the
        // key under which the picture was captured: with order {2, 0, 1} and drawing 0, the card
        // of key 2 appears.
        drawing_card(p, w.order[w.drawing], drawing_size());
        space(8.0f);
        bool first = true;
        for (std::size_t i = 0; i < w.names.size(); ++i) {
            if (i == guesser) continue;
            // A flag is used rather than `i > 0` because the guesser may be player 0. The first
            // visible pill would then be joined to the line of the item above it.
            if (!first) ImGui::SameLine(0.0f, 6.0f);
            first = false;
            ImGui::PushID(static_cast<int>(i));
            if (ui::pill_button(w.names[i], false, false, true, false).clicked) chosen = i;
            ImGui::PopID();
        }
    });
    return chosen;
}

// `author` comes from the phase, so this dialog only names the player; it doesn't work out whose
// drawing it was.
bool reveal_window(const PartyGame& p, std::size_t author) {
    if (!p.whodrew || author >= p.whodrew->names.size()) return false;
    bool pressed = false;
    games::modal_dialog("party-onthul", 380.0f, [&] {
        ui::heading(i18n::trf("Dat was %1$s!", p.whodrew->names[author]));
        pressed = single_button(uitext::nl("Volgende"), "party:volgende");
    });
    return pressed;
}

std::optional<int> end_window(PartyGame& p, const std::string& title, const std::string& body) {
    std::optional<int> answer;
    games::modal_dialog("party-eind", 520.0f, [&] {
        ui::heading(title);
        const ui::Rect s = ui::screen_rect();
        // Leaves 220 points for the heading, the buttons and the margins, but never less than 60
        // for the list: a height of 800 gives 580, a height of 250 gives 60.
        const float height = std::max(60.0f, s.height() - 220.0f);
        // Applies to the next window only, so it must come just before BeginChild. The child grows
        // with its content up to this height and scrolls beyond it, while the buttons, drawn after
        // EndChild, stay in view.
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, height));
        ImGui::BeginChild("##eind", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY, 0);
        ui::hint_text(body);
        // An entry may have a label, a picture and a text in any combination; what is absent takes
        // no line. Pictures are smaller here, 0.6 × 360 = 216 for a free area whose smaller side
        // is 800, so that more entries fit.
        for (const PartyEndEntry& e : end_entries(p)) {
            space(8.0f);
            if (!e.label.empty()) games::text_in(ui::Family::Medium, 14.0f, games::strong_text_colour(), e.label);
            if (e.has_picture) drawing_card(p, e.key, 0.6f * drawing_size());
            if (e.text) games::text_in(ui::Family::Proportional, 15.0f, games::strong_text_colour(), *e.text);
        }
        if (p.game == logic::ids::VALSE_KUNSTENAAR) {
            space(8.0f);
            const auto rows = ranking_rows(p);
            // The position in `rows` picks the trophy label, so the rows must arrive in ranking
            // order; nothing is sorted here.
            for (std::size_t k = 0; k < rows.size(); ++k)
                games::text_in(ui::Family::Proportional, 15.0f, games::strong_text_colour(),
                        logic::trophy_label(k) + " " + rows[k].first + "   " + std::to_string(rows[k].second));
        }
        ImGui::EndChild();
        // Only the wording of the second button depends on the game. Index 0 means stop and index
        // 1 means another round in every case.
        const std::string_view labels[2] = {uitext::nl("Stoppen"), p.game == logic::ids::DOORTEKEN
                                                                       ? uitext::nl("Nog een ketting")
                                                                       : uitext::nl("Nog een keer")};
        const std::string_view anchors[2] = {"party:stop", "party:nog"};
        if (const auto b = ui::dialog_buttons(labels, anchors)) answer = static_cast<int>(*b);
    });
    return answer;
}

} // namespace

CardTexture& CardTexture::operator=(CardTexture&& o) noexcept {
    if (this != &o) {
        this->~CardTexture();
        // The source is left with name 0, so a texture has one owner at a time and is retired by
        // one card only.
        name_ = std::exchange(o.name_, 0);
        width_ = o.width_;
        height_ = o.height_;
    }
    return *this;
}

CardTexture::~CardTexture() {
    // The frame being built may still show it.
    ui::retire_texture(std::exchange(name_, 0));
}

// Needs a current GL context. Without one, or for an image without area, it returns a card whose
// name is 0, which drawing_card takes as nothing to show yet.
CardTexture texture_on_white(const RgbaImage& image) {
    if (image.width == 0 || image.height == 0 || !ui::gl_current()) return {};
    std::vector<std::uint8_t> rgba(image.pixels.size());
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        // The pixels are taken as premultiplied, so white is added for the uncovered part alone:
        // (64, 0, 0) with alpha 128 becomes (191, 127, 127). The cap keeps a colour byte larger
        // than its alpha from wrapping around.
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, image.pixels[i + c] + (255u - a)));
        rgba[i + 3] = 255;
    }
    CardTexture card(ui::new_rgba_texture(image.width, image.height, rgba.data()), image.width, image.height);
    // A card keeps its pixels until it is deleted.
    if (card.name() != 0) ui::fixed_texture_made(card.name());
    return card;
}

// Below a minute the label is plain seconds, "45s"; from 60 on the minute form is used.
std::string seconds_label(std::uint32_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + "s";
    return games::format_mm_ss(seconds);
}

// Textures are made on first use and kept in the game under the same key as the capture. Once a
// texture is cached the capture is no longer consulted, so a new capture under an old key shows
// only after the cached card is removed.
void drawing_card(PartyGame& p, std::uint64_t key, float height_limit) {
    auto t = p.card_textures.find(key);
    if (t == p.card_textures.end()) {
        const auto c = p.captures.find(key);
        if (c == p.captures.end()) return;
        CardTexture made = texture_on_white(c->second);
        // A failed texture isn't stored, so the next frame tries again. Both early returns take no
        // room in the layout.
        if (made.name() == 0) return;
        t = p.card_textures.emplace(key, std::move(made)).first;
    }
    const CardTexture& tex = t->second;
    const float avail = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // The tighter limit wins and keeps the proportions. An 800 × 400 card with 600 available and a
    // height limit of 150 gets min(0.75, 0.375), so it is drawn at 300 × 150 and starts 150 from
    // the left. Small cards are enlarged by the same rule.
    const float scale = std::min(avail / static_cast<float>(tex.width()), height_limit / static_cast<float>(tex.height()));
    const ImVec2 size(tex.width() * scale, tex.height() * scale);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 a(at.x + (avail - size.x) * 0.5f, at.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32_WHITE, 6.0f);
    dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.name())), a,
                        ImVec2(a.x + size.x, a.y + size.y), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 6.0f);
    // Draw-list calls don't move the layout cursor. This reserves the full width and the drawn
    // height, so the next item lands below the picture.
    ImGui::Dummy(ImVec2(avail, size.y));
}

// Draws the dialog of the current phase and then applies its answer. The handlers receive the
// whole app and may replace the phase, so they run after the dialog function has returned, and one
// branch at most runs per frame. A phase without a branch here shows no dialog.
void party_windows(main_::App& app) {
    poll(app);
    // Tested after poll, so that whatever poll did to the game is already seen in this frame.
    if (!app.games.party) return;
    PartyGame& p = *app.games.party;
    if (auto* s = std::get_if<phase::Setup>(&p.phase)) {
        if (const auto a = setup_window(p, *s)) setup_answer(app, *a);
    } else if (const auto* h = std::get_if<phase::HandOver>(&p.phase)) {
        if (hand_window(*h)) hand_over_pressed(app);
    } else if (const auto* sec = std::get_if<phase::Secret>(&p.phase)) {
        if (secret_window(p, sec->player)) secret_seen(app);
    } else if (const auto* v = std::get_if<phase::Vote>(&p.phase)) {
        if (const auto c = vote_window(p, v->voter)) vote_answer(app, *c);
    } else if (auto* g = std::get_if<phase::FakeGuess>(&p.phase)) {
        if (guess_window(p, g->text)) resolve_fake_artist(app, g->text);
    } else if (auto* c = std::get_if<phase::ChainWrite>(&p.phase)) {
        // The answer is kept in a local, so the second test doesn't read the phase after
        // chain_text_done has run.
        const int a = chain_window(p, c->text);
        if (a == 1) chain_text_done(app);
        if (a == 2) chain_other_idea(app);
    } else if (const auto* w = std::get_if<phase::WhoGuess>(&p.phase)) {
        if (const auto c = whodrew_window(p, w->guesser)) whodrew_answer(app, *c);
    } else if (const auto* r = std::get_if<phase::Reveal>(&p.phase)) {
        if (reveal_window(p, r->author)) show_whodrew_turn(app);
    } else if (const auto* e = std::get_if<phase::FakeEnd>(&p.phase)) {
        // Title and text are copied out of the phase, so the dialog works on strings that don't
        // depend on the phase staying in place.
        const phase::FakeEnd end = *e;
        if (const auto a = end_window(p, end.title, end.text)) end_answer(app, *a);
    } else if (const auto* e2 = std::get_if<phase::RoundEnd>(&p.phase)) {
        const phase::RoundEnd end = *e2;
        if (const auto a = end_window(p, end.title, end.text)) end_answer(app, *a);
    }
}

} // namespace party
