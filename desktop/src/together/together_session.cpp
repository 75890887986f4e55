// The drawing-together session: the shared canvas, live strokes both ways, offering the own
// layers, the room's events in the frame, the others' tiles as locked layers, finishing and
// leaving.
#include <algorithm>
#include <cmath>
#include <thread>

#include "together.h"

#include "docs.h"
#include "games.h"
#include "layers.h"
#include "i18n.h"
#include "jsonread.h"
#include "logger.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "uitext.h"
#include "utf8.h"

namespace together {

namespace {

using std::chrono::milliseconds;

constexpr std::int64_t ERASER_COLOUR = 0x66FFFFFF;
constexpr std::int64_t BLACK = static_cast<std::int32_t>(0xFF000000u);

collab::Wake repaint_of(const main_::App& app) {
    return [r = app.shell.gui.repaint] { r.request(); };
}

// A finite number as it goes on the wire; anything else as null.
Json number_or_null(float v) {
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

std::uint32_t texture_limit(const main_::App& app) {
    return app.engine ? std::min<std::uint32_t>(app.engine->max_canvas_size(), 4096) : 4096;
}

// Whether anyone but this player is in the room: messages to all with nobody to read them would
// only queue on the connection, ahead of what the next player to join needs first.
bool others_in_room(const TogetherSession& t) {
    if (!t.client || t.client->you == 0) return false;
    return std::ranges::any_of(t.client->players, [&](const auto& p) { return p.first != t.client->you; });
}

// Whether the buffered points go out now: one gap after the last flush, and, while nothing else
// waits on the connection, not before its own pace lets a frame leave. A frame held there while
// the pen goes on would leave with fewer points than it could carry, and after one late frame the
// two clocks would stay apart for many gaps. Two gaps bound the wait.
bool points_due(const TogetherSession& t, Clock::time_point now) {
    const auto since = now - t.last_flush;
    if (since < collab::SEND_GAP) return false;
    return since >= 2 * collab::SEND_GAP || !t.client || t.client->send_wait() == Clock::duration::zero();
}

// A message of drawing together to all players, when there is anyone to read it.
void to_room(TogetherSession& t, const Json& data) {
    if (others_in_room(t)) t.client->send(data);
}

// Adds a push for the player unless one waits already: a player gets at most one pending full
// push, at the earlier of the two deadlines, however many greetings arrive.
void add_push(TogetherSession& t, PlayerId player, Clock::time_point deadline) {
    for (PendingPush& p : t.pending_pushes)
        if (p.player == player) {
            p.deadline = std::min(p.deadline, deadline);
            return;
        }
    t.pending_pushes.push_back({deadline, player});
}

// Unlocks the copies a lost room left locked, once the user's stroke has ended and while
// their drawing is still the open one.
void unlock_left_copies(main_::App& app) {
    TogetherSession& t = app.together;
    if (t.unlock_after_stroke.empty() || !app.engine || app.engine->drawing.stroke) return;
    if (app.drawing_folder() == t.unlock_folder)
        for (const std::uint32_t local : t.unlock_after_stroke)
            if (app.open_doc() && app.open_doc()->meta.layer_index(local)) app.engine->set_layer_locked(local, false);
    t.unlock_after_stroke.clear();
    t.unlock_folder.reset();
    layers::clear_thumbnails(app.tool.layer_panel);
}

// Back to no connection; the drawing keeps all its layers. The others' copies are unlocked:
// no panel is left that could ever finish the session and unlock them. While the user draws
// that waits for the stroke's end, as unlocking ends the engine's open stroke and the rest of
// the user's line would be lost.
void reset(main_::App& app) {
    TogetherSession& t = app.together;
    if (app.engine) {
        if (t.unlock_folder != app.drawing_folder()) t.unlock_after_stroke.clear();
        for (const auto& [key, local] : t.remote_layers) t.unlock_after_stroke.push_back(local);
        t.unlock_folder = app.drawing_folder();
        unlock_left_copies(app);
    }
    t.client.reset();
    t.sharing = t.panel_open = t.started = false;
    t.remote_layers.clear();
    t.remote_positions.clear();
    t.own_order.clear();
    t.layers_refused.clear();
    t.told_over_share = false;
    t.pending_pushes.clear();
    t.incoming.clear();
    t.sent_images.clear();
    t.sent_revs.clear();
    t.sent_positions.clear();
    t.remote_strokes.clear();
    t.live_points.clear();
    t.waiting_tiles.clear();
    // Encoders still running belong to this session: their results are dropped on arrival.
    t.early_results.clear();
    t.next_send = t.next_encode;
}

void lost_connection(main_::App& app, bool open_lobby) {
    if (app.together.sharing) app.toast("Samen werken: verbinding weg. Je tekening blijft bewaard.");
    reset(app);
    if (open_lobby) app.together.lobby_open = true;
}

// A player took one of their layers away: its local copy goes too.
void delete_remote_layer(main_::App& app, PlayerId sender, const Json& data) {
    TogetherSession& t = app.together;
    std::int64_t layer = -2;
    if (const auto l = data.find("l"); l != data.end())
        if (const auto v = jsonread::int64_of(*l)) layer = *v;
    const auto it = t.remote_layers.find({sender, layer});
    if (it == t.remote_layers.end()) return;
    const std::uint32_t local = it->second;
    t.remote_layers.erase(it);
    t.remote_positions.erase({sender, layer});
    if (app.engine) {
        app.engine->set_layer_locked(local, false);
        app.engine->delete_layer(local);
    }
    layers::clear_thumbnails(app.tool.layer_panel);
}

// Starts the next waiting decoders: one per player, at most DECODERS at once. A player's
// layer deletion waits in the same queue behind that player's tiles, and, as their tiles do,
// while the user draws: changing the layers ends the engine's open stroke, and the rest of the
// user's line would be lost.
void start_decoders(main_::App& app) {
    TogetherSession& t = app.together;
    const bool drawing = app.engine && app.engine->drawing.stroke;
    for (auto it = t.waiting_tiles.begin(); it != t.waiting_tiles.end() && t.decoding.size() < DECODERS;) {
        auto& [sender, queue] = *it;
        const bool busy = std::ranges::find(t.decoding, sender) != t.decoding.end();
        while (!busy && !drawing && !queue.empty() && queue.front().value("k", "") == "ldel") {
            const Json data = std::move(queue.front());
            queue.pop_front();
            delete_remote_layer(app, sender, data);
        }
        if (queue.empty()) {
            it = t.waiting_tiles.erase(it);
            continue;
        }
        if (!busy && queue.front().value("k", "") != "ldel") {
            t.decoding.push_back(sender);
            std::thread(decode_thread, t.decoded_out, std::move(queue.front()), sender, repaint_of(app)).detach();
            queue.pop_front();
        }
        ++it;
    }
}

void handle_stroke_piece(TogetherSession& t, PlayerId sender, const Json& data) {
    std::vector<float> points;
    if (const auto p = data.find("p"); p != data.end() && p->is_array())
        for (const Json& v : *p)
            if (v.is_number()) points.push_back(v.get<float>());
    std::int64_t colour = BLACK;
    if (const auto c = data.find("c"); c != data.end())
        if (const auto v = jsonread::int64_of(*c)) colour = *v;
    float size = 8.0f;
    if (const auto s = data.find("s"); s != data.end() && s->is_number()) size = s->get<float>();
    auto [it, made] = t.remote_strokes.try_emplace(sender);
    RemoteStroke& stroke = it->second;
    bool take = true;
    if (!made && stroke.ended) {
        stroke.points.clear();
        stroke.ended.reset();
    } else if (!made && stroke.points.size() > REMOTE_POINT_LIMIT - 1) {
        take = false;
    }
    stroke.colour = colour;
    stroke.size = size;
    if (take) stroke.points.insert(stroke.points.end(), points.begin(), points.begin() + (points.size() & ~std::size_t{1}));
}

void handle_message(main_::App& app, const Json& event) {
    TogetherSession& t = app.together;
    const auto data_it = event.find("data");
    if (data_it == event.end() || !data_it->is_object()) return;
    const Json& data = *data_it;
    const PlayerId sender = collab::read_id(data, "from");
    const PlayerId own = t.client ? t.client->you : 0;
    const auto k_it = data.find("k");
    if (k_it == data.end() || !k_it->is_string()) return;
    const std::string& kind = k_it->get_ref<const std::string&>();
    if (sender == own && kind != "cstart") return;
    const auto now = app.now();
    if (kind == "cstart") {
        const std::uint32_t limit = texture_limit(app);
        const auto side = [&](const char* key, std::uint32_t current) {
            std::uint64_t v = current;
            if (const auto it = data.find(key); it != data.end())
                if (const auto n = jsonread::int64_of(*it); n && *n >= 0) v = static_cast<std::uint64_t>(*n);
            return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 256, 4096));
        };
        const std::uint32_t w = side("w", t.room_width), h = side("h", t.room_height);
        if (limit < w || limit < h)
            logger::warn(TARGET, "samen werken: " + std::to_string(w) + "x" + std::to_string(h) +
                                     " groter dan deze GPU (" + std::to_string(limit) +
                                     "); vakjes buiten het canvas vallen weg");
        t.room_width = std::min(limit, w);
        t.room_height = std::min(limit, h);
        t.started = true;
        start_canvas(app);
    } else if (kind == "chello") {
        if (t.sharing) add_push(t, sender, now + milliseconds(600));
    } else if (kind == "sp") {
        if (t.sharing) handle_stroke_piece(t, sender, data);
    } else if (kind == "se") {
        if (const auto it = t.remote_strokes.find(sender); it != t.remote_strokes.end()) it->second.ended = now;
    } else if (kind == "tcount") {
        // A full copy on its way: its tiles follow this message.
        if (const auto n = data.find("n"); t.sharing && n != data.end())
            if (const auto v = jsonread::int64_of(*n); v && *v > 0) t.incoming[sender] = {static_cast<std::uint64_t>(*v), 0};
    } else if (kind == "tiles" || kind == "ldel") {
        if (!t.sharing) return;
        if (const auto it = t.incoming.find(sender); it != t.incoming.end() && kind == "tiles") {
            if (const auto list = data.find("t"); list != data.end() && list->is_array()) it->second.second += list->size();
            if (it->second.second >= it->second.first) t.incoming.erase(it);
        }
        auto& queue = t.waiting_tiles[sender];
        if (queue.size() >= WAITING_TILE_MESSAGES) {
            logger::warn(TARGET, "samen werken: te veel vakjes van speler " + std::to_string(sender) +
                                     " tegelijk; dit bericht valt weg");
            return;
        }
        queue.push_back(data);
        start_decoders(app);
    }
}

void handle_event(main_::App& app, const Json& event) {
    TogetherSession& t = app.together;
    if (!event.is_object()) return;
    const auto t_it = event.find("t");
    if (t_it == event.end() || !t_it->is_string()) return;
    const std::string& type = t_it->get_ref<const std::string&>();
    const auto now = app.now();
    const auto text = [&](const char* key) {
        const auto it = event.find(key);
        return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (type == "msg") {
        handle_message(app, event);
    } else if (type == "player") {
        const PlayerId id = collab::read_id(event, "id");
        const std::string name = text("name");
        if (text("event") == "join") {
            if (t.client && t.client->is_host() && t.started)
                t.client->send_ahead(Json{{"k", "cstart"}, {"w", t.room_width}, {"h", t.room_height}}, id);
            if (t.sharing) {
                add_push(t, id, now + milliseconds(1200));
                app.toast(i18n::trf("🙋 %1$s werkt mee", name));
            }
        } else if (t.sharing) {
            t.remote_strokes.erase(id);
            t.incoming.erase(id);
            app.toast(i18n::trf("👋 %1$s is weg (de lagen blijven)", name));
        }
    } else if (type == "error") {
        const std::string code = text("code");
        // A connection that broke after the room was joined is the room's failure, not the
        // user's internet.
        const bool was_in_room = t.client && !t.client->players.empty();
        if (code == "net" && was_in_room)
            t.error_text = uitext::nl("De verbinding met de kamer is weg. Je tekening blijft bewaard.");
        else if (code == "net")
            t.error_text = uitext::nl("Geen verbinding met de kamer. Staat internet aan?");
        else if (code == "full")
            t.error_text = uitext::nl("Die kamer is vol (8 spelers).");
        else if (code == "unknown")
            t.error_text = uitext::nl("Die kamer bestaat niet (meer). Klopt de code?");
        else
            t.error_text = i18n::trf("Er ging iets mis (%1$s).", code);
        if (!t.client || t.client->you == 0) lost_connection(app, true);
    } else if (type == "closed") {
        lost_connection(app, false);
    }
}

std::vector<std::uint32_t> own_layers(const TogetherSession& t, const DocMeta& meta) {
    std::set<std::uint32_t> copies;
    for (const auto& [key, local] : t.remote_layers) copies.insert(local);
    std::vector<std::uint32_t> own;
    for (const LayerMeta& l : meta.layers)
        if (!copies.contains(l.id)) own.push_back(l.id);
    return own;
}

// Puts the stack in the order every computer of the room shows. Run when a copy arrives or
// learns a new position and when the own layers change, not every frame: a move the user
// takes back stays taken back until the next such change.
void restack(main_::App& app) {
    TogetherSession& t = app.together;
    if (!app.engine || !app.open_doc() || !t.client) return;
    std::map<std::uint32_t, std::pair<PlayerId, std::int64_t>> copies;
    for (const auto& [key, local] : t.remote_layers) {
        const auto p = t.remote_positions.find(key);
        copies[local] = {key.first, p != t.remote_positions.end() ? p->second : 0};
    }
    std::vector<StackEntry> entries;
    for (const LayerMeta& l : app.open_doc()->meta.layers) {
        const auto c = copies.find(l.id);
        entries.push_back(c != copies.end() ? StackEntry{l.id, c->second.first, c->second.second}
                                            : StackEntry{l.id, t.client->you, 0});
    }
    const std::vector<std::uint32_t> order = stack_order(entries, t.client->you);
    bool moved = false;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (app.open_doc()->meta.layers[i].id != order[i]) moved = app.engine->move_layer(order[i], i) || moved;
    if (moved) layers::clear_thumbnails(app.tool.layer_panel);
    t.own_order = own_layers(t, app.open_doc()->meta);
}

// Notes the position a tile carries for its layer; true when that is news. A tile without one
// leaves a known position as it was and puts a new layer over the player's others.
bool note_position(TogetherSession& t, PlayerId sender, const collab::DecodedTile& tile) {
    const std::pair key{sender, tile.layer};
    std::int64_t position = tile.position;
    if (position < 0) {
        if (t.remote_positions.contains(key)) return false;
        for (const auto& [k, p] : t.remote_positions)
            if (k.first == sender) position = std::max(position, p + 1);
        position = std::max<std::int64_t>(position, 0);
    }
    const auto [it, made] = t.remote_positions.try_emplace(key, position);
    if (!made && it->second == position) return false;
    it->second = position;
    return true;
}

// One player's decoded tiles into the local copies of that player's layers.
void apply_tiles(main_::App& app, PlayerId sender, std::vector<collab::DecodedTile>& tiles) {
    TogetherSession& t = app.together;
    bool reorder = false;
    const std::string player = t.client ? t.client->player_name(sender) : i18n::trf("Speler %1$s", sender);
    for (collab::DecodedTile& tile : tiles) {
        std::optional<std::uint32_t> local;
        const CanvasDoc* doc = app.open_doc();
        if (const auto it = t.remote_layers.find({sender, tile.layer});
            it != t.remote_layers.end() && doc && doc->meta.layer_index(it->second))
            local = it->second;
        if (!local && app.engine && doc) {
            std::vector<std::uint32_t> mirrors;
            std::size_t theirs = 0;
            for (const auto& [key, id] : t.remote_layers) {
                mirrors.push_back(id);
                theirs += key.first == sender ? 1 : 0;
            }
            std::uint32_t keep = doc->meta.active_layer;
            Engine& e = *app.engine;
            const std::size_t players = t.client ? t.client->players.size() : ROOM_PLAYERS;
            const std::size_t share = layer_share(players);
            const bool refused = over_share(theirs, players);
            const auto made = refused ? std::nullopt : e.add_layer();
            if (!made) {
                // Said once a player and logged; the tiles of that layer are dropped.
                if (t.layers_refused.insert(sender).second) {
                    logger::warn(TARGET, "samen werken: laag van speler " + std::to_string(sender) + " niet overgenomen (" +
                                             (refused ? "aandeel vol" : "geen plek in de tekening") + ")");
                    app.toast(refused
                                  ? i18n::trn(share, "Een laag van %1$s komt er niet bij: elke speler heeft plek voor %2$s laag.",
                                              "Een laag van %1$s komt er niet bij: elke speler heeft plek voor %2$s lagen.",
                                              player, share)
                                  : i18n::trf("Een laag van %1$s komt er niet bij: de tekening heeft geen plek meer.",
                                              player));
                }
                continue;
            }
            e.set_layer_props(*made, player_layer_name(tile.name, player), std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, false);
            e.set_layer_locked(*made, true);
            if (std::ranges::find(mirrors, keep) != mirrors.end()) keep = t.own_layer;
            e.end_stroke();
            e.commit_layer_props();
            if (app.open_doc()->meta.layer_index(keep)) e.set_active_layer(keep);
            e.redraw = true;
            t.remote_layers[{sender, tile.layer}] = *made;
            t.remote_positions.erase({sender, tile.layer});
            layers::clear_thumbnails(app.tool.layer_panel);
            local = *made;
            reorder = true;
        }
        if (local) reorder = note_position(t, sender, tile) || reorder;
        // A block that does not lie wholly inside the canvas is refused by the engine and lost.
        if (local && app.engine)
            (void)app.engine->put_layer_pixels(*local, tile.x, tile.y, static_cast<std::int32_t>(tile.w),
                                               static_cast<std::int32_t>(tile.h), tile.pixels);
    }
    if (reorder) restack(app);
    if (const auto it = t.remote_strokes.find(sender); it != t.remote_strokes.end() && it->second.ended)
        t.remote_strokes.erase(it);
}

// Tells the user, once each time, that the own layers with paint cross the share the other
// players take of them: they see only the first ones.
void tell_over_share(main_::App& app, std::size_t painted) {
    TogetherSession& t = app.together;
    if (!others_in_room(t)) return;
    const std::size_t players = t.client->players.size();
    const bool over = painted > 0 && over_share(painted - 1, players);
    if (over && !t.told_over_share)
        app.toast(i18n::trf("Je medespelers zien alleen je eerste %1$s lagen.", layer_share(players)));
    t.told_over_share = over;
}

// Takes an encoder's result and sends every result whose turn has come, in the order the
// encoders were started (dropped without a client). A newcomer's full copy goes ahead of the
// offers still waiting for the room: those were read earlier, and each tile they carry again
// was read again for a later offer, which still follows the copy.
void take_encoded(TogetherSession& t, EncodedResult result) {
    if (result.order < t.next_send) return; // from before the session was reset
    t.early_results.emplace(result.order, std::move(result));
    for (auto it = t.early_results.begin(); it != t.early_results.end() && it->first == t.next_send;
         it = t.early_results.erase(it), ++t.next_send)
        for (std::size_t i = 0; i < it->second.messages.size(); ++i) {
            const Json& message = it->second.messages[i];
            if (!t.client) break;
            // A full copy says first how many tiles it brings, so that its receiver can tell
            // how much has come.
            if (i == 0 && it->second.target) {
                std::size_t tiles = 0;
                for (const Json& m : it->second.messages) tiles += m["t"].size();
                t.client->send_ahead(Json{{"k", "tcount"}, {"n", tiles}}, *it->second.target);
            }
            if (it->second.target)
                t.client->send_ahead(message, *it->second.target);
            else
                to_room(t, message);
        }
}

} // namespace

TogetherSession::TogetherSession() {
    std::tie(encoded_out, encoded_results) = collab::channel<EncodedResult>();
    std::tie(decoded_out, decoded_results) = collab::channel<DecodedResult>();
}

std::vector<std::uint32_t> stack_order(const std::vector<StackEntry>& layers, PlayerId own) {
    std::vector<StackEntry> sorted = layers;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].owner == own) sorted[i].position = static_cast<std::int64_t>(i);
    std::ranges::stable_sort(sorted, {}, [](const StackEntry& e) { return std::pair{e.owner, e.position}; });
    std::vector<std::uint32_t> ids;
    for (const StackEntry& e : sorted) ids.push_back(e.id);
    return ids;
}

