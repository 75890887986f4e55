// SVG numbers, path data and the document reader. The rasteriser and the render jobs are in
// svg_raster.cpp.
#include "svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "geom.h"

namespace svg {

namespace {

// These character tests compare plain ASCII ranges instead of calling the <cctype> functions, so
// the result does not depend on the locale and a byte of a multi-byte character, negative where
// char is signed, is simply no match.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The result is a view into the same text, so it lives no longer than `s` does; a text of spaces
// alone gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded, one byte at a time, which is enough for the keywords it is given.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    return true;
}

// The nearest float to a scanned number; beyond the float range that is an infinity or zero.
float to_float(std::string_view number) {
    // std::from_chars accepts a leading minus but no plus, while scan_number lets both through, so
    // the plus has to go before the conversion.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    const char* first = number.data();
    const char* last = first + number.size();
    float f = 0;
    if (std::from_chars(first, last, f).ec == std::errc{}) return f;
    // A number outside the float range may still fit a double: 1e-50 fails above, is read here and
    // narrows to 0.
    double d = 0;
    if (std::from_chars(first, last, d).ec == std::errc{}) return static_cast<float>(d);
    // Outside even the double range: the exponent's sign decides between huge and tiny.
    const bool negative = number.front() == '-';
    const std::size_t e = number.find_first_of("eE");
    // Only numbers that failed both conversions get here. 1e-999 has a minus after the "e" and
    // becomes 0, while -1e999 becomes minus infinity; a long row of digits without an exponent
    // counts as huge.
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    const float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    return negative ? -magnitude : magnitude;
}

// The first number of a text, if it holds one.
std::optional<float> first_number(std::string_view text) {
    // Tries each position in turn, so text before the number is passed over and a unit after it is
    // dropped: "12px" gives 12.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = scan_number(text.substr(i));
        if (n > 0) return to_float(text.substr(i, n));
    }
    return std::nullopt;
}

// ---- path data

struct Pt {
    float x = 0, y = 0;
};

