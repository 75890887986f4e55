#pragma once
// The teacher's part of the open drawing.
#include <array>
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

} // namespace teacher