std::optional<int> receiving_percent(const TogetherSession& t) {
    if (t.incoming.empty()) return std::nullopt;
    std::uint64_t announced = 0, come = 0;
    for (const auto& [sender, counts] : t.incoming) {
        announced += counts.first;
        come += std::min(counts.second, counts.first);
    }
    return static_cast<int>(come * 100 / std::max<std::uint64_t>(announced, 1));
}

std::string pill_text(const TogetherSession& t) {
    std::string text = "👥 " + std::to_string(t.client ? t.client->players.size() : 0);
    if (const auto percent = receiving_percent(t)) text += " · " + i18n::trf("tekening ontvangen… %1$s %%", *percent);
    return text;
}

bool random_match(const main_::App& app) {
    return app.session.active && app.session.game_kind == 2;
}

float half_pixel(float v) {
    return std::round(2.0f * v) / 2.0f;
}

void start_canvas(main_::App& app) {
    TogetherSession& t = app.together;
    if (t.sharing || !t.started) return;
    // A running game ends as its own stop ends it, before the shared canvas replaces its
    // drawing; that drawing is settled below like any game drawing that is left.
    if (app.games.current_game) {
        games::stop_game(app);
        app.games.task_pill.reset();
    }
    if (auto saved = app.save_document(); !saved) logger::error(TARGET, saved.error());
    const std::filesystem::path folder = docs::new_doc_dir(app.shell.docs_root);
    const std::string own_name = t.client ? t.client->name : std::string();
    if (!app.engine) return;
    Engine& e = *app.engine;
    app.finish_stroke(true);
    app.reset_canvas_state();
    const auto previous = app.drawing_folder();
    if (auto made = e.new_document("Samen gewerkt", t.room_width, t.room_height, folder); !made) {
        app.tool.notice = i18n::trf("Samen werken: tekening maken mislukt: %1$s", made.error());
        return;
    }
    app.settle_game_drawing(previous);
    e.fit_view();
    const CanvasDoc& doc = *app.open_doc();
    t.own_layer = doc.meta.active_layer;
    e.set_layer_props(t.own_layer, std::string(OWN_MARK) + own_name, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, true);
    e.commit_layer_props();
    t.sent_images.clear();
    t.sent_revs.clear();
    t.sent_positions.clear();
    if (const auto li = app.open_doc()->meta.layer_index(t.own_layer))
        t.sent_revs[t.own_layer] = app.open_doc()->meta.layers[*li].rev;
    t.remote_layers.clear();
    t.remote_positions.clear();
    t.own_order.clear();
    t.layers_refused.clear();
    t.told_over_share = false;
    t.remote_strokes.clear();
    t.sharing = true;
    t.lobby_open = false;
    layers::clear_thumbnails(app.tool.layer_panel);
    app.update_title();
    app.request_redraw();
    to_room(t, Json{{"k", "chello"}});
    app.toast("Samen werken: alles wat jij tekent of plaatst zien de anderen meteen. Hun lagen komen er vanzelf "
              "bij (👤).");
}