float length(Pt a, Pt b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Points per curve: the given estimate rounded up, anything unusable counting as 0.
int segments(float estimate, int lo, int hi) {
    // sat_cast runs before the clamp because a plain cast of an infinite or NaN estimate to int is
    // undefined; the clamp then bounds the work and the points one curve can cost.
    return std::clamp(geom::sat_cast<int>(std::ceil(estimate)), lo, hi);
}

bool is_command(char c) {
    constexpr std::string_view commands = "MmLlHhVvCcSsQqTtAaZz";
    return commands.find(c) != std::string_view::npos;
}

// How many numbers one round of the command takes. The largest answer, 7 for an arc, is also the
// size of the array that execute() hands to read_args(), so the two must grow together. A close
// takes none.
int argument_count(char c) {
    switch (to_lower(c)) {
    case 'm':
    case 'l':
    case 't':
        return 2;
    case 'h':
    case 'v':
        return 1;
    case 'c':
        return 6;
    case 's':
    case 'q':
        return 4;
    case 'a':
        return 7;
    default:
        return 0;
    }
}

// `command` has a meaning only for the kind Command and `value` only for Number; a default Token
// is the end of the data.
struct Token {
    enum Kind { End, Command, Number } kind = End;
    char command = 0;
    float value = 0;
};

// Reads the token at `pos` and moves `pos` past it; bytes that are neither are skipped.
Token next_token(std::string_view d, std::size_t& pos) {
    while (pos < d.size()) {
        const char c = d[pos];
        // Commands are tested before numbers. The letter "e" is no command, and an exponent is
        // taken by scan_number together with its digits, so "1e3" stays one number.
        if (is_command(c)) {
            ++pos;
            return {Token::Command, c, 0};
        }
        const std::size_t n = scan_number(d.substr(pos));
        if (n > 0) {
            const float v = to_float(d.substr(pos, n));
            pos += n;
            return {Token::Number, 0, v};
        }
        ++pos;
    }
    return {};
}

// An arc's flag is a single digit, so "100" after the rotation reads as the flags 1 and 0 and
// the number 0, as real icon files write it. Where no 0 or 1 stands, a whole number is read,
// set when it is not 0.
Token next_flag(std::string_view d, std::size_t& pos) {
    // Works on a copy of the position: when no single-digit flag is found, next_token starts again
    // from the untouched `pos` and does its own skipping.
    std::size_t at = pos;
    while (at < d.size() && (is_space(d[at]) || d[at] == ','))
        ++at;
    if (at < d.size() && (d[at] == '0' || d[at] == '1')) {
        pos = at + 1;
        return {Token::Number, 0, d[at] == '1' ? 1.0f : 0.0f};
    }
    return next_token(d, pos);
}

// Flattens path data into lists of points. run() picks the command, execute() reads its numbers
// and calls the drawing method, and the drawing methods append to `list_`, which finish() turns
// into a subpath. A reader serves one run, since run() moves its result out and leaves the
// position at the end.
class PathReader {
  public:
    PathReader(std::string_view d, std::size_t point_budget) : d_(d), budget_(point_budget) {}

    std::vector<Subpath> run(bool& over_budget) {
        char command = 0;
        // Two things end the loop before the data does: the number of steps, which also counts
        // stray numbers and commands that draw nothing, and the point budget through `over_`.
        for (std::size_t steps = 0; steps < PATH_STEP_LIMIT && !over_; ++steps) {
            std::size_t at = pos_;
            const Token t = next_token(d_, at);
            if (t.kind == Token::End) break;
            if (t.kind == Token::Command) {
                // Only a command token is consumed here. A number is left in place, because it is
                // the first argument of the repeated command and read_args() has to see it.
                pos_ = at;
                command = t.command;
            } else if (command == 0) {
                // Numbers before the first command belong to nothing and are dropped one at a
                // time; without moving `pos_` the loop would meet the same number again.
                pos_ = at;
                continue;
            }
            execute(command);
            // Further pairs after a move are lines: "M0 0 10 0 10 10" moves to (0,0) and then
            // draws to (10,0) and (10,10). The case is kept, so lines after "m" stay relative.
            if (command == 'M') command = 'L';
            if (command == 'm') command = 'l';
        }
        // A path need not end with a close; what is still in the list becomes an open subpath,
        // also when the budget stopped the loop.
        finish(false);
        over_budget = over_;
        return std::move(out_);
    }

  private:
    // What the previous command drew. The smooth commands S and T mirror a control point only
    // after a curve of their own kind.
    enum class Kind { Other, Cubic, Quadratic };

    // Reads the command's numbers; false (numbers consumed, nothing done) when a command
    // token or the end comes first.
    bool read_args(int count, float* args, bool arc) {
        for (int i = 0; i < count; ++i) {
            // The token is read from a copy of the position, so one that is no number stays
            // unread: in "L 5 M 1 1" the 5 is consumed and the M is left for run() to find.
            std::size_t at = pos_;
            const Token t = arc && (i == 3 || i == 4) ? next_flag(d_, at) : next_token(d_, at);
            if (t.kind != Token::Number) return false;
            pos_ = at;
            args[i] = t.value;
        }
        return true;
    }

    void execute(char c) {
        float a[7] = {};
        if (!read_args(argument_count(c), a, to_lower(c) == 'a')) return;
        // A lower-case command counts from the current point, an upper-case one from the origin.
        // `base` is a copy taken before any drawing, so all points of one command share the same
        // origin even though drawing moves `cur_`.
        const bool rel = c >= 'a' && c <= 'z';
        const Pt base = rel ? cur_ : Pt{};
        const auto at = [&](int i) { return Pt{a[i] + base.x, a[i + 1] + base.y}; };
        Kind kind = Kind::Other;
        switch (to_lower(c)) {
        case 'm':
            // The subpath so far is ended, unclosed, before the new start is stored, because
            // `start_` is the point that close() returns to.
            finish(false);
            cur_ = start_ = at(0);
            add(cur_);
            break;
        case 'l':
            line_to(at(0));
            break;
        case 'h':
            // The vertical coordinate is taken from `cur_` and not from `base`, which is 0 for an
            // absolute command; "H 5" at (2,3) goes to (5,3). The case below does the same for the
            // other axis.
            line_to({a[0] + base.x, cur_.y});
            break;
        case 'v':
            line_to({cur_.x, a[0] + base.y});
            break;
        case 'c':
            cubic(at(0), at(2), at(4));
            kind = Kind::Cubic;
            break;
        case 's':
            // After a cubic the first control point is the mirror image of that curve's second
            // one, so the two join smoothly; after anything else it is the current point itself.
            cubic(last_kind_ == Kind::Cubic ? reflect(last_ctrl_) : cur_, at(0), at(2));
            kind = Kind::Cubic;
            break;
        case 'q':
            quadratic(at(0), at(2));
            kind = Kind::Quadratic;
            break;
        case 't':
            quadratic(last_kind_ == Kind::Quadratic ? reflect(last_ctrl_) : cur_, at(0));
            kind = Kind::Quadratic;
            break;
        case 'a':
            arc(a[0], a[1], a[2], a[3] != 0, a[4] != 0, at(5));
            break;
        case 'z':
            close();
            // A close takes no numbers, yet run() repeats the last command when it meets one.
            // Consuming them here keeps numbers after a "z" from closing the path over and over.
            skip_numbers();
            break;
        }
        // Set after the drawing, since S and T above still need the kind of the command before
        // them. Each command that draws no curve resets it to Other.
        last_kind_ = kind;
    }

    // Point reflection through the current point: with `cur_` at (10,0), the control point (8,3)
    // becomes (12,-3).
    Pt reflect(Pt p) const { return {cur_.x + (cur_.x - p.x), cur_.y + (cur_.y - p.y)}; }

    // False once the path would grow past its budget; the reading then stops.
    bool room_for(std::size_t points) {
        // `used_` counts the finished subpaths and `list_` holds two floats per point of the one
        // in progress. Once set, `over_` is not cleared, so run() stops at its next check.
        if (used_ + list_.size() / 2 + points > budget_) over_ = true;
        return !over_;
    }

    void add(Pt p) {
        list_.push_back(p.x);
        list_.push_back(p.y);
    }

    // Lines and curves drawn from a fresh list start at the current point.
    void begin_drawing() {
        // After a close the list is empty while `cur_` is the start of the closed subpath, so a
        // line that follows without a move begins there.
        if (list_.empty()) add(cur_);
    }

    void line_to(Pt p) {
        // Asks for two points because begin_drawing() may have to add the starting point as well.
        // The curves ask for one more than their number of pieces for the same reason, and the
        // check comes before anything is added.
        if (!room_for(2)) return;
        begin_drawing();
        add(p);
        cur_ = p;
    }

    void cubic(Pt p1, Pt p2, Pt p3) {
        const Pt p0 = cur_;
        // The path along the control points is at least as long as the curve, so it serves as the
        // estimate: one straight piece per 4 units, from 4 to 64 pieces. A control path of 100
        // units gives 25. The units are those of the path data, before any transform.
        const int n = segments(0.25f * (length(p0, p1) + length(p1, p2) + length(p2, p3)), 4, 64);
        if (!room_for(static_cast<std::size_t>(n) + 1)) return;
        begin_drawing();
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            const float mt = 1 - t;
            // The Bernstein weights, which add up to 1. The loop starts at 1 because the starting
            // point is already in the list, and at k = n the weights are 0, 0, 0 and 1, which is
            // the end point.
            const float w0 = mt * mt * mt, w1 = 3 * mt * mt * t, w2 = 3 * mt * t * t, w3 = t * t * t;
            add({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                 w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
        }
        // Kept for a following S, which mirrors it; quadratic() stores its single control point in
        // the same field, and `last_kind_` tells which of the two it is.
        last_ctrl_ = p2;
        cur_ = p3;
    }

    void quadratic(Pt c, Pt p2) {
        const Pt p0 = cur_;
        const int n = segments(0.25f * (length(p0, c) + length(c, p2)), 4, 48);
        if (!room_for(static_cast<std::size_t>(n) + 1)) return;
        begin_drawing();
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            const float mt = 1 - t;
            const float w0 = mt * mt, w1 = 2 * mt * t, w2 = t * t;
            add({w0 * p0.x + w1 * c.x + w2 * p2.x, w0 * p0.y + w1 * c.y + w2 * p2.y});
        }
        last_ctrl_ = c;
        cur_ = p2;
    }

    // Turns the end-point form of an arc into a centre, a start angle and a swept angle, then
    // samples points along it. The work is done in double, since the squares and differences below
    // would lose much of a float's precision.
    void arc(float rx_in, float ry_in, float rotation, bool large, bool sweep, Pt end) {
        double rx = std::fabs(static_cast<double>(rx_in));
        double ry = std::fabs(static_cast<double>(ry_in));
        // With a zero radius the arc is a straight line by definition, and the divisions by the
        // radii below would fail. Equal end points would make `den` zero.
        if (rx == 0 || ry == 0 || (end.x == cur_.x && end.y == cur_.y)) {
            line_to(end);
            return;
        }
        const double phi = static_cast<double>(rotation) * std::numbers::pi / 180.0;
        const double cp = std::cos(phi), sp = std::sin(phi);
        const double hx = (static_cast<double>(cur_.x) - end.x) / 2,
                     hy = (static_cast<double>(cur_.y) - end.y) / 2;
        // Half the chord, turned back by the rotation, so that the ellipse's axes lie along x and
        // y in the formulas that follow.
        const double x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Above 1 the ellipse is too small to reach both points, and both radii grow by the same
        // factor until it just does. From (0,0) to (10,0) with radius 2, x1 is -5 and lambda 6.25,
        // so the radii become 2 * 2.5 = 5.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After the radii have been enlarged the numerator is about 0 and rounding can push it
        // below; the max keeps the square root from giving NaN.
        double factor = std::sqrt(std::max(0.0, num / den));
        // Two ellipses pass through both points, and the flags choose the centre. For (0,0) to
        // (10,0) with radius 13, the factor is 12/5 = 2.4: different flags put the centre at
        // (5,12), equal ones at (5,-12).
        if (large == sweep) factor = -factor;
        const double cxp = factor * (rx * y1 / ry), cyp = factor * (-ry * x1 / rx);
        const double cx = cp * cxp - sp * cyp + (static_cast<double>(cur_.x) + end.x) / 2;
        const double cy = sp * cxp + cp * cyp + (static_cast<double>(cur_.y) + end.y) / 2;
        const double t1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
        const double t2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
        // Both angles lie between -pi and pi, so their difference is less than a full turn off and
        // one correction is enough to give it the direction that `sweep` asks for.
        double dt = t2 - t1;
        if (sweep && dt < 0) dt += 2 * std::numbers::pi;
        if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
        // One piece per 4 units of arc length, measured with the larger radius: half a circle of
        // radius 40 is about 126 long and gets 32 pieces.
        const int n =
            std::clamp(geom::sat_cast<int>(std::ceil(std::max(rx, ry) * std::fabs(dt) * 0.25)), 6, 96);
        if (!room_for(static_cast<std::size_t>(n) + 1)) return;
        begin_drawing();
        for (int k = 1; k < n; ++k) {
            const double t = t1 + dt * k / n;
            const double ex = rx * std::cos(t), ey = ry * std::sin(t);
            add({static_cast<float>(cx + ex * cp - ey * sp), static_cast<float>(cy + ex * sp + ey * cp)});
        }
        add(end); // the last point is the end point itself, not its rounded neighbour
        cur_ = end;
    }

    void close() {
        // The start is added again, so the closing edge is part of the points themselves. With an
        // empty list there is nothing to close, but the current point still returns to the start.
        if (!list_.empty()) {
            add(start_);
            finish(true);
        }
        cur_ = start_;
    }

    void skip_numbers() {
        for (;;) {
            std::size_t at = pos_;
            if (next_token(d_, at).kind != Token::Number) return;
            pos_ = at;
        }
    }

    void finish(bool closed) {
        // Four floats are two points; a move that nothing was drawn from leaves a single point and
        // is dropped. The clear below gives the list a known empty state after the move.
        if (list_.size() >= 4) {
            used_ += list_.size() / 2;
            out_.push_back({std::move(list_), closed});
        }
        list_.clear();
    }

    // A view only: the path text has to outlive the reader.
    std::string_view d_;
    std::size_t pos_ = 0;
    std::size_t budget_;
    std::size_t used_ = 0;
    bool over_ = false;
    Pt cur_, start_, last_ctrl_;
    Kind last_kind_ = Kind::Other;
    std::vector<float> list_;
    std::vector<Subpath> out_;
};

std::vector<Subpath> parse_path_bounded(std::string_view d, std::size_t point_budget, bool& over_budget) {
    return PathReader(d, point_budget).run(over_budget);
}

// ---- the document reader

struct Matrix {
    // Maps x to a*x + c*y + e and y to b*x + d*y + f. In a product the right-hand matrix is
    // applied to the point first.
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Matrix operator*(const Matrix& q) const {
        return {a * q.a + c * q.b, b * q.a + d * q.b,     a * q.c + c * q.d,
                b * q.c + d * q.d, a * q.e + c * q.f + e, b * q.e + d * q.f + f};
    }
};

// Missing arguments take their SVG defaults: a single translate value moves only along x and a
// single scale value counts for both axes. An unknown name, or too few numbers, gives the
// identity, so the rest of the list still applies.
Matrix transform_function(std::string_view name, const std::vector<float>& v) {
    const float to_rad = std::numbers::pi_v<float> / 180.0f;
    if (name == "matrix") {
        if (v.size() < 6) return {};
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    if (name == "translate") {
        if (v.empty()) return {};
        return {1, 0, 0, 1, v[0], v.size() > 1 ? v[1] : 0};
    }
    if (name == "scale") {
        if (v.empty()) return {};
        return {v[0], 0, 0, v.size() > 1 ? v[1] : v[0], 0, 0};
    }
    if (name == "rotate") {
        const float r = (v.empty() ? 0.0f : v[0]) * to_rad;
        const Matrix rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        if (v.size() < 3) return rot;
        // Read from the right: the given centre is moved to the origin, the rotation is done
        // there, and the centre is moved back.
        return Matrix{1, 0, 0, 1, v[1], v[2]} * rot * Matrix{1, 0, 0, 1, -v[1], -v[2]};
    }
    if (name == "skewX") return {1, 0, std::tan((v.empty() ? 0.0f : v[0]) * to_rad), 1, 0, 0};
    if (name == "skewY") return {1, std::tan((v.empty() ? 0.0f : v[0]) * to_rad), 0, 1, 0, 0};
    return {};
}

Matrix parse_transform(std::string_view t) {
    Matrix m;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = t.find('(', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = t.find(')', open + 1);
        if (close == std::string_view::npos) break;
        std::string_view before = trim(t.substr(pos, open - pos));
        std::size_t letters = before.size();
        // Takes just the letters directly before the parenthesis, so separators between functions
        // fall away: in "translate(1,2), scale(3)" the second piece is ", scale" and gives
        // "scale".
        while (letters > 0 && is_alpha(before[letters - 1]))
            --letters;
        // Each function is multiplied on the right, so the last one written works on the point
        // first: "translate(10) scale(2)" takes x = 3 to 16.
        m = m *
            transform_function(before.substr(letters), parse_numbers(t.substr(open + 1, close - open - 1)));
        pos = close + 1;
    }
    return m;
}

// Both are views into the text that was parsed, which must outlive the attribute.
struct Attribute {
    std::string_view name, value;
};

bool is_name_start(char c) {
    return is_alpha(c) || c == '_' || c == ':';
}
bool is_name_char(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

// Collects name="value" pairs in either kind of quotes. A name without a quoted value gives no
// attribute and the scan goes on from where it stopped; a quote that is not closed ends the list
// with what was found so far. Values are taken as written, with no entities decoded.
std::vector<Attribute> parse_attributes(std::string_view s) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!is_name_start(s[i])) {
            ++i;
            continue;
        }
        const std::size_t name_start = i;
        while (i < s.size() && is_name_char(s[i]))
            ++i;
        const std::string_view name = s.substr(name_start, i - name_start);
        while (i < s.size() && is_space(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '=') continue;
        ++i;
        while (i < s.size() && is_space(s[i]))
            ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) continue;
        const char quote = s[i];
        const std::size_t end = s.find(quote, i + 1);
        if (end == std::string_view::npos) break;
        out.push_back({name, s.substr(i + 1, end - i - 1)});
        i = end + 1;
    }
    return out;
}

