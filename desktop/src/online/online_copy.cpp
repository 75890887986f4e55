// Online copy rounds on each device: a round's start, the hand-in, the jury's collection and
// judging, the scores and totals, the host's watch over the jury, and the round banner.
#include <algorithm>
#include <chrono>

#include "ai.h"
#include "base64.h"
#include "game_ids.h"
#include "i18n.h"
#include "image.h"
#include "logic.h"
#include "main.h"
#include "online.h"
#include "uitext.h"

namespace online {

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// Runs a copy round as a small state machine in app.online, driven by room messages and by
// copy_tick each frame. "ccopy" starts the round and its deadline; submit_drawing sends a "cdraw"
// to the jury, or stores the drawing directly when this device is the jury. The jury starts its
// review once all present participants have handed in or its wait runs out, and the verdict goes
// out as "cscore", which every device, the jury's included, applies in apply_score. judged_round
// against round tells whether a round is already judged or under review.
constexpr auto JURY_WAIT = 25s;
constexpr auto JURY_WATCH = 120s;
constexpr std::uint32_t READ_BACK_SIDE = 768;
constexpr std::size_t HAND_IN_LIMIT = 32'000;

struct JpegTry {
    std::uint32_t side;
    int quality;
};
// Ordered from best to smallest, since fit_hand_in stops at the first result that fits: quality
// drops first at 384 px, then the size shrinks at quality 50.
constexpr JpegTry HAND_IN_TRIES[] = {{384, 80}, {384, 65}, {384, 50}, {320, 50}, {256, 50}, {192, 50}, {128, 50}};

bool in_room(const main_::App& app, PlayerId id) {
    // Dereferences the room, so the caller must have checked that there is one.
    const auto& players = app.online.room->players;
    return std::ranges::find(players, id, &std::pair<PlayerId, std::string>::first) != players.end();
}

bool is_jury(const main_::App& app) { return app.online.room && own_id(app) != 0 && own_id(app) == jury_id(app); }

// The example, its pixels and its texture go together. submit_drawing reads a missing example as a
// round without a likeness to score.
void drop_example(main_::App& app) {
    app.games.copy.example.reset();
    app.games.copy.example_pixels.clear();
    app.games.copy.example_texture = party::CardTexture();
}

// Starting a round on this device.
void start_round(main_::App& app, const Json& d) {
    OnlineGame& o = app.online;
    games::GamesState& g = app.games;
    // A message that names no jury falls back to the host.
    o.jury = d.contains("jury") && d["jury"].is_number_integer() ? collab::read_id(d, "jury") : host_id(app);
    o.round = static_cast<std::int32_t>(int_member(d, "round"));
    // A missing or non-integer "rounds" or "secs" keeps the value of the round before. Seconds are
    // held within 10 to 600, so 5 becomes 10 and 9999 becomes 600.
    if (d.contains("rounds") && d["rounds"].is_number_integer()) o.rounds = static_cast<std::int32_t>(int_member(d, "rounds"));
    if (d.contains("secs") && d["secs"].is_number_integer())
        o.secs = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_member(d, "secs"), 10, 600));
    o.picture_title = text_member(d, "pic");
    o.rule = text_member(d, "mode", "natekenen");
    o.subject = text_member(d, "subject");
    o.seed = static_cast<std::uint64_t>(int_member(d, "seed"));
    // Round 1 begins a new game; later rounds keep adding to the totals.
    if (o.round == 1) o.copy_scores.clear();
    o.submissions.clear();
    // A snapshot of who is present now: the jury does not wait for players who join during the
    // round.
    o.participants = player_ids(app);
    o.round_result.reset();
    o.jury_silent = false;
    // A following round reuses the open canvas; a new one is opened only when no copy round is
    // showing.
    if (!(o.copy_round_open && g.current_game == logic::ids::NATEKENEN)) {
        if (!games::open_game_canvas(app, copy_mode_title(o.rule), true)) return;
        set_up_game_drawing(app, logic::ids::NATEKENEN);
    }
    o.copy_round_open = true;
    // A round's time starts afresh: the last round's hand-in time is gone, also for a device
    // that stays out of this round.
    o.submit_deadline.reset();
    o.blind = o.mirrored = false;
    o.jury_wait.reset();
    o.jury_watch.reset();
    // Without this reset, a new game's round 1 after a game judged in round 1 would look already
    // judged, and start_jury_review would refuse it.
    o.judged_round = 0;
    o.own_submission.reset();
    g.challenge_colours.reset();
    if (o.rule == "natekenen") {
        const std::vector<pictures::Picture> list = logic::copy_pictures();
        const auto found = std::ranges::find(list, o.picture_title, &pictures::Picture::t);
        // This device lacks the named picture. It leaves with submit_deadline unset, so
        // submit_drawing returns at once and nothing is handed in for this round.
        if (found == list.end()) {
            drop_example(app);
            app.toast(uitext::nl("Dit plaatje kent jouw Brimlet nog niet: werk Brimlet bij. Deze ronde kijk je mee."));
            return;
        }
        games::show_copy_example(app, *found);
    } else {
        drop_example(app);
        o.blind = o.rule == "blind";
        o.mirrored = o.rule == "omkeer";
        if (o.rule == "kleuren") {
            // The seed comes with the message, so all devices draw the same three colours from it
            // without sending them.
            logic::Xorwow rng = logic::Xorwow::from_seed(o.seed);
            std::vector<std::uint32_t> colours = logic::random_colours(3, rng);
            const std::uint32_t first = colours.front();
            // The first colour becomes the pen, once as an opaque 32-bit value and once as
            // fractions: 0xFF8000 gives about 1.0, 0.5 and 0.0.
            g.game_pen_colour = 0xFF000000u | (first & 0xFFFFFFu);
            app.tool.colour = {static_cast<float>((first >> 16) & 0xFF) / 255.0f,
                               static_cast<float>((first >> 8) & 0xFF) / 255.0f,
                               static_cast<float>(first & 0xFF) / 255.0f};
            g.challenge_colours = std::move(colours);
        }
    }
    if (app.open_doc()) games::refresh_layers(app);
    // The deadline counts from this device's own clock, at the moment it has set up the round; the
    // message carries only a duration.
    o.submit_deadline = app.now() + std::chrono::seconds(o.secs);
    app.toast(o.rule == "natekenen" ? i18n::trf("Ronde %1$s: teken het plaatje rechtsboven na!", o.round)
                                    : i18n::trf("Ronde %1$s: teken %2$s!", o.round, i18n::tr(o.subject)));
}

