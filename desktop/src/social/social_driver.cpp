// The driver of the social windows: once per frame it frames the friends-group window, the
// daily windows, the group's gallery of today, the weekly ranking and the wish dialog, passes
// each what it shows and carries out what its body reports; and the entry points that open
// them from the menus, the extras and the home screen.

#include "account.h"
#include "ai.h"
#include "build_info.h"
#include "i18n.h"
#include "imgui.h"
#include "main.h"
#include "social.h"
#include "store.h"
#include "update.h"
#include "uitext.h"
#include "utf8.h"

namespace social {

namespace {

constexpr int WISH_QUALITY = 80;
constexpr std::uint32_t WISH_PICTURE_SIDE = 1280;

SocialWindows& windows(main_::App& app) {
    return app.account.windows;
}

// Turns the gallery's pictures into textures once per loaded gallery. While the gallery is still
// loading or no GL context is current it returns without setting the flag, so a later frame tries
// again. release_gallery_textures clears the flag.
void upload_gallery(SocialWindows& w, const std::optional<std::vector<GalleryEntry>>& gallery) {
    if (w.gallery_uploaded || !gallery || !ui::gl_current()) return;
    w.gallery_uploaded = true;
    // An entry without a picture gets 0, which keeps the texture list index for index in step with
    // the gallery entries.
    for (const GalleryEntry& e : *gallery)
        w.gallery_textures.push_back(e.picture ? ui::new_rgba_texture(e.picture->width, e.picture->height,
                                                                      e.picture->pixels.data())
                                               : 0);
}

// Tells whether the hooks a game needs are installed. Drawing together needs one hook; every other
// game needs all three lobby hooks, since join_game_room may call either connect_game or
// lobby_code after opening the lobby.
bool playable(const RoomHooks& hooks, std::string_view game) {
    if (game == "samen") return static_cast<bool>(hooks.open_together);
    return hooks.open_lobby && hooks.connect_game && hooks.lobby_code;
}

// Starts or joins a game from the friends-group window. The argument is a game word, optionally
// followed by a colon and a room code: "raden" opens a lobby, while "raden:AB12" gives game
// "raden" and code "AB12" and joins that room.
void play(main_::App& app, const GroupAction& action) {
    SocialWindows& w = windows(app);
    const std::string arg = action.argument.value_or("");
    const auto colon = arg.find(':');
    const std::string game = arg.substr(0, colon);
    // Tested with npos rather than with an empty remainder, so "no code given" stays distinct from
    // a colon with nothing after it.
    const std::optional<std::string> code =
        colon == std::string::npos ? std::nullopt : std::optional<std::string>(arg.substr(colon + 1));
    // Checked before any state changes, so a game that cannot start leaves both the window and the
    // player's name as they were.
    if (!playable(w.rooms, game)) return;
    // Fills in a name only when the current one is blank. It may still be blank afterwards if
    // nothing is stored either; join_game_room then asks for it in the lobby.
    if (utf8::trim_blanks(app.tool.online_name).empty()) app.tool.online_name = player_name(app);
    w.group_open = false;
    if (game == "samen") {
        w.rooms.open_together(app, code, std::string(utf8::trim_blanks(app.tool.online_name)));
        return;
    }
    const int mode = game == "raden" ? 0 : 1;
    if (code) join_game_room(app, mode, *code);
    else w.rooms.open_lobby(app, mode);
}

} // namespace

// The name stored for the daily assignment wins over the one used for online play. Both can be
// empty, so callers must be ready for an empty result.
std::string player_name(const main_::App& app) {
    const std::string nick = store::get_string("daily_name");
    return nick.empty() ? app.tool.online_name : nick;
}

// Opens the window in a fresh state: the old error and the leave confirmation are dropped and the
// name field is refilled. It also serves as the refresh action of group_action.
void open_friends_group(main_::App& app) {
    account::AccountState& a = app.account;
    SocialWindows& w = a.windows;
    w.group_open = true;
    a.group_error.reset();
    w.confirm_leave = false;
    const std::string nick = store::get_string("daily_name");
    w.group_name = nick.empty() ? app.tool.online_name : nick;
    const std::string code = group_code();
    // Asks for the group's details only when there is a group, no request is running and the
    // starter has been installed. The old details are cleared only when a new request really
    // starts, so a repeated call during a request leaves things alone.
    if (!code.empty() && !a.group_info_job && a.start_group_info) {
        a.group_info.reset();
        a.group_info_job = a.start_group_info(code);
    }
}

// Each call clears the rows, so one tab's ranking is never shown under the other. It also serves
// as the tab switch in ranking_action.
void open_leaderboard(main_::App& app, bool everyone) {
    account::AccountState& a = app.account;
    SocialWindows& w = a.windows;
    w.ranking_open = true;
    w.ranking_everyone = everyone;
    a.ranking.reset();
    w.ranking_name = store::get_string("daily_name");
    w.ranking_code.clear();
    const std::string group = everyone ? std::string() : group_code();
    // The group tab without a group sends no request. The everyone tab goes on with an empty
    // group, which rank_job passes along as such.
    if (!everyone && group.empty()) return;
    a.ranking_job = net::spawn_job([group] { return rank_job(group); }, app.shell.gui.repaint);
}

void open_wish_dialog(main_::App& app) {
    SocialWindows& w = windows(app);
    w.wish_open = true;
    w.wish_error.reset();
    // The stored draft is read only when the field is empty, so text still held in memory is not
    // overwritten by an older draft.
    if (w.wish_text.empty()) w.wish_text = store::get_string("wens_concept");
}

void join_game_room(main_::App& app, int mode, const std::string& code) {
    const RoomHooks& hooks = windows(app).rooms;
    if (!hooks.open_lobby) return;
    // The lobby is opened first, because both the connection and the prefilled code below belong
    // to it. Without this hook nothing happens.
    hooks.open_lobby(app, mode);
    const std::string name(utf8::trim_blanks(app.tool.online_name));
    if (!name.empty()) {
        if (hooks.connect_game) hooks.connect_game(app, name, code);
    } else if (hooks.lobby_code) {
        // Without a name the player cannot be connected directly, so the room code is put in the
        // lobby with a request to fill in a name.
        hooks.lobby_code(app, code, uitext::nl("Vul je naam in en klik op Meedoen."));
    }
}

// Carries out the word reported by friends_group_dialog; an unknown word does nothing. It runs
// after the dialog has ended, so it can change the window's state freely.
void group_action(main_::App& app, const GroupAction& action) {
    account::AccountState& a = app.account;
    SocialWindows& w = a.windows;
    const std::string& word = action.word;
    if (word == "new" || word == "join") {
        create_or_join_group(app, word == "new", w.group_name, w.group_code);
    } else if (word == "play" || word == "room") {
        play(app, action);
    } else if (word == "leave") {
        // The code is read and copied into the job before the stored group is cleared below; the
        // other way round, the service would be told to leave an empty group. The user is out
        // locally at once, without waiting for the reply.
        const std::string code = group_code();
        net::spawn_detached([code] { leave_job(code); });
        store::set("daily_group", "");
        a.group_info.reset();
        w.confirm_leave = false;
    } else if (word == "copied") {
        app.toast("Uitnodiging gekopieerd");
    } else if (word == "refresh") {
        open_friends_group(app);
    }
}

// Unlike the friends-group window, a create or join here closes the ranking window. Both tab words
// lead to open_leaderboard, with "tab1" meaning everyone.
void ranking_action(main_::App& app, const GroupAction& action) {
    SocialWindows& w = windows(app);
    const std::string& word = action.word;
    if (word == "tab0" || word == "tab1") {
        open_leaderboard(app, word == "tab1");
    } else if (word == "new" || word == "join") {
        create_or_join_group(app, word == "new", w.ranking_name, w.ranking_code);
        w.ranking_open = false;
    } else if (word == "gallery") {
        // The old textures go first, because start_gallery clears the entries they belong to.
        // ranking_open stays set, so the ranking comes back once the gallery is closed.
        release_gallery_textures(w);
        start_gallery(app, group_code(), today());
        w.group_today_open = true;
    }
}

// Kind 1 and 2 have their own word; 0 and any other value count as a wish.
std::string_view wish_kind_word(int kind) {
    return kind == 1 ? "fout" : kind == 2 ? "overig" : "wens";
}

// Gathers the typed fields and the details of this installation. It must run before wish_answer
// clears the text, and it leaves the picture out because that needs the engine.
Wish wish_from_dialog(const SocialWindows& w) {
    Wish wish;
    wish.kind = std::string(wish_kind_word(w.wish_kind));
    wish.text = std::string(utf8::trim_blanks(w.wish_text));
    wish.reply = std::string(utf8::trim_blanks(w.wish_reply));
    wish.version = std::string(build_info::VERSION_NAME);
    wish.device = account::device_name() + " · " + std::string(build_info::OS_DISPLAY_NAME);
    wish.level = std::string(store::level_name());
    wish.where = "desktop";
    wish.install = update::install_id();
    return wish;
}

// Button 0 closes the window and keeps the text as a draft; any other button sends. Blank text
// keeps the window open with a message.
void wish_answer(main_::App& app, std::size_t button) {
    SocialWindows& w = windows(app);
    if (button == 0) {
        store::set("wens_concept", w.wish_text);
        w.wish_open = false;
        return;
    }
    if (utf8::trim_blanks(w.wish_text).empty()) {
        w.wish_error = uitext::nl("Schrijf eerst even wat je mist");
        return;
    }
    Wish wish = wish_from_dialog(w);
    if (w.send_drawing && app.engine && app.open_doc()) {
        // The pixels are moved out while width and height are read in the same call. That is fine
        // in any evaluation order, since moving the pixel buffer does not touch the two numbers.
        // If no thumbnail comes back, the wish goes out without a picture.
        if (auto thumb = app.engine->thumbnail_all_frames(WISH_PICTURE_SIDE))
            wish.picture = ai::encode_upload_jpeg(thumb->width, thumb->height, std::move(thumb->pixels), WISH_QUALITY);
    }
    w.wish_open = false;
    w.wish_text.clear();
    // The draft is cleared once the text has been copied into the wish; otherwise the next opening
    // would offer the sent text again.
    store::set("wens_concept", "");
    app.account.wish_job =
        net::spawn_job([outbox = outbox_dir(), wish = std::move(wish)]() mutable { return send_wish_job(outbox, std::move(wish)); },
                       app.shell.gui.repaint);
}

void start_outbox_flush(main_::App& app) {
    SocialWindows& w = windows(app);
    // Guards against a second flush: the flag is never reset here, so later calls in the same run
    // do nothing.
    if (w.outbox_started) return;
    w.outbox_started = true;
    net::spawn_detached([outbox = outbox_dir()] { flush_outbox_job(outbox); });
}

// Must run whenever the gallery's entries are replaced. Besides giving up the textures it resets
// the flag, without which upload_gallery would skip the new pictures.
void release_gallery_textures(SocialWindows& w) {
    for (const std::uint32_t t : w.gallery_textures) ui::retire_texture(t);
    w.gallery_textures.clear();
    w.gallery_uploaded = false;
}

// Each window is drawn first and its reported action carried out after end_dialog, so an action
// that opens or closes windows never does so halfway through a frame's drawing. The actions are
// locals, which makes every report last one frame.
void show_dialogs(main_::App& app) {
    account::AccountState& a = app.account;
    SocialWindows& w = a.windows;
    const ui::Rect screen = ui::screen_rect();

    if (w.group_open) {
        std::optional<GroupAction> action;
        FriendsInputs in;
        in.width = ui::dialog_width(screen.width(), 440.0f);
        in.name = &w.group_name;
        in.code = &w.group_code;
        in.message = &a.group_error;
        in.busy = a.group_join_job.has_value();
        in.info_busy = a.group_info_job.has_value();
        in.info = &a.group_info;
        in.confirm_leave = &w.confirm_leave;
        in.playable = [&w](std::string_view game) { return playable(w.rooms, game); };
        in.action = &action;
        const bool backdrop = ui::dialog_backdrop("vriendengroep");
        ui::begin_dialog("vriendengroep", 440.0f);
        const bool close = friends_group_dialog(in);
        ui::end_dialog();
        // A click beside the window closes it, except while the leave question is open, so that
        // question needs a real answer. Closing takes precedence over an action reported in the
        // same frame.
        if (close || (backdrop && !w.confirm_leave)) w.group_open = false;
        else if (action) group_action(app, *action);
    }

    daily_dialogs(app);

    // The gallery hides the ranking while both are open, so closing it returns to the ranking it
    // was opened from.
    if (w.group_today_open) {
        upload_gallery(w, a.daily.gallery);
        // The textures are handed over alongside the entries and matched by index, so the upload
        // has to come before this line.
        GalleryInputs in{ui::dialog_width(screen.width(), 440.0f), &a.daily.gallery, w.gallery_textures};
        const bool backdrop = ui::dialog_backdrop("groep-vandaag");
        ui::begin_dialog("groep-vandaag", 440.0f);
        const bool close = group_today_dialog(in);
        ui::end_dialog();
        if (close || backdrop) w.group_today_open = false;
    } else if (w.ranking_open) {
        std::optional<GroupAction> action;
        RankingInputs in;
        in.width = ui::dialog_width(screen.width(), 420.0f);
        in.everyone = w.ranking_everyone;
        in.rows = &a.ranking;
        in.name = &w.ranking_name;
        in.code = &w.ranking_code;
        in.message = &a.group_error;
        in.action = &action;
        const bool backdrop = ui::dialog_backdrop("ranglijst");
        ui::begin_dialog("ranglijst", 420.0f);
        const bool close = ranking_dialog(in);
        ui::end_dialog();
        if (close || backdrop) w.ranking_open = false;
        else if (action) ranking_action(app, *action);
    }

    if (w.wish_open) {
        // The backdrop's result is ignored on purpose of layout here: a click outside does not
        // close the window, and the typed wish stays on screen until a button is pressed.
        ui::dialog_backdrop("wens");
        ui::begin_dialog("wens", 460.0f);
        const auto pressed = wish_dialog(ui::dialog_width(screen.width(), 460.0f), w);
        ui::end_dialog();
        if (pressed) wish_answer(app, *pressed);
    }
}

} // namespace social