std::optional<std::string_view> attribute(const std::vector<Attribute>& attrs, std::string_view name) {
    for (const Attribute& a : attrs)
        if (a.name == name) return a.value;
    return std::nullopt;
}

// The value of a paint property: the first `style` declaration of that name, else the
// first attribute of that name.
std::optional<std::string_view> property(const std::vector<Attribute>& attrs, std::string_view name) {
    if (const auto style = attribute(attrs, "style")) {
        std::string_view rest = *style;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            const std::string_view piece = rest.substr(0, semi);
            // `rest` moves on before the piece is examined, so the `continue` for a piece without
            // a colon cannot loop on the same piece.
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos) continue;
            if (trim(piece.substr(0, colon)) == name) return trim(piece.substr(colon + 1));
        }
    }
    return attribute(attrs, name);
}

// Knows only lower-case letters; fill_is_dark() lowers the text before calling it. -1 stands for a
// character that is no hexadecimal digit.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether a fill colour is dark enough to be filled black; an absent fill is black.
bool fill_is_dark(std::optional<std::string_view> value) {
    if (!value) return true;
    std::string v(trim(*value));
    std::transform(v.begin(), v.end(), v.begin(), to_lower);
    if (v == "currentcolor" || v == "black") return true;
    if (v == "white" || v == "none" || v == "transparent") return false;
    float rgb[3] = {};
    const std::string_view hex = std::string_view(v).substr(!v.empty() && v[0] == '#' ? 1 : 0);
    if (hex.size() == 3 || hex.size() == 6) {
        for (int k = 0; k < 3; ++k) {
            // In the short form each digit counts twice: "#a00" reads as aa, 00, 00, which is 170,
            // 0, 0. A channel with an unreadable digit counts as 255, so it pulls the colour
            // towards light.
            const int hi = hex_value(hex.size() == 3 ? hex[k] : hex[2 * k]);
            const int lo = hex_value(hex.size() == 3 ? hex[k] : hex[2 * k + 1]);
            rgb[k] = (hi < 0 || lo < 0) ? 255.0f : static_cast<float>(hi * 16 + lo);
        }
    } else {
        const std::size_t open = v.find("rgb(");
        if (open == std::string::npos) return false;
        const std::size_t close = v.find(')', open + 4);
        if (close == std::string::npos) return false;
        const std::vector<float> n = parse_numbers(std::string_view(v).substr(open + 4, close - open - 4));
        if (n.size() < 3) return false;
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<float>(geom::sat_cast<int>(n[k]));
    }
    // The weights add up to 1, so a grey weighs as much as its own channel value: #666 is 102 and
    // dark, #777 is 119 and not.
    return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2] < 110.0f;
}

