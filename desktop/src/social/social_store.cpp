// The persistent side of the daily assignment and the friend groups: dates and the streak,
// the done days, the stored judgements, the link between dates and drawing folders, and the
// three small web calls on groups. Every read goes to the preferences afresh.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <mutex>

#include "social.h"
#include "social_internal.h"
#include "store.h"
#include "update.h"

namespace social {

namespace {

// Held for both the write in set_today_for_test and the read in local_today, so a reader gets a
// whole date and never a half-written one.
std::mutex today_lock;
std::optional<Date> today_override;

constexpr std::int64_t DONE_DAYS_KEPT = 400;

Date local_today() {
    {
        std::lock_guard guard(today_lock);
        if (today_override) return *today_override;
    }
    // The calendar day follows the computer's time zone, not UTC, so a new day begins at local
    // midnight.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    return Date{tm.tm_year + 1900, static_cast<std::uint32_t>(tm.tm_mon + 1), static_cast<std::uint32_t>(tm.tm_mday)};
}

// Reads a whole piece as one number. std::from_chars does not take a leading plus, so one is
// stripped first; a minus passes only when the caller allows it.
template <class T> std::optional<T> parse_number(std::string_view piece, bool allow_minus) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    else if (!allow_minus && !piece.empty() && piece.front() == '-') return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece must be used up: "12x" stops at the x and is refused, as are an empty piece
    // and a number too large for T.
    if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
    return value;
}

} // namespace

// Days from civil: the proleptic Gregorian calendar in 400-year eras of 146,097 days, with
// the year starting in March so that the leap day comes last.
std::int64_t days_since_epoch(const Date& date) {
    // January and February belong to the year that began the March before, so they count with year
    // - 1.
    const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
    // Division truncates towards zero; subtracting 399 first makes it round down, so year -1 falls
    // in era -1 and yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t m = date.month;
    // March becomes month 0 and February month 11. 1 March gives (0 + 2) / 5 + 0 = 0; 1 January
    // gives (1530 + 2) / 5 + 0 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<std::int64_t>(date.day) - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last term makes 1 January 1970 day 0: era 4 and yoe 369 give 4 * 146097 + 135080 =
    // 719468, minus 719468.
    return era * 146097 + doe - 719468;
}

std::string format_date(const Date& date) {
    return logic::date_text(date.year, date.month, date.day);
}

void set_today_for_test(std::optional<Date> today) {
    std::lock_guard guard(today_lock);
    today_override = today;
}

std::string today() {
    return format_date(local_today());
}

