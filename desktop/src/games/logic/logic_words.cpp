// Word lists, subjects and drawing challenges. The four built-in word lists are data compiled in
// from logic/words/*.json; the short fixed tables stay here with the rules that pick from them.
#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "colorpanel.h"
#include "i18n.h"
#include "logic.h"

namespace logic {

namespace embedded {
// Supplies words, subjects, colours and scribbles for the drawing games, mostly picked with a
// generator the caller passes in. A word comes from the list of the current language: its embedded
// document is parsed once, checked for four filled levels and replaced by the Dutch or the fixed
// list if it fails. Word and subject picks avoid used entries until none is left. The number and
// order of draws matter, because a day's challenge is rebuilt from nothing but a generator seeded
// with the date.
extern const std::string_view words_nl, words_en, words_de, words_fr;
}

namespace {

// The written size must equal the number of words: a larger one would leave empty entries that can
// be picked.
constexpr std::array<std::string_view, 66> EASY{
    "huis", "zon", "boom", "kat", "hond", "vis", "auto", "bloem", "appel", "bal", "maan", "ster", "hart", "bril",
    "taart", "ijsje", "boot", "trein", "vliegtuig", "fiets", "regen", "wolk", "slang", "slak", "spin", "muis",
    "uil", "eend", "kip", "paard", "koe", "varken", "schaap", "olifant", "giraf", "konijn", "beer", "vlinder",
    "bij", "banaan", "peer", "druif", "wortel", "brood", "pizza", "kaars", "sleutel", "deur", "raam", "stoel",
    "tafel", "bed", "lamp", "klok", "telefoon", "boek", "pen", "schaar", "hoed", "sok", "schoen", "jas",
    "paraplu", "ballon", "cadeau", "kroon"};

constexpr std::array<std::string_view, 59> HARD{
    "vuurtoren", "draak", "robot", "astronaut", "piraat", "kasteel", "regenboog", "sneeuwpop", "vulkaan",
    "onderzeeër", "eenhoorn", "zeemeermin", "dinosaurus", "spook", "heks", "tovenaar", "ridder", "prinses",
    "ninja", "superheld", "tandarts", "brandweerman", "achtbaan", "reuzenrad", "camping", "picknick",
    "verjaardag", "strand", "woestijn", "oerwoud", "molen", "tulp", "klompen", "fietsbel", "stroopwafel",
    "kerstboom", "paashaas", "sinterklaas", "carnaval", "voetbal", "tennis", "zwemmen", "schaatsen", "skiën",
    "gitaar", "drumstel", "piano", "microfoon", "fotocamera", "televisie", "computer", "koptelefoon", "magneet",
    "vergrootglas", "telescoop", "raket", "ufo", "planeet", "komeet"};

// A day's challenge picks from this table, so adding, removing or moving an entry can change the
// challenge that belongs to a date.
constexpr std::array<std::string_view, 42> SUBJECTS{
    "een kat", "een draak", "je lievelingseten", "een huis in een boom", "een robot", "een zeemeermin",
    "een vulkaan", "een taart", "een ijsje", "een monster onder je bed", "een raket", "een eenhoorn", "een uil",
    "een paddenstoel", "een kasteel", "een vis", "een bloem", "je eigen huisdier", "een superheld",
    "een spookje", "een dinosaurus", "een boot op zee", "een regenboog", "een vlinder", "een sneeuwpop",
    "een schildpad", "een pinguïn", "een cactus", "een auto van de toekomst", "je droomkamer", "een vogel",
    "een konijn", "een slak", "een aardbei", "een berg", "een vuurtoren", "een kikker", "een bij",
    "een hamburger", "een kerstboom", "een pompoen", "een zon met een gezicht"};

// Must keep 16 entries, as `silly_prompt` indexes it with four bits.
constexpr std::array<std::string_view, 16> SILLY{
    "Een kat die pizza bakt", "Een robot op de fiets", "Een olifant in bad",
    "Een draak die bang is voor een muis", "Een sneeuwpop op het strand", "Opa danst op het dak",
    "Een vis met een paraplu", "Een spook dat ijs eet", "Een koe in een raket", "Een slak die hard rent",
    "Een uil die een boek leest", "Een eend met een kroon", "Een monster dat zijn tanden poetst",
    "Een giraf in een lift", "Een taart met een gezicht", "Een pinguïn op skeelers"};

// Must keep 8 entries, as `make_challenge` indexes it with three bits.
constexpr std::array<std::uint32_t, 8> ACCENTS{0xFFE53935, 0xFFFF9800, 0xFFFDD835, 0xFF43A047,
                                               0xFF1E88E5, 0xFF8E24AA, 0xFFEC407A, 0xFF26C6DA};

bool is_used(std::string_view word, std::span<const std::string> used) {
    return std::find(used.begin(), used.end(), word) != used.end();
}

// A pick from the words not used, or from all of them when every one is used; one call.
template <class List> std::string pick_unused(const List& list, std::span<const std::string> used, Xorwow& g) {
    // Views into `list`, which must not be empty. They keep the list order, so equal generator
    // states give equal picks, and a word listed twice has twice the chance.
    std::vector<std::string_view> pool;
    for (const auto& w : list)
        if (!is_used(w, used)) pool.emplace_back(w);
    if (pool.empty()) return std::string(list[g.below(static_cast<std::int32_t>(list.size()))]);
    return std::string(pool[g.below(static_cast<std::int32_t>(pool.size()))]);
}

// Four filled levels, the last three alike, so the result meets `word_list_valid` by itself.
WordList fixed_fallback() {
    WordList list;
    list.emplace_back(EASY.begin(), EASY.end());
    for (int i = 0; i < 3; ++i) list.emplace_back(HARD.begin(), HARD.end());
    return list;
}

} // namespace

// The match is exact, so "EN" or "en-GB" ends at Dutch just like an unknown code.
WordSlot slot_of_language(std::string_view code) {
    if (code == "en") return WordSlot::En;
    if (code == "de") return WordSlot::De;
    if (code == "fr") return WordSlot::Fr;
    return WordSlot::Nl;
}

std::string_view builtin_word_document(WordSlot slot) {
    switch (slot) {
    case WordSlot::En: return embedded::words_en;
    case WordSlot::De: return embedded::words_de;
    case WordSlot::Fr: return embedded::words_fr;
    case WordSlot::Nl: break;
    }
    return embedded::words_nl;
}

// Malformed text gives an empty list instead of an exception. A level of the wrong kind stays as
// an empty one, so later levels keep their index: [["a"], 5, ["b"]] has "b" at level 2.
WordList parse_word_list(std::string_view json_text) {
    const nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto levels = doc.find("levels");
    if (levels == doc.end() || !levels->is_array()) return {};
    WordList out;
    for (const auto& level : *levels) {
        std::vector<std::string> words;
        if (level.is_array())
            for (const auto& w : level)
                if (w.is_string()) words.push_back(w.get<std::string>());
        out.push_back(std::move(words));
    }
    return out;
}

bool word_list_valid(const WordList& list) {
    // Checked first, because `begin() + 4` needs four elements. Levels after the fourth may be
    // empty.
    if (list.size() < 4) return false;
    return std::none_of(list.begin(), list.begin() + 4, [](const auto& level) { return level.empty(); });
}

// A list is replaced as a whole: one empty level among its first four brings in the Dutch list,
// and after that the fixed one.
WordList word_list_or_fallback(std::string_view json_text) {
    if (WordList list = parse_word_list(json_text); word_list_valid(list)) return list;
    if (WordList dutch = parse_word_list(embedded::words_nl); word_list_valid(dutch)) return dutch;
    return fixed_fallback();
}

// Each slot is built on its first request, while other threads asking for it wait. After that the
// list is not changed, so the reference can be read without a lock. The slot is used as an index
// and must lie within 0 to 3.
const WordList& word_list_for(WordSlot slot) {
    static std::array<std::once_flag, 4> once;
    static std::array<WordList, 4> lists;
    const auto i = static_cast<std::size_t>(slot);
    std::call_once(once[i], [&] { lists[i] = word_list_or_fallback(builtin_word_document(slot)); });
    return lists[i];
}

// Asks for the language at each call, so a switch takes effect at the next word.
const WordList& word_list_for_language() {
    return word_list_for(slot_of_language(i18n::language()));
}

// Level 4 climbs a step every two turns: turns 0 and 1 give 0, turns 2 and 3 give 1, turn 6 and
// later give 3. Other levels are capped at 3.
std::uint32_t word_level(std::uint32_t level, std::uint32_t turn) {
    return std::min<std::uint32_t>(level == 4 ? turn / 2 : level, 3);
}

// Gives an empty string, without a draw, when the list or the chosen level has no words.
std::string pick_word_from(const WordList& list, std::uint32_t level, std::uint32_t turn,
                           std::span<const std::string> used, Xorwow& g) {
    if (list.empty()) return {};
    // A shorter list serves its last level: level 3 with only two levels reads index 1.
    const std::size_t index = std::min<std::size_t>(word_level(level, turn), list.size() - 1);
    const auto& words = list[index];
    if (words.empty()) return {};
    return pick_unused(words, used, g);
}

std::string pick_word(std::uint32_t level, std::uint32_t turn, std::span<const std::string> used, Xorwow& g) {
    return pick_word_from(word_list_for_language(), level, turn, used, g);
}

std::span<const std::string_view> easy_words() {
    return EASY;
}
std::span<const std::string_view> hard_words() {
    return HARD;
}
std::span<const std::string_view> challenge_subjects() {
    return SUBJECTS;
}
std::span<const std::string_view> silly_prompts() {
    return SILLY;
}
std::span<const std::uint32_t> accent_colours() {
    return ACCENTS;
}

// 0 picks from the easy words, any other number from the hard ones.
std::string random_subject(std::uint32_t list, std::span<const std::string> used, Xorwow& g) {
    return list == 0 ? pick_unused(EASY, used, g) : pick_unused(HARD, used, g);
}

std::string silly_prompt(Xorwow& g) {
    // The top four bits run from 0 to 15, one value for each prompt.
    return std::string(SILLY[g.next_u32() >> 28]);
}

namespace {

// n colours evenly round the colour wheel from a random start, each nudged a little and given
// a random saturation and lightness: one draw for the start, then three per colour.
std::vector<std::uint32_t> spread_colours(std::uint32_t n, Xorwow& g) {
    std::vector<std::uint32_t> out;
    const float start = g.next_f32() * 360.0f;
    // With n = 4 the step is 90 degrees and the nudge below at most 13.5 either way, so neighbours
    // stay about 63 or more apart. n must be at least 1.
    const float step = 360.0f / static_cast<float>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Drawn into named values one by one, because the language does not fix the order of calls
        // within one argument list.
        const float u1 = g.next_f32();
        const float u2 = g.next_f32();
        const float u3 = g.next_f32();
        // `hsl_to_color` wraps the hue into 0..360.
        const float hue = start + static_cast<float>(i) * step + 0.3f * step * (u1 - 0.5f);
        // Saturation runs from 0.65 to 0.95 and lightness from 0.35 to 0.6, which keeps clear of
        // grey, black and white.
        const float sat = 0.65f + 0.3f * u2;
        const float light = 0.35f + 0.25f * u3;
        out.push_back(colorpanel::hsl_to_color(hue, sat, light));
    }
    return out;
}

} // namespace