bool paints_nothing(std::string_view stroke) {
    return equals_ignoring_case(stroke, "none") || equals_ignoring_case(stroke, "transparent");
}

// What the children of a group inherit.
struct Style {
    Matrix matrix;
    std::optional<std::string_view> stroke, fill;
    bool width_set = false;
    float width = 1.0f;
};

struct Polyline {
    std::vector<float> points;
    bool closed = false;
};

std::vector<float> ellipse_points(float cx, float cy, float rx, float ry, float estimate) {
    // At least 24 points keep a small shape round and at most 360 bound the cost of a large one.
    // The first point is not repeated at the end; the callers mark the polyline as closed instead.
    const int n = std::clamp(geom::sat_cast<int>(estimate), 24, 360);
    std::vector<float> p;
    p.reserve(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
        p.push_back(cx + rx * std::cos(t));
        p.push_back(cy + ry * std::sin(t));
    }
    return p;
}

// Walks the tags from front to back without building a tree. tag() splits one tag, element() works
// out its style and geometry() its points, after which the shape is added in document coordinates.
// `style_` is what the next element inherits and `stack_` holds what to return to. One object
// reads one document, as its state is not reset.
class Reader {
  public:
    std::optional<SvgDoc> read(std::string_view text) {
        if (text.size() > SVG_MAX_BYTES || text.find('<') == std::string_view::npos) return std::nullopt;
        // Comments go first, because a comment can hold tags or a ">" that the scan below would
        // take for the document's own. The result is a member since attributes and inherited
        // colours point into it.
        text_ = without_comments(text);
        const std::string_view t = text_;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t lt = t.find('<', pos);
            if (lt == std::string_view::npos) break;
            const std::size_t gt = t.find('>', lt + 1);
            // A tag that does not end stops the reading but not the document: the shapes found
            // before it are kept. That differs from a false tag(), which rejects the whole
            // document.
            if (gt == std::string_view::npos) break;
            pos = gt + 1;
            if (!tag(t.substr(lt + 1, gt - lt - 1))) return std::nullopt;
        }
        if (!seen_svg_) return std::nullopt;
        if (!view_box_) {
            // Without a view box the shapes themselves give one, so there must be at least one; a
            // document with a view box may be empty.
            if (doc_.shapes.empty()) return std::nullopt;
            doc_.view_box = bounding_box();
        } else {
            doc_.view_box = *view_box_;
        }
        return std::move(doc_);
    }

  private:
    static std::string without_comments(std::string_view text) {
        std::string out;
        out.reserve(text.size());
        std::size_t pos = 0;
        for (;;) {
            const std::size_t open = text.find("<!--", pos);
            if (open == std::string_view::npos) {
                out.append(text.substr(pos));
                break;
            }
            out.append(text.substr(pos, open - pos));
            // The search for the end starts after the four opening characters, so their dashes
            // cannot count as part of it. A comment that is not closed swallows the rest of the
            // text.
            const std::size_t close = text.find("-->", open + 4);
            if (close == std::string_view::npos) break;
            pos = close + 3;
        }
        return out;
    }

    // One tag; false when the document has gone past one of its bounds.
    bool tag(std::string_view raw) {
        if (raw.empty()) return true;
        const bool closing = raw.front() == '/';
        if (closing) raw.remove_prefix(1);
        // Declarations such as "?xml" and "!DOCTYPE" do not begin with a letter and are passed
        // over here.
        if (raw.empty() || !is_alpha(raw.front())) return true;
        std::size_t name_end = 0;
        while (name_end < raw.size() &&
               (is_alpha(raw[name_end]) || is_digit(raw[name_end]) || raw[name_end] == '-' ||
                raw[name_end] == ':' || raw[name_end] == '_'))
            ++name_end;
        std::string name(raw.substr(0, name_end));
        std::transform(name.begin(), name.end(), name.begin(), to_lower);
        const bool group = name == "g" || name == "svg";
        if (closing) {
            // Only groups are put on the stack, so only their closing tags take something off. A
            // surplus closing tag finds the stack empty and changes nothing.
            if (group && !stack_.empty()) {
                style_ = stack_.back();
                stack_.pop_back();
            }
            return true;
        }
        const bool self_closing = raw.back() == '/';
        std::string_view rest = raw.substr(name_end);
        // The slash belongs to the tag and not to its last attribute. For "g/" the rest is just
        // that slash and becomes empty.
        if (self_closing && !rest.empty()) rest.remove_suffix(1);
        const std::vector<Attribute> attrs = parse_attributes(rest);
        return element(name, attrs, self_closing);
    }

    bool element(const std::string& name, const std::vector<Attribute>& attrs, bool self_closing) {
        const bool group = name == "g" || name == "svg";
        if (!group && !is_drawable(name)) return true;

        Style own;
        own.matrix = style_.matrix;
        // The element's own transform stands on the right of the inherited one, so it works on the
        // points first and the groups around it follow from the inside out.
        if (const auto t = attribute(attrs, "transform")) own.matrix = own.matrix * parse_transform(*t);
        const auto stroke = property(attrs, "stroke");
        const auto fill = property(attrs, "fill");
        own.stroke = stroke ? stroke : style_.stroke;
        own.fill = fill ? fill : style_.fill;
        const auto sw = property(attrs, "stroke-width");
        // A width without a number in it counts as not given, and the inherited one is used.
        const std::optional<float> own_width = sw ? first_number(*sw) : std::nullopt;
        own.width = own_width ? *own_width : (style_.width_set ? style_.width : 1.0f);
        own.width_set = own_width.has_value() || style_.width_set;

        if (group) {
            if (name == "svg") {
                seen_svg_ = true;
                view_box_ = view_box_of(attrs);
            }
            if (!self_closing) {
                // The inherited style is saved before the group's own replaces it, and the
                // matching closing tag restores it. A self-closing group has no children and no
                // closing tag, so pushing it would leave the stack one too deep.
                if (stack_.size() >= SVG_MAX_DEPTH) return false;
                stack_.push_back(style_);
                style_ = own;
            }
            return true;
        }

        bool open = false;
        std::vector<Polyline> lines;
        if (!geometry(name, attrs, lines, open)) return false;
        if (lines.empty()) return true;

        // A line or polyline is stroked even when no stroke was given, as it has no inside to
        // fill; an explicit "none" still turns that off. Closed shapes and paths need a stroke of
        // their own or an inherited one.
        const bool stroke_on =
            (own.stroke.has_value() || open) && !(own.stroke && paints_nothing(*own.stroke));
        bool do_fill = false, do_stroke = false;
        // A dark fill is painted together with any stroke, while a light fill adds nothing and
        // leaves only the stroke. When neither remains, the element gives no shape.
        if (fill_is_dark(own.fill)) {
            if (open && !stroke_on) return true;
            do_fill = !open;
            do_stroke = stroke_on;
        } else {
            if (!stroke_on) return true;
            do_stroke = true;
        }
        const Matrix& m = own.matrix;
        // The determinant is the factor by which areas grow, and its root the average factor for
        // lengths: scale(4,1) doubles the width. The points themselves get the full matrix below.
        const float width = own.width * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        for (Polyline& line : lines) {
            // For a path the subpaths are judged one by one: a closed one may be filled, an open
            // one stays only when there is a stroke.
            if (line.points.size() < 4 || !((line.closed && do_fill) || do_stroke)) continue;
            if (doc_.shapes.size() >= SVG_MAX_SHAPES) return false;
            for (std::size_t i = 0; i + 1 < line.points.size(); i += 2) {
                // Both coordinates are copied first, because the formula for y needs the x from
                // before the transform.
                const float x = line.points[i], y = line.points[i + 1];
                line.points[i] = m.a * x + m.c * y + m.e;
                line.points[i + 1] = m.b * x + m.d * y + m.f;
            }
            doc_.shapes.push_back(
                {std::move(line.points), width, line.closed, do_fill && line.closed, do_stroke});
        }
        return true;
    }

    static bool is_drawable(const std::string& name) {
        return name == "path" || name == "line" || name == "polyline" || name == "polygon" ||
               name == "rect" || name == "circle" || name == "ellipse";
    }

    static float number_or_zero(const std::vector<Attribute>& attrs, std::string_view name) {
        const auto v = attribute(attrs, name);
        return v ? first_number(*v).value_or(0.0f) : 0.0f;
    }

    static std::optional<float> required_number(const std::vector<Attribute>& attrs, std::string_view name) {
        const auto v = attribute(attrs, name);
        return v ? first_number(*v) : std::nullopt;
    }

    // The element's polylines in its own coordinates; false past the point bound.
    bool geometry(const std::string& name, const std::vector<Attribute>& attrs, std::vector<Polyline>& out,
                  bool& open) {
        // Cannot wrap below zero: `points_` only grows at the end of this method, after the check
        // that the new points fit in what is left.
        const std::size_t budget = SVG_MAX_POINTS - points_;
        if (name == "path") {
            const auto d = attribute(attrs, "d");
            if (!d) return true;
            bool over = false;
            for (Subpath& s : parse_path_bounded(*d, budget, over))
                out.push_back({std::move(s.points), s.closed});
            if (over) return false;
        } else if (name == "line") {
            open = true;
            out.push_back({{number_or_zero(attrs, "x1"), number_or_zero(attrs, "y1"),
                            number_or_zero(attrs, "x2"), number_or_zero(attrs, "y2")},
                           false});
        } else if (name == "polyline" || name == "polygon") {
            // `open` reports the kind of element, which element() uses for its stroke rule. A path
            // leaves it false and carries closed or not per subpath.
            open = name == "polyline";
            const auto p = attribute(attrs, "points");
            if (!p) return true;
            std::vector<float> n = parse_numbers(*p);
            if (n.size() < 4) return true;
            // Clears the lowest bit of the count, dropping a last x that has no y: 7 numbers
            // become 6.
            n.resize(n.size() & ~std::size_t{1});
            out.push_back({std::move(n), !open});
        } else if (name == "rect") {
            const auto w = required_number(attrs, "width"), h = required_number(attrs, "height");
            // A size that is missing, zero or negative draws nothing and is no error, so the
            // document goes on. The circle and the ellipse follow the same rule.
            if (!w || !h || !(*w > 0) || !(*h > 0)) return true;
            const float x = number_or_zero(attrs, "x"), y = number_or_zero(attrs, "y");
            out.push_back({{x, y, x + *w, y, x + *w, y + *h, x, y + *h}, true});
        } else if (name == "circle") {
            const auto r = required_number(attrs, "r");
            if (!r || !(*r > 0)) return true;
            // One point per 3 units of circumference, before the clamp in ellipse_points(): radius
            // 10 asks for about 21 and gets 24. The ellipse uses the mean of its two radii in the
            // same way.
            out.push_back({ellipse_points(number_or_zero(attrs, "cx"), number_or_zero(attrs, "cy"), *r, *r,
                                          2 * *r * std::numbers::pi_v<float> / 3),
                           true});
        } else if (name == "ellipse") {
            const auto rx = required_number(attrs, "rx"), ry = required_number(attrs, "ry");
            if (!rx || !ry || !(*rx > 0) || !(*ry > 0)) return true;
            out.push_back({ellipse_points(number_or_zero(attrs, "cx"), number_or_zero(attrs, "cy"), *rx, *ry,
                                          (*rx + *ry) * std::numbers::pi_v<float> / 3),
                           true});
        }
        std::size_t produced = 0;
        for (const Polyline& l : out)
            produced += l.points.size() / 2;
        if (produced > budget) return false;
        points_ += produced;
        return true;
    }

    static std::optional<ViewBox> view_box_of(const std::vector<Attribute>& attrs) {
        if (const auto vb = attribute(attrs, "viewBox")) {
            const std::vector<float> n = parse_numbers(*vb);
            // A view box that does not hold exactly four numbers with a positive size is ignored,
            // and width and height are tried in its place, with the origin at 0,0.
            if (n.size() == 4 && n[2] > 0 && n[3] > 0) return ViewBox{n[0], n[1], n[2], n[3]};
        }
        const auto w = required_number(attrs, "width"), h = required_number(attrs, "height");
        if (w && h && *w > 0 && *h > 0) return ViewBox{0, 0, *w, *h};
        return std::nullopt;
    }

    ViewBox bounding_box() const {
        // The bounds start out reversed, so the first point sets all four. The points are already
        // transformed; stroke widths are not counted in.
        float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
        float x1 = -x0, y1 = -x0;
        for (const SvgShape& s : doc_.shapes)
            for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) {
                x0 = std::min(x0, s.points[i]);
                x1 = std::max(x1, s.points[i]);
                y0 = std::min(y0, s.points[i + 1]);
                y1 = std::max(y1, s.points[i + 1]);
            }
        // Written so that a NaN extent falls back to 1 as well.
        const float w = x1 - x0 > 1 ? x1 - x0 : 1, h = y1 - y0 > 1 ? y1 - y0 : 1;
        return {x0, y0, w, h};
    }

    // The document without its comments. Attributes, `style_` and `stack_` hold views into it, so
    // it must not change once read() has begun on the tags.
    std::string text_;
    SvgDoc doc_;
    std::optional<ViewBox> view_box_;
    bool seen_svg_ = false;
    Style style_;
    std::vector<Style> stack_;
    // Points of all elements so far, whether or not they ended up in a shape.
    std::size_t points_ = 0;
};

} // namespace

