// Players, score tables and rankings of the games at one computer and of the online games.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "logging.h"
#include "i18n.h"
#include "logic.h"
#include "utf8.h"

namespace logic {

namespace {

// Turns typed player names into score boards, keeps the points and orders them for display. Names
// are trimmed and freed of duplicates, and a board's points run parallel to its names, so one
// index serves both. Both kinds of board rank through the same stable index sort, which leaves
// ties in name order. The other functions are helpers without shared state for labels, ids,
// guessing points and grids.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Leading and trailing white space removed; white space inside becomes plain blanks, as the
// splitting of a player list already makes it.
std::string trim(std::string_view s) {
    const std::string plain = plain_spaces(s);
    const auto first = plain.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return plain.substr(first, plain.find_last_not_of(' ') - first + 1);
}

} // namespace

// The search runs on a lower-cased copy while pieces are cut from the text itself, so their letter
// case survives; `sep` must already be lower case. A blank used by one match is gone for the next:
// "a en en b" split on " en " gives "a" and "en b".
std::vector<std::string> split_ignoring_case(std::string_view text, std::string_view sep) {
    const std::string plain = plain_spaces(text);
    // Lower-casing ASCII keeps byte offsets; the separators are ASCII.
    const std::string lower = lower_ascii(plain);
    std::vector<std::string> out;
    // An empty separator would match at `start` forever without moving on.
    if (sep.empty()) return {plain};
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = lower.find(sep, start);
        if (at == std::string::npos) break;
        out.push_back(plain.substr(start, at - start));
        start = at + sep.size();
    }
    out.push_back(plain.substr(start));
    return out;
}

// Commas, semicolons and line breaks split first, then " en ", then " & ": "Jan en Piet, Jan"
// gives Jan and Piet. At most 8 names are kept, and the list is never empty.
std::vector<std::string> parse_player_names(std::string_view text) {
    std::vector<std::string> pieces;
    std::string cur;
    for (char c : text) {
        if (c == '\n' || c == ',' || c == ';') {
            pieces.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    pieces.push_back(std::move(cur));
    std::vector<std::string> names;
    for (const std::string& piece : pieces)
        for (const std::string& a : split_ignoring_case(piece, " en "))
            for (const std::string& b : split_ignoring_case(a, " & ")) {
                // Cut before the duplicate test, so names alike in their first 16 characters count
                // as one; the test itself heeds letter case.
                const std::string name = utf8::first_chars(trim(b), 16);
                if (name.empty() || names.size() >= 8) continue;
                if (std::find(names.begin(), names.end(), name) != names.end()) continue;
                names.push_back(name);
            }
    if (names.empty()) names.push_back(i18n::tr("Jij"));
    return names;
}

// Indices from high to low points, equal ones in their old order: {5, 9, 5} gives {1, 0, 2}.
std::vector<std::size_t> ranking_order(std::span<const std::int32_t> points) {
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return points[a] > points[b]; });
    return order;
}

// Unlike the typed list, this keeps up to 12 names, does not shorten them and may give an empty
// board.
Scoreboard scoreboard_from_names(std::span<const std::string> names, std::uint32_t turns_per_player) {
    Scoreboard board;
    board.turns_per_player = turns_per_player;
    for (const std::string& raw : names) {
        const std::string name = trim(raw);
        if (name.empty() || board.names.size() >= 12) continue;
        if (std::find(board.names.begin(), board.names.end(), name) != board.names.end()) continue;
        board.names.push_back(name);
    }
    board.points.assign(board.names.size(), 0);
    return board;
}

std::vector<RankRow> Scoreboard::ranking() const {
    std::vector<RankRow> rows;
    const auto order = ranking_order(points);
    for (std::size_t i = 0; i < order.size(); ++i) {
        RankRow row{names[order[i]], static_cast<std::uint32_t>(i + 1), points[order[i]]};
        // A tie takes the place of the row before, and the next score skips ahead: 9, 5, 5, 2 get
        // places 1, 2, 2, 4.
        if (i > 0 && row.points == rows.back().points) row.place = rows.back().place;
        rows.push_back(std::move(row));
    }
    return rows;
}

