// The teacher's judgement of a hand-in as the daily windows show it: the stars in halves, the
// headings and the text blocks of the result and tips windows.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "social.h"
#include "teacher.h"
#include "utf8.h"

namespace social {

// Rounds to the nearest half, with ties going up for positive scores: 3.7 gives 7.4, then 7, so
// 3.5; 3.75 gives 7.5, then 8, so 4.0. NaN and infinity become 0.
double halves(double stars) {
    if (!std::isfinite(stars)) return 0.0;
    return std::round(2.0 * stars) / 2.0;
}

// Reduces any value to one of the two known scales. Everything under 5 gives 3, and so does NaN,
// because the comparison is then false.
std::uint8_t scale_of(double value) {
    return value >= 5.0 ? 5 : 3;
}

// Low means less than half of the scale, counted in half stars. On the scale of five, 2 stars give
// 4 halves, below 5 and so low, while 2.5 give 5 and are not. On the scale of three the border
// lies at 1.5.
bool is_low(double stars, std::uint8_t scale) {
    return static_cast<double>(scale_of(scale)) > std::round(2.0 * (std::isfinite(stars) ? stars : 0.0));
}

std::string_view result_heading(double stars, std::uint8_t scale) {
    const double m = scale_of(scale);
    // Clamps the rounded score between 1 and the scale, so zero or invalid stars still get the
    // friendliest heading. The tests run from high to low, so the first match wins: 4.3 of 5
    // rounds to 4.5 and gets "Bijna perfect".
    const double f = std::min(m, std::max(1.0, halves(stars)));
    if (f >= m) return "Prachtig! 🎉";
    if (m == 5 && f >= 4.5) return "Bijna perfect! ✨";
    if (m == 5 && f >= 4) return "Heel goed! 🌟";
    if (m == 5 && f >= 3) return "Goed gedaan! 👏";
    if (m == 3 && f >= 2) return "Goed gedaan! 👏";
    return "Wat fijn dat je meedoet! 🎨";
}

std::string_view tips_heading(double stars, std::uint8_t scale, bool low) {
    if (low) return "💡 Probeer eens:";
    // Comparing with == is exact here, because halves are represented without error. A score of
    // 4.4 rounds to 4.5 and gets this heading too.
    if (scale_of(scale) == 5 && std::min(5.0, std::max(1.0, halves(stars))) == 4.5)
        return "💡 Zo haal je die laatste halve ster:";
    return "💡 Wil je nog meer leren?";
}

// Joins the blocks in a fixed order: improvement, comment, tips, badge, best version and streak.
// Empty blocks bring no blank lines, because each optional block carries its own separators.
std::string result_text(const teacher::DrawingFeedback& j, bool low, std::uint32_t streak) {
    std::string text;
    if (!j.better.empty()) text += "📈 " + j.better + "\n\n";
    text += j.comment;
    // Tips are written out only when there are no `learn` steps. A low result asks for one entry
    // instead of three, to keep the advice small.
    if (!j.tips.empty() && j.learn.empty()) {
        text += "\n\n" + i18n::tr(tips_heading(j.stars, j.scale, low)) + "\n";
        const auto lines = take_entries(j.tips, low ? 1 : 3);
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\n" : "") + lines[i];
    }
    if (!utf8::trim_blanks(j.badge).empty()) text += "\n\n🏅 " + j.badge;
    // Shown only when an earlier version scored higher, to explain why the counted score differs
    // from the stars above.
    if (j.best > j.stars)
        text += i18n::trf("\n\nJe beste versie had %1$s sterren; die telt mee.", teacher::stars_label(j.best, j.scale));
    text += i18n::trn(streak, "\n\n🔥 Reeks: %1$s dag", "\n\n🔥 Reeks: %1$s dagen", streak);
    return text;
}

// Unlike result_text it asks for as many entries as there are tips. Without tips it invites a new
// hand-in, so the window is never left without advice.
std::string tips_text(std::string_view comment, std::span<const std::string> tips) {
    std::string text;
    if (!utf8::trim_blanks(comment).empty()) text.append(comment).append("\n\n");
    if (!tips.empty()) {
        text += i18n::tr("💡 Zo maak je hem nog beter:") + "\n";
        const auto lines = take_entries(tips, tips.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\n" : "") + lines[i];
    } else {
        text += i18n::tr("Lever hem opnieuw in (📮): de leraar vertelt dan wat al beter is en wat nog beter kan.");
    }
    text += i18n::tr("\n\nPas je tekening aan en lever hem opnieuw in. Je beste versie telt.");
    return text;
}

std::string today_line(bool done, std::uint32_t streak) {
    std::string line = done ? i18n::tr("✅ Gedaan vandaag") : i18n::tr("Elke dag een nieuwe opdracht, voor iedereen dezelfde.");
    // A streak of zero is left out entirely instead of being shown as "0".
    if (streak > 0)
        line += "   🔥 " + i18n::trn(streak, "%1$s dag", "%1$s dagen", streak);
    return line;
}

std::string challenge_title(std::string_view subject) {
    return i18n::trf("Teken %1$s!", i18n::tr(subject));
}

Json sample_feedback(FeedbackSample variant) {
    // An apple drawn for the day's assignment, judged on the five-star scale, in the user's language as
    // the teacher answers in it.
    const Json learn = Json::array({
        Json{{"tip", i18n::tr("Zet een klein wit glimlicht op de appel")}, {"demo", "SHINE"}, {"x", 0.42}, {"y", 0.38}},
        Json{{"tip", i18n::tr("Arceer de schaduwkant van de appel")}, {"demo", "HATCH"}, {"x", 0.6}, {"y", 0.6}}});
    // The low sample has 1.5 of 5 stars, which is 3 halves against 5, so is_low holds. The other
    // has 4.5, which reaches the "almost perfect" heading and the tips heading about the last half
    // star. Both carry `learn` steps, so result_text leaves their tips out.
    if (variant == FeedbackSample::Low)
        return Json{{"stars", 1.5},
                    {"max", 5},
                    {"comment", i18n::tr("Fijn dat je meedoet! Ik zie al het begin van een appel.")},
                    {"better", i18n::tr("Teken eerst de grote ronde vorm, daarna de steel en het blad.")},
                    {"tips", Json::array({i18n::tr("Begin met één grote ronde vorm"), i18n::tr("Kleur de appel helemaal in")})},
                    {"learn", learn}};
    return Json{{"stars", 4.5},
                {"max", 5},
                {"comment", i18n::tr("Wat een sappige appel! De kleuren passen mooi bij elkaar.")},
                {"better", i18n::tr("Met een glimlicht en een schaduwkant lijkt hij echt rond.")},
                {"tips", Json::array({i18n::tr("Een klein glimlicht maakt hem rond"),
                                      i18n::tr("Een schaduw onder de appel zet hem op tafel")})},
                {"learn", learn}};
}

} // namespace social
