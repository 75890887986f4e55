// The rules of the three party games: the fake artist's secrets, lines, votes and guess; who
// drew this with its shuffled guessing; the chain of sentences and drawings.
#include <algorithm>

#include "i18n.h"
#include "main.h"
#include "party.h"
#include "uitext.h"
#include "utf8.h"

namespace party {

namespace {

// Builds the screen that passes the computer to the next player. Each game sets it as the phase
// and then waits: hand_over_pressed reads the kind and the player back from it to decide what
// opens next. The strings are copied or moved in, so the phase does not depend on the round's own
// names.
phase::HandOver hand_over(HandOverKind kind, std::size_t player, std::string name, std::string message,
                          std::string_view button) {
    return phase::HandOver{kind, player, std::move(name), std::move(message), std::string(button)};
}

} // namespace

PartyGame* block(main_::App& app) {
    // The pointer leads into the optional held by the App, so it is good only while that game
    // stays there; operations fetch it again instead of keeping it.
    return app.games.party ? &*app.games.party : nullptr;
}

// ---- Fake artist

void show_secret(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round) return;
    FakeArtistRound& f = *p->fake_round;
    // viewed counts the players who have seen their secret and is also the index of the next one.
    // Once it reaches the number of names the lines begin, so nobody draws before everyone has
    // looked.
    if (f.viewed >= f.names.size()) {
        next_line_turn(app);
        return;
    }
    p->prompt = i18n::tr("🕵️ Iedereen bekijkt stiekem zijn geheim");
    p->phase = hand_over(HandOverKind::ViewSecret, f.viewed, f.names[f.viewed],
                         i18n::trf("Alleen %1$s kijkt! Klik op Bekijk.", f.names[f.viewed]), uitext::nl("👀 Bekijk"));
}

void secret_seen(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round || !std::holds_alternative<phase::Secret>(p->phase)) return;
    // Counting happens when the secret is closed, not when it is opened. The check on the phase
    // above keeps a repeated press from skipping a player.
    ++p->fake_round->viewed;
    show_secret(app);
}

void next_line_turn(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round) return;
    FakeArtistRound& f = *p->fake_round;
    const std::size_t n = f.names.size();
    // One line per player per round: with 3 players and 2 rounds the turns run from 0 to 5, and
    // turn 6 goes to the vote. The test for n == 0 must come first, because n divides below.
    if (n == 0 || f.line_turn >= n * f.rounds) {
        start_voting(app);
        return;
    }
    // Turn 4 of 3 players gives player 4 % 3 = 1 and round 4 / 3 + 1 = 2. hand_over_pressed
    // derives the same two values again from line_turn, which poll raises only after the line is
    // drawn.
    const std::size_t player = f.line_turn % n;
    const std::size_t round = f.line_turn / n + 1;
    p->phase = hand_over(HandOverKind::DrawLine, player, f.names[player],
                         i18n::trf("Ronde %1$s van %2$s: zet één lijn. Eén streek, niet meer!", round, f.rounds),
                         uitext::nl("Ik ben er!"));
}

// Runs once before each vote and once after the last. It offers the computer to voter f.voted;
// with all votes in, it settles the round without a guess, which lets resolve_fake_artist decide
// whether the fake artist gets one.
void start_voting(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round) return;
    FakeArtistRound& f = *p->fake_round;
    if (f.voted < f.names.size()) {
        p->prompt = i18n::tr("🕵️ Stemmen: wie is de valse kunstenaar?");
        p->phase = hand_over(HandOverKind::CastVote, f.voted, f.names[f.voted],
                             i18n::tr("Stem stiekem: wie is volgens jou de valse kunstenaar?"), uitext::nl("Stemmen"));
        return;
    }
    resolve_fake_artist(app, std::nullopt);
}

