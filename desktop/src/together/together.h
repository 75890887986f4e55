#pragma once
// Drawing together: several players in one room draw on one drawing, each on layers of their
// own. The own layers travel as tiles, the others' layers arrive as locked copies, live
// strokes show as lines until their tiles land; at the end each player merges or keeps.
//
// Everything here runs on the event-loop thread except the tile workers, which encode the
// own layers and decode the layers of the other players, own their input, hand back one
// result through their channel, ask for a frame and end.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collab.h"
#include "doc.h"

struct ImDrawList;

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}
namespace engine {
struct ViewTransform;
}

namespace together {

using Clock = std::chrono::steady_clock;
using collab::Json;
using collab::PlayerId;

inline constexpr std::string_view TARGET = "Dabo::together";
// A room holds this many players. Each other player may fill its share of the drawing's layer
// limit with copies of its layers, so that one cannot leave no room for the rest: the limit
// split among the players in the room now (a drawing of ten layers shared by two comes over
// whole), and never less than a full room's share.
inline constexpr std::size_t ROOM_PLAYERS = 8;
constexpr std::size_t layer_share(std::size_t players) {
    return doc::MAX_LAYERS / std::clamp<std::size_t>(players, 2, ROOM_PLAYERS);
}
// Whether a player's next layer stays out when `taken` of their layers are in already. The
// receivers apply it to the layers that come in, the owner to know when its own cross it.
constexpr bool over_share(std::size_t taken, std::size_t players) {
    return taken >= layer_share(players);
}

// One layer of the drawing as the stack order sees it: whose it is (the own id for the own
// layers) and, for another player's copy, its position in that player's list.
struct StackEntry {
    std::uint32_t id = 0;
    PlayerId owner = 0;
    std::int64_t position = 0;
};
// The layer ids from bottom to top that every computer of the room shows: the players' blocks
// in the order of their ids, the own layers in their order, another player's copies in the
// order of that player's list. `layers` is the drawing's list from bottom to top.
std::vector<std::uint32_t> stack_order(const std::vector<StackEntry>& layers, PlayerId own);

// What an encoder hands back: its place in the order the encoders were started, the one player
// to send to (none: all) and the tile messages in batch order (none: nothing changed).
struct EncodedResult {
    std::uint64_t order = 0;
    std::optional<PlayerId> target;
    std::vector<Json> messages;
};
// What a decoder hands back: who sent the tiles and the tiles in message order.
using DecodedResult = std::pair<PlayerId, std::vector<collab::DecodedTile>>;

void encode_thread(std::uint64_t order, std::optional<PlayerId> target, collab::Sender<EncodedResult> results,
                   std::vector<collab::LayerUpload> uploads, std::uint32_t width, std::uint32_t height,
                   collab::Wake repaint);

void decode_thread(collab::Sender<DecodedResult> results, Json data, PlayerId sender, collab::Wake repaint);

// ---- The session

// At the deadline the own layers are sent in full to the player.
struct PendingPush {
    Clock::time_point deadline;
    PlayerId player = 0;
};

// Another player's live stroke over the canvas.
struct RemoteStroke {
    std::vector<float> points; // x, y pairs in canvas pixels
    std::int64_t colour = 0;   // low 32 bits 0xAARRGGBB
    float size = 8.0f;
    std::optional<Clock::time_point> ended;
};

// Limits of the buffers (numbers, not points).
inline constexpr std::size_t LIVE_POINT_LIMIT = 20000;
inline constexpr std::size_t REMOTE_POINT_LIMIT = 40000;
// Tile messages of one player that wait for their decoder, and decoders running at once.
inline constexpr std::size_t WAITING_TILE_MESSAGES = 1024;
inline constexpr std::size_t DECODERS = 4;

inline constexpr std::string_view OWN_MARK = "👤 ";

struct TogetherSession {
    TogetherSession();