void begin_stroke(main_::App& app, bool eraser, float size, float x, float y) {
    TogetherSession& t = app.together;
    if (!t.sharing) return;
    if (eraser) {
        t.live_colour = ERASER_COLOUR;
    } else {
        const auto channel = [](float c) {
            return static_cast<std::uint32_t>(std::trunc(std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f) * 255.0f + 0.5f));
        };
        const Rgb& c = app.tool.colour;
        const std::uint32_t bits = 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
        t.live_colour = static_cast<std::int32_t>(bits);
    }
    t.live_size = size;
    t.live_points.clear();
    t.last_flush = app.now();
    add_point(app, x, y);
}

void add_point(main_::App& app, float x, float y) {
    TogetherSession& t = app.together;
    if (!t.sharing || !app.engine) return;
    if (t.live_points.size() <= LIVE_POINT_LIMIT - 1) {
        const Vec2 p = app.engine->screen_to_canvas(Vec2{x, y});
        t.live_points.push_back(half_pixel(p.x));
        t.live_points.push_back(half_pixel(p.y));
    }
    if (points_due(t, app.now())) flush_points(app);
}

void flush_points(main_::App& app) {
    TogetherSession& t = app.together;
    t.last_flush = app.now();
    if (t.live_points.empty()) return;
    std::vector<float> points = std::move(t.live_points);
    t.live_points.clear();
    if (!others_in_room(t)) return;
    Json p = Json::array();
    for (float v : points) p.push_back(number_or_null(v));
    to_room(t, Json{{"k", "sp"}, {"c", t.live_colour}, {"s", number_or_null(t.live_size)}, {"p", std::move(p)}});
}

