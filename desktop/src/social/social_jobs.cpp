// The exchanges with the maker's web service about hand-ins and friend groups: the starters
// that build a job's input on the UI thread, the job bodies that run on "dabo-net" threads,
// and what the frame does with the hand-in and gallery results.
#include <cmath>

#include "ai.h"
#include "base64.h"
#include "i18n.h"
#include "image.h"
#include "io.h"
#include "logger.h"
#include "main.h"
#include "social.h"
#include "social_internal.h"
#include "store.h"
#include "update.h"
#include "uitext.h"
#include "utf8.h"
#include "voice.h"

namespace social {

namespace {

constexpr std::chrono::seconds SUBMIT_TIMEOUT{90};
constexpr int HAND_IN_QUALITY = 82;

// Accepts only a 2xx status with a JSON object whose "ok" is the boolean true. A 200 with "ok": 1,
// or without the field, counts as failure.
bool ok_reply(const net::ApiReply& reply) {
    if (reply.status < 200 || reply.status > 299 || !reply.json || !reply.json->is_object()) return false;
    const auto it = reply.json->find("ok");
    return it != reply.json->end() && it->is_boolean() && it->get<bool>();
}

} // namespace

// Group hand-ins use half the side of a private one, 384 against 768, so at most a quarter of the
// pixels.
std::uint32_t hand_in_side(bool in_group) {
    return in_group ? 384 : 768;
}

// Reads the level, group, nickname and public setting at the moment of the call. submit_daily
// makes it on the UI thread, so a setting changed during the request does not affect it.
Json hand_in_body(const DailyHandIn& hand_in, std::span<const std::uint8_t> jpeg) {
    return Json{{"day", hand_in.date},
                {"task", hand_in.task},
                {"image", base64::encode(jpeg)},
                {"level", store::level_or_default()},
                {"group", group_code()},
                {"name", nickname()},
                {"public", store::get_bool("daily_public")}};
}

// Renders and encodes the open drawing here and gives the job only finished data. Without an
// engine, an open document, a thumbnail or a JPEG it returns silently; the toast comes after those
// checks, so it appears only when something is really being sent.
void submit_daily(main_::App& app, const DailyHandIn& hand_in) {
    const bool in_group = !group_code().empty();
    if (!app.engine || !app.open_doc()) return;
    auto thumb = app.engine->thumbnail_all_frames(hand_in_side(in_group));
    if (!thumb) return;
    const auto jpeg = ai::encode_upload_jpeg(thumb->width, thumb->height, std::move(thumb->pixels), HAND_IN_QUALITY);
    if (!jpeg) return;
    Json request = hand_in_body(hand_in, *jpeg);
    app.toast("📮 Inleveren… de leraar kijkt");
    app.account.daily.submit_job = net::spawn_job(
        [date = hand_in.date, task = hand_in.task, request = std::move(request), folder = app.drawing_folder()] {
            return HandInResult{submit_job(date, task, request), folder};
        },
        app.shell.gui.repaint);
}

// Runs on the job's thread. A failure comes back as a text for the user, a success as the
// teacher's JSON.
std::expected<Json, std::string> submit_job(std::string_view date, std::string_view task, Json request) {
    request = net::add_common_fields(std::move(request), update::install_id());
    auto checked = net::error_text(net::api_call("daily/submit", request, SUBMIT_TIMEOUT), uitext::nl("De leraar"));
    if (!checked) return checked;
    (*checked)["_day"] = date;
    (*checked)["_task"] = task;
    // The day and task are added to the reply under underscore names so that apply_hand_in can
    // tell which assignment it answers, even if the date has changed in the meantime.
    return checked;
}

// First resolves the group with the service and then joins it with the code from the reply, so
// creating and joining share the same second step. Creating sends a group name made from the
// player's name and no code; joining sends an empty name and the typed code.
std::expected<GroupJoined, std::string> create_or_join_job(std::string name, std::string code, bool create) {
    const net::ApiReply reply = create ? resolve_group(i18n::trf("Groep van %1$s", name), std::nullopt)
                                       : resolve_group("", utf8::trim_blanks(code));
    // The service's own message is preferred; the general text about the connection is used only
    // when the reply has none.
    if (!ok_reply(reply)) return std::unexpected(net::reply_message(reply).value_or(uitext::nl("Lukt nu niet. Staat internet aan?")));
    const auto it = reply.json->find("code");
    const std::string joined = it != reply.json->end() && it->is_string() ? it->get<std::string>() : "";
    join_group(joined, name);
    return GroupJoined{joined, std::move(name)};
}

// Checks and shortens the name on the UI thread, then leaves the network work to
// create_or_join_job. A blank name sets the error text and starts no job, and an earlier job is
// left as it is.
void create_or_join_group(main_::App& app, bool create, std::string_view name, std::string_view code) {
    account::AccountState& a = app.account;
    const std::string_view trimmed = utf8::trim_blanks(name);
    if (trimmed.empty()) {
        a.group_error = uitext::nl("Vul je naam in.");
        return;
    }
    // At most 20 characters, counted as code points.
    std::string kept;
    std::size_t chars = 0;
    // Copies whole code points until 20 are taken. "Zoë" counts as 3 although it is 4 bytes long,
    // so accents do not shorten the allowance and no character is split.
    for (std::size_t i = 0; i < trimmed.size() && chars < 20; ++chars) {
        const auto d = utf8::decode(trimmed, i);
        kept.append(trimmed.substr(i, d.size));
        i += d.size;
    }
    a.group_error.reset();
    a.group_join_job = net::spawn_job(
        [kept = std::move(kept), code = std::string(code), create] { return create_or_join_job(kept, code, create); },
        app.shell.gui.repaint);
}

// Gives the account state two starters, so code holding only that state can launch group requests.
// open_friends_group checks that start_group_info is set, so this has to have run before group
// details can load.
void install_group_hooks(main_::App& app) {
    account::AccountState& a = app.account;
    const ui::Repaint repaint = app.shell.gui.repaint;
    // Only the repaint callback is captured, by value, so the stored function does not depend on
    // the app reference. The inner lambda copies the code because the job outlives this call.
    a.start_group_info = [repaint](const std::string& c) {
        return net::spawn_job([c] { return group_info_job(c); }, repaint);
    };
    a.start_rejoin = [repaint](const std::string& c, const std::string& n) {
        return net::spawn_job([c, n] { return join_job(c, n); }, repaint);
    };
}

// Announces a room to the player's group and does nothing without one. Both views are copied into
// strings, since the detached thread may run after the caller's text is gone.
void request_group_room(std::string_view room_code, std::string_view game_id) {
    const std::string code = group_code();
    if (code.empty()) return;
    net::spawn_detached([code, room = std::string(room_code), game = std::string(game_id)] { room_job(code, room, game); });
}

net::ApiReply group_info_job(std::string code) {
    return fetch_group_info(code);
}

net::ApiReply join_job(std::string code, std::string name) {
    return join_group(code, name);
}

// An empty group is a valid argument: open_leaderboard uses it for the ranking of everyone. The
// install id goes along in both cases.
net::ApiReply rank_job(std::string group) {
    return net::api_call("daily/rank?group=" + query_value(group) + "&install=" + query_value(update::install_id()),
                         std::nullopt, detail::GROUP_TIMEOUT);
}

net::ApiReply gallery_job(std::string group, std::string date) {
    return net::api_call("daily/gallery?group=" + query_value(group) + "&day=" + query_value(date), std::nullopt,
                         detail::GROUP_TIMEOUT);
}

// The reply is dropped, as group_action has already cleared the group locally and nothing waits
// for an answer.
void leave_job(std::string code) {
    net::api_call("group/leave", Json{{"code", code}, {"install", update::install_id()}},
                  detail::GROUP_TIMEOUT);
}

void room_job(std::string code, std::string room, std::string game) {
    net::api_call("group/room", Json{{"code", code}, {"install", update::install_id()}, {"room", room}, {"game", game}},
                  detail::GROUP_TIMEOUT);
}

// Clears the entries first, so the window has no old pictures to show while the request runs. An
// empty optional means loading; apply_gallery replaces it with a list, possibly an empty one.
void start_gallery(main_::App& app, std::string_view group, std::string_view date) {
    app.account.daily.gallery.reset();
    app.account.daily.gallery_job =
        net::spawn_job([g = std::string(group), d = std::string(date)] { return gallery_job(g, d); }, app.shell.gui.repaint);
}

// Turns the teacher's reply into stored results, lesson state, speech and the result window. On
// failure only the error message is set, so earlier stars, tips and lessons are kept.
void apply_hand_in(main_::App& app, HandInResult result) {
    DailyState& d = app.account.daily;
    if (!result.reply) {
        // The teacher's own error window, as for every other answer the teacher could not give.
        ai::dialogs(app).ai_message = {"Inleveren", std::move(result.reply.error())};
        return;
    }
    const Json& r = *result.reply;
    const auto day_it = r.find("_day");
    const std::string day = day_it != r.end() && day_it->is_string() ? day_it->get<std::string>() : "";
    teacher::DrawingFeedback f = teacher::DrawingFeedback::from_json(r);
    // Has to be read before the writes below replace this day's stars; it decides whether the
    // result is announced as an improvement.
    const double previous = stars_on(day);
    // Stores the best score and not the score of this attempt, so a weaker second try does not
    // lower the day's result. A value that is not finite is stored as null, because JSON has no
    // number for it.
    store::set("daily_stars_" + day, std::isfinite(f.best) ? Json(f.best) : Json());
    store::set("daily_max_" + day, f.scale);
    store::set("daily_comment_" + day, f.comment);
    store::set("daily_tips_" + day, Json(f.tips));
    // The judgement belongs to the drawing that was handed in, not to whatever is open now.
    if (result.folder) {
        Json dirs = store::get("daily_dirs");
        // Anything other than an object is replaced, since assigning by key below would throw on,
        // for example, a stored string.
        if (!dirs.is_object()) dirs = Json::object();
        dirs[day] = result.folder->string();
        store::set("daily_dirs", std::move(dirs));
    }
    if (!done_today()) mark_day_done(day);
    d.assignment_date = day;
    const auto task_it = r.find("_task");
    d.assignment_task = task_it != r.end() && task_it->is_string() ? task_it->get<std::string>() : "";
    // The steps are copied before f is moved away at the end, and the lesson starts again at its
    // first step.
    d.lesson_steps = f.learn;
    d.lesson_step = 0;
    // Praise for improving needs an earlier score above zero: going from 3 to 4 stars gets it,
    // while a first hand-in or an equal score does not.
    const std::string prefix = previous > 0 && previous < f.stars ? i18n::tr("Beter geworden! ") : "";
    const std::string spoken = prefix + i18n::tr(result_heading(f.stars, f.scale)) + " " + f.better;
    // The voice setting "uit" keeps the teacher silent; any other value is used as the voice.
    if (app.tool.teacher_voice != "uit") {
        voice::set_voice(app.tool.teacher_voice);
        voice::say(spoken, static_cast<std::uint8_t>(app.tool.teacher_tempo), false);
    }
    // The previous score must be set before the move, because f is not to be used after it.
    f.previous = previous;
    d.result = std::move(f);
}

// Reads the reply leniently. A failed or odd reply gives an empty list rather than none, so the
// window stops waiting, and a malformed row still becomes an entry with its default values.
void apply_gallery(main_::App& app, const net::ApiReply& reply) {
    std::vector<GalleryEntry> entries;
    const Json* rows = nullptr;
    if (reply.json && reply.json->is_object()) {
        const auto it = reply.json->find("rows");
        if (it != reply.json->end() && it->is_array()) rows = &*it;
    }
    if (rows) {
        for (const Json& row : *rows) {
            GalleryEntry e;
            if (row.is_object()) {
                const auto name = row.find("name");
                if (name != row.end() && name->is_string()) e.name = name->get<std::string>();
                const auto stars = row.find("stars");
                // Fractional stars are ignored and leave the default. An unsigned value above
                // INT64_MAX becomes 0, since converting it would produce a meaningless negative
                // number.
                if (stars != row.end() && stars->is_number_integer()) {
                    if (stars->is_number_unsigned() && stars->get<std::uint64_t>() > INT64_MAX) e.stars = 0;
                    else e.stars = stars->get<std::int64_t>();
                }
                const auto image = row.find("image");
                if (image != row.end() && image->is_string()) {
                    // Text that is not valid base64, or bytes that do not decode as an image,
                    // leave the entry without a picture; upload_gallery then gives it texture 0.
                    if (const auto bytes = base64::decode(image->get_ref<const std::string&>())) {
                        auto picture = image::decode_image(*bytes);
                        if (picture) e.picture = std::move(*picture);
                    }
                }
            }
            entries.push_back(std::move(e));
        }
    }
    // The old textures are released before the entries change, and the reset flag lets the next
    // frame upload the new pictures.
    release_gallery_textures(app.account.windows);
    app.account.daily.gallery = std::move(entries);
}

} // namespace social