std::optional<Date> parse_date(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = text.find('-', start);
        pieces.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // Pieces after the third are ignored. Text that starts with a dash has an empty first piece,
    // which fails as a year.
    if (pieces.size() < 3) return std::nullopt;
    const auto year = parse_number<std::int32_t>(pieces[0], true);
    const auto month = parse_number<std::uint32_t>(pieces[1], false);
    const auto day = parse_number<std::uint32_t>(pieces[2], false);
    if (!year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return Date{*year, *month, *day};
}

// A preference that is missing or not an array counts as no days, and entries that are not texts
// are skipped.
std::vector<std::string> done_days() {
    const Json j = store::get("daily_done");
    std::vector<std::string> days;
    if (!j.is_array()) return days;
    for (const Json& e : j)
        if (e.is_string()) days.push_back(e.get<std::string>());
    return days;
}

// Days are matched as text, so a stored day counts only if it is spelled exactly as format_date
// writes it.
bool has_day(std::span<const std::string> days, std::int64_t n) {
    const std::string date = format_date(logic::date_from_days(n));
    return std::find(days.begin(), days.end(), date) != days.end();
}

bool done_today() {
    const auto days = done_days();
    return std::find(days.begin(), days.end(), today()) != days.end();
}

std::uint32_t streak() {
    const std::int64_t t = days_since_epoch(local_today());
    const auto days = done_days();
    // A day not yet done today doesn't break the run: with yesterday and the day before done, the
    // count starts at yesterday and gives 2.
    std::int64_t s = has_day(days, t) ? t : t - 1;
    std::uint32_t run = 0;
    while (has_day(days, s) && run < 0xFFFFFFFFu) {
        ++run;
        --s;
    }
    return run;
}

std::uint32_t mark_day_done(std::string_view date) {
    const std::string cutoff = format_date(logic::date_from_days(days_since_epoch(local_today()) - DONE_DAYS_KEPT));
    std::vector<std::string> kept;
    for (std::string& d : done_days())
        if (d >= cutoff) kept.push_back(std::move(d));
    if (std::find(kept.begin(), kept.end(), date) == kept.end()) kept.emplace_back(date);
    store::set("daily_done", Json(kept));
    // streak() reads the preference again, so the new list must be stored before this call.
    return streak();
}

double stars_on(std::string_view date) {
    const Json j = store::get(std::string("daily_stars_").append(date));
    return j.is_number() ? j.get<double>() : 0.0;
}

std::uint8_t scale_on(std::string_view date) {
    const Json j = store::get(std::string("daily_max_").append(date));
    // Unsigned comes first because is_number_integer is also true for unsigned values, and a huge
    // one read as signed could turn negative. A fraction such as 5.0 matches neither test and
    // gives 3.
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() >= 5 ? 5 : 3;
    if (j.is_number_integer()) return j.get<std::int64_t>() >= 5 ? 5 : 3;
    return 3;
}

std::string comment_on(std::string_view date) {
    return store::get_string(std::string("daily_comment_").append(date));
}

std::vector<std::string> tips_on(std::string_view date) {
    const Json j = store::get(std::string("daily_tips_").append(date));
    std::vector<std::string> tips;
    if (!j.is_array()) return tips;
    for (const Json& e : j)
        if (e.is_string()) tips.push_back(e.get<std::string>());
    return tips;
}

std::string group_code() {
    return store::get_string("daily_group");
}

std::string nickname() {
    return store::get_string("daily_name");
}

// The stored link from date to folder wins; the date in the drawing's name is used only when no
// link matches.
std::optional<std::string> daily_date_of(const std::filesystem::path& folder, std::string_view name) {
    const std::string path = folder.string();
    const Json dirs = store::get("daily_dirs");
    if (dirs.is_object()) {
        // The object's keys are sorted, so the first match is the earliest date.
        for (const auto& [date, value] : dirs.items())
            if (value.is_string() && value.get<std::string>() == path) return date;
    }
    constexpr std::string_view MARK = "Dagopdracht ";
    const std::size_t at = name.find(MARK);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(at + MARK.size(), 10);
    // Parsing and formatting again rejects ten characters that aren't a date and returns the same
    // spelling as the other dates.
    if (const auto date = parse_date(rest)) return format_date(*date);
    return std::nullopt;
}

// Other characters are dropped, not escaped: "AB 1&x" becomes "AB1x". That keeps a typed & or =
// from adding a parameter to the path in fetch_group_info.
std::string query_value(std::string_view text) {
    std::string out;
    for (const char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out.push_back(c);
    return out;
}

net::ApiReply fetch_group_info(std::string_view code) {
    const std::string path = "group/info?code=" + query_value(code) + "&install=" + query_value(update::install_id());
    return net::api_call(path, std::nullopt, detail::GROUP_TIMEOUT);
}

net::ApiReply join_group(std::string_view code, std::string_view name) {
    const Json body = {{"code", code}, {"name", name}, {"install", update::install_id()}};
    return net::api_call("group/join", body, detail::GROUP_TIMEOUT);
}

net::ApiReply resolve_group(std::string_view title, std::optional<std::string_view> code) {
    // A given code takes precedence, and the title is then not sent at all.
    const Json body = code ? Json{{"code", *code}} : Json{{"title", title}};
    return net::api_call("daily/group", body, detail::GROUP_TIMEOUT);
}

} // namespace social