// A count of 0 still gives one colour, and more than 6 gives six.
std::vector<std::uint32_t> random_colours(std::uint32_t count, Xorwow& g) {
    return spread_colours(std::clamp<std::uint32_t>(count, 1, 6), g);
}

// Draws in the order subject, number of colours, colours, accent, minutes. Another order would
// give a different challenge for the same seed.
Challenge make_challenge(Xorwow& g, std::span<const std::string> used_subjects) {
    Challenge c;
    c.subject = pick_unused(SUBJECTS, used_subjects, g);
    const std::uint32_t n = 3 + g.below(3);
    c.colours = spread_colours(n, g);
    // The top three bits, 0 to 7, cover the table exactly.
    c.accent = ACCENTS[g.next_u32() >> 29];
    static constexpr std::array<std::uint32_t, 3> MINUTES{5, 10, 15};
    c.minutes = MINUTES[g.below(3)];
    return c;
}

// With no used subjects passed in, the result hangs on the date alone, so each call for one day
// gives the same challenge.
Challenge day_challenge(std::int32_t year, std::uint32_t month, std::int32_t day) {
    Xorwow g = Xorwow::for_day(day_number(year, month, day));
    return make_challenge(g, {});
}

std::uint32_t wheel_kind(Xorwow& g) {
    static constexpr std::array<std::uint32_t, 5> KINDS{1, 3, 5, 6, 2};
    return KINDS[g.below(5)];
}

