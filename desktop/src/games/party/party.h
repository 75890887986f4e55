#pragma once
// The party games at one computer: "valse_kunstenaar" (fake artist), "wie_tekende" (who drew
// this) and "doorteken" (the chain). They share one block of state, one screen machine, the
// hand-over screens that keep secrets between players, the timed drawing turns with their
// 640-pixel captures, the running totals and the end screen.
//
// The dialogs only report what was pressed; the operations here change the state. Everything
// drawn from the party generator comes in a fixed order, so a seed gives one game.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "logic.h"

namespace main_ {
struct App;
}

namespace party {

using Clock = std::chrono::steady_clock;

// A picture in memory: premultiplied RGBA, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// A GUI texture owned by a game block: released with it, once the frame that may still show
// it has been drawn.
class CardTexture {
public:
    CardTexture() = default;
    explicit CardTexture(std::uint32_t name, std::uint32_t width, std::uint32_t height)
        : name_(name), width_(width), height_(height) {}
    CardTexture(CardTexture&& o) noexcept { *this = std::move(o); }
    CardTexture& operator=(CardTexture&& o) noexcept;
    CardTexture(const CardTexture&) = delete;
    CardTexture& operator=(const CardTexture&) = delete;
    ~CardTexture();
    std::uint32_t name() const { return name_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    std::uint32_t name_ = 0, width_ = 0, height_ = 0;
};
// A texture of the picture laid on white (so the premultiplied edges need no blending of their
// own); an empty texture without a GL context or for an empty picture.
CardTexture texture_on_white(const RgbaImage& image);

// The active layer of the game drawing cleared and its undo history emptied, so no player can
// undo back to an earlier drawing; `whole_round` also closes an open stroke and pending layer
// properties first. Nothing without an open drawing.
void clear_canvas(main_::App& app, bool whole_round);
// The composite (private layers hidden) at most `side` pixels on its longer side; none
// without an open drawing.
std::optional<RgbaImage> capture(main_::App& app, std::uint32_t side);

// The eight game colours (0xAARRGGBB); a player colour is entry 1 + (n mod 7), never the ink.
inline constexpr std::uint32_t PLAYER_COLOURS[8] = {0xFF1E1C1A, 0xFFE53935, 0xFFFF9800, 0xFFFDD835,
                                                    0xFF43A047, 0xFF1E88E5, 0xFF8E24AA, 0xFF8D6E63};
std::uint32_t player_colour(std::size_t n);
// The capture key of the fake artist's one shared drawing.
inline constexpr std::uint64_t SHARED_KEY = ~std::uint64_t{0};

struct FakeArtistRound {
    std::vector<std::string> names;
    std::string subject;
    std::vector<std::int32_t> votes;
    std::vector<std::int32_t> round_points;
    std::uint32_t rounds = 2;
    std::size_t fake = 0;
    std::size_t viewed = 0;
    std::size_t line_turn = 0;
    std::size_t voted = 0;
};

struct WhoDrewRound {
    std::vector<std::string> names;
    std::vector<std::size_t> order; // entry k: the author of drawing k
    std::vector<std::int32_t> round_points;
    std::size_t drawing = 0;
    std::size_t guesser = 0;
};

struct ChainRound {
    std::vector<std::string> names;
    std::map<std::size_t, std::string> texts; // by even step
    std::size_t start = 0;
    std::size_t steps = 3;
    std::size_t step = 0;
    const std::string& player(std::size_t s) const { return names[(s + start) % names.size()]; }
};

enum class HandOverKind : std::uint8_t { ViewSecret, DrawLine, CastVote, DrawChain, WriteChain, DrawSubject, GuessAuthor };

namespace phase {
struct Setup {
    std::string text;
    std::uint32_t level = 0;
    std::uint32_t seconds = 60;
};
struct HandOver {
    HandOverKind kind = HandOverKind::DrawLine;
    std::size_t player = 0;
    std::string name;
    std::string message; // translated
    std::string button;  // Dutch, translated where shown
};
struct Secret {
    std::size_t player = 0;
};
struct Drawing {};
struct Vote {
    std::size_t voter = 0;
};
struct FakeGuess {
    std::string text;
};
struct ChainWrite {
    std::string text;
};
struct WhoGuess {
    std::size_t guesser = 0;
};
struct Reveal {
    std::size_t author = 0;
};
// The end screens; title and text translated.
struct FakeEnd {
    std::string title, text;
};
struct RoundEnd {
    std::string title, text;
};
} // namespace phase
using PartyPhase = std::variant<phase::Setup, phase::HandOver, phase::Secret, phase::Drawing, phase::Vote,
                                phase::FakeGuess, phase::ChainWrite, phase::WhoGuess, phase::Reveal, phase::FakeEnd,
                                phase::RoundEnd>;

struct PartyGame {
    PartyPhase phase;
    std::vector<std::string> players;
    std::vector<std::int32_t> totals;
    std::string prompt; // translated when set
    std::string subject;
    std::optional<FakeArtistRound> fake_round;
    std::optional<ChainRound> chain;
    std::optional<WhoDrewRound> whodrew;
    std::optional<Clock::time_point> drawing_deadline;
    std::optional<Clock::time_point> line_deadline;
    std::string game;
    std::map<std::uint64_t, RgbaImage> captures;
    std::map<std::uint64_t, CardTexture> card_textures;
    std::uint32_t level = 0;
    std::uint32_t round_counter = 0;
    std::size_t drawer = 0;
    logic::Xorwow rng;
    std::uint32_t seconds = 60;
    bool line_done = true;
};

// One block of the end screen.
struct PartyEndEntry {
    bool has_picture = false;
    std::uint64_t key = 0;
    std::string label;
    std::optional<std::string> text;
};

bool is_party_game(std::string_view id);
// The smallest number of players of a game: 3 for the fake artist, else 2.
std::size_t min_players(std::string_view id);

// ---- The frame (start, set-up, rounds, turns, end)

// A fresh block in `Setup`, from the preferences; the generator seeded from the clock, or from
// the App's party seed when a test has set one.
void start_party(main_::App& app, std::string_view id);
// The set-up's answer: 1 "Start", 0 "Later".
void setup_answer(main_::App& app, int choice);
void new_round(main_::App& app);
// The hand-over's button.
void hand_over_pressed(main_::App& app);
void start_drawing_timer(main_::App& app, std::string prompt);
void finish_drawing(main_::App& app);
// The end screen's answer: 1 another round, 0 "Stoppen".
void end_answer(main_::App& app, int choice);
// The per-frame deadlines (the line deadline first, then the drawing deadline).
void poll(main_::App& app);
// The stroke end of the shell: ends a fake-artist line turn 0.6 s later.
void on_stroke_end(main_::App& app);
// Whether a stroke may start now: a drawing turn is open and, in the fake artist, its one line
// is not drawn yet.
bool turn_open(const PartyGame& p);
// The game bar's "Klaar!": a timed drawing turn runs.
bool finish_offered(const PartyGame& p);
// The status line: the prompt and, while a drawing turn is timed, the time left ("m:ss").
std::string status_text(const main_::App& app);

std::vector<std::string> filter_player_names(std::vector<std::string> names, std::string_view typed);
// One step of a stable insertion sort of player indices by value, highest first: moves the
// entry at `i` down to its place among the sorted entries before it.
void ranking_insert_step(std::vector<std::size_t>& order, std::size_t i, std::span<const std::int32_t> values);
std::vector<std::size_t> sorted_order(std::span<const std::int32_t> values);
// (name, points) by the ranking order of the totals.
std::vector<std::pair<std::string, std::int32_t>> ranking_rows(const PartyGame& p);
// "🏆 Anna 3", "2. Bram 1", …
std::vector<std::string> ranking_lines(const PartyGame& p);
std::vector<PartyEndEntry> end_entries(const PartyGame& p);

// ---- Fake artist

void show_secret(main_::App& app);
// The secret dialog's button.
void secret_seen(main_::App& app);
void next_line_turn(main_::App& app);
void start_voting(main_::App& app);
void cast_vote(FakeArtistRound& round, std::size_t chosen);
// The vote dialog's choice: the vote, then the next voter.
void vote_answer(main_::App& app, std::size_t chosen);
void resolve_fake_artist(main_::App& app, std::optional<std::string> guess);
// "Anna: 2 stemmen" lines in vote order.
std::vector<std::string> vote_lines(const FakeArtistRound& round);

// ---- Who drew this

void next_whodrew_drawer(main_::App& app, std::size_t n);
void show_whodrew_turn(main_::App& app);
void register_whodrew_guess(WhoDrewRound& round, std::size_t chosen);
// The guess dialog's choice: the guess, then the next guesser or the reveal.
void whodrew_answer(main_::App& app, std::size_t chosen);

// ---- The chain

void next_chain_step(main_::App& app);
std::string chain_text_before(const ChainRound& round);
bool record_chain_text(ChainRound& round, std::string_view text);
// The text dialog: "🎲 Andere" (a new idea) and "Klaar" (stored, next step).
void chain_other_idea(main_::App& app);
void chain_text_done(main_::App& app);

// The running party game, if any.
PartyGame* block(main_::App& app);

// ---- The windows

// The party block of the games window: the deadlines, then the one dialog of the phase.
void party_windows(main_::App& app);
// One captured drawing, scaled into the available width and the height limit, on white.
void drawing_card(PartyGame& p, std::uint64_t key, float height_limit);
// "30s", "45s", "1:00", "1:30".
std::string seconds_label(std::uint32_t seconds);

} // namespace party