void cast_vote(FakeArtistRound& f, std::size_t chosen) {
    const std::size_t n = f.names.size();
    // A vote for oneself or for an index out of range changes nothing, not even the voter.
    // vote_answer then calls start_voting, which hands over to the same player again.
    if (f.voted >= n || chosen == f.voted || chosen >= n) return;
    ++f.votes[chosen];
    ++f.voted;
}

void vote_answer(main_::App& app, std::size_t chosen) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round || !std::holds_alternative<phase::Vote>(p->phase)) return;
    cast_vote(*p->fake_round, chosen);
    start_voting(app);
}

std::vector<std::string> vote_lines(const FakeArtistRound& f) {
    std::vector<std::string> lines;
    // The votes are sorted from high to low and equal counts stay in player order. Votes 1, 2, 0
    // list player 1 first, then player 0, then player 2.
    for (std::size_t i : sorted_order(f.votes)) {
        if (i >= f.names.size()) continue;
        const std::int32_t v = f.votes[i];
        lines.push_back(f.names[i] + ": " + i18n::trn(v, "%1$s stem", "%1$s stemmen", v));
    }
    return lines;
}

// Settles the round in one or two passes. When the fake artist is caught, the first pass has no
// guess and only opens the guess screen; the second pass brings the guess and hands out the
// points. An escape is settled in the first pass.
void resolve_fake_artist(main_::App& app, std::optional<std::string> guess) {
    PartyGame* p = block(app);
    if (!p || !p->fake_round) return;
    FakeArtistRound& f = *p->fake_round;
    const std::size_t n = f.names.size();
    const std::int32_t top = f.votes.empty() ? 0 : *std::max_element(f.votes.begin(), f.votes.end());
    const auto at_top = std::count(f.votes.begin(), f.votes.end(), top);
    // Caught means having the highest count alone. With the fake artist at index 0, votes 2, 1, 0
    // catch him, but votes 1, 1, 1 are a tie at the top and he escapes.
    const bool caught = f.fake < n && f.votes[f.fake] == top && at_top == 1;
    // This return must stay ahead of the scoring below, or the totals would be raised in both
    // passes.
    if (caught && !guess) {
        p->phase = phase::FakeGuess{};
        return;
    }
    const bool right = guess && logic::guess_matches(*guess, f.subject);
    const std::string fake_name = f.fake < n ? f.names[f.fake] : std::string();
    // A caught fake artist who guesses wrong gives every other player 1 point. In the remaining
    // cases, an escape or a right guess, he alone gets 2.
    if (caught && !right) {
        for (std::size_t i = 0; i < n; ++i)
            if (i != f.fake) f.round_points[i] += 1;
    } else if (f.fake < n) {
        f.round_points[f.fake] += 2;
    }
    for (std::size_t i = 0; i < n && i < p->totals.size(); ++i) p->totals[i] += f.round_points[i];
    std::string result;
    if (caught && right)
        result = i18n::trf("Ontmaskerd… maar %1$s raadde het onderwerp (%2$s)! %1$s +2", fake_name, f.subject);
    else if (caught)
        result = i18n::trf("Ontmaskerd! Het onderwerp was %1$s. Alle anderen +1", f.subject);
    else
        result = i18n::trf("%1$s is ontsnapt! Het onderwerp was %2$s. %1$s +2", fake_name, f.subject);
    std::string text = result + "\n";
    for (const std::string& line : vote_lines(f)) text += "\n" + line;
    // The shared drawing is captured here, once the round is settled, because new_round clears the
    // canvas. end_entries refers to it by the same key.
    if (auto picture = capture(app, 640)) p->captures[SHARED_KEY] = std::move(*picture);
    p->prompt = i18n::tr("🕵️ Valse kunstenaar");
    p->phase = phase::FakeEnd{i18n::trf("🕵️ %1$s was de valse kunstenaar!", fake_name), std::move(text)};
}

// ---- Who drew this