    std::optional<collab::RoomClient> client;
    std::string code_input;
    std::optional<std::string> error_text;
    collab::Sender<EncodedResult> encoded_out;
    collab::Receiver<EncodedResult> encoded_results;
    // Encoders run side by side and finish in any order, but their tiles go out in the order
    // the layers were read: a full copy read before a stroke, sent after the stroke's changes,
    // would wipe the stroke at the others for good. The next order to start and to send, and
    // the results that came before their turn.
    std::uint64_t next_encode = 0, next_send = 0;
    std::map<std::uint64_t, EncodedResult> early_results;
    collab::Sender<DecodedResult> decoded_out;
    collab::Receiver<DecodedResult> decoded_results;
    std::vector<PendingPush> pending_pushes;
    std::vector<float> live_points;
    std::int64_t live_colour = 0;
    float live_size = 8.0f;
    Clock::time_point last_flush{};
    Clock::time_point last_sync{};
    std::map<std::uint32_t, std::vector<std::uint8_t>> sent_images;
    std::map<std::uint32_t, std::uint64_t> sent_revs;
    std::map<std::pair<PlayerId, std::int64_t>, std::uint32_t> remote_layers;
    // The position each copy's layer last had in its owner's list, and the own layers' order
    // (ids from bottom to top) when the stack was last put in order.
    std::map<std::pair<PlayerId, std::int64_t>, std::int64_t> remote_positions;
    std::vector<std::uint32_t> own_order;
    // The positions the own layers had when they were last offered.
    std::map<std::uint32_t, std::uint64_t> sent_positions;
    // Whether the user was told that the own layers cross the share the others take.
    bool told_over_share = false;
    // Full copies on their way to this player: per sender the tiles announced and those that
    // have come, until all have.
    std::map<PlayerId, std::pair<std::uint64_t, std::uint64_t>> incoming;
    // Players told that a layer of theirs did not come over: once each.
    std::set<PlayerId> layers_refused;
    std::map<PlayerId, RemoteStroke> remote_strokes;
    std::uint32_t room_width = 1600, room_height = 1000;
    std::uint32_t own_layer = 0;
    bool lobby_open = false;
    bool panel_open = false;
    bool started = false;
    bool sharing = false;
    bool changed = false;
    // Tile messages waiting for a decoder, per player in arrival order, and the players whose
    // decoder runs: one per player at a time keeps a player's tiles in order, and a flood of
    // messages costs neither threads nor unbounded memory.
    std::map<PlayerId, std::deque<Json>> waiting_tiles;
    std::vector<PlayerId> decoding;
    // The others' copies of a room that was lost while the user drew, with their drawing:
    // unlocking them ends the engine's open stroke, so they are unlocked when it ends.
    std::vector<std::uint32_t> unlock_after_stroke;
    std::optional<std::filesystem::path> unlock_folder;
};

// Whether the matchmaking record holds a random match of drawing together.
bool random_match(const main_::App& app);

void start_canvas(main_::App& app);
void begin_stroke(main_::App& app, bool eraser, float size, float x, float y);
void add_point(main_::App& app, float x, float y);
void flush_points(main_::App& app);
void end_stroke(main_::App& app);
bool sync_layers(main_::App& app, std::optional<PlayerId> target);
void on_frame(main_::App& app);
void finish(main_::App& app, bool merge);
void stop(main_::App& app);

std::string player_layer_name(std::string_view layer_name, std::string_view player_name);
std::vector<std::string> participant_lines(const collab::RoomClient& client);

// Stroke points (canvas pixels) to screen points: origin + (pan + R(θ)·(z·(m·x, y))) / scale.
struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};
std::vector<ScreenPoint> points_to_screen(const std::vector<float>& points, const engine::ViewTransform& view,
                                          ScreenPoint origin, float scale);

// The view point of a canvas point, rounded to half pixels as the wire carries it.
float half_pixel(float v);

// How much of the full copies announced to this player has come, in whole percent; none when
// nothing is on its way.
std::optional<int> receiving_percent(const TogetherSession& t);
// The pill's text: the players, and while a copy comes in how much of it has.
std::string pill_text(const TogetherSession& t);

// ---- The windows (together_windows.cpp)

// The lobby's action words and the panel's choice.
enum class PanelChoice { None, Merge, Keep };

// The frame's hosts: the lobby window "👥 Samen werken"; the pill "samen-pil" with its panel.
void lobby_host(main_::App& app, ui::GuiContext& context);
void pill_host(main_::App& app, ui::GuiContext& context);
// Opens the lobby; the online games' lobby, the other room screen, closes.
void open_lobby(main_::App& app);
// Carries out one of the lobby's action words.
void lobby_action(main_::App& app, std::string_view word);
// The size "Start de tekening" asks for: landscape, each side 256 … 4096.
std::pair<std::uint32_t, std::uint32_t> start_size(std::uint32_t screen_width, std::uint32_t screen_height);
// The other players' live strokes over the canvas.
void paint_remote_strokes(const main_::App& app, ImDrawList* list);

} // namespace together