// Gives the length of the number at the very start of `t`, or 0 when none stands there. It stops
// where the number can no longer go on, so numbers written without separators fall apart properly:
// "1.5.5" is 1.5 and .5, and "10-5" is 10 and -5.
std::size_t scan_number(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < n && is_digit(t[i]))
        ++i;
    if (i == digits) {
        // Without digits in front, a point needs one behind it: ".5" is a number, a lone "." is
        // not. With digits in front, "5." is accepted.
        if (!(i + 1 < n && t[i] == '.' && is_digit(t[i + 1]))) return 0;
        ++i;
        while (i < n && is_digit(t[i]))
            ++i;
    } else if (i < n && t[i] == '.') {
        ++i;
        while (i < n && is_digit(t[i]))
            ++i;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
        // The exponent is taken only when a digit follows, so "2em" reads as 2 and leaves the unit
        // alone; `i` moves only once the exponent is complete.
        if (j < n && is_digit(t[j])) {
            while (j < n && is_digit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

std::vector<float> parse_numbers(std::string_view text) {
    std::vector<float> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = scan_number(text.substr(i));
        // Whatever is not part of a number separates numbers, commas and spaces as well as stray
        // letters. Stepping one byte on keeps the loop moving.
        if (n == 0) {
            ++i;
            continue;
        }
        out.push_back(to_float(text.substr(i, n)));
        i += n;
    }
    return out;
}

std::vector<Subpath> parse_path_data(std::string_view d) {
    bool over = false;
    // The overflow flag is dropped here: a path beyond the limit returns the points read up to
    // there, whereas the document reader rejects the document in that case.
    return parse_path_bounded(d, PATH_POINT_LIMIT, over);
}

std::optional<SvgDoc> parse_svg(std::string_view text) {
    // A new Reader for each call, since one that has been used still holds the state of its
    // document.
    return Reader().read(text);
}

} // namespace svg