void next_whodrew_drawer(main_::App& app, std::size_t n) {
    PartyGame* p = block(app);
    if (!p || !p->whodrew) return;
    const WhoDrewRound& w = *p->whodrew;
    // Players draw in list order, as finish_drawing calls this with the drawer plus one. After the
    // last drawer the guessing starts. The shuffled order plays no part until then.
    if (n >= w.names.size()) {
        show_whodrew_turn(app);
        return;
    }
    p->phase = hand_over(HandOverKind::DrawSubject, n, w.names[n],
                         i18n::trf("Teken: %1$s\n\nTeken op je eigen manier: de anderen gaan straks raden welke "
                                   "tekening van jou is!",
                                   p->subject),
                         uitext::nl("Ik ben er!"));
}

// Opens the next guess, or ends the round when every drawing has been guessed. Drawings go by in
// the order of w.order, and for each of them the players guess in list order with its author left
// out.
void show_whodrew_turn(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->whodrew) return;
    // From now on the drawings are shown from their captures.
    if (app.open_doc()) {
        app.engine->clear_layer_all(app.open_doc()->meta.active_layer);
        app.request_redraw();
    }
    WhoDrewRound& w = *p->whodrew;
    const std::size_t n = w.names.size();
    if (w.drawing < w.order.size()) {
        const std::size_t a = w.order[w.drawing];
        if (w.guesser >= n) return;
        // The author does not guess at their own drawing. register_whodrew_guess already steps
        // over the author after a guess, so this matters at the start of a drawing, when guesser
        // is 0 and player 0 made it.
        if (w.guesser == a) {
            ++w.guesser;
            if (w.guesser >= n) return;
        }
        p->prompt = i18n::trf("🔍 Tekening %1$s van %2$s: wie tekende dit?", w.drawing + 1, n);
        p->phase = hand_over(HandOverKind::GuessAuthor, w.guesser, w.names[w.guesser],
                             i18n::trf("Tekening %1$s: raad stiekem wie hem maakte.", w.drawing + 1), uitext::nl("Raden"));
        return;
    }
    // The round's points join the totals before ranking_lines reads them, so the ranking shown
    // includes this round.
    for (std::size_t i = 0; i < n && i < p->totals.size(); ++i) p->totals[i] += w.round_points[i];
    std::string joined;
    for (const std::string& line : ranking_lines(*p)) joined += (joined.empty() ? "" : "   ") + line;
    p->phase = phase::RoundEnd{i18n::tr("🔍 Zo zat het!"), i18n::trf("Onderwerp: %1$s\n%2$s", p->subject, joined)};
}

// Scores one guess and moves on to the next guesser or drawing. Example with 3 players and author
// 1: player 0 names 1 and scores; the turn skips 1 and goes to player 2, who names 0, so author 1
// scores. The turn then becomes 3, which moves on to the next drawing with guesser 0.
void register_whodrew_guess(WhoDrewRound& w, std::size_t chosen) {
    const std::size_t n = w.names.size();
    if (w.drawing >= w.order.size() || w.guesser >= n) return;
    const std::size_t a = w.order[w.drawing];
    if (w.guesser == a) {
        ++w.guesser;
        if (w.guesser >= n) return;
    }
    // A right guess pays the guesser; a wrong one pays the author, who gains from staying
    // unrecognised.
    if (chosen == a)
        ++w.round_points[w.guesser];
    else
        ++w.round_points[a];
    ++w.guesser;
    if (w.guesser == a) ++w.guesser;
    if (w.guesser >= n) {
        ++w.drawing;
        w.guesser = 0;
    }
}

void whodrew_answer(main_::App& app, std::size_t chosen) {
    PartyGame* p = block(app);
    if (!p || !p->whodrew || !std::holds_alternative<phase::WhoGuess>(p->phase)) return;
    WhoDrewRound& w = *p->whodrew;
    if (w.drawing >= w.order.size()) return;
    // The drawing and its author are read first, because registering the last guess moves
    // w.drawing on. A changed index is the sign that this drawing is finished and its author can
    // be revealed.
    const std::size_t drawing = w.drawing;
    const std::size_t author = w.order[drawing];
    register_whodrew_guess(w, chosen);
    if (w.drawing == drawing)
        show_whodrew_turn(app);
    else
        p->phase = phase::Reveal{author};
}

