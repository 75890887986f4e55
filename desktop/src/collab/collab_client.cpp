// The room client of the event loop: the first frame, the room's events applied to the list of
// players, messages out (and looped back), leaving, and who the host is.
#include <pthread.h>

#include <algorithm>

#include "collab.h"
#include "i18n.h"
#include "utf8.h"

namespace collab {

namespace {

// Holds the event loop's side of a room: connect starts the connection thread and keeps the
// opposite ends of its three channels. Outgoing messages become text frames for that thread, and
// those meant for this client too are also put in inbox. poll takes inbox first, then the network,
// and passes each event through apply, which keeps you, room and players current. The host is not
// announced but worked out from players, so the list must be updated by polling before host checks
// mean anything.
constexpr std::size_t NAME_CHARS = 24;

// The thread's first frame and its ends of both channels, shared so that the thread's body
// can be copied as a function object.
struct ThreadInput {
    Json first;
    Receiver<std::optional<std::string>> frames;
    Sender<Json> events;
    Wake wake;
    Receiver<std::string> ahead;
    std::shared_ptr<SendBeat> beat;
};

// Called before each insertion, which keeps an id in the list at most once.
void remove_id(std::vector<std::pair<PlayerId, std::string>>& players, PlayerId id) {
    std::erase_if(players, [&](const auto& p) { return p.first == id; });
}

// A missing member or one of another type gives an empty string; reading it as a string unchecked
// would throw.
std::string string_member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A message without a text "k" counts as open to all senders.
bool is_host_only(const Json& data) {
    const auto k = data.find("k");
    if (k == data.end() || !k->is_string()) return false;
    const auto& kind = k->get_ref<const std::string&>();
    return std::ranges::find(HOST_ONLY_KINDS, std::string_view(kind)) != std::end(HOST_ONLY_KINDS);
}

} // namespace

// By default dump throws on broken UTF-8; the replace handler keeps a bad name or text from ending
// the call.
std::string frame_text(const Json& frame) {
    return frame.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PlayerId read_id(const Json& object, std::string_view key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    // Must come before the signed test, which also accepts unsigned numbers. Without the range
    // check, 2^63 would turn negative and, as the lowest id, make its owner the host.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<PlayerId>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return 0;
}

// Works on code points, so the cut never splits a UTF-8 sequence. Trimming comes before counting:
// leading blanks use up none of the 24 places. A name of blanks only ends with begin == end and
// gets the fallback.
std::string clean_name(std::string_view name) {
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < name.size();) {
        const auto d = utf8::decode(name, i);
        chars.push_back(d.valid ? d.cp : utf8::REPLACEMENT);
        i += d.size;
    }
    std::size_t begin = 0, end = chars.size();
    while (begin < end && utf8::is_white_space(chars[begin])) ++begin;
    while (end > begin && utf8::is_white_space(chars[end - 1])) --end;
    end = std::min(end, begin + NAME_CHARS);
    std::string out;
    for (std::size_t i = begin; i < end; ++i) utf8::append(out, chars[i]);
    return out.empty() ? std::string("Speler") : out;
}

RoomClient connect(std::string_view name, std::optional<std::string> room, Wake wake) {
    RoomClient client;
    client.name = clean_name(name);
    auto [frames_out, frames_in] = channel<std::optional<std::string>>();
    auto [events_out, events_in] = channel<Json>();
    auto [ahead_out, ahead_in] = channel<std::string>();
    // The cleaned name goes out, the same one apply later puts in the player list.
    Json first = room ? Json{{"t", "join"}, {"room", *room}, {"name", client.name}}
                      : Json{{"t", "create"}, {"name", client.name}};
    auto beat = std::make_shared<SendBeat>();
    // Client and thread share one beat; the client's pointer must be set before the other is moved
    // into the input.
    client.beat = beat;
    auto input = std::make_shared<ThreadInput>(ThreadInput{std::move(first), std::move(frames_in), std::move(events_out),
                                                           std::move(wake), std::move(ahead_in), std::move(beat)});
    net::start_thread(
        [input] {
            // The job threads' start (stack, stop when no thread can be made), under the
            // connection's own name.
            pthread_setname_np(pthread_self(), THREAD_NAME);
            // Moves everything out of the shared input, so this body can run only once.
            room_thread(std::move(input->first), std::move(input->frames), std::move(input->events),
                        std::move(input->wake), std::move(input->ahead), std::move(input->beat));
        },
        true);
    client.out = std::move(frames_out);
    client.ahead = std::move(ahead_out);
    client.incoming = std::move(events_in);
    return client;
}

// Skipped events do not end the call: it goes on to the next one. None means that nothing is
// waiting now, not that the connection has ended.
std::optional<Json> RoomClient::poll() {
    for (;;) {
        std::optional<Json> event;
        if (!inbox.empty()) {
            event = std::move(inbox.front());
            inbox.pop_front();
        } else {
            event = incoming.try_recv();
        }
        if (!event) return std::nullopt;
        if (apply(*event)) return event;
    }
}

bool RoomClient::apply(Json& event) {
    // Events of an unknown shape or type pass to the caller unchanged; false is kept for messages
    // that must be dropped.
    if (!event.is_object()) return true;
    const auto t_it = event.find("t");
    if (t_it == event.end() || !t_it->is_string()) return true;
    const std::string t = t_it->get<std::string>();
    if (t == "created" || t == "joined") {
        you = read_id(event, "you");
        room = string_member(event, "room");
        // The answer carries the whole list, so players from an earlier room must not remain.
        players.clear();
        if (const auto list = event.find("players"); list != event.end() && list->is_array()) {
            for (const Json& element : *list) {
                const PlayerId id = element.is_object() ? read_id(element, "id") : 0;
                std::string player = element.is_object() ? string_member(element, "name") : std::string();
                remove_id(players, id);
                players.emplace_back(id, std::move(player));
            }
        }
        // The own entry takes the local name whatever the service sent, and is added when the list
        // lacks it, so host_id always has this client to compare.
        const auto own = std::ranges::find(players, you, &std::pair<PlayerId, std::string>::first);
        if (own != players.end())
            own->second = name;
        else
            players.emplace_back(you, name);
        return true;
    }
    if (t == "player") {
        const PlayerId id = read_id(event, "id");
        const auto kind = event.find("event");
        // Any event other than "join" counts as leaving.
        if (kind != event.end() && kind->is_string() && kind->get_ref<const std::string&>() == "join") {
            std::string player = string_member(event, "name");
            remove_id(players, id);
            players.emplace_back(id, std::move(player));
        } else {
            // The name is looked up before the entry goes; afterwards only the numbered fallback
            // would be left for the caller to show.
            event["name"] = player_name(id);
            remove_id(players, id);
        }
        return true;
    }
    if (t == "msg") {
        const PlayerId sender = read_id(event, "from");
        const auto data = event.find("data");
        if (data == event.end() || !data->is_object()) return false;
        // A message only the host sends cannot come from anyone else: a peer must not restart
        // or resize the drawing of the others.
        if (is_host_only(*data) && sender != host_id()) return false;
        (*data)["from"] = sender;
        return true;
    }
    if (t == "error") {
        const auto code = event.find("code");
        // Only the "net" error ends the membership; after other errors the client keeps its id.
        if (code != event.end() && code->is_string() && code->get_ref<const std::string&>() == "net") you = 0;
        return true;
    }
    // players and room stay as they were; you = 0 alone marks that the client is out.
    if (t == "closed") you = 0;
    return true;
}

std::chrono::steady_clock::duration RoomClient::send_wait() const {
    return beat ? beat->wait(std::chrono::steady_clock::now()) : std::chrono::steady_clock::duration::zero();
}

void RoomClient::send(const Json& data, std::optional<PlayerId> to) {
    Json frame{{"t", "msg"}, {"data", data}};
    if (to) frame["to"] = *to;
    out.send(frame_text(frame));
    // The loopback does not depend on the frame having been accepted: it is queued even when the
    // connection thread is gone.
    if (!to || *to == you) {
        Json copy = data;
        if (copy.is_object()) copy["from"] = you;
        inbox.push_back(Json{{"t", "msg"}, {"from", you}, {"data", std::move(copy)}});
    }
}

void RoomClient::send_ahead(const Json& data, PlayerId to) {
    std::string frame = frame_text(Json{{"t", "msg"}, {"data", data}, {"to", to}});
    // send takes its value by copy here, so the frame is still whole for the ordinary lane if the
    // first one refuses it. Nothing is looped back.
    if (!ahead.send(frame)) out.send(std::move(frame));
}

void RoomClient::send_ordered(const nlohmann::ordered_json& data, std::optional<PlayerId> to) {
    // "data" < "t" < "to": the frame's own members in byte order around the ordered message.
    std::string frame = "{\"data\":" + data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                        ",\"t\":\"msg\"";
    if (to) frame += ",\"to\":" + std::to_string(*to);
    frame += "}";
    out.send(std::move(frame));
    if (!to || *to == you) {
        // Reparsed into the sorted type that inbox holds, so the looped-back copy loses the fixed
        // order; only the wire text keeps it.
        Json copy = Json::parse(data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        if (copy.is_object()) copy["from"] = you;
        inbox.push_back(Json{{"t", "msg"}, {"from", you}, {"data", std::move(copy)}});
    }
}

void RoomClient::leave() {
    out.send(frame_text(Json{{"t", "leave"}}));
    // The empty value follows the leave frame in the same channel, so the thread meets the frame
    // first.
    out.send(std::nullopt);
    you = 0;
}

// std::ranges::min must not be given an empty range. With ids 4, 7 and 9 the host is 4; when 4
// leaves, 7 takes over without any message, and clients with the same list agree.
PlayerId RoomClient::host_id() const {
    if (players.empty()) return 0;
    return std::ranges::min(players, {}, &std::pair<PlayerId, std::string>::first).first;
}

// The test on you matters after leaving, when the old player list is still there.
bool RoomClient::is_host() const {
    return you != 0 && !players.empty() && host_id() == you;
}

// An id not in the list gets a numbered name, such as "Speler 7" before translation.
std::string RoomClient::player_name(PlayerId id) const {
    const auto it = std::ranges::find(players, id, &std::pair<PlayerId, std::string>::first);
    if (it != players.end()) return it->second;
    return i18n::trf("Speler %1$s", id);
}

} // namespace collab