void end_stroke(main_::App& app) {
    TogetherSession& t = app.together;
    unlock_left_copies(app);
    if (!t.sharing) return;
    flush_points(app);
    to_room(t, Json{{"k", "se"}});
    t.changed = true;
    app.request_redraw();
}

bool sync_layers(main_::App& app, std::optional<PlayerId> target) {
    TogetherSession& t = app.together;
    if (!app.engine || app.engine->drawing.stroke || !app.open_doc()) return false;
    Engine& e = *app.engine;
    std::vector<std::uint32_t> remote;
    for (const auto& [key, id] : t.remote_layers) remote.push_back(id);
    struct Candidate {
        std::string name;
        std::uint64_t rev;
        std::uint32_t id;
        std::uint64_t position;
        bool blank;
    };
    std::vector<Candidate> candidates;
    const DocMeta& meta = app.open_doc()->meta;
    const bool only_own = random_match(app);
    for (std::size_t i = 0; i < meta.layers.size(); ++i) {
        const LayerMeta& l = meta.layers[i];
        if (!ui::together_layer_filter(remote, only_own, t.own_layer, l.id)) continue;
        candidates.push_back({l.name, l.rev, l.id, i, i < app.open_doc()->layers.size() && app.open_doc()->layers[i].blank});
    }
    const std::uint32_t width = meta.width, height = meta.height;
    if (!target) {
        for (auto it = t.sent_images.begin(); it != t.sent_images.end();) {
            const std::uint32_t id = it->first;
            if (std::ranges::find(candidates, id, &Candidate::id) != candidates.end()) {
                ++it;
                continue;
            }
            it = t.sent_images.erase(it);
            t.sent_revs.erase(id);
            t.sent_positions.erase(id);
            to_room(t, Json{{"k", "ldel"}, {"l", id}});
        }
    }
    if (!target) tell_over_share(app, candidates.size() - std::ranges::count(candidates, true, &Candidate::blank));
    std::vector<collab::LayerUpload> uploads;
    for (const Candidate& c : candidates) {
        const auto sent_at = t.sent_positions.find(c.id);
        const bool moved = !target && sent_at != t.sent_positions.end() && sent_at->second != c.position;
        if (!target && !moved)
            if (const auto it = t.sent_revs.find(c.id); it != t.sent_revs.end() && it->second == c.rev) continue;
        auto image = e.read_layer_rgba(c.id);
        if (!image) continue;
        collab::LayerUpload upload;
        upload.name = c.name;
        upload.layer_id = c.id;
        upload.position = c.position;
        upload.moved = moved;
        if (!target) {
            t.sent_revs[c.id] = c.rev;
            t.sent_positions[c.id] = c.position;
            auto& slot = t.sent_images[c.id];
            if (!slot.empty()) upload.previous = std::move(slot);
            slot = *image;
        }
        upload.pixels = std::move(*image);
        uploads.push_back(std::move(upload));
    }
    // Alone in the room, an offer only notes what the next offer compares with: the next player
    // to join gets every layer whole anyway.
    if (!target && !others_in_room(t)) return true;
    if (!uploads.empty())
        std::thread(encode_thread, t.next_encode++, target, t.encoded_out, std::move(uploads), width, height,
                    repaint_of(app))
            .detach();
    return true;
}

