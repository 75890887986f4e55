// A frame of the room service as the connection reads it, and frames written back out. What
// the readers and the writer promise: a frame is read only when it is JSON nested no deeper
// than MAX_JSON_DEPTH; the text written for it is valid UTF-8 with its members in ascending
// byte order of their keys, reads back as the same frame, and is written again the same;
// broken bytes of a text member come out as U+FFFD; a player id is 0 or the integer the
// frame holds, within the signed 64-bit range; a player's name loses its white space at both
// ends and is then cut to 24 characters, and is never empty.
#include <cstdio>
#include <cstdlib>

#include "collab.h"
#include "net.h"
#include "promise.h"
#include "utf8.h"

namespace {

// The members of every object of the frame come in ascending byte order of their keys.
bool keys_in_order(const nlohmann::json& value) {
    if (value.is_object()) {
        const std::string* last = nullptr;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (last && !(*last < it.key())) return false;
            last = &it.key();
            if (!keys_in_order(it.value())) return false;
        }
    } else if (value.is_array()) {
        for (const auto& v : value)
            if (!keys_in_order(v)) return false;
    }
    return true;
}

// The written text's keys, in the order the text has them, at the outer level.
bool outer_keys_in_order(const std::string& text) {
    const auto ordered = nlohmann::ordered_json::parse(text, nullptr, false);
    if (ordered.is_discarded()) return false;
    if (!ordered.is_object()) return true;
    const std::string* last = nullptr;
    for (auto it = ordered.begin(); it != ordered.end(); ++it) {
        if (last && !(*last < it.key())) return false;
        last = &it.key();
    }
    return true;
}

void name_rules(std::string_view raw) {
    const std::string name = collab::clean_name(raw);
    if (name.empty() || !utf8::is_valid(name)) fail("name empty or not UTF-8");
    std::vector<char32_t> cps;
    for (std::size_t i = 0; i < name.size();) {
        const auto d = utf8::decode(name, i);
        cps.push_back(d.cp);
        i += d.size;
    }
    if (cps.size() > 24) fail("name over 24 characters");
    // Trimmed, then cut: only a cut name may end in white space.
    if (utf8::is_white_space(cps.front())) fail("name starting with white space");
    if (cps.size() < 24 && utf8::is_white_space(cps.back())) fail("uncut name ending in white space");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Raw bytes in a text member, as a peer's name or a message may carry them.
    const nlohmann::json carried{{"t", "msg"}, {"data", {{"k", std::string(bytes)}}}};
    const std::string written = collab::frame_text(carried);
    if (!utf8::is_valid(written)) fail("written frame not UTF-8");
    const auto reread = net::parse_json(written);
    if (!reread) fail("written frame does not read back");
    if (utf8::is_valid(bytes) && (*reread)["data"]["k"] != std::string(bytes)) fail("valid text changed");
    if (collab::frame_text(*reread) != written) fail("written again differently");
    name_rules(bytes);

    const auto frame = net::parse_json(bytes);
    if (!frame) return 0;
    const std::string text = collab::frame_text(*frame);
    if (!utf8::is_valid(text)) fail("frame text not UTF-8");
    if (!keys_in_order(*frame) || !outer_keys_in_order(text)) fail("members out of byte order");
    const auto back = net::parse_json(text);
    if (!back) fail("frame text does not read back");
    if (*back != *frame) fail("frame text reads back as another frame");
    if (collab::frame_text(*back) != text) fail("frame text written again differently");
    for (const char* key : {"you", "from", "id"}) {
        const collab::PlayerId id = collab::read_id(*frame, key);
        if (id == 0) continue;
        const auto it = frame->find(key);
        if (it == frame->end() || !it->is_number_integer() || it->get<std::int64_t>() != id) fail("player id");
    }
    return 0;
}