void store_drawing(main_::App& app, PlayerId from, const Json& d) {
    OnlineGame& o = app.online;
    // Only the jury collects drawings, and one from another round is dropped, such as a late
    // drawing of round 2 during round 3.
    if (!is_jury(app) || int_member(d, "round") != o.round) return;
    CopySubmission s;
    // A picture that does not decode is stored empty: its sender still counts as having handed in,
    // and the local score, held within 0 to 10, still goes to the review.
    s.jpeg = decode_base64(text_member(d, "jpg")).value_or(std::vector<std::uint8_t>{});
    s.local = static_cast<std::int32_t>(std::clamp<std::int64_t>(int_member(d, "local"), 0, 10));
    o.submissions[from] = std::move(s);
    // While the jury's own time runs, its own drawing is still missing, so there is nothing to
    // check yet.
    if (!o.submit_deadline) check_all_handed_in(app);
}

void apply_score(main_::App& app, const Json& d, PlayerId from) {
    OnlineGame& o = app.online;
    // Scores count only from the player this device holds to be the jury.
    if (from != jury_id(app)) return;
    if (const auto tot = d.find("tot"); tot != d.end() && tot->is_object()) {
        std::map<PlayerId, std::int32_t> totals;
        read_scores(*tot, totals);
        // The totals replace the stored ones instead of being added, so the same message applied
        // twice does not count points double.
        o.copy_scores = std::move(totals);
    }
    // The scores are in, so the host's watch stops and the notice of a silent jury is withdrawn.
    o.jury_watch.reset();
    o.jury_silent = false;
    o.judged_round = o.round;
    o.round_result = d;
    const auto res = d.find("res");
    if (res == d.end()) return;
    for (const CopyResult& r : copy_results(*res))
        if (r.id == own_id(app)) {
            app.toast(std::to_string(r.points) + i18n::tr(" punten. ") + r.comment);
            break;
        }
}