CopyScoreboard CopyScoreboard::make(std::vector<std::string> names, std::uint32_t turn_secs,
                                    std::uint32_t total_rounds) {
    CopyScoreboard board;
    // Sized before the move below takes `names` away.
    board.points.assign(names.size(), 0);
    board.names = std::move(names);
    board.turn_secs = turn_secs;
    board.total_rounds = total_rounds;
    return board;
}

// Adds without ending the turn and without an upper limit. After the last round nothing is added,
// but the index is still returned.
std::uint32_t CopyScoreboard::add_points(std::int32_t p) {
    if (rounds_done < total_rounds && current_player < points.size()) points[current_player] += std::max(p, 0);
    return current_player;
}

// Adds 0 to 10 points and passes the turn; a round is done when the index wraps to the first
// player. With 2 players, 3 rounds take six calls.
void CopyScoreboard::score_turn(std::int32_t p) {
    if (rounds_done >= total_rounds) return;
    if (current_player < points.size()) points[current_player] += std::clamp(p, 0, 10);
    if (++current_player >= names.size()) {
        current_player = 0;
        ++rounds_done;
    }
}

// Needs at least one name; the limit only holds back an index past the last.
const std::string& CopyScoreboard::current_name() const {
    return names[std::min<std::size_t>(current_player, names.size() - 1)];
}

std::vector<std::pair<std::string, std::int32_t>> CopyScoreboard::ranking() const {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (std::size_t i : ranking_order(points)) out.emplace_back(names[i], points[i]);
    return out;
}

std::string place_label(std::uint32_t place) {
    switch (place) {
    case 1: return "🥇";
    case 2: return "🥈";
    case 3: return "🥉";
    default: return std::to_string(place) + ".";
    }
}

std::string trophy_label(std::size_t position) {
    return position == 0 ? "🏆" : std::to_string(position + 1) + ".";
}

// Goes round in numeric order: with {7, 3, 5}, 5 gives 7 and 7 gives 3. `current` need not be in
// the list, and an empty list gives 0.
std::int64_t next_after(std::span<const std::int64_t> ids, std::int64_t current) {
    if (ids.empty()) return 0;
    std::vector<std::int64_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), current);
    return it == sorted.end() ? sorted.front() : *it;
}

std::int32_t guess_points(float t, float T, std::uint32_t e) {
    if (T < 0.0f) logging::panic("assertion failed: T >= 0");
    // t = 30 with T = 60 and e = 1 gives 50 + 25 - 10 = 65. The divisor of at least 1 keeps T = 0
    // from dividing by zero.
    const float x = 50.0f + 50.0f * std::min(std::max(t, 0.0f), T) / std::max(T, 1.0f) - 10.0f * static_cast<float>(e);
    // Truncated towards zero before the limits; a value below 20 or NaN ends at the limit.
    const float truncated = std::trunc(x);
    if (!(truncated >= 20.0f)) return 20;
    return truncated > 100.0f ? 100 : static_cast<std::int32_t>(truncated);
}

std::vector<std::uint8_t> dilate_grid(std::span<const std::uint8_t> grid, std::size_t a, std::size_t r) {
    // A separate output, so cells marked here do not spread in turn.
    std::vector<std::uint8_t> out(a * a, 0);
    for (std::size_t i = 0; i < a; ++i)
        for (std::size_t j = 0; j < a; ++j) {
            if (grid[i * a + j] == 0) continue;
            // Unsigned indices would wrap below 0, hence the comparison before subtracting. With r
            // = 1 and a of at least 2, the corner (0, 0) marks 4 cells.
            const std::size_t i0 = i > r ? i - r : 0, i1 = std::min(i + r, a - 1);
            const std::size_t j0 = j > r ? j - r : 0, j1 = std::min(j + r, a - 1);
            for (std::size_t y = i0; y <= i1; ++y)
                for (std::size_t x = j0; x <= j1; ++x) out[y * a + x] = 1;
        }
    return out;
}

} // namespace logic
