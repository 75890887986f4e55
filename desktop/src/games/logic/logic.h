#pragma once
// The game logic that every game and some other parts of the program share: the games' random
// generator with the date functions of the daily content, the word lists, subjects and drawing
// challenges, guess judging and letter hints, player lists, score tables and rankings.
//
// Everything made from a seeded `Xorwow` comes out the same on every computer, so the order in
// which an operation draws from its generator is part of what it does. Nothing here needs a
// window; the word lists are data built into the program (logic_words_*.json).
#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "master.h"
#include "pictures.h"

namespace logic {

// ---- Random generator and dates

// Marsaglia's xorwow: five words of xorshift state and an additive counter. Not for secrets;
// what matters is that one seed gives one sequence everywhere.
struct Xorwow {
    std::uint32_t x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, d = 0;

    static Xorwow from_seed(std::uint64_t seed);
    // Seeded from the wall clock and the process id.
    static Xorwow from_time();
    // The generator of a day's content, from `logic::day_number` widened with its sign.
    static Xorwow for_day(std::int32_t day_number);

    std::uint32_t next_u32();
    // Uniform in 0..n-1; n below 1 is a broken invariant and stops the program.
    std::uint32_t below(std::int32_t n);
    // Uniform in [0, 1) in steps of 2^-24, one output per float.
    float next_f32();
    // The top bit of one output.
    std::uint32_t next_bool();
    template <class T> const T& choose(std::span<const T> list) {
        return list[below(static_cast<std::int32_t>(list.size()))];
    }
    template <class T> const T& choose(const std::vector<T>& list) {
        return choose(std::span<const T>(list));
    }
};

// The seed of `Xorwow::from_time`: the nanoseconds since 1970 at the resolution of the 100 ns
// clock (1 before 1970), xor the process id shifted left by 20.
std::uint64_t time_seed(std::int64_t nanoseconds_since_1970, std::uint64_t process_id);

// year × 1000 + the day of the year from 1; month 0 counts as 1, above 12 as 12; the day is
// not range-checked.
std::int32_t day_number(std::int32_t year, std::uint32_t month, std::int32_t day);

struct Date {
    std::int32_t year = 1970;
    std::uint32_t month = 1, day = 1;
    friend bool operator==(const Date&, const Date&) = default;
};
// The proleptic Gregorian date of a count of days since 1970-01-01.
Date date_from_days(std::int64_t days);
// "YYYY-MM-DD", the year with at least four digits.
std::string date_text(std::int32_t year, std::uint32_t month, std::uint32_t day);

// ---- Word lists, subjects and challenges

// The levels of a word list, easiest first.
using WordList = std::vector<std::vector<std::string>>;

// The built-in list of a language slot: 0 nl, 1 en, 2 de, 3 fr.
enum class WordSlot : std::uint8_t { Nl = 0, En = 1, De = 2, Fr = 3 };
// The slot of the current UI language ("nl" and any unknown language: Dutch).
WordSlot slot_of_language(std::string_view code);
// The list of a slot, built on first use from the built-in document (falling back to Dutch,
// then to the fixed lists), kept for the run; safe from any thread.
const WordList& word_list_for(WordSlot slot);
// The list of the current UI language.
const WordList& word_list_for_language();
// The built-in JSON document of a slot as the program carries it.
std::string_view builtin_word_document(WordSlot slot);
// The levels of a word-list document ({"note": …, "levels": [[…], …]}); anything else gives
// an empty list, non-text elements are skipped, a non-array level is empty.
WordList parse_word_list(std::string_view json_text);
// At least 4 levels and none of the first 4 empty.
bool word_list_valid(const WordList& list);
// The list that `word_list_for` builds from a document: it, else Dutch, else the fixed lists.
WordList word_list_or_fallback(std::string_view json_text);

// The level index a pick uses: level 4 rises every second word (turn / 2), capped at 3.
std::uint32_t word_level(std::uint32_t level, std::uint32_t turn);
// A word of the list at `word_level(level, turn)` not in `used`, or any of the level when all
// are used; one generator call. `pick_word` uses the current UI language's list.
std::string pick_word_from(const WordList& list, std::uint32_t level, std::uint32_t turn,
                           std::span<const std::string> used, Xorwow& g);
std::string pick_word(std::uint32_t level, std::uint32_t turn, std::span<const std::string> used, Xorwow& g);

// The fixed Dutch lists of the challenges and of the last fallback.
std::span<const std::string_view> easy_words();
std::span<const std::string_view> hard_words();
// A word of the easy list (0) or the hard list (any other value) not in `used`.
std::string random_subject(std::uint32_t list, std::span<const std::string> used, Xorwow& g);

std::span<const std::string_view> challenge_subjects();
std::span<const std::string_view> silly_prompts();
std::span<const std::uint32_t> accent_colours();
// A silly prompt by the top four bits of one output.
std::string silly_prompt(Xorwow& g);

// A drawing challenge; colours are 0xAARRGGBB.
struct Challenge {
    std::string subject;
    std::vector<std::uint32_t> colours; // 3, 4 or 5, spread around the colour wheel
    std::uint32_t accent = 0;
    std::uint32_t minutes = 10; // 5, 10 or 15
};
Challenge make_challenge(Xorwow& g, std::span<const std::string> used_subjects);
// `count` colours (clamped to 1..6) evenly spaced round the colour wheel, opaque 0xAARRGGBB.
std::vector<std::uint32_t> random_colours(std::uint32_t count, Xorwow& g);
// The challenge of a date, the same for everyone.
Challenge day_challenge(std::int32_t year, std::uint32_t month, std::int32_t day);

// The kind of the challenge wheel: 1, 2, 3, 5 or 6.
std::uint32_t wheel_kind(Xorwow& g);
// The 5 to 8 control points of a scribble, x drawn before y.
std::vector<std::pair<float, float>> scribble_controls(Xorwow& g);
// The scribble as a Catmull-Rom curve through its control points, 16 samples a segment.
std::vector<std::pair<float, float>> scribble_points(Xorwow& g);
// The allowed colour nearest to c (3·ΔR² + 4·ΔG² + 2·ΔB², the first on a tie); c itself
// when none is allowed.
std::uint32_t nearest_colour(std::uint32_t c, std::span<const std::uint32_t> allowed);
// "Teken " + subject and the tail of the rule "blind", "kleuren" or "omkeer"; not translated.
std::string jury_task_text(std::string_view rule, std::string_view subject);

// ---- Guess judging and hints

// One character folded to ASCII: accented Latin letters to their letter, anything else as is.
char32_t fold_accent(char32_t c);
// Trimmed, lower-cased, accents folded, only blanks, digits and a-z kept, single blanks.
std::string normalize_guess(std::string_view text);
// Levenshtein distance in characters.
std::uint32_t edit_distance(std::string_view a, std::string_view b);
// Whether the guess counts as the word (the word may carry a Dutch ending, the guess not).
bool guess_matches(std::string_view guess, std::string_view word);
// A wrong guess that is nearly right; never true when it matches.
bool guess_is_close(std::string_view guess, std::string_view word);
// The word upper-cased with `reveal` letters shown and the rest as "_"; one always stays hidden.
std::string word_hint(std::string_view word, std::uint32_t reveal);

// ---- Players, scores and rankings

// Every Unicode white-space character becomes a plain blank.
std::string plain_spaces(std::string_view text);
// The text (blank-normalised) cut at each case-insensitive occurrence of the lower-case sep.
std::vector<std::string> split_ignoring_case(std::string_view text, std::string_view sep);
// 1 to 8 names from a typed list (line feeds, commas, semicolons, " en ", " & "); "Jij" when
// none is given.
std::vector<std::string> parse_player_names(std::string_view text);

struct RankRow {
    std::string name;
    std::uint32_t place = 1;
    std::int32_t points = 0;
    friend bool operator==(const RankRow&, const RankRow&) = default;
};

// The score table of the guessing game.
struct Scoreboard {
    std::vector<std::string> names;
    std::vector<std::int32_t> points;
    std::uint32_t turn = 0;
    std::uint32_t turns_per_player = 2;