// The judge job's answer becomes the round's scores for everyone.
void take_verdict(main_::App& app) {
    OnlineGame& o = app.online;
    if (!o.jury_job) return;
    // poll yields nothing until the job has finished; this runs each frame and must not wait.
    auto verdict = o.jury_job->poll();
    if (!verdict) return;
    o.jury_job.reset();
    Json res = Json::object();
    // A verdict without a usable "res" leaves an empty object: everyone then gets 0 points for the
    // round and the totals stay as they were.
    if (verdict->is_object())
        if (auto it = verdict->find("res"); it != verdict->end() && it->is_object()) res = *it;
    Json tot = Json::object();
    // Totals cover the players in the room now, so whoever left drops out of them. With 12 points
    // before and [7, "..."] in this round, a player's new total is 19.
    for (const PlayerId id : player_ids(app)) {
        std::int64_t points = 0;
        if (const auto e = res.find(std::to_string(id)); e != res.end() && e->is_array() && !e->empty() &&
                                                          (*e)[0].is_number_integer())
            points = (*e)[0].get<std::int64_t>();
        const auto before = o.copy_scores.find(id);
        tot[std::to_string(id)] = points + (before == o.copy_scores.end() ? 0 : before->second);
    }
    const std::int64_t round = verdict->is_object() && verdict->contains("round") && (*verdict)["round"].is_number_integer()
                                   ? (*verdict)["round"].get<std::int64_t>()
                                   : o.round;
    // Nothing is stored here: the message also comes back to this device, and apply_score handles
    // it as on the others.
    send_data(app, Json{{"k", "cscore"}, {"round", round}, {"res", std::move(res)}, {"tot", std::move(tot)}});
}

// The own drawing as a JPEG of at most 32,000 bytes by the tries; empty when it cannot be made.
std::vector<std::uint8_t> hand_in_jpeg(main_::App& app) {
    if (!app.engine || !app.open_doc()) return {};
    auto thumb = app.engine->thumbnail_all_frames(READ_BACK_SIDE);
    // An empty size must stop here, because fit_hand_in divides by the longest side.
    if (!thumb || thumb->width == 0 || thumb->height == 0) return {};
    return fit_hand_in(thumb->width, thumb->height, thumb->pixels);
}

} // namespace

std::int64_t int_member(const Json& o, std::string_view key, std::int64_t fallback) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return fallback;
    // Unsigned values pass through a cast that keeps their bits. A seed above the signed range
    // turns negative here, and start_round's cast back restores it.
    return it->is_number_unsigned() ? static_cast<std::int64_t>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
}

std::string text_member(const Json& o, std::string_view key, std::string fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}


std::string copy_mode_title(std::string_view id) {
    for (const CopyModeInfo& m : copy_modes())
        if (m.id == id) return i18n::tr(m.title);
    return i18n::tr("Online");
}

std::vector<std::uint8_t> fit_hand_in(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> premultiplied) {
    std::vector<std::uint8_t> jpeg;
    const std::uint32_t longest = std::max(width, height);
    // Each try scales the original pixels again, not the previous result, so losses do not pile
    // up.
    for (const JpegTry& t : HAND_IN_TRIES) {
        // The cap of 1.0 keeps small drawings from being enlarged. A 768 by 512 drawing becomes
        // 384 by 256 in the first try and 192 by 128 at side 192.
        const double scale = std::min(1.0, static_cast<double>(t.side) / static_cast<double>(longest));
        // At least one pixel remains: a side of 1 scaled by 0.25 would otherwise round to 0.
        const auto w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(width * scale)));
        const auto h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(height * scale)));
        std::vector<std::uint8_t> fitted = image::fit_into(width, height, premultiplied, w, h);
        auto made = ai::encode_upload_jpeg(w, h, std::move(fitted), static_cast<std::uint8_t>(t.quality));
        if (!made) return {};
        jpeg = std::move(*made);
        if (jpeg.size() <= HAND_IN_LIMIT) break;
    }
    return jpeg;
}