void on_frame(main_::App& app) {
    TogetherSession& t = app.together;
    if (!t.client) return;
    while (t.client) {
        auto event = t.client->poll();
        if (!event) break;
        online::track_room_event(app, *event, 2);
        handle_event(app, *event);
        if (!t.client) return;
    }
    // Points already due keep their place ahead of the tiles, whatever the connection's pace.
    if (auto result = t.encoded_results.try_recv()) {
        if (t.sharing && !t.live_points.empty() && app.now() - t.last_flush >= collab::SEND_GAP) flush_points(app);
        take_encoded(t, std::move(*result));
        while (auto more = t.encoded_results.try_recv()) take_encoded(t, std::move(*more));
    }
    // A peer's tiles wait in their channel while the user draws: making a copy layer ends the
    // engine's open stroke, and the rest of the user's line would be lost.
    const bool drawing = app.engine && app.engine->drawing.stroke;
    while (!drawing) {
        auto result = t.decoded_results.try_recv();
        if (!result) break;
        std::erase(t.decoding, result->first);
        if (t.sharing) apply_tiles(app, result->first, result->second);
    }
    if (t.sharing && !drawing && app.open_doc() && own_layers(t, app.open_doc()->meta) != t.own_order) restack(app);
    start_decoders(app);
    const auto now = app.now();
    std::erase_if(t.remote_strokes, [&](const auto& entry) {
        return entry.second.ended && now - *entry.second.ended >= std::chrono::seconds(4);
    });
    if (!t.sharing) return;
    // Points of a pen that holds still go out on the same beat as those of a moving one.
    if (!t.live_points.empty() && points_due(t, now)) flush_points(app);
    std::vector<PendingPush> due;
    std::erase_if(t.pending_pushes, [&](const PendingPush& p) {
        if (p.deadline > now) return false;
        due.push_back(p);
        return true;
    });
    for (const PendingPush& p : due)
        if (!sync_layers(app, p.player)) add_push(t, p.player, now + milliseconds(500));
    if (t.changed || now - t.last_sync >= milliseconds(250)) {
        if (sync_layers(app, std::nullopt)) {
            t.changed = false;
            t.last_sync = now;
        }
    }
    auto next = t.remote_strokes.empty() ? milliseconds(250) : milliseconds(30);
    if (!t.live_points.empty()) {
        const Clock::duration wait = std::max(t.last_flush + collab::SEND_GAP - now, t.client->send_wait());
        next = std::min(next, std::chrono::ceil<milliseconds>(std::max(wait, Clock::duration::zero())));
    }
    app.shell.gui.repaint.request_after(next);
}

