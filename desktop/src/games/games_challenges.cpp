// The drawing challenges of "uitdaging": the chooser, the colour count and the challenge
// window, each kind's set-up with its helper layers, the timers and the rules that act on
// strokes and on the screen.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "game_ids.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "svg.h"
#include "text.h"
#include "uitext.h"

namespace games {

// The rows stand in the order of ChallengeKind, because info uses the kind's number as the index
// and choose_challenge turns a clicked card's index back into a kind. Row 0 is the wheel, which
// picks one of the others. Moving a row without moving the enumerator gives a challenge the wrong
// name and rules.
const std::array<ChallengeInfo, CHALLENGE_COUNT> CHALLENGE_KINDS{{
    {uitext::nl("Rad van fortuin"), uitext::nl("Brimlet kiest een onderwerp en een regel. Durf jij?")},
    {uitext::nl("Beperkte kleuren"),
     uitext::nl("Kies 1 tot 6 kleuren, of laat Brimlet kiezen. Alle penselen, vegen, gum en lagen mag je gebruiken: "
                "wie haalt het meeste uit Brimlet?")},
    {uitext::nl("Krabbel"), uitext::nl("Brimlet zet een krabbel neer. Maak er iets van!")},
    {uitext::nl("Blind tekenen"), uitext::nl("Het scherm is zwart terwijl je tekent. Na 45 seconden: de onthulling!")},
    {uitext::nl("60-30-10"), uitext::nl("Drie keer hetzelfde onderwerp: in 60, 30 en 10 seconden.")},
    {uitext::nl("Eén lijn"), uitext::nl("Teken alles in één lijn: je pen mag niet van het scherm.")},
    {uitext::nl("Verkeerde hand"), uitext::nl("Teken met je andere hand. 60 seconden!")},
}};

namespace {

// Drawing time per box, indexed by box_index. The labels in challenge_boxes spell out the same
// three numbers and have to be changed with them.
constexpr std::array<std::uint32_t, 3> BOX_SECONDS{60, 30, 10};

// The 1000 by 1000 is a stand-by size when no document is open; the steps that add a helper layer
// test for a document themselves.
std::pair<std::uint32_t, std::uint32_t> canvas_size(const main_::App& app) {
    if (const CanvasDoc* doc = app.open_doc()) return {doc->meta.width, doc->meta.height};
    return {1000, 1000};
}

// A kind past the end of the table gives the last row instead of reading outside it.
const ChallengeInfo& info(ChallengeKind kind) {
    return CHALLENGE_KINDS[std::min<std::size_t>(static_cast<std::size_t>(kind), CHALLENGE_COUNT - 1)];
}

// Keeps, per pixel, the pixel of `over` where its alpha is higher.
void keep_higher_alpha(std::vector<std::uint8_t>& base, std::span<const std::uint8_t> over) {
    // Whole pixels are taken over, not blended: alpha 200 replaces 120, while an equal alpha
    // leaves the base as it is. The bounds stop at the shorter of the two images and skip an
    // incomplete last pixel.
    for (std::size_t i = 0; i + 3 < base.size() && i + 3 < over.size(); i += 4)
        if (over[i + 3] > base[i + 3]) std::copy_n(over.begin() + static_cast<std::ptrdiff_t>(i), 4, base.begin() + static_cast<std::ptrdiff_t>(i));
}

// Puts a random scribble on a helper layer of its own. The points are fractions of the canvas, so
// x = 0.5 on a canvas 800 wide lands at 400, and the scribble scales with the drawing.
void add_scribble(main_::App& app, std::uint32_t w, std::uint32_t h) {
    GamesState& g = app.games;
    const auto points = logic::scribble_points(g.rng);
    if (!app.open_doc()) return;
    std::vector<float> flat;
    flat.reserve(points.size() * 2);
    for (const auto& [x, y] : points) {
        flat.push_back(x * static_cast<float>(w));
        flat.push_back(y * static_cast<float>(h));
    }
    // One coverage value per pixel. The width is widened to size_t first, so the product is not
    // worked out in 32 bits.
    std::vector<float> mask(std::size_t{w} * h, 0.0f);
    // The points go in as x, y, x, y and the line stays open. Its width follows the game pen: 24
    // at pen width 30, 8 at 10.
    svg::stroke_polyline(mask, w, h, flat, false, 0.8f * g.game_pen_width);
    (void)add_helper_layer(app, uitext::nl("Krabbel"), mask_to_rgba(mask, 0xFFD2442B));
}

} // namespace

// The count goes in twice: once to choose between singular and plural, once to fill the
// placeholder.
std::string colour_count_label(std::uint32_t count) {
    return i18n::trn(count, "%1$s kleur", "%1$s kleuren", count);
}

// Makes the see-through image with three outlined boxes and their times. Lines and labels are
// built apart, because the lines start as a mask of one colour and the labels come as finished
// pixels.
std::vector<std::uint8_t> challenge_boxes(std::uint32_t w, std::uint32_t h, const std::filesystem::path& docs_root) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float m = std::min(fw, fh);
    // Margin and gap follow the shorter side. On 1000 by 1000 the margin is 50 and the gap 12.5 on
    // either side of a dividing line, so the boxes run from 50 to 337.5, 362.5 to 637.5 and 662.5
    // to 950.
    const float e = 0.05f * m, gap = 0.0125f * m, inner = fw - 2.0f * e;
    std::vector<float> mask(std::size_t{w} * h, 0.0f);
    std::vector<std::uint8_t> labels(std::size_t{w} * h * 4, 0);
    const std::vector<text::FontEntry> fonts = text::available_fonts(docs_root);
    static constexpr std::array<std::string_view, 3> LABELS{"60 s", "30 s", "10 s"};
    for (int k = 0; k < 3; ++k) {
        float left = e + inner * static_cast<float>(k) / 3.0f;
        float right = e + inner * static_cast<float>(k + 1) / 3.0f;
        // The gap is taken off inner edges alone; the outer edges stay on the margin.
        if (k > 0) left += gap;
        if (k < 2) right -= gap;
        const float top = e, bottom = fh - e;
        const std::vector<float> corners{left, top, right, top, right, bottom, left, bottom};
        svg::stroke_polyline(mask, w, h, corners, true, 0.006f * m);
        // Without fonts the boxes are still drawn, just without their times.
        if (fonts.empty()) continue;
        text::TextSpec spec;
        spec.text = std::string(LABELS[static_cast<std::size_t>(k)]);
        spec.size = std::max(1.0f, e);
        spec.colour = 0xFF6B655E;
        keep_higher_alpha(labels, text::render_text(spec, fonts, w, h, left + 1.6f * e, 1.9f * e, 0.9f * fw));
    }
    std::vector<std::uint8_t> out = mask_to_rgba(mask, 0xFF1E1C1A);
    keep_higher_alpha(out, labels);
    return out;
}

