#pragma once
// The teacher's part of the open drawing.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"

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

} // namespace teacher