    std::uint32_t total_turns() const { return static_cast<std::uint32_t>(names.size()) * turns_per_player; }
    // Best first; equal points share a place.
    std::vector<RankRow> ranking() const;
};
// Trimmed, non-empty, distinct names, at most 12; all points 0.
Scoreboard scoreboard_from_names(std::span<const std::string> names, std::uint32_t turns_per_player);

// The score table of the copy game.
struct CopyScoreboard {
    std::vector<std::string> names;
    std::vector<std::int32_t> points;
    std::uint32_t current_player = 0;
    std::uint32_t turn_secs = 60;
    std::uint32_t total_rounds = 1;
    std::uint32_t rounds_done = 0;

    static CopyScoreboard make(std::vector<std::string> names, std::uint32_t turn_secs,
                               std::uint32_t total_rounds);
    // Adds max(p, 0) to the current player while rounds remain; the player stays.
    std::uint32_t add_points(std::int32_t p);
    // Adds p clamped to 0..10 and passes the turn on while rounds remain.
    void score_turn(std::int32_t p);
    const std::string& current_name() const;
    std::vector<std::pair<std::string, std::int32_t>> ranking() const;
};

// Player indices by points, high to low, equal points in player order.
std::vector<std::size_t> ranking_order(std::span<const std::int32_t> points);
// "🥇", "🥈", "🥉", else "n.".
std::string place_label(std::uint32_t place);
// "🏆" for position 0, else "n." with n = position + 1.
std::string trophy_label(std::size_t position);
// The next drawer of the online guessing game: the first id above `current`, wrapping; 0 for none.
std::int64_t next_after(std::span<const std::int64_t> ids, std::int64_t current);
// The points of a right online guess, 20..100; a negative turn length is a broken invariant.
std::int32_t guess_points(float secs_left, float turn_secs, std::uint32_t earlier);
// The a × a grid with every set cell grown into a square of radius r (cells 0 or 1).
std::vector<std::uint8_t> dilate_grid(std::span<const std::uint8_t> grid, std::size_t a, std::size_t r);

// ---- Copy pictures and likeness (logic_copy.cpp)

// What the copy games choose from: every catalogue picture, then one level-2 picture per
// built-in lesson with guide lines outside its construction steps (titled without a leading
// "Illusie: ", left out when a catalogue picture has its title). Built anew on every call.
std::vector<pictures::Picture> copy_pictures();
// The wanted level of a pick: the fallback for level 3 (mixed levels), then at most 2.
std::uint32_t picture_level(std::uint64_t level, std::uint64_t fallback);
// A picture of the wanted level from the first non-empty pool: unused catalogue pictures,
// unused pictures, pictures of the level, all pictures. One generator call; the list is never
// empty (a broken invariant otherwise).
pictures::Picture pick_copy_picture(std::span<const pictures::Picture> list, std::uint64_t level,
                                    std::uint64_t fallback, Xorwow& g, std::span<const std::string> used);
// Any picture whose title is not in `used` (all of them when every one is used).
pictures::Picture pick_picture(std::span<const pictures::Picture> list, Xorwow& g, std::span<const std::string> used);
// 0..10: how well the drawn pixels (alpha above 60 of a width × height map) follow the lines,
// compared on a d × d grid with the drawing's box fitted onto the lines' box.
std::int32_t likeness_score(std::span<const std::vector<pictures::Point>> lines, std::span<const std::uint8_t> alpha,
                            std::uint32_t width, std::uint32_t height, std::uint32_t d);

// ---- The master variant: technique scenes and their techniques (logic_master.cpp)

// Points per technique shown and the cost of the hint; the windows show the same figures.
inline constexpr std::int32_t TECHNIQUE_POINTS = 3;
inline constexpr std::int32_t HINT_COST = 2;

// A master turn's techniques: those of the scene the drawing shows (in the scene's order),
// those it does not, and those it shows unasked (in the detector's order). Only techniques of
// the catalogue take part.
struct TechniqueCheck {
    std::vector<master::Technique> hit, missed, extra;
    std::int32_t score = 0; // 3 per hit, less 2 for the hint, never below 0
    bool hint_used = false;
    friend bool operator==(const TechniqueCheck&, const TechniqueCheck&) = default;
};
TechniqueCheck check_techniques(std::span<const std::string> scene_techs, std::span<const std::string_view> used,
                                bool hint_used, std::span<const master::Technique> catalogue);
TechniqueCheck check_techniques(std::span<const std::string> scene_techs, std::span<const std::string_view> used,
                                bool hint_used);
// A scene of the wanted level (`picture_level`) from the first non-empty pool: unused scenes of
// the level, unused scenes, all scenes. One generator call; none only for an empty list.
std::optional<master::Scene> pick_copy_scene(std::span<const master::Scene> list, std::uint64_t level,
                                             std::uint64_t fallback, Xorwow& g, std::span<const std::string> used);
// What the likeness compares a drawing with: the outlines of the stroked items as lines and
// one fill per item (its colour, or opaque #CCCCCC without one).
pictures::Picture scene_to_picture(const master::Scene& scene);

} // namespace logic
