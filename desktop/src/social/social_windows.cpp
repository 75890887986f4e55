// The bodies of the social windows around friend groups: the weekly ranking with its tabs and
// painted rows, the gallery of the group's hand-ins of today, and the friends-group window with
// its three views. Each draws into the dialog frame its caller opened and reports the user's
// choice; none starts a job, and the only preference written is "daily_public".
#include <cmath>

#include "i18n.h"
#include "imgui.h"
#include "social.h"
#include "social_internal.h"
#include "store.h"
#include "teacher.h"
#include "textcase.h"
#include "uitext.h"
#include "utf8.h"

namespace social {

using namespace detail;

namespace {

// A JSON whole number as a signed 64-bit value; anything else (a fraction, a text, an unsigned
// value beyond the signed range) is 0.
std::int64_t whole(const Json& row, std::string_view key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(u);
    }
    return it->get<std::int64_t>();
}

// Draws nothing for a null pointer or an empty optional. The message is translated here, so
// callers store the Dutch source text, as friends_group_dialog does.
void error_line(const std::optional<std::string>* message) {
    if (message && *message) text(plain(13.0f), error_colour(), i18n::tr(**message));
}

// Pills in a wrapping row, `gap` apart; `draw` draws pill i and gives its width beforehand.
template <class Width, class Draw> void pill_row(std::size_t n, float gap, Width width, Draw draw) {
    // The right edge is taken before the first pill, while the cursor is still at the start of the
    // row; later the available width would depend on where the last pill left it.
    const float right = ImGui::GetCursorScreenPos().x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
    for (std::size_t i = 0; i < n; ++i) {
        // ImGui has already moved to a new line after the previous pill, and SameLine takes that
        // back when the next one fits. With the edge at 300, a pill ending at 200 and a gap of 6,
        // a width of 90 stays (296) and 100 wraps (306). `width` must therefore agree with what
        // `draw` draws, and the pill must be the last item `draw` submits.
        if (i > 0 && ImGui::GetItemRectMax().x + gap + width(i) <= right) ImGui::SameLine(0.0f, gap);
        // The index keeps the ImGui ids apart when two pills have the same label, such as two
        // members with one name.
        ImGui::PushID(static_cast<int>(i));
        draw(i);
        ImGui::PopID();
    }
}

// The selected pill is set in the medium font, so its width has to be measured in that font. The
// 24 is the room added around the text.
float pill_width(std::string_view label, bool medium) {
    const ui::FontSpec f = medium ? ui::medium_font(14.0f) : plain(14.0f);
    return ui::text_size(f, i18n::tr(label)).x + 24.0f;
}

// The list of the ranking by its state.
void ranking_list(const std::optional<std::variant<Json, std::string>>* rows) {
    // Both a null pointer and an optional without a value mean that there is no answer yet. Once
    // there is one, it holds either an error text or the rows.
    if (!rows || !*rows) {
        ui::spinner(28.0f);
        return;
    }
    if (const auto* error = std::get_if<std::string>(&**rows)) {
        ui::hint_text(*error);
        return;
    }
    const Json& list = std::get<Json>(**rows);
    if (!list.is_array() || list.empty()) {
        ui::hint_text("Deze week nog niemand. Lever de dagopdracht in!");
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // One row is 44 high plus the item spacing that ImGui adds after it. With a spacing of 4 and a
    // padding of 8, three rows give 48 * 3 + 16 = 160; ten would give 496, so the list stops at
    // 360 and scrolls.
    const float height = std::min(
        360.0f, (44.0f + style.ItemSpacing.y) * static_cast<float>(list.size()) + 2.0f * style.WindowPadding.y);
    if (ImGui::BeginChild("ranglijst-rijen", ImVec2(0.0f, height))) ranking_rows(list);
    // ImGui wants EndChild even when BeginChild returned false, so it stays outside the condition.
    ImGui::EndChild();
}

} // namespace

// Never fails on odd input: a row that isn't an object keeps the defaults of RankRow, and a `me`
// that isn't a boolean counts as false.
RankRow rank_row(const Json& row) {
    RankRow r;
    if (!row.is_object()) return r;
    r.place = whole(row, "place");
    r.stars = whole(row, "stars");
    r.days = whole(row, "days");
    const auto me = row.find("me");
    r.me = me != row.end() && me->is_boolean() && me->get<bool>();
    r.name = text_of(row, "name");
    return r;
}

// The day count is passed twice: first to choose between singular and plural, then to fill the
// placeholder. With 12 stars and 1 day the Dutch text ends in "1 dag", with 4 days in "4 dagen".
std::string rank_row_tail(const RankRow& row) {
    return "⭐ " + std::to_string(row.stars) + "   " + i18n::trn(row.days, "%1$s dag", "%1$s dagen", row.days);
}

// Colours are 0xRRGGBB. Any other place, including the 0 that whole() gives for a missing one, has
// no medal, and ranking_rows then paints the bare number.
std::optional<std::uint32_t> medal_colour(std::int64_t place) {
    switch (place) {
    case 1: return 0xE8B93A;
    case 2: return 0xB8BCC2;
    case 3: return 0xC88652;
    default: return std::nullopt;
    }
}

// Paints straight into the window's draw list, which takes no part in layout. Positions are
// therefore worked out by hand from the row's top left corner, and the Dummy at the end of each
// row claims its space.
void ranking_rows(const Json& rows) {
    if (!rows.is_array()) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    for (const Json& j : rows) {
        const RankRow row = rank_row(j);
        const ImVec2 a = ImGui::GetCursorScreenPos();
        const ImVec2 b(a.x + width, a.y + 44.0f);
        const float mid = a.y + 22.0f;
        ui::Premul ink = main_text();
        // The draw list paints in the order of the calls, so the highlight of the user's own row
        // must come before the medal and the texts.
        if (row.me) {
            dl->AddRectFilled(a, b, ui::straight(card_fill()), 10.0f);
            ink = error_colour();
        }
        const ImVec2 medal(a.x + 22.0f, mid);
        ui::Premul number_ink = ink;
        if (const auto c = medal_colour(row.place)) {
            dl->AddCircleFilled(medal, 14.0f, ui::straight(ui::opaque(*c)), 32);
            // On a medal the number is white, even in the user's own row, where the name keeps the
            // highlight ink.
            number_ink = ui::opaque(0xFFFFFF);
        }
        const ui::FontSpec nf = ui::medium_font(15.0f), namef = ui::medium_font(16.0f), tf = plain(14.0f);
        const std::string number = std::to_string(row.place);
        const ImVec2 ns = ui::text_size(nf, number);
        dl->AddText(ui::font(nf.family, nf.size).first, nf.size, ImVec2(medal.x - ns.x * 0.5f, mid - ns.y * 0.5f),
                    ui::straight(number_ink), number.c_str());
        // The same prepared string is measured and drawn; measuring the raw name could put the
        // text off its line.
        const std::string name = ui::kit::drawable(row.name);
        const ImVec2 names = ui::text_size(namef, name);
        dl->AddText(ui::font(namef.family, namef.size).first, namef.size, ImVec2(a.x + 48.0f, mid - names.y * 0.5f),
                    ui::straight(ink), name.c_str());
        const std::string tail = ui::kit::drawable(rank_row_tail(row));
        const ImVec2 ts = ui::text_size(tf, tail);
        // Right-aligned, ending 12 before the row's edge: in a row 400 wide, a tail of 90 starts
        // at 400 - 12 - 90 = 298. The name on the left isn't shortened to make room for it.
        dl->AddText(ui::font(tf.family, tf.size).first, tf.size, ImVec2(b.x - 12.0f - ts.x, mid - ts.y * 0.5f),
                    ui::straight(secondary()), tail.c_str());
        // Moves the cursor down by a full row and lets the surrounding child window know how tall
        // its content is, which it needs for scrolling.
        ImGui::Dummy(ImVec2(width, 44.0f));
    }
}

// Returns true when the dialog should close. Other choices go out through `in.action`, which may
// be null, and leave it open. The public tab, the group tab and the tab for a user without a group
// each draw their own buttons and return on their own.
bool ranking_dialog(const RankingInputs& in) {
    ui::heading("🏆 Ranglijst van deze week");
    // The tabs.
    const std::string_view tabs[] = {uitext::nl("👪 Mijn groep"), uitext::nl("🌍 Iedereen")};
    // `(i == 1) == in.everyone` is true for exactly one tab: with `everyone` false, i = 0 compares
    // false with false and is selected. A click only reports the tab; `in.everyone` itself isn't
    // changed here.
    pill_row(
        2, 6.0f, [&](std::size_t i) { return pill_width(tabs[i], (i == 1) == in.everyone); },
        [&](std::size_t i) {
            if (ui::pill_button(tabs[i], (i == 1) == in.everyone, false, true, false).clicked && in.action)
                *in.action = GroupAction{i == 0 ? "tab0" : "tab1", std::nullopt};
        });
    const float row_width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    if (in.everyone) {
        const Json stored = store::get("daily_public");
        // Taking part is opt-in: a missing or non-boolean preference reads as off.
        bool on = stored.is_boolean() && stored.get<bool>();
        if (ui::toggle_row(uitext::nl("Ik doe mee"), uitext::nl("Met een bijnaam, zonder tekening"), on, row_width))
            store::set("daily_public", on);
        ranking_list(in.rows);
        const std::string_view labels[] = {uitext::nl("Sluiten")};
        return ui::dialog_buttons(labels).has_value();
    }
    // The stored group code decides which view appears. It is read on each call, so the view
    // follows as soon as the preference changes.
    const std::string code = store::get_string("daily_group");
    if (!code.empty()) {
        text(plain(12.0f), secondary(), i18n::trf("Groep %1$s · jij bent %2$s", code, store::get_string("daily_name")));
        ranking_list(in.rows);
        const std::string_view labels[] = {uitext::nl("Tekeningen van vandaag"), uitext::nl("Sluiten")};
        // The result is the index of the pressed label, or empty when none was pressed. An empty
        // optional equals no number, so the comparisons below are then all false. Reordering the
        // labels means changing these numbers too.
        const auto pressed = ui::dialog_buttons(labels);
        if (pressed == 0 && in.action) *in.action = GroupAction{"gallery", std::nullopt};
        return pressed == 1;
    }
    ui::hint_text("Maak een groep met je familie of vrienden, of doe mee met een code. In je groep zie je elkaars "
                  "namen en tekeningen van de dagopdracht.");
    if (in.name) text_field(*in.name, "Je naam in de groep", 16, false);
    if (in.code) {
        text_field(*in.code, "Groepscode (6 tekens)", 6, true);
        *in.code = textcase::upper(*in.code);
    }
    error_line(in.message);
    const std::string_view labels[] = {uitext::nl("Sluiten"), uitext::nl("Nieuwe groep"), uitext::nl("Meedoen")};
    // The indices follow the labels: 0 closes, 1 and 2 are reported. The code's length isn't
    // checked here, unlike in friends_group_dialog.
    const auto pressed = ui::dialog_buttons(labels);
    if (pressed == 1 && in.action) *in.action = GroupAction{"new", std::nullopt};
    if (pressed == 2 && in.action) *in.action = GroupAction{"join", std::nullopt};
    return pressed == 0;
}

// Fits the picture to the available width but enlarges it at most 1.5 times, keeping its
// proportions. With 600 available, 300 by 200 would scale by 2, is held at 1.5 and becomes 450 by
// 300; 1200 by 800 scales by 0.5 to 600 by 400.
std::pair<float, float> gallery_picture_size(float available, std::uint32_t width, std::uint32_t height) {
    // A picture without width or height would divide by zero below.
    if (width == 0 || height == 0) return {0.0f, 0.0f};
    const float s = std::min(available / static_cast<float>(width), 1.5f);
    return {static_cast<float>(width) * s, static_cast<float>(height) * s};
}

bool group_today_dialog(const GalleryInputs& in) {
    ui::heading("Vandaag in je groep");
    // Applies only to the next window begun, so it must stay directly before BeginChild. Together
    // with the automatic height, the list grows with its content up to 520 and scrolls beyond
    // that.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 520.0f));
    if (ImGui::BeginChild("groep-vandaag-lijst", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY)) {
        // No gallery yet shows the spinner; an empty one means the answer came and nobody has
        // handed anything in.
        if (!in.gallery || !*in.gallery) {
            ui::spinner(28.0f);
        } else if ((*in.gallery)->empty()) {
            ui::hint_text("Nog niets ingeleverd vandaag.");
        } else {
            const auto& entries = **in.gallery;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const GalleryEntry& e = entries[i];
                ImGui::PushID(static_cast<int>(i));
                // The name, then its stars on the 3-star scale.
                const ImVec2 row = ImGui::GetCursorScreenPos();
                const ui::FontSpec nf = ui::medium_font(16.0f);
                const std::string name = ui::kit::drawable(e.name);
                text(nf, main_text(), name);
                const float w = ui::text_size(nf, name).x;
                // After the name the cursor is already on the next line. That position is saved,
                // the cursor goes back up to put the stars 8 to the right of the name, and then it
                // moves to the lower of the two ends so that the picture overlaps neither.
                const ImVec2 after = ImGui::GetCursorScreenPos();
                ImGui::SetCursorScreenPos(ImVec2(row.x + w + 8.0f, row.y));
                teacher::paint_stars(static_cast<double>(e.stars), 3, 16.0f);
                ImGui::SetCursorScreenPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorScreenPos().y)));
                if (e.picture) {
                    const auto [pw, ph] = gallery_picture_size(std::max(1.0f, ImGui::GetContentRegionAvail().x),
                                                               e.picture->width, e.picture->height);
                    // Textures are matched to entries by index. The list may be shorter than the
                    // entries, and 0 stands for no texture; in both cases a plain card of the
                    // picture's size is drawn, so the layout stays put when the texture arrives.
                    const std::uint32_t tex = i < in.textures.size() ? in.textures[i] : 0;
                    const ImVec2 a = ImGui::GetCursorScreenPos();
                    ImDrawList* dl = ImGui::GetWindowDrawList();
                    if (tex != 0)
                        dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), a,
                                            ImVec2(a.x + pw, a.y + ph), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                                            8.0f);
                    else
                        dl->AddRectFilled(a, ImVec2(a.x + pw, a.y + ph), ui::straight(card_fill()), 8.0f);
                    // Images on the draw list take no space of their own; without this the next
                    // entry would be drawn over the picture.
                    ImGui::Dummy(ImVec2(pw, ph));
                }
                ImGui::Dummy(ImVec2(0.0f, 8.0f));
                ImGui::PopID();
            }
        }
    }
    ImGui::EndChild();
    const std::string_view labels[] = {uitext::nl("Sluiten")};
    return ui::dialog_buttons(labels).has_value();
}