// Sets up the challenge of the clicked card. It clears the previous helper layers, settles kind
// and subject, prepares what the kind needs and leaves a window with the assignment. No clock runs
// yet: secs is a promise that challenge_start turns into a deadline.
void choose_challenge(main_::App& app, std::size_t index) {
    GamesState& g = app.games;
    ChallengeState& c = g.challenge;
    g.challenge_chooser_open = false;
    remove_game_layers(app);
    const std::size_t i = std::min(index, CHALLENGE_COUNT - 1);
    // Card 0 is the wheel and draws a kind at random. The index itself stays 0, and that is how
    // the code below knows the wheel chose and words the window accordingly.
    const auto kind = i > 0 ? static_cast<ChallengeKind>(i) : static_cast<ChallengeKind>(logic::wheel_kind(g.rng));
    c.kind = kind;
    c.subject = logic::random_subject(0, {}, g.rng);
    const auto [w, h] = canvas_size(app);
    switch (kind) {
    case ChallengeKind::LimitedColours:
        // Picked by hand, this kind first asks for the number of colours; the wheel draws 1 to 6
        // itself.
        if (i > 0)
            c.colour_count_open = true;
        else
            start_limited_colours(app, 1 + g.rng.below(6), true);
        // Leaves before the general window text, since start_limited_colours writes its own.
        return;
    case ChallengeKind::Scribble: add_scribble(app, w, h); break;
    case ChallengeKind::Blind:
        c.secs = 45;
        // Takes effect at once, so the canvas is already covered while the assignment window is
        // open.
        c.blind = true;
        break;
    case ChallengeKind::SixtyThirtyTen:
        c.secs = BOX_SECONDS[0];
        if (app.open_doc()) (void)add_helper_layer(app, uitext::nl("Vakken"), challenge_boxes(w, h, app.shell.docs_root));
        break;
    case ChallengeKind::WrongHand: c.secs = 60; break;
    case ChallengeKind::OneLine:
    case ChallengeKind::Wheel: break;
    }
    const ChallengeInfo& k = info(kind);
    const std::string title = i > 0 ? std::string(k.name) : std::string(uitext::nl("Het rad zegt…"));
    // After a spin the rule's name has to be told as well, since the title does not give it; with
    // a card picked by hand the title is the name.
    const std::string rule = i > 0 ? std::string() : i18n::trf("Regel: %1$s. ", i18n::tr(k.name));
    c.window = std::pair{title, i18n::trf("Teken: %1$s\n\n%2$s%3$s", i18n::tr(c.subject), rule, i18n::tr(k.description))};
}