// ---- The chain

std::string chain_text_before(const ChainRound& c) {
    // Even steps are sentences and odd steps are drawings, so only an odd step has a text before
    // it. Step 3 returns the text of step 2; an even step returns an empty string.
    if (c.step % 2 == 0) return {};
    const auto t = c.texts.find(c.step - 1);
    return t == c.texts.end() ? std::string() : t->second;
}

bool record_chain_text(ChainRound& c, std::string_view typed) {
    // Refuses an odd step and a finished chain, so a text cannot land in a drawing's place or move
    // the chain past its end.
    if (c.step >= c.steps || c.step % 2 == 1) return false;
    const std::string plain = logic::plain_spaces(typed);
    const std::string_view trimmed = utf8::trim_blanks(plain);
    std::size_t i = 0, count = 0;
    // Counts decoded characters while i advances in bytes, so the limit is 80 characters and the
    // cut never falls inside a multi-byte one. An "é" takes two bytes but counts once.
    while (i < trimmed.size() && count < 80) {
        i += utf8::decode(trimmed, i).size;
        ++count;
    }
    std::string text(trimmed.substr(0, i));
    // A blank answer still needs something to show, both to the next drawer and on the end screen.
    if (text.empty()) text = "…";
    c.texts[c.step] = std::move(text);
    ++c.step;
    return true;
}

// Opens the screen for the current step without advancing it. The step is raised by whoever
// finishes it: record_chain_text for a sentence, finish_drawing for a picture.
void next_chain_step(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->chain || p->chain->names.empty()) return;
    const ChainRound& c = *p->chain;
    if (c.step >= c.steps) {
        const auto text = [&](std::size_t s) {
            const auto t = c.texts.find(s);
            return t == c.texts.end() ? std::string() : t->second;
        };
        // new_round makes the number of steps odd, so the last step is even and, like step 0,
        // holds a sentence. With 5 steps these are texts 0 and 4.
        p->phase = phase::RoundEnd{i18n::tr("🔗 De ketting!"),
                                   i18n::trf("Van “%1$s” naar “%2$s”", text(0), text(c.steps - 1))};
        return;
    }
    const std::size_t player = (c.step + c.start) % c.names.size();
    // The drawer gets the sentence in the message itself, while the prompt is left alone: it is
    // set only when the button has been pressed.
    if (c.step % 2 == 1) {
        p->phase = hand_over(HandOverKind::DrawChain, player, c.names[player],
                             i18n::trf("Teken dit (alleen jij ziet het):\n\n“%1$s”", chain_text_before(c)),
                             uitext::nl("Ik ben er!"));
        return;
    }
    p->prompt = i18n::tr("🔗 Doorteken");
    p->phase = hand_over(HandOverKind::WriteChain, player, c.names[player],
                         c.step == 0 ? i18n::tr("Jij begint: verzin een zin (of houd deze).")
                                     : i18n::tr("Kijk naar de tekening en schrijf op wat het is."),
                         uitext::nl("Ik ben er!"));
}

void chain_other_idea(main_::App& app) {
    PartyGame* p = block(app);
    // A ready-made idea fits only the opening sentence; later texts describe a drawing. Each press
    // takes another draw from the party generator and replaces whatever was typed.
    if (!p || !p->chain || p->chain->step != 0) return;
    auto* w = std::get_if<phase::ChainWrite>(&p->phase);
    if (!w) return;
    w->text = i18n::tr(logic::silly_prompt(p->rng));
}

void chain_text_done(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !p->chain) return;
    auto* w = std::get_if<phase::ChainWrite>(&p->phase);
    if (!w) return;
    // Taken as a copy, since w points into the phase and next_chain_step replaces that phase.
    const std::string text = w->text;
    record_chain_text(*p->chain, text);
    next_chain_step(app);
}

} // namespace party
