// The demo's command line, its plan file, its durations file and the plans of the built-in
// lessons.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "demo.h"
#include "files.h"
#include "i18n.h"
#include "lesson.h"
#include "lessons.h"
#include "sys.h"
#include "textcase.h"

namespace demo {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Unsigned decimal digits with an optional leading "+", nothing else, no overflow.
template <class T> std::optional<T> parse_unsigned(std::string_view s) {
    // std::from_chars takes no leading "+", so it is removed here. The digit test then refuses a
    // second sign, as in "++5".
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    T v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both conditions count: "12x" parses but stops before the end, and "4294967296" is out of
    // range for 32 bits.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A decimal number; infinities and NaN count as no number, since no option has a use for them.
std::optional<float> parse_float(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // from_chars also reads "inf" and "nan" as valid floats, hence the finite test. An exponent is
    // accepted: "1.5e1" gives 15.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads the digits as an unsigned magnitude and applies the sign afterwards, because the lowest
// 64-bit value has a magnitude one above the highest.
std::optional<std::int64_t> parse_signed(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    constexpr std::uint64_t MAX = std::numeric_limits<std::int64_t>::max();
    if (negative) {
        if (magnitude > MAX + 1) return std::nullopt;
        // The magnitude MAX + 1 fits no int64, so it can't be cast and negated like the others;
        // "-9223372036854775808" takes this branch.
        return magnitude == MAX + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > MAX) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// The whole file, or "path: system text".
std::expected<std::string, std::string> read_text(const fs::path& path, const std::string& shown) {
    bool unreadable = false;
    // Cleared so that an error left by some earlier call isn't reported as the reason for this
    // file.
    errno = 0;
    auto text = files::read_existing(path, unreadable);
    if (text) return *text;
    // A file flagged unreadable reports errno, or a general input error when none was set; without
    // the flag, absent text is reported as a file that doesn't exist.
    const int e = unreadable ? (errno ? errno : EIO) : ENOENT;
    return std::unexpected(shown + ": " + files::system_text(e));
}

// Any JSON value with white space around it, or "path: parser text".
std::expected<json, std::string> parse_json(const std::string& text, const std::string& shown) {
    // The parser reports bad input by throwing; the exception ends here and goes on as an error
    // value like the other failures.
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        return std::unexpected(shown + ": " + e.what());
    }
}

// A value of the wrong type counts as absent: a "tempo" given as a string yields the fallback, not
// an error.
float number_or(const json& object, const char* key, float fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : fallback;
}

// Takes only numbers written as non-negative integers. Both -5 and 2048.0 give none, which
// plan_from_json reports in the same words as a missing key.
std::optional<std::uint32_t> dimension(const json& file, const char* key) {
    const auto it = file.find(key);
    if (it == file.end() || !it->is_number_unsigned()) return std::nullopt;
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// Lenient on purpose of the format: parts that are absent or of the wrong type keep their
// defaults, and only a stroke without one usable point is dropped. The argument must be a JSON
// object, which plan_from_json checks first.
std::optional<DemoStroke> read_stroke(const json& s) {
    DemoStroke stroke;
    if (const auto c = s.find("c"); c != s.end() && c->is_array())
        for (std::size_t i = 0; i < 3 && i < c->size(); ++i)
            stroke.color[i] = (*c)[i].is_number() ? (*c)[i].get<float>() : 0.0f;
    if (const auto p = s.find("p"); p != s.end() && p->is_array())
        for (const json& point : *p) {
            // A malformed point is skipped and its neighbours become adjacent. The third element
            // is optional: [10, 20] becomes (10, 20) with pressure 0.8.
            if (!point.is_array() || point.size() < 2 || !point[0].is_number() || !point[1].is_number())
                continue;
            const float pressure = point.size() > 2 && point[2].is_number() ? point[2].get<float>() : 0.8f;
            stroke.points.push_back({point[0].get<float>(), point[1].get<float>(), pressure});
        }
    if (stroke.points.empty()) return std::nullopt;
    if (const auto phase = s.find("phase"); phase != s.end()) {
        // is_number_integer holds for unsigned numbers too, so they are handled first; one too
        // large for a signed phase falls back to phase 0. A fractional phase matches neither
        // branch and also leaves 0.
        if (phase->is_number_unsigned()) {
            const std::uint64_t v = phase->get<std::uint64_t>();
            stroke.phase = v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                               ? static_cast<std::int64_t>(v)
                               : 0;
        } else if (phase->is_number_integer()) {
            stroke.phase = phase->get<std::int64_t>();
        }
    }
    if (const auto b = s.find("b"); b != s.end() && b->is_string()) stroke.brush = b->get<std::string>();
    // Must follow the reading of "b". The flag replaces an ordinary brush with the soft eraser,
    // but a brush whose name already starts with "eraser" stays as chosen.
    if (const auto e = s.find("e"); e != s.end() && e->is_boolean() && e->get<bool>() &&
                                     !stroke.brush.starts_with("eraser"))
        stroke.brush = "eraser_soft";
    stroke.size = number_or(s, "s", 4.0f);
    stroke.opacity = number_or(s, "o", 1.0f);
    return stroke;
}

} // namespace

// Without --demo and --demo-lesson the result is none, whatever else is given. After that, a
// missing --record, an unreadable or invalid durations file and a malformed lesson number are
// errors, while malformed size, scale, pace and stroke counts fall back to their defaults.
std::optional<std::expected<DemoArgs, std::string>> parse_args(const std::vector<std::string>& args) {
    const auto plan = sys::option_value(args, "--demo");
    const auto lesson = sys::option_value(args, "--demo-lesson");
    if (!plan && !lesson) return std::nullopt;
    const auto record = sys::option_value(args, "--record");
    if (!record) return std::unexpected(std::string("--record <uit.mp4> ontbreekt"));

    DemoArgs a;
    if (plan) a.plan = fs::path(*plan);
    a.record = *record;
    if (const auto size = sys::option_value(args, "--size")) {
        const std::size_t x = size->find('x');
        if (x != std::string::npos) {
            const auto w = parse_unsigned<std::uint32_t>(std::string_view(*size).substr(0, x));
            const auto h = parse_unsigned<std::uint32_t>(std::string_view(*size).substr(x + 1));
            // Both halves must parse before either is stored, so "1280x" keeps the whole default
            // size and never mixes one given side with one default side.
            if (w && h) {
                a.width = *w;
                a.height = *h;
            }
        }
    }
    const auto scale = sys::option_value(args, "--scale");
    const auto scale_value = scale ? parse_float(*scale) : std::nullopt;
    // Has to come after --size, since the default follows the final height: 1080 gives 1.5 and 720
    // gives 1.
    a.scale = scale_value ? *scale_value : static_cast<float>(a.height) / 720.0f;
    if (const auto durs = sys::option_value(args, "--durs")) {
        // Read and parsed now, so a bad durations file is reported before a recording starts.
        auto text = read_text(*durs, *durs);
        if (!text) return std::unexpected(text.error());
        auto parsed = parse_json(*text, *durs);
        if (!parsed) return std::unexpected(parsed.error());
        a.durations = std::move(*parsed);
    }
    if (lesson) {
        // Checks the form of the number only; whether such a lesson exists is decided in
        // lesson_plan.
        const auto n = parse_unsigned<std::uint64_t>(*lesson);
        if (!n) return std::unexpected(std::string("--demo-lesson <nummer>"));
        a.lesson = *n;
    }
    if (const auto timeline = sys::option_value(args, "--timeline")) a.timeline = fs::path(*timeline);
    a.dark = sys::has_option(args, "--dark");
    const auto pace = sys::option_value(args, "--pace");
    const auto pace_value = pace ? parse_float(*pace) : std::nullopt;
    // Out-of-range values are pulled to the nearest limit, so 9 becomes 5. parse_float has already
    // refused NaN, which clamp would pass on.
    a.pace = std::clamp(pace_value.value_or(1.0f), 0.2f, 5.0f);
    const auto realtime = sys::option_value(args, "--realtime-strokes");
    a.realtime_strokes = (realtime ? parse_unsigned<std::uint64_t>(*realtime) : std::nullopt).value_or(15);
    return a;
}

std::string title_from_path(const fs::path& path) {
    // A path that ends in a separator has no file name and uses "Demo" as its stem.
    const std::string stem = path.has_filename() ? path.stem().string() : std::string("Demo");
    std::string word = stem.substr(0, stem.find_first_of(" -_"));
    // Digits go after the cut at the first separator, so "kat12.json" gives "Kat", but
    // "07_huis.json" is cut to "07", becomes empty and gives "Tekening".
    std::erase_if(word, [](char c) { return c >= '0' && c <= '9'; });
    if (word.empty()) return "Tekening";
    // The first character, however many bytes it takes.
    std::size_t first = 1;
    // UTF-8 continuation bytes have 10 as their top two bits. For a word starting with "é" the
    // loop ends at 2, so the upper-casing gets the whole character and not half of it.
    while (first < word.size() && (static_cast<unsigned char>(word[first]) & 0xC0) == 0x80)
        ++first;
    return textcase::upper(std::string_view(word).substr(0, first)) + word.substr(first);
}

// Width, height and the strokes array are required and reported in that order. Everything inside
// them is optional: entries that aren't objects, or hold no usable point, are left out without an
// error, so a plan may end up with no strokes.
std::expected<DemoPlan, std::string> plan_from_json(const json& file, const fs::path& path) {
    if (!file.is_object()) return std::unexpected(std::string("plan: w ontbreekt"));
    DemoPlan plan;
    const auto w = dimension(file, "w");
    if (!w) return std::unexpected(std::string("plan: w ontbreekt"));
    const auto h = dimension(file, "h");
    if (!h) return std::unexpected(std::string("plan: h ontbreekt"));
    const auto strokes = file.find("strokes");
    if (strokes == file.end() || !strokes->is_array()) return std::unexpected(std::string("plan: strokes ontbreekt"));
    plan.width = *w;
    plan.height = *h;
    for (const json& s : *strokes)
        if (s.is_object())
            if (auto stroke = read_stroke(s)) plan.strokes.push_back(std::move(*stroke));
    if (const auto phases = file.find("phases"); phases != file.end() && phases->is_object())
        for (const auto& [key, value] : phases->items()) {
            // JSON keys are text, so the phase number is parsed from it; keys that are no number
            // are skipped. Different spellings, such as "1" and "01", name the same phase here.
            const auto n = parse_signed(key);
            if (!n || !value.is_object()) continue;
            if (const auto l = value.find("layer"); l != value.end() && l->is_string())
                plan.phase_layers[*n] = l->get<std::string>();
            if (const auto l = value.find("hide_layer"); l != value.end() && l->is_string())
                plan.phase_hidden_layers[*n] = l->get<std::string>();
        }
    // "title" wins over "titel", and the file name serves only when neither is a string. An empty
    // string counts as given.
    if (const auto t = file.find("title"); t != file.end() && t->is_string())
        plan.title = t->get<std::string>();
    else if (const auto t2 = file.find("titel"); t2 != file.end() && t2->is_string())
        plan.title = t2->get<std::string>();
    else
        plan.title = title_from_path(path);
    plan.tempo = std::clamp(number_or(file, "tempo", 450.0f), 60.0f, 2000.0f);
    return plan;
}

std::expected<DemoPlan, std::string> load_plan(const fs::path& path) {
    auto text = read_text(path, path.string());
    if (!text) return std::unexpected(text.error());
    auto file = parse_json(*text, path.string());
    if (!file) return std::unexpected(file.error());
    return plan_from_json(*file, path);
}

// Turns each step of the lesson into one phase numbered from 0, and each guide line of at least
// two points into one stroke of that phase.
std::expected<DemoPlan, std::string> lesson_plan(std::uint64_t n) {
    const std::vector<lesson::Lesson> catalogue = lesson::all_lessons();
    // Lesson numbers are positions in the catalogue starting at 0, so a number equal to its size
    // is already refused.
    if (n >= catalogue.size()) return std::unexpected("les " + std::to_string(n) + " bestaat niet");
    const lesson::Lesson& les = catalogue[n];
    DemoPlan plan;
    plan.width = 2048;
    plan.height = 2048;
    plan.tempo = 450.0f;
    // The layer the lesson screens make carries the lesson's title as it is shown.
    plan.title = i18n::trf("Les: %1$s", lessons::shown_text(les.title));
    for (std::size_t k = 0; k < les.steps.size(); ++k) {
        const lesson::LessonStep& step = les.steps[k];
        // Every phase names the same layer, so the steps of a lesson are drawn together on one.
        plan.phase_layers[static_cast<std::int64_t>(k)] = plan.title;
        for (const lesson::Stroke& guide : step.guides) {
            // A single point would make last zero below, and the pressure would become 0 / 0.
            if (guide.size() < 2) continue;
            DemoStroke s;
            s.phase = static_cast<std::int64_t>(k);
            if (step.light) {
                s.brush = "pencil_2h";
                s.size = 5.0f;
                s.opacity = 0.7f;
                s.color = {0.35f, 0.33f, 0.31f};
            } else {
                s.brush = "fineliner";
                s.size = 7.0f;
                s.opacity = 1.0f;
                s.color = {0.12f, 0.11f, 0.10f};
            }
            const float last = static_cast<float>(guide.size() - 1);
            for (std::size_t i = 0; i < guide.size(); ++i) {
                // Pressure follows half a sine wave along the point index: 0.45 at both ends and
                // 0.85 halfway, which is i = 2 of 5 points.
                const float pressure =
                    0.45f + 0.4f * std::sin(lesson::PI * static_cast<float>(i) / last);
                // Scales and shifts the guide onto the 2048 canvas with equal margins: coordinate
                // 0 lands at 163.84 and 1000 at 1884.16, each 163.84 from its edge.
                s.points.push_back({163.84f + 1.72032f * guide[i].x, 163.84f + 1.72032f * guide[i].y, pressure});
            }
            plan.strokes.push_back(std::move(s));
        }
    }
    return plan;
}

// Starts from the built-in lead and tail and overrides what the file holds as numbers; an absent
// file, or one that isn't an object, leaves them all in place.
Durations read_durations(const std::optional<json>& file) {
    Durations d;
    if (!file || !file->is_object()) return d;
    if (const auto lead = file->find("lead"); lead != file->end() && lead->is_number()) d.lead = lead->get<double>();
    if (const auto tail = file->find("tail"); tail != file->end() && tail->is_number()) d.tail = tail->get<double>();
    if (const auto phases = file->find("phases"); phases != file->end() && phases->is_object())
        for (const auto& [key, value] : phases->items()) {
            if (!value.is_number()) continue;
            // Plain decimal only: no "+", no leading zeros, "-" only before a non-zero number.
            const auto n = parse_signed(key);
            // Writing the number back and comparing it with the key accepts one spelling per
            // phase: "07" gives "7" and "-0" gives "0", so both are skipped and can't compete with
            // the plain key.
            if (!n || key.front() == '+' || std::to_string(*n) != key) continue;
            d.phases[*n] = value.get<double>();
        }
    return d;
}

} // namespace demo