std::vector<CopyResult> copy_results(const Json& value) {
    std::vector<CopyResult> out;
    if (!value.is_object()) return out;
    // nlohmann's object keeps its keys sorted as texts.
    for (const auto& [key, v] : value.items()) {
        const auto id = player_key(key);
        // A key that is no player id is skipped, while a valid id with a malformed entry stays in
        // the list with 0 points or an empty comment.
        if (!id) continue;
        CopyResult r{*id, 0, {}};
        if (v.is_array()) {
            if (!v.empty() && v[0].is_number_integer()) r.points = static_cast<std::int32_t>(v[0].get<std::int64_t>());
            if (v.size() > 1 && v[1].is_string()) r.comment = v[1].get<std::string>();
        }
        out.push_back(std::move(r));
    }
    // The sort must be stable to keep the key order among equal points; as texts, "10" comes
    // before "9".
    std::ranges::stable_sort(out, std::greater<>{}, &CopyResult::points);
    return out;
}

void copy_message(main_::App& app, const std::string& k, const Json& d, PlayerId from) {
    if (k == "ccopy") {
        // Only the host, or this device itself, may start a round; the other two kinds check their
        // sender or round in their own handlers.
        if (from == own_id(app) || from == host_id(app)) start_round(app, d);
    } else if (k == "cdraw") {
        store_drawing(app, from, d);
    } else if (k == "cscore") {
        apply_score(app, d, from);
    }
}

void copy_player_left(main_::App& app, PlayerId id) {
    OnlineGame& o = app.online;
    if (id != o.jury) return;
    o.jury = host_id(app);
    // Nothing handed in yet means nothing to pass on: submit_drawing will look up the jury itself
    // when the time comes.
    if (!o.own_submission) return;
    if (own_id(app) != o.jury) {
        // The old jury took the drawing along, so it is sent again. The copy is kept in case this
        // jury leaves too.
        send_data(app, *o.own_submission, o.jury);
        return;
    }
    // This device is the jury now: its own drawing joins the others, and the wait starts.
    CopySubmission own;
    own.jpeg = decode_base64(o.own_submission->value("jpg", "")).value_or(std::vector<std::uint8_t>{});
    own.local = static_cast<std::int32_t>(std::clamp<std::int64_t>(int_member(*o.own_submission, "local"), 0, 10));
    o.submissions[o.jury] = std::move(own);
    o.own_submission.reset();
    o.jury_wait = app.now() + JURY_WAIT;
    check_all_handed_in(app);
}

void submit_drawing(main_::App& app) {
    OnlineGame& o = app.online;
    // A drawing is handed in once a round, while its time runs.
    if (!o.submit_deadline) return;
    // Cleared first, because the deadline doubles as the mark that the drawing is still due: a
    // second call in the same round returns above.
    o.submit_deadline.reset();
    o.blind = o.mirrored = false;
    const std::vector<std::uint8_t> jpeg = hand_in_jpeg(app);
    // Without an example there is no likeness to measure, so a fixed 5 goes along.
    const std::int32_t local = app.games.copy.example ? games::score_copy_likeness(app) : 5;
    if (is_jury(app)) {
        o.submissions[own_id(app)] = CopySubmission{jpeg, local};
        o.jury_wait = app.now() + JURY_WAIT;
        app.toast(uitext::nl("Jij bent de jury: wachten op de tekeningen…"));
        check_all_handed_in(app);
    } else {
        Json data{{"k", "cdraw"}, {"round", o.round}, {"jpg", base64::encode(jpeg)}, {"local", local}};
        // Kept so that copy_player_left can send it to a new jury.
        o.own_submission = data;
        const PlayerId jury = jury_id(app);
        send_data(app, data, jury);
        app.toast(i18n::trf("Ingeleverd! Wachten op de jury (%1$s)…", player_name(app, jury)));
    }
    // Only the host watches the jury, from its own hand-in on; copy_tick reports a silent jury
    // when this time runs out without scores.
    if (o.room && own_id(app) != 0 && own_id(app) == host_id(app)) o.jury_watch = app.now() + JURY_WATCH;
}

