// The showcase scenes of the screenshot maker. The scenes of features that this build does not
// have yet are known names that change nothing until their modules come; each then fills in
// its example data here.
#include <array>
#include <cstdio>

#include "export.h"
#include "files.h"
#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "image.h"
#include "main.h"
#include "online.h"
#include "shot.h"
#include "social.h"
#include "store.h"

namespace shot {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 20> GAME_IDS = {
    logic::ids::UITDAGING,    logic::ids::NATEKENEN,    logic::ids::NATEKENEN_ONLINE,
    logic::ids::RADEN,        logic::ids::BALLEN,       logic::ids::SAMEN,
    logic::ids::ONLINE,       logic::ids::OMKEERBRIL,   logic::ids::VALSE_KUNSTENAAR,
    logic::ids::DOORTEKEN,    logic::ids::WIE_TEKENDE,  logic::ids::STIPPEN,
    logic::ids::GLAZENWASSER, logic::ids::TEKEN_JE_WEG, logic::ids::TEKEN_JE_REDDING,
    logic::ids::EEN_LIJN,     logic::ids::DOBBEL,       logic::ids::KINDEREN,
    logic::ids::VINGERVERF,   "online-tekenaar"};

constexpr std::array<std::string_view, 37> SCENES = {
    // Social and daily assignment.
    "wens", "groep-maken", "vriendengroep", "groep-vandaag", "week-ranglijst", "dagopdracht", "dagtips",
    "dag-uitslag", "dag-uitslag-laag", "dag-leren",
    // Games.
    "spelen", "spelen-online", "raden-namen", "wie", "raden-tekent", "ranglijst", "natekenen-klaar",
    "meesterproef", "samen", "melden",
    // Painting, colour and media.
    "mengpalet", "snel-mengen", "kleur-weg", "palet-menu", "palet-delen", "palet-internet", "inzoomen",
    "balken-onder", "karikatuur", "opschalen", "stripvakken", "ballon", "time-lapse", "time-lapse-speler",
    "opnummer", "bibliotheek", "rustmodus"};

// The example first names: the friends group's four, the guessing game's first three.
constexpr std::array<std::string_view, 4> NAMES = {"Sanne", "Daan", "Lotte", "Mees"};
constexpr std::span<const std::string_view> PLAYERS{NAMES.data(), 3};
// The example friends group's code and the room one of its members announced.
constexpr std::string_view GROUP_CODE = "K7P2QX", ROOM_CODE = "KBMW";

// The guessing game after two turns of a scoreboard of three players, two turns each.
void guess_in_progress(main_::App& app) {
    games::start_game(app, logic::ids::RADEN);
    games::skip_player_setup(app);
    auto& q = app.games.guess;
    const std::vector<std::string> names(PLAYERS.begin(), PLAYERS.end());
    q.scoreboard = logic::scoreboard_from_names(names, 2);
    q.scoreboard->points = {1, 4, 2};
    q.scoreboard->turn = 2;
    q.word = "vlinder";
}

// Forty copies of the drawing's picture as its time-lapse frames 000000 to 000039.
void write_timelapse_frames(main_::App& app) {
    const auto folder = app.drawing_folder();
    if (!folder || !app.open_doc()) return;
    const auto picture = app.engine->thumbnail_all_frames(1200);
    if (!picture) return;
    // Transparent pixels become black: the premultiplied colour laid over black.
    std::vector<std::uint8_t> rgba = picture->pixels;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    const auto jpeg = image::encode_jpeg(picture->width, picture->height, rgba, 80);
    if (!jpeg) return;
    std::error_code ec;
    std::filesystem::create_directories(*folder / "timelapse", ec);
    for (int n = 0; n < 40; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.jpg", n);
        // A frame that cannot be written is left out.
        (void)files::replace(*folder / "timelapse" / name, std::span<const std::uint8_t>(*jpeg));
    }
}

// The friends group, the ranking, the gallery, the wish dialog and the daily windows with example
// content of their own (nothing is asked of the service). False for other names.
bool social_scene(main_::App& app, std::string_view name) {
    auto& a = app.account;
    auto& w = a.windows;
    const auto in_group = [] {
        store::set("daily_group", std::string(GROUP_CODE));
        store::set("daily_name", std::string(NAMES[0]));
    };
    if (name == "wens") {
        social::open_wish_dialog(app);
        w.wish_text = i18n::tr("Een penseel dat op echte waterverf lijkt, met randjes.");
    } else if (name == "groep-maken") {
        // No group: the window offers to make or join one.
        store::set("daily_group", "");
        w.group_open = true;
    } else if (name == "vriendengroep") {
        in_group();
        w.group_open = true;
        Json members = Json::array();
        for (const std::string_view n : NAMES) members.push_back(Json{{"name", n}});
        members[0]["me"] = true;
        a.group_info = Json{{"title", i18n::tr("De familie")},
                            {"members", std::move(members)},
                            {"rooms", Json::array({Json{{"room", ROOM_CODE}, {"game", "raden"}, {"host", NAMES[1]}}})}};
    } else if (name == "week-ranglijst") {
        in_group();
        w.ranking_open = true;
        constexpr int STARS[] = {14, 11, 7, 3}, DAYS[] = {5, 4, 3, 1};
        // The stored name stands second.
        constexpr std::size_t ORDER[] = {1, 0, 2, 3};
        Json rows = Json::array();
        for (std::size_t i = 0; i < 4; ++i) {
            Json row{{"place", i + 1}, {"name", NAMES[ORDER[i]]}, {"stars", STARS[i]}, {"days", DAYS[i]}};
            if (ORDER[i] == 0) row["me"] = true;
            rows.push_back(std::move(row));
        }
        a.ranking = account::RankingState(std::in_place_index<0>, std::move(rows));
    } else if (name == "groep-vandaag") {
        // Only the group: the daily task's windows show it.
        in_group();
    } else if (name == "dagopdracht") {
        a.daily.today_open = true;
    } else if (name == "dagtips") {
        // The teacher's judgement of an earlier day, shown again with that day's task.
        // In the scene's language, as the teacher writes in the user's.
        store::set("daily_tips_2026-10-24", nlohmann::json::array({i18n::tr("Meer schaduw onder de boom"),
                                                                   i18n::tr("Een achtergrond met lucht")}));
        store::set("daily_comment_2026-10-24", i18n::tr("Mooie kleuren en een duidelijke vorm!"));
        store::set("daily_stars_2026-10-24", 2);
        games::start_daily_challenge(app, "2026-10-24");
    } else if (name == "dag-uitslag" || name == "dag-uitslag-laag") {
        social::DailyState& d = a.daily;
        d.result = teacher::DrawingFeedback::from_json(social::sample_feedback(
            name == "dag-uitslag" ? social::FeedbackSample::Normal : social::FeedbackSample::Low));
        d.lesson_steps = d.result->learn;
        d.lesson_step = 0;
    } else if (name == "dag-leren") {
        // The lesson walk of a result with one tip that was not demonstrated yet.
        social::DailyState& d = a.daily;
        d.result.reset();
        d.lesson_steps = {
            teacher::FeedbackTip{i18n::tr("Arceer de schaduwkant van de appel"), 0.6f, 0.6f, teacher::Hatch}};
        d.lesson_step = 0;
        d.lesson_open = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

std::span<const std::string_view> showcase_game_ids() {
    return GAME_IDS;
}

std::span<const std::string_view> showcase_scene_names() {
    return SCENES;
}

void showcase_game(main_::App& app, std::string_view id) {
    if (id == "online-tekenaar") {
        // The drawer's side of an online guessing turn.
        if (!games::open_game_canvas(app, i18n::trf("Online: %1$s", i18n::tr("hart")), true)) return;
        games::GamesState& g = app.games;
        g.current_game = logic::ids::RADEN;
        const CanvasDoc* doc = app.open_doc();
        g.game_pen_width = doc ? games::pen_width_for(doc->meta.width, doc->meta.height) : 1000.0f;
        g.game_pen_colour = games::INK;
        g.game_eraser = g.game_smear = g.game_neat = false;
        g.mirror_drawing = 0;
        app.finish_stroke(false);
        app.queue_action(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Draw}});
        app.online.word = "hart";
        app.online.right_guessers.clear();
        app.online.turn_deadline = app.now() + std::chrono::seconds(80);
        return;
    }
    for (std::size_t i = 0; i + 1 < GAME_IDS.size(); ++i)
        if (GAME_IDS[i] == id) {
            games::start_game(app, id);
            games::skip_player_setup(app);
            return;
        }
}

void showcase_scene(main_::App& app, std::string_view name) {
    auto& tool = app.tool;
    auto& dialogs = tool.colour_panel.dialogs;
    if (social_scene(app, name)) return;
    if (name == "spelen") {
        app.games.chooser_open = true;
    } else if (name == "spelen-online") {
        const auto& groups = games::chooser_groups();
        if (!groups.empty() && !groups.front().ids.empty())
            app.games.where_card = games::card_index(groups.front().ids.front());
    } else if (name == "raden-namen") {
        games::start_game(app, logic::ids::RADEN);
        std::string text;
        for (std::string_view p : PLAYERS)
            text.append(p).append("\n");
        text.pop_back();
        app.games.guess.player_text = text;
    } else if (name == "wie") {
        guess_in_progress(app);
        app.games.guess.who_guessed = 42;
    } else if (name == "raden-tekent") {
        guess_in_progress(app);
        app.games.guess.handover_pending = true;
    } else if (name == "ranglijst") {
        guess_in_progress(app);
        app.games.guess.standings = true;
    } else if (name == "natekenen-klaar" || name == "meesterproef") {
        // One player at level 2, 90 seconds and 3 rounds, the first turn running.
        games::start_game(app, logic::ids::NATEKENEN);
        games::skip_player_setup(app);
        games::CopyGame& c = app.games.copy;
        c.setup.reset();
        c.level = 2;
        c.master = name == "meesterproef";
        if (c.master) app.games.full_tools = true;
        c.board = logic::CopyScoreboard::make({std::string(PLAYERS[0])}, 90, 3);
        games::next_copy_picture(app);
        games::copy_turn_start(app);
    } else if (name == "mengpalet") {
        if (const auto oil = brush::preset_by_key("oil")) app.use_brush(*oil);
        tool.colour_panel.mixing.open = true;
    } else if (name == "snel-mengen") {
        if (const CanvasDoc* doc = app.open_doc()) {
            tool.layer_panel.quick_blend_open = true;
            tool.layer_panel.quick_blend_layer = doc->meta.active_layer;
        }
    } else if (name == "kleur-weg") {
        dialogs.remove_color = 0;
    } else if (name == "palet-menu") {
        dialogs.menu = 0;
    } else if (name == "palet-delen") {
        dialogs.share = 0;
    } else if (name == "palet-internet") {
        dialogs.internet = std::string();
    } else if (name == "inzoomen") {
        if (app.open_doc()) {
            app.engine->display.zoom = 8.0f;
            app.engine->redraw = true;
        }
        app.zoom.label = "🔍 Verder inzoomen";
    } else if (name == "balken-onder") {
        tool.nav_corner = 2;
        tool.tools_corner = 3;
    } else if (name == "karikatuur") {
        tool.caricature = true;
    } else if (name == "opschalen") {
        main_::UpscaleOffer offer;
        offer.picture = RgbaImage{64, 48, std::vector<std::uint8_t>(64 * 48 * 4, 0)};
        offer.name = "Plaatje";
        offer.factor = 8.0f;
        app.shell.upscale_offer = std::move(offer);
    } else if (name == "stripvakken") {
        tool.comic_panels_open = true;
    } else if (name == "ballon") {
        tool.balloon_dialog = extras::BalloonDialog{i18n::tr("Wat een mooie dag!"), extras::BalloonKind::Praatballon};
    } else if (name == "time-lapse" || name == "time-lapse-speler") {
        if (!app.open_doc() || !app.drawing_folder()) return;
        write_timelapse_frames(app);
        if (name == "time-lapse") {
            tool.screens.timelapse_open = true;
            return;
        }
        auto frames = export_::list_timelapse_frames(*app.drawing_folder());
        if (frames.empty()) return;
        export_::TimelapsePlayer player = export_::start_player(std::move(frames), app.now());
        player.current = std::min<std::uint64_t>(12, player.frames.size() - 1);
        player.playing = false;
        player.speed = 1;
        app.lapse.player = std::move(player);
    } else if (name == "opnummer") {
        app.pbn_game.open = true;
        if (!app.pbn_game.plate) app.pbn_game.chooser = pbn::ChooserPage{};
    } else if (name == "bibliotheek") {
        app.library.open = true;
    } else if (name == "rustmodus") {
        app.relax.dialog_open = true;
    } else if (name == "samen") {
        app.together.lobby_open = true;
    } else if (name == "melden") {
        // The matchmaking's window "Willekeurig meedoen" with its error.
        app.session.find_error = "Dat lukt nu niet. Staat internet aan?";
    }
}

} // namespace shot