// The hint is left out when a challenge is already set.
void challenge_later(main_::App& app) {
    app.games.challenge_chooser_open = false;
    if (!app.games.challenge.kind) app.toast(uitext::nl("Klik op Nieuwe challenge als je er een wilt"));
}

// Handles the answer to the colour question: no value means back to the chooser, 0 means a random
// number from 1 to 6, and another number is used as it is.
void colour_count_answer(main_::App& app, std::optional<std::uint32_t> count) {
    GamesState& g = app.games;
    g.challenge.colour_count_open = false;
    if (!count) {
        g.challenge_chooser_open = true;
        return;
    }
    const std::uint32_t n = *count == 0 ? 1 + g.rng.below(6) : *count;
    start_limited_colours(app, n, false);
}

// Needs a count of at least 1, because the first colour is read without a test.
void start_limited_colours(main_::App& app, std::uint32_t count, bool from_wheel) {
    GamesState& g = app.games;
    ChallengeState& c = g.challenge;
    std::vector<std::uint32_t> colours = logic::random_colours(count, g.rng);
    c.kind = ChallengeKind::LimitedColours;
    // Makes ordinary_tool_mode true, so swatch clicks go to the app's own tool and the bar leaves
    // out the simple tools.
    g.limited_colours = true;
    c.secs = 120;
    // The first allowed colour goes into the tool straight away, so that drawing does not start in
    // a colour outside the set.
    const std::uint32_t first = colours.front();
    app.tool.colour = {static_cast<float>((first >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((first >> 8) & 0xFF) / 255.0f, static_cast<float>(first & 0xFF) / 255.0f};
    const std::string label = colour_count_label(count);
    const std::string title = from_wheel ? i18n::trf("Het rad zegt: %1$s", label) : label;
    c.window = std::pair{title, i18n::trf("Teken: %1$s\n\nJe hebt 2 minuten. Gebruik alle penselen, vegen, gum en "
                                          "lagen, maar alleen deze kleuren (klik onderin op een kleur).",
                                          i18n::tr(c.subject))};
    g.challenge_colours = std::move(colours);
}

void challenge_start(main_::App& app) {
    ChallengeState& c = app.games.challenge;
    c.window.reset();
    // The time counts from the click on Start, not from the choice of card. With 0 seconds there
    // is no deadline and the challenge runs without a clock.
    if (c.secs > 0) c.deadline = app.now() + std::chrono::seconds(c.secs);
}

void challenge_clock(main_::App& app) {
    ChallengeState& c = app.games.challenge;
    if (!c.deadline || app.now() < *c.deadline) return;
    // Cleared first, so an expired deadline is dealt with once however often this is called; the
    // three-box challenge then sets a new one.
    c.deadline.reset();
    if (c.kind == ChallengeKind::Blind) {
        c.blind = false;
        app.toast(i18n::trf("Tadaa! Zo ziet je blinde %1$s eruit 😊", i18n::tr(c.subject)));
    } else if (c.kind == ChallengeKind::SixtyThirtyTen) {
        // box_index counts the finished boxes. After 60 seconds it becomes 1 and 30 seconds start,
        // then 2 with 10 seconds, and at 3 the challenge is over with no new deadline. The test
        // against 3 also guards the table lookup.
        ++c.box_index;
        if (c.box_index < 3) {
            const std::uint32_t secs = BOX_SECONDS[c.box_index];
            c.deadline = app.now() + std::chrono::seconds(secs);
            app.toast(i18n::trn(secs, "Volgende vak: %1$s seconde!", "Volgende vak: %1$s seconden!", secs));
        } else {
            app.toast(uitext::nl("Klaar! Welke vind jij het mooist?"));
        }
    } else {
        app.toast(uitext::nl("Tijd! Laat maar zien!"));
    }
}

// The first finished stroke closes the one-line challenge. line_done keeps later strokes from
// repeating the message until "Nog eens" clears it.
void game_stroke_ended(main_::App& app) {
    ChallengeState& c = app.games.challenge;
    if (app.games.current_game == logic::ids::UITDAGING && c.kind == ChallengeKind::OneLine && !c.line_done) {
        c.line_done = true;
        app.toast(uitext::nl("Je lijn is klaar! Gelukt?"));
    }
    // A fake-artist line turn ends with its stroke.
    party::on_stroke_end(app);
}

// Builds a line such as subject, rule and remaining seconds, split by dots. The time drops out
// when no seconds are left, and the box number, counted from 1 for the player, drops out after the
// third box.
std::string challenge_status_line(const main_::App& app) {
    const ChallengeState& c = app.games.challenge;
    if (!c.kind) return i18n::tr("Challenges");
    std::string line = i18n::tr(c.subject) + "   ·   " + i18n::tr(info(*c.kind).name);
    if (const std::uint32_t secs = secs_left(c.deadline, app.now()); secs > 0)
        line += "   ·   ⏱ " + std::to_string(secs) + "s";
    if (c.kind == ChallengeKind::SixtyThirtyTen && c.box_index < 3)
        line += i18n::trf("   ·   vak %1$s", c.box_index + 1);
    else if (c.kind == ChallengeKind::OneLine && c.line_done)
        line += "   ·   " + i18n::tr("lijn klaar!");
    return line;
}

// Two things can cover the canvas: an online copy round with the blind rule while it has a
// deadline, or the local blind challenge until challenge_clock lifts it.
bool blind_cover_due(const main_::App& app) {
    // An online copy round with the blind rule covers the canvas while the round runs.
    const online::OnlineGame& o = app.online;
    if (o.copy_round_open && o.submit_deadline && o.blind) return true;
    return app.games.current_game == logic::ids::UITDAGING && app.games.challenge.blind;
}

// Shows the three windows in the order a challenge passes through them. The tests come one after
// another, so a card that leads to the colour question or the assignment opens that window in the
// same call. Clicks wait in local variables until the dialog is closed, because the answers change
// the state that decides which window is open.
void challenge_windows(main_::App& app) {
    GamesState& g = app.games;
    if (g.challenge_chooser_open) {
        std::optional<std::size_t> card;
        bool later = false;
        begin_game_dialog("challenges", 520.0f + 48.0f);
        ui::heading(uitext::nl("Kies je challenge"));
        if (ImGui::BeginTable("challenges", 2, ImGuiTableFlags_SizingFixedFit, ImVec2(520.0f, 0.0f))) {
            for (std::size_t i = 0; i < CHALLENGE_COUNT; ++i) {
                ImGui::TableNextColumn();
                ImGui::PushID(static_cast<int>(i));
                const std::string title = i == 0 ? "🎲  " + i18n::tr(CHALLENGE_KINDS[0].name)
                                                 : std::string(CHALLENGE_KINDS[i].name);
                if (option_card(title, CHALLENGE_KINDS[i].description, false, 236.0f, 56.0f)) card = i;
                ImGui::PopID();
                ImGui::Dummy(ImVec2(1.0f, 8.0f));
            }
            ImGui::EndTable();
        }
        ImGui::Dummy(ImVec2(1.0f, 6.0f));
        if (strong_button(uitext::nl("Later"), false)) later = true;
        end_game_dialog();
        if (card)
            choose_challenge(app, *card);
        else if (later)
            challenge_later(app);
    }
    if (g.challenge.colour_count_open) {
        // Two layers of optional: the outer one says whether there was an answer this frame, the
        // inner one holds the count or is empty for going back.
        std::optional<std::optional<std::uint32_t>> answer;
        begin_game_dialog("aantal", 360.0f);
        ui::heading(uitext::nl("Hoeveel kleuren?"));
        if (ImGui::BeginTable("aantal", 3, ImGuiTableFlags_SizingFixedFit)) {
            for (std::uint32_t n = 1; n <= 6; ++n) {
                ImGui::TableNextColumn();
                const std::string text = colour_count_label(n);
                if (ImGui::Button(text.c_str(), ImVec2(110.0f, 40.0f))) answer = std::optional<std::uint32_t>(n);
                ImGui::Dummy(ImVec2(1.0f, 6.0f));
            }
            ImGui::EndTable();
        }
        std::optional<std::uint32_t> surprise;
        bool back = false;
        colour_count_buttons(surprise, back);
        if (surprise) answer = surprise;
        // Written last, so going back wins over a count.
        if (back) answer = std::optional<std::uint32_t>();
        end_game_dialog();
        if (answer) colour_count_answer(app, *answer);
    }
    if (g.challenge.window) {
        bool start = false;
        // A copy of both texts, so they do not depend on the window that challenge_start clears.
        const auto [title, body] = *g.challenge.window;
        begin_game_dialog("challenge", 380.0f + 48.0f);
        ui::heading(title);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380.0f);
        // The body is made in the language shown.
        ImGui::TextWrapped("%s", ui::kit::drawable(body).c_str());
        ImGui::PopTextWrapPos();
        if (g.challenge_colours) challenge_colour_dots(*g.challenge_colours);
        ImGui::Dummy(ImVec2(1.0f, 6.0f));
        if (strong_button(uitext::nl("Start!"), true)) start = true;
        end_game_dialog();
        if (start) challenge_start(app);
    }
}

} // namespace games
