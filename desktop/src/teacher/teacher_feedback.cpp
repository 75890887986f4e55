// The judgement of a handed-in drawing: reading the service's reply, the star texts and the
// painted row of stars; and the keyword lookup that finds a technique in a tip.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "imgui.h"
#include "stars.h"
#include "teacher.h"
#include "textcase.h"
#include "uitext.h"
#include "utf8.h"

namespace teacher {

using Json = nlohmann::json;

namespace {

// The order follows the technique values: technique_name indexes this table with a technique, and
// parse_tips turns a matching position back into one.
constexpr std::array<std::string_view, TECHNIQUE_COUNT> NAMES = {"Hatch", "Cross",  "Gradient", "Sphere", "Fur",
                                                                "Shine", "Smudge", "Mix",      "Inside"};

// The keywords of each technique, in table order, all lower case.
const std::array<std::vector<std::string_view>, TECHNIQUE_COUNT>& keywords() {
    // Rows match the order of NAMES, and an earlier row wins when only one technique is asked for.
    // "schaduwkant" contains "schaduw", so a tip with that word yields Gradient (row 2) before
    // Sphere (row 3).
    static const std::array<std::vector<std::string_view>, TECHNIQUE_COUNT> table = {{
        // "arceren" too: the technique's own name, the title of lesson steps that practise it.
        {"arceer", "arcering", "arceren", "lijntjes naast"},
        {"kruisarce", "kruislings"},
        {"licht naar donker", "donkerder", "verloop", "schaduw"},
        {"bol", "rond en", "volume", "schaduwkant"},
        {"vacht", "haar", "haren", "veren", "gras"},
        {"glans", "glim", "licht valt", "lichtpuntje", "highlight"},
        {"veeg", "vegen", "zacht", "overgang", "uitvloeien"},
        {"meng", "mengpalet"},
        {"inkleur", "kleur in", "binnen de lijn", "vlak vullen", "invullen"},
    }};
    return table;
}

// Only two scales exist, so any other maximum falls to one of them: 4 gives 3, 9 gives 5.
std::uint8_t scale_of(std::uint8_t max) { return max >= 5 ? 5 : 3; }

// h(x) held to 1..scale; a value that is no number counts as 1.
double held(double stars, std::uint8_t scale) {
    // Rounding to halves comes before the limits: 4.3 on a scale of 5 becomes 4.5, while 0 is
    // raised to 1.
    const double h = halves(stars);
    if (std::isnan(h)) return 1.0;
    return std::min<double>(scale, std::max(1.0, h));
}

// The text trimmed and cut to at most FEEDBACK_TEXT_BYTES on a character boundary: a reply's
// texts are bounded before any window lays them out.
std::string bounded(std::string_view text) {
    text = utf8::trim_blanks(text);
    if (text.size() <= FEEDBACK_TEXT_BYTES) return std::string(text);
    std::size_t n = FEEDBACK_TEXT_BYTES;
    // text[n] is the first byte that falls away. While it is a UTF-8 continuation byte (10xxxxxx)
    // the cut lies inside a character, so it moves back and drops that character whole. The index
    // is valid because the text is longer than the limit here.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return std::string(text.substr(0, n));
}

// A missing key, a value that is no string and a blank string all give "", so callers need only
// test for empty.
std::string trimmed_string(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return "";
    return bounded(it->get_ref<const std::string&>());
}

// Empty means the reply gave no usable number; a number outside the range is pulled to its edge,
// so 1.3 becomes 1.0.
std::optional<float> fraction(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

std::optional<TeacherTechnique> first_keyword(std::string_view text) {
    const auto found = technique_keywords(text, 1);
    if (found.empty()) return std::nullopt;
    return found.front();
}

} // namespace

// A value outside the table, such as NoTechnique, gives an empty view instead of reading past the
// array.
std::string_view technique_name(TeacherTechnique technique) {
    return technique < TECHNIQUE_COUNT ? NAMES[technique] : std::string_view{};
}

// The result is in table order, not in the order of the words in the text, and holds each
// technique at most once. The search is for substrings, so "kruislings" is also found inside a
// longer word. A max of 0 gives an empty list.
std::vector<TeacherTechnique> technique_keywords(std::string_view text, std::size_t max) {
    const std::string lower = textcase::lower(text);
    std::vector<TeacherTechnique> out;
    for (std::size_t t = 0; t < TECHNIQUE_COUNT && out.size() < max; ++t)
        for (std::string_view word : keywords()[t])
            if (lower.find(word) != std::string::npos) {
                out.push_back(static_cast<TeacherTechnique>(t));
                break;
            }
    return out;
}

// Rounds to the nearest half, with ties away from zero: 3.25 doubles to 6.5, rounds to 7 and gives
// 3.5. NaN passes through, so callers test for it themselves.
double halves(double x) { return std::round(2.0 * x) / 2.0; }

// 0.0 stands for a missing, non-numeric or infinite value; from_json then raises it to one star
// through held.
double feedback_number(const Json& object, std::string_view key) {
    if (!object.is_object()) return 0.0;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : 0.0;
}

std::uint8_t star_scale(const Json& reply) {
    if (!reply.is_object()) return 3;
    auto it = reply.find("max");
    // Only an integer counts here: a maximum written as 5.0 is a floating-point value in JSON and
    // leaves the scale at 3.
    if (it == reply.end() || !it->is_number_integer()) return 3;
    // Unsigned values are read as unsigned, so one above the signed 64-bit range does not turn
    // negative and miss the comparison.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() >= 5 ? 5 : 3;
    return it->get<std::int64_t>() >= 5 ? 5 : 3;
}

double clamp_stars(double stars, std::uint8_t max) { return held(stars, scale_of(max)); }

// The detailed "learn" list has precedence; the plain "tips" strings are used only when it yields
// no tip with text. At most n tips are returned, in the order of the reply.
std::vector<FeedbackTip> parse_tips(const Json& reply, std::size_t n) {
    std::vector<FeedbackTip> tips;
    if (!reply.is_object()) return tips;
    if (auto learn = reply.find("learn"); learn != reply.end() && learn->is_array()) {
        for (const Json& element : *learn) {
            if (!element.is_object()) continue;
            FeedbackTip tip;
            tip.text = trimmed_string(element, "tip");
            if (tip.text.empty()) continue;
            if (auto demo = element.find("demo"); demo != element.end() && demo->is_string()) {
                const std::string wanted = textcase::upper(utf8::trim_blanks(demo->get_ref<const std::string&>()));
                // The comparison is in upper case on both sides, so "hatch" finds Hatch. The loop
                // ends as soon as a technique is set; an unknown name leaves it empty for the
                // keyword lookup below.
                for (std::size_t t = 0; t < TECHNIQUE_COUNT && !tip.technique; ++t)
                    if (textcase::upper(NAMES[t]) == wanted) tip.technique = static_cast<TeacherTechnique>(t);
            }
            if (!tip.technique) tip.technique = first_keyword(tip.text);
            tip.x = fraction(element, "x");
            tip.y = fraction(element, "y");
            tips.push_back(std::move(tip));
        }
    }
    if (tips.empty())
        if (auto plain = reply.find("tips"); plain != reply.end() && plain->is_array())
            for (const Json& element : *plain) {
                if (!element.is_string()) continue;
                std::string text = bounded(element.get_ref<const std::string&>());
                if (text.empty()) continue;
                FeedbackTip tip;
                tip.technique = first_keyword(text);
                tip.text = std::move(text);
                tips.push_back(std::move(tip));
            }
    if (tips.size() > n) tips.resize(n);
    return tips;
}

// A reply that is no object gives the default feedback. The scale has to be read first, because
// both star counts are held to it.
DrawingFeedback DrawingFeedback::from_json(const Json& reply) {
    DrawingFeedback f;
    if (!reply.is_object()) return f;
    f.scale = star_scale(reply);
    f.stars = held(feedback_number(reply, "stars"), f.scale);
    // The best is never below the current result: stars 3.5 with best 2 gives 3.5. Without a
    // "best" the current stars count as the best.
    f.best = reply.contains("best") ? std::max(held(feedback_number(reply, "best"), f.scale), f.stars) : f.stars;
    f.learn = parse_tips(reply, 3);
    if (auto plain = reply.find("tips"); plain != reply.end() && plain->is_array())
        for (const Json& element : *plain) {
            // The limit counts kept texts only, so blank or non-string elements do not use up one
            // of the three places.
            if (f.tips.size() == 3) break;
            if (!element.is_string()) continue;
            std::string text = bounded(element.get_ref<const std::string&>());
            if (!text.empty()) f.tips.push_back(std::move(text));
        }
    f.comment = trimmed_string(reply, "comment");
    f.better = trimmed_string(reply, "better");
    f.badge = trimmed_string(reply, "badge");
    return f;
}

// held puts the value on a half step, which a double stores exactly, so comparing with == is
// reliable here. On a scale of 3 a 2.5 gets "Goed gedaan", as does 3.5 on a scale of 5.
std::string praise(double stars, std::uint8_t max) {
    const std::uint8_t scale = scale_of(max);
    const double d = held(stars, scale);
    const char* line = nullptr;
    if (d >= scale)
        line = uitext::nl("Prachtig! 🎉");
    else if (scale == 5 && d == 4.5)
        line = uitext::nl("Bijna perfect! ✨");
    else if (scale == 5 && d == 4.0)
        line = uitext::nl("Heel goed! 🌟");
    else if (d >= (scale == 5 ? 3.0 : 2.0))
        line = uitext::nl("Goed gedaan! 👏");
    else
        line = uitext::nl("Wat fijn dat je meedoet! 🎨");
    return i18n::tr(line);
}

std::string tip_heading(double stars, std::uint8_t max) {
    const std::uint8_t scale = scale_of(max);
    const double x = halves(stars);
    if (scale == 5 && held(stars, 5) == 4.5 && !std::isnan(x)) return i18n::tr("💡 Zo haal je die laatste halve ster:");
    // True below half of the scale: of 5 stars, 2.0 gives 4 and asks to try something, 2.5 gives 5
    // and goes on to the last heading. NaN fails the comparison and also ends there.
    if (scale > 2.0 * x) return i18n::tr("💡 Probeer eens:");
    return i18n::tr("💡 Wil je nog meer leren?");
}

// Unlike held this does not raise low values to one star: 0 reads "0 van 5", 0.5 reads "½ van 5"
// and 3.5 reads "3½ van 5".
std::string stars_label(double stars, std::uint8_t max) {
    const std::uint8_t scale = scale_of(max);
    const double x = std::isnan(stars) ? 0.0 : std::max(stars, 0.0);
    const double c = halves(std::min<double>(scale, x));
    const double w = std::floor(c);
    const std::string whole = std::to_string(static_cast<int>(w));
    std::string number = c - w >= 0.5 ? (w == 0 ? std::string("½") : whole + "½") : whole;
    return i18n::trf("%1$s van %2$s", number, static_cast<int>(scale));
}

// One fill per star, from 0 to 1: 3.5 of 5 gives 1, 1, 1, 0.5, 0. Values below zero or above the
// scale need no separate limit, since each fill is clamped.
std::vector<double> star_fills(double stars, std::uint8_t max) {
    const double h = std::isnan(stars) ? 0.0 : halves(stars);
    std::vector<double> fills;
    for (int i = 0; i < scale_of(max); ++i) fills.push_back(std::clamp(h - i, 0.0, 1.0));
    return fills;
}

void paint_stars(double stars, std::uint8_t max, float size) {
    stars::paint_row(star_fills(stars, max), size);
}

} // namespace teacher