void check_all_handed_in(main_::App& app) {
    const OnlineGame& o = app.online;
    if (!o.room) return;
    for (const PlayerId id : o.participants)
        if (in_room(app, id) && !o.submissions.contains(id)) return;
    start_jury_review(app);
}

void start_jury_review(main_::App& app) {
    OnlineGame& o = app.online;
    if (o.jury_job || !is_jury(app) || o.submissions.empty() || o.judged_round == o.round) return;
    // Marked at the start of the review, not at its end, so that a wait timer or a late drawing
    // cannot start a second one for this round.
    o.judged_round = o.round;
    o.jury_wait.reset();
    // Drawings go to the AI service only with the consent; without it each keeps its own count.
    const bool consent = ai::has_consent();
    std::vector<ai::JuryEntry> entries;
    for (const auto& [id, s] : o.submissions)
        entries.push_back(ai::JuryEntry{id, consent ? s.jpeg : std::vector<std::uint8_t>{}, s.local});
    std::string task = logic::jury_task_text(o.rule, o.subject);
    app.toast(i18n::trn(entries.size(), "De jury kijkt naar %1$s tekening…", "De jury kijkt naar %1$s tekeningen…",
                        entries.size()));
    const auto& example = app.games.copy.example;
    std::optional<std::vector<std::uint8_t>> example_jpeg;
    if (example) example_jpeg = games::example_jpeg(app);
    // Only a round that copies a picture has an example; the other kinds give the jury their
    // subject instead. The round number goes along so that the verdict can name it.
    o.jury_job = ai::jury_job(app.shell.gui.repaint, std::move(entries), example ? example->t : o.subject,
                              std::move(task), std::move(example_jpeg), o.round);
}

void copy_tick(main_::App& app) {
    OnlineGame& o = app.online;
    // The finished verdict is taken first, which frees jury_job before the timers below may ask
    // for a new review.
    take_verdict(app);
    const Clock::time_point now = app.now();
    if (o.copy_round_open && o.submit_deadline && now >= *o.submit_deadline) submit_drawing(app);
    if (o.jury_wait && now >= *o.jury_wait) {
        // Cleared before the review starts, so the timer fires once; the review goes ahead with
        // the drawings that have arrived.
        o.jury_wait.reset();
        start_jury_review(app);
    }
    if (o.jury_watch && now >= *o.jury_watch) {
        o.jury_watch.reset();
        if (o.judged_round != o.round) o.jury_silent = true;
    }
}

std::string round_banner(const main_::App& app) {
    const OnlineGame& o = app.online;
    constexpr std::string_view SEPARATOR = "   ·   ";
    std::string time;
    if (o.submit_deadline && *o.submit_deadline > app.now()) {
        // Rounded up, so 8.2 seconds left shows as 0:09 and the banner does not reach 0:00 while
        // time remains; 75 seconds shows as 1:15.
        const auto left = std::chrono::ceil<std::chrono::seconds>(*o.submit_deadline - app.now()).count();
        if (left >= 1) {
            const std::string secs = std::to_string(left % 60);
            time = std::string(SEPARATOR) + std::to_string(left / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
        }
    }
    // In a "natekenen" round the example picture shows what to draw, so the banner leaves the
    // subject out.
    const std::string subject = o.rule != "natekenen" ? std::string(SEPARATOR) + i18n::tr(o.subject) : std::string();
    return i18n::trf("🌍 Ronde %1$s van %2$s%3$s%4$s", o.round, o.rounds, time, subject);
}

} // namespace online