void finish(main_::App& app, bool merge) {
    TogetherSession& t = app.together;
    if (t.sharing) {
        (void)sync_layers(app, std::nullopt);
        while (t.next_send < t.next_encode) {
            auto result = t.encoded_results.recv_for(milliseconds(300));
            if (!result) break;
            take_encoded(t, std::move(*result));
        }
    }
    if (app.engine) {
        for (const auto& [key, local] : t.remote_layers) app.engine->set_layer_locked(local, false);
        if (const CanvasDoc* doc = app.open_doc(); merge && doc && !doc->meta.layers.empty() &&
                                                   doc->meta.layers.front().id != doc->meta.layers.back().id)
            app.engine->merge_layer_range(doc->meta.layers.front().id, doc->meta.layers.back().id);
    }
    t.sharing = false;
    stop(app);
    layers::clear_thumbnails(app.tool.layer_panel);
    app.toast(merge ? "Klaar: alles staat nu samen op één laag" : "Samen werken gestopt; de lagen blijven");
}

void stop(main_::App& app) {
    TogetherSession& t = app.together;
    if (app.session.active && app.session.game_kind == 2) matching::end_match(app);
    if (t.client) t.client->leave();
    if (t.sharing) app.toast("Samen werken gestopt. De tekening blijft bewaard.");
    reset(app);
}

std::string player_layer_name(std::string_view layer_name, std::string_view player_name) {
    std::string_view rest = layer_name;
    if (rest.size() >= 5 && rest.starts_with(OWN_MARK)) rest.remove_prefix(5);
    const std::string trimmed(utf8::trim_blanks(rest));
    const std::string own = std::string(OWN_MARK) + std::string(player_name);
    if (trimmed.empty() || trimmed == player_name) return own;
    return own + " · " + trimmed;
}

std::vector<std::string> participant_lines(const collab::RoomClient& client) {
    std::vector<std::string> lines;
    for (const auto& [id, name] : client.players)
        lines.push_back(id == client.you ? i18n::trf("• %1$s (jij)", name) : "• " + name);
    return lines;
}

std::vector<ScreenPoint> points_to_screen(const std::vector<float>& points, const engine::ViewTransform& view,
                                          ScreenPoint origin, float scale) {
    std::vector<ScreenPoint> out;
    out.reserve(points.size() / 2);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const Vec2 p = Engine::canvas_to_screen(view, Vec2{points[i], points[i + 1]});
        out.push_back({origin.x + p.x / scale, origin.y + p.y / scale});
    }
    return out;
}

} // namespace together
