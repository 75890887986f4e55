#pragma once
// The teacher's part of the open drawing.
#include <array>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"

namespace main_ {
struct App;
}

namespace teacher {

// The ids of the layers the teacher added (named "Leraar…", in exactly that case), in the
// drawing's order, so that they can be taken away again.
std::vector<std::uint32_t> example_layer_ids(std::span<const LayerMeta> layers);

// ---- Techniques (teacher_feedback.cpp)

// The nine techniques the teacher demonstrates, in table order; 255 is none.
enum TeacherTechnique : std::uint8_t { Hatch, Cross, Gradient, Sphere, Fur, Shine, Smudge, Mix, Inside, NoTechnique = 255 };
inline constexpr std::size_t TECHNIQUE_COUNT = 9;
// The names the teacher's tips use ("Hatch" … "Inside").
std::string_view technique_name(TeacherTechnique technique);
// The techniques whose keywords occur in the text (any letter case), in table order, at most `max`.
std::vector<TeacherTechnique> technique_keywords(std::string_view text, std::size_t max);

// ---- Feedback on a handed-in drawing (teacher_feedback.cpp)

// One structured tip: never empty text, an optional point (fractions 0..1) and technique.
struct FeedbackTip {
    std::string text;
    std::optional<float> x, y;
    std::optional<TeacherTechnique> technique;
};

// The judgement of one handed-in drawing; stars in halves from 1 to the scale (3 or 5).
struct DrawingFeedback {
    std::uint8_t scale = 3;
    double stars = 1.0;
    double best = 1.0;
    double previous = 0.0; // filled in by the caller
    std::string comment, better, badge;
    std::vector<std::string> tips;  // at most three plain tips
    std::vector<FeedbackTip> learn; // at most three structured tips