// Keeps only ASCII letters and digits, with the letters in capitals: "ab-12 c3" becomes "AB12C3".
// A pasted code with spaces or dashes thus still comes out usable.
std::string clean_group_code(std::string_view typed) {
    std::string out;
    for (const char c : typed) {
        if (c >= 'a' && c <= 'z') out.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out.push_back(c);
    }
    return out;
}

std::string_view room_game_title(std::string_view game) {
    if (game == "raden") return uitext::nl("Raad de tekening");
    if (game == "samen") return uitext::nl("Samen werken");
    // The fallback for any other word, including an empty one. friends_group_dialog uses the same
    // fallback when it asks whether a room can be played.
    return uitext::nl("Tegelijk tekenen");
}

std::string invitation(std::string_view code) {
    return i18n::trf("Doe mee met mijn tekengroep in Brimlet! Code: %1$s", code);
}

// Returns true when the dialog should close. Without a stored code it shows the start view; with
// one, the question about leaving while `confirm_leave` is set, and otherwise the group itself.
// What the user picks goes to the caller as a word, with an argument for a room or a game.
bool friends_group_dialog(const FriendsInputs& in) {
    const auto report = [&](std::string word, std::optional<std::string> argument = std::nullopt) {
        if (in.action) *in.action = GroupAction{std::move(word), std::move(argument)};
    };
    // The views below switch on the stored code, so the caller changes the view by changing this
    // preference.
    const std::string code = store::get_string("daily_group");
    if (code.empty()) {
        ui::heading("👥 Vriendengroep");
        ui::hint_text("Maak een groep met je vrienden of familie, of doe mee met een code. Dan zie je elkaars "
                      "dagopdracht en ranglijst, en kun je makkelijk samen online spelen.");
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        if (in.name) text_field(*in.name, "Je voornaam", 20, false);
        if (in.code) {
            text_field(*in.code, "Groepscode (6 tekens)", 6, true);
            *in.code = clean_group_code(*in.code);
        }
        error_line(in.message);
        // While a request runs, only the closing button is drawn, so "new" or "join" can't be
        // reported a second time.
        if (in.busy) {
            ui::spinner(28.0f);
            const std::string_view labels[] = {uitext::nl("Sluiten")};
            return ui::dialog_buttons(labels).has_value();
        }
        const std::string_view labels[] = {uitext::nl("Sluiten"), uitext::nl("Nieuwe groep"), uitext::nl("Meedoen")};
        const auto pressed = ui::dialog_buttons(labels);
        if (pressed == 1) report("new");
        if (pressed == 2) {
            // A code of another length is caught here and gets a message instead of a report. The
            // message is stored in Dutch and translated by error_line when it is drawn.
            if (in.code && in.code->size() == 6) report("join");
            else if (in.message) *in.message = uitext::nl("Een groepscode heeft 6 tekens");
        }
        return pressed == 0;
    }
    // This view takes the place of the group view and keeps the dialog open with either button.
    // "Nee" clears the flag; "Verlaten" only reports "leave" and leaves the flag as it is.
    if (in.confirm_leave && *in.confirm_leave) {
        ui::heading("Groep verlaten?");
        ui::hint_text("Je ziet de dagopdracht en ranglijst van deze groep dan niet meer. Met de code kun je later "
                      "weer meedoen.");
        const std::string_view labels[] = {uitext::nl("Nee"), uitext::nl("Verlaten")};
        const auto pressed = ui::dialog_buttons(labels);
        if (pressed == 0) *in.confirm_leave = false;
        if (pressed == 1) report("leave");
        return false;
    }
    // Without information this is a JSON null. The is_object() tests below then lead to an empty
    // member list and no rooms, while the code, the games and the buttons still appear.
    const Json info = in.info && *in.info ? **in.info : Json();
    const std::string title = text_of(info, "title");
    ui::heading(title.empty() ? std::string_view("👥 Vriendengroep") : std::string_view(title));
    text(plain(13.0f), secondary(), i18n::trf("Code %1$s  ·  jij bent %2$s", code, store::get_string("daily_name")));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    if (in.info_busy) {
        ui::spinner(28.0f);
    } else {
        // Has a name because `members` may refer to it until the end of the block.
        const Json empty = Json::array();
        const auto members_it = info.is_object() ? info.find("members") : info.end();
        const Json& members = info.is_object() && members_it != info.end() && members_it->is_array() ? *members_it : empty;
        ui::section_caption(i18n::trf("Leden (%1$s)", members.size()));
        if (members.size() < 2) text(plain(14.0f), secondary(), i18n::tr("Nog niemand anders. Deel de code!"));
        member_pills(members);
        const auto rooms_it = info.is_object() ? info.find("rooms") : info.end();
        if (info.is_object() && rooms_it != info.end() && rooms_it->is_array() && !rooms_it->empty()) {
            ui::section_caption(uitext::nl("Nu bezig"));
            for (std::size_t i = 0; i < rooms_it->size(); ++i) {
                const Json& room = (*rooms_it)[i];
                if (!room.is_object()) continue;
                const std::string game = text_of(room, "game");
                ImGui::PushID(static_cast<int>(i));
                // `playable` is asked about one of the three known games, with an unknown word
                // treated as "tegelijk". Without the callback no card can be chosen.
                const bool can = in.playable && in.playable(game == "samen" ? "samen" : game == "raden" ? "raden" : "tegelijk");
                const ui::Response r = ui::choice_card(
                    i18n::trf("▶ %1$s speelt %2$s", text_of(room, "host"), i18n::tr(room_game_title(game))),
                    uitext::nl("Tik om mee te doen"), true, can);
                // The argument joins game and room with a colon, such as "raden:12" for room 12.
                // The game is passed on as received, not as the fallback used for the test above.
                if (r.clicked) report("room", game + ":" + text_of(room, "room"));
                ImGui::PopID();
            }
        }
    }
    ui::section_caption(uitext::nl("Samen spelen (je groep ziet het meteen)"));
    struct Play {
        std::string_view title, subtitle, game;
    };
    static constexpr Play plays[] = {
        {uitext::nl("🌍 Tegelijk tekenen"), uitext::nl("Iedereen tekent dezelfde opdracht, daarna kijken jullie"),
         "tegelijk"},
        {uitext::nl("💬 Raad de tekening"), uitext::nl("Om de beurt tekenen, de anderen raden"), "raden"},
        {uitext::nl("👥 Samen werken"), uitext::nl("Met z'n allen aan één tekening"), "samen"},
    };
    for (const Play& p : plays) {
        ImGui::PushID(p.game.data());
        // The id above can use data() as a C string because each game is a whole string literal,
        // which ends in a zero.
        const bool can = in.playable && in.playable(p.game);
        const ui::Response r = ui::choice_card(p.title, p.subtitle, false, can);
        if (r.clicked) report("play", std::string(p.game));
        ImGui::PopID();
    }
    error_line(in.message);
    const std::string_view labels[] = {uitext::nl("Verlaten"), uitext::nl("Vernieuwen"), uitext::nl("Code delen"), uitext::nl("Sluiten")};
    const auto pressed = ui::dialog_buttons(labels);
    // Leaving isn't reported yet: this sets the flag, and the next call shows the question instead
    // of the group.
    if (pressed == 0 && in.confirm_leave) *in.confirm_leave = true;
    if (pressed == 1) report("refresh");
    if (pressed == 2) {
        // The clipboard is filled here, so "copied" tells the caller about something already done,
        // unlike the other words, which ask for something.
        ImGui::SetClipboardText(invitation(code).c_str());
        report("copied");
    }
    return pressed == 3;
}

void member_pills(const Json& members) {
    if (!members.is_array()) return;
    // Used for both measuring and drawing, so the star and the font of the user's own pill are the
    // same in both and the wrapping stays right.
    const auto label = [&](std::size_t i) {
        const Json& m = members[i];
        // The type is checked before get<bool>(), which would throw on a value that isn't a
        // boolean.
        const bool me = m.is_object() && m.contains("me") && m["me"].is_boolean() && m["me"].get<bool>();
        return std::pair<std::string, bool>((me ? "⭐ " : "") + text_of(m, "name"), me);
    };
    pill_row(
        members.size(), 6.0f,
        [&](std::size_t i) {
            const auto [t, me] = label(i);
            return ui::text_size(me ? ui::medium_font(14.0f) : plain(14.0f), ui::kit::drawable(t)).x + 24.0f;
        },
        [&](std::size_t i) {
            const auto [t, me] = label(i);
            // A name is shown as the member chose it: no translation.
            (void)ui::pill_button(ui::kit::drawable(t), me, false, true, false);
        });
}

} // namespace social