std::vector<std::pair<float, float>> scribble_controls(Xorwow& g) {
    // The top two bits, 0 to 3, make this 5 to 8 points.
    const std::uint32_t k = (g.next_u32() >> 30) + 5;
    std::vector<std::pair<float, float>> points;
    for (std::uint32_t i = 0; i < k; ++i) {
        // Keeps the control points between 0.2 and 0.8, clear of the border of a 0 to 1 box; x is
        // drawn before y.
        const float x = 0.2f + 0.6f * g.next_f32();
        const float y = 0.2f + 0.6f * g.next_f32();
        points.emplace_back(x, y);
    }
    return points;
}

// A Catmull-Rom curve through all control points, with 16 samples a segment: 5 controls give 4 ·
// 16 + 1 = 65 points. Between controls it may swing a little outside their box.
std::vector<std::pair<float, float>> scribble_points(Xorwow& g) {
    const auto p = scribble_controls(g);
    const std::size_t k = p.size();
    std::vector<std::pair<float, float>> out;
    auto spline = [](float p0, float p1, float p2, float p3, float t) {
        const float t2 = t * t, t3 = t2 * t;
        return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                       (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
    };
    for (std::size_t i = 0; i + 1 < k; ++i) {
        // The first and last segments lack an outer neighbour, so the end point itself stands in
        // for it.
        const auto& a = p[i == 0 ? 0 : i - 1];
        const auto& b = p[i];
        const auto& c = p[i + 1];
        const auto& d = p[std::min(i + 2, k - 1)];
        // t stops at 15/16, since the next segment starts on that same control point with t = 0.
        // The very last point is added after the loop.
        for (int w = 0; w < 16; ++w) {
            const float t = static_cast<float>(w) / 16.0f;
            out.emplace_back(spline(a.first, b.first, c.first, d.first, t),
                             spline(a.second, b.second, c.second, d.second, t));
        }
    }
    out.push_back(p.back());
    return out;
}

// Squared differences are weighted red 3, green 4, blue 2, and alpha is left out: for black, a red
// of 10 costs 300 and a blue of 11 costs 242, so the blue wins. The first of equal ones is kept,
// and with nothing allowed the colour comes back unchanged.
std::uint32_t nearest_colour(std::uint32_t c, std::span<const std::uint32_t> allowed) {
    if (allowed.empty()) return c;
    auto channel = [](std::uint32_t v, int shift) { return static_cast<std::int64_t>((v >> shift) & 0xFF); };
    std::uint32_t best = allowed[0];
    // A negative distance means nothing has been compared yet.
    std::int64_t best_d = -1;
    for (std::uint32_t a : allowed) {
        const std::int64_t dr = channel(a, 16) - channel(c, 16);
        const std::int64_t dg = channel(a, 8) - channel(c, 8);
        const std::int64_t db = channel(a, 0) - channel(c, 0);
        const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = a;
        }
    }
    return best;
}

// An unknown rule adds nothing to the task. "kleuren" with "een kat" gives "Teken een kat met maar
// 3 kleuren".
std::string jury_task_text(std::string_view rule, std::string_view subject) {
    std::string out = "Teken " + std::string(subject);
    if (rule == "blind")
        out += " (blind getekend: de tekenaar zag zijn tekening niet)";
    else if (rule == "kleuren")
        out += " met maar 3 kleuren";
    else if (rule == "omkeer")
        out += " (getekend met een omkeerbril: alles ging links-rechts andersom)";
    return out;
}

} // namespace logic