    static DrawingFeedback from_json(const nlohmann::json& reply);
};

// The longest text kept of each of a reply's texts, in bytes.
inline constexpr std::size_t FEEDBACK_TEXT_BYTES = 2000;
// Rounded to halves, halfway away from zero: 2.25 → 2.5.
double halves(double x);
std::vector<FeedbackTip> parse_tips(const nlohmann::json& reply, std::size_t n);
// 5 when "max" is an integer of at least 5, else 3.
std::uint8_t star_scale(const nlohmann::json& reply);
// Stars rounded to halves and held to 1..scale, the scale being 5 for a "max" of 5 or more.
double clamp_stars(double stars, std::uint8_t max);
// The member as a number when it is a finite one, else 0.
double feedback_number(const nlohmann::json& object, std::string_view key);
// The praise line, the heading above the tips and the star text ("2½ van 5"), translated.
std::string praise(double stars, std::uint8_t max);
std::string tip_heading(double stars, std::uint8_t max);
std::string stars_label(double stars, std::uint8_t max);

// The fill of each star of a row (0, 0.5 or 1 each): what `paint_stars` paints.
std::vector<double> star_fills(double stars, std::uint8_t max);
// A row of 3 or 5 stars of `size` points at the GUI's cursor, its space reserved.
void paint_stars(double stars, std::uint8_t max, float size);

// ---- The teacher panel (teacher_panel.cpp)

// A technique's symbol and title as its pill shows them (Dutch, translated when shown).
struct TechniqueLabel {
    std::string_view symbol;
    std::string_view title;
};
const std::array<TechniqueLabel, TECHNIQUE_COUNT>& technique_labels();

// The layer names in list order joined by ", " (empty for no layers).
std::string layer_names(std::span<const LayerMeta> layers);
// The question "Waar teken ik het best op?" asks: where to go on, with the open drawing's
// layer names (none without a drawing or a canvas).
std::string layers_question(const main_::App& app);
// A full-width clickable card with a title and an explanation line; true when clicked.
bool menu_row(float width, std::string_view title, std::string_view subtitle);
// A small grey caption above a group.
void section_caption(std::string_view text);
// The nine technique pills; a click writes the technique's index into `chosen` (255: none).
// They stand disabled while the teacher cannot demonstrate.
void technique_pills(main_::App& app, std::uint8_t& chosen);
// The three voice pills and the three tempo pills.
void voice_choice(main_::App& app);
void tempo_choice(std::uint32_t& tempo);
// What choosing a voice does: it becomes the teacher's and, unless it is "uit", introduces
// itself at once.
void choose_voice(main_::App& app, std::string_view value);
// The panel's commands: "vraag", "les", "meekijken", "lagen", "idee", "kleurplaat", "voorlezen".
void run_panel_command(main_::App& app, std::string_view command);
// The panel: draws its widgets, then carries out at most one command.
void teacher_panel(main_::App& app, float width);
// The teacher side sheet of the touch layout, while it is open.
void teacher_sheet(main_::App& app);

// ---- The teacher windows' bodies (teacher_windows.cpp)

// The lesson-on-request form: result 1 make the lesson (only for a topic of at least 2
// characters), 2 cancel, unchanged otherwise.
void custom_lesson_form(std::string& topic, int& result);
// A spinner and "✨ De leraar kijkt…" (kind 0) or "✨ De leraar bedenkt een les…" (kind 1).
void busy_line(int kind);
// The answer balloon's row: result 1 dismiss, 2 report.
void answer_balloon(std::string_view answer, int& result);

// ---- Demonstrations (teacher_demo_drawings.cpp, teacher_demo.cpp, teacher_demo_ui.cpp)

// A technique's Dutch title and symbol, the line said when its drawing starts and the line
// said while it is drawn (empty for Mix). The lines are spoken in Dutch in every language.
struct TechniqueInfo {
    std::string_view title, symbol, intro, follow_up;
};
TechniqueInfo technique_info(TeacherTechnique technique);

struct DemoPoint {
    float x = 0.0f, y = 0.0f, pressure = 0.0f;
};
// One stroke of a demonstration drawing, in demonstration units around the tapped point.
struct TeacherStroke {
    std::string brush;
    std::vector<DemoPoint> points;
    float size = 1.0f;
    float opacity = 1.0f;
    std::uint32_t colour = 0; // 0xRRGGBB
    bool smudge = false;      // smears what is there instead of painting
};

// Flat x, y, pressure triples as points; a chunk size below 3 is a broken invariant.
std::vector<DemoPoint> points_from_flat(std::span<const float> flat, std::size_t chunk);
void points_from_flat(std::span<const float> flat, std::size_t chunk, std::vector<DemoPoint>& out);
// Parallel lines 12 units apart across the 140 x 120 box, back and forth, at the angle.
std::vector<TeacherStroke> hatch_lines(float degrees, const std::string& brush, float size, std::uint32_t colour);
// The example drawing of a technique in the user's colour, brush and size (seed: the fur).
std::vector<TeacherStroke> demo_drawing(TeacherTechnique technique, std::uint32_t colour, const std::string& brush,
                                        float size, std::uint64_t seed);

// The demonstration being played, stroke by stroke, at a speaking tempo.
struct TeacherDemo {
    std::vector<TeacherStroke> strokes;
    std::chrono::steady_clock::time_point last_time;
    std::size_t stroke = 0, point = 0;
    float origin_x = 0.0f, origin_y = 0.0f; // the tapped canvas point
    float scale = 1.0f;                     // canvas pixels per demonstration unit
    float progress = 0.0f;                  // canvas pixels drawn of the current segment
    float speed = 1.0f;                     // canvas pixels per second
    float pause_left = 0.0f, pause_length = 0.0f;
    float total = 1.0f, drawn = 0.0f;       // canvas pixels
    float stamp = 0.0f;                     // synthetic time of the last point, ms
    bool stroke_open = false;
    bool follow_up_said = false;
    TeacherTechnique technique = NoTechnique;
};

// Waits for the tap that places a demonstration, or (Mix) explains mixing in words.
void choose_teacher_demo(main_::App& app, TeacherTechnique technique);
// Sets up a demonstration at a canvas point on the locked example layer "Leraar"; false when
// none started.
bool teacher_demonstrate(main_::App& app, TeacherTechnique technique, float x, float y);
// Draws lines given in canvas pixels (a lesson step's own lines) on the example layer "Leraar"
// as a demonstration is drawn, stroke by stroke in the user's brush and colour; after it no
// bubble asks anything. False when none started (no drawing, no lines, or one still playing).
bool teacher_trace(main_::App& app, std::span<const std::vector<Vec2>> lines);
// One playback step; a no-op without a demonstration.
void advance_demo(main_::App& app);
// The bubble after a demonstration, and the choose-again bubble.
void teacher_demo_bubble(main_::App& app);
// The demonstration's key of the bubble ("zelf", "weg", "houden", …) carried out.
void run_bubble_choice(main_::App& app, std::string_view key);
// The frame's part: the tap catcher while a technique waits, playback, the bubble.
void demo_frame(main_::App& app);
// Everything the teacher knows of the open drawing goes: another drawing is opening. A
// demonstration still playing ends as one undo step on its locked layer.
void forget_drawing(main_::App& app);
// A row of pills from (key, label, primary) entries; a click writes the key.
struct Choice {
    std::string_view key, label;
    bool primary = false;
};
void choice_row(std::span<const Choice> entries, std::string_view& clicked);
// The nine technique pills of the bubble; a click writes the technique.
void bubble_technique_pills(std::uint8_t& chosen);

} // namespace teacher
