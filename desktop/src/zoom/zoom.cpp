// The portal list of a drawing, the folders of its detail drawings and the geometry that
// decides when the view has zoomed into a portal.
#include "zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "files.h"
#include "io.h"
#include "logger.h"
#include "utf8.h"

namespace zoom {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ZOOM_DIR = "zoom";
constexpr std::string_view PORTALS_FILE = "portals.json";
constexpr std::string_view DETAIL_EXT = ".dabo";

// An integer member that fits a signed 64-bit value; none for anything else (a fraction,
// an exponent, text, a value above the signed maximum).
std::optional<std::int64_t> integer_member(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    // The library counts a non-negative whole number as an integer too, so the unsigned case has
    // to come first: otherwise a value above the signed maximum would wrap to a negative id in the
    // last get.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

// The low 32 bits taken as a signed value.
std::int32_t low_32(std::int64_t v) {
    // 4294967295 becomes -1 and 4294967296 becomes 0, so an oversized coordinate is cut, not
    // refused.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The folder without a trailing separator, so that its last component is its name.
fs::path plain(const fs::path& folder) {
    return folder.has_filename() ? folder : folder.parent_path();
}

// Works on the path's text alone and never touches the disk: "a.dabo/zoom/3.dabo" gives "a.dabo".
// A bare "zoom/3.dabo" gives none, because nothing is left above "zoom" to name the drawing.
std::optional<fs::path> zoom_parent(const fs::path& folder) {
    const fs::path p = plain(folder).parent_path();
    if (p.empty() || p.filename() != ZOOM_DIR) return std::nullopt;
    fs::path g = p.parent_path();
    if (g.empty()) return std::nullopt;
    return g;
}

// Added as unsigned, since signed overflow is undefined. A portal whose far edge passes 2147483647
// gets a negative edge here, so portal_at finds no centre inside it.
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Clamped before the cast, because casting a double outside the 32-bit range is undefined. NaN
// would pass the clamp; visible_canvas_rect has refused it before calling.
std::int32_t to_int(double v) {
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

} // namespace

// Only the id is required by name. A missing x or y counts as 0, but a missing w or h also becomes
// 0 and then fails the size check, so the portals handed out are at least 1 × 1.
std::optional<ZoomPortal> ZoomPortal::from_json(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = integer_member(j, "id");
    if (!id) return std::nullopt;
    ZoomPortal p;
    p.id = *id;
    p.x = low_32(integer_member(j, "x").value_or(0));
    p.y = low_32(integer_member(j, "y").value_or(0));
    p.w = low_32(integer_member(j, "w").value_or(0));
    p.h = low_32(integer_member(j, "h").value_or(0));
    p.layer = integer_member(j, "layer").value_or(-1);
    if (p.w < 1 || p.h < 1) return std::nullopt;
    return p;
}

nlohmann::json ZoomPortal::to_json(const ZoomPortal& p) {
    return nlohmann::json{{"id", p.id}, {"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}, {"layer", p.layer}};
}

std::vector<ZoomPortal> load_portals(const fs::path& folder) {
    const fs::path file = folder / ZOOM_DIR / PORTALS_FILE;
    std::error_code ec;
    // Most callers meet drawings without portals, so a missing file is no reason for a warning.
    // The link itself is looked at: a dangling link counts as present and goes on to the read.
    if (!fs::exists(fs::symlink_status(file, ec))) return {};
    auto bytes = io::read_file(file, PORTALS_LIMIT);
    if (!bytes) {
        logger::warn(TARGET, "portals.json niet gelezen: " + bytes.error());
        return {};
    }
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception.
    const nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return {};
    std::vector<ZoomPortal> out;
    for (const nlohmann::json& element : doc)
        if (auto p = ZoomPortal::from_json(element)) out.push_back(*p);
    // The next id is one more than the largest, which the largest value has not.
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    // Ids 1, 2 and the maximum: free climbs from 1 to 3 and stops at the maximum, so the last
    // portal becomes 3. The new id is written into the list at once, so a second portal with the
    // maximum sees 3 as taken and becomes 4.
    for (ZoomPortal& p : out) {
        if (p.id != MAX) continue;
        std::vector<std::int64_t> taken;
        for (const ZoomPortal& q : out)
            if (q.id > 0) taken.push_back(q.id);
        std::ranges::sort(taken);
        std::int64_t free = 1;
        // Relies on the sorted order: the first id above free proves a gap, and a duplicate lies
        // below free and is passed over.
        for (const std::int64_t id : taken) {
            if (id > free) break;
            if (id == free) ++free;
        }
        p.id = free;
    }
    return out;
}

// Holds one folder at a time; asking for another replaces it. The reference points into the cache,
// so its contents may change with the next call.
const std::vector<ZoomPortal>& PortalCache::get(const fs::path& folder) {
    const fs::path file = folder / ZOOM_DIR / PORTALS_FILE;
    // The stamp is taken before the list is read. If the file changes in between, the next call
    // sees a different size or time and reads again, instead of keeping an old list under a new
    // stamp.
    Stamp now{folder};
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!ec && fs::is_regular_file(st)) {
        now.exists = true;
        now.size = fs::file_size(file, ec);
        now.time = fs::last_write_time(file, ec);
    }
    // Before the first call stamp_ is empty and differs from any stamp, so the list is then always
    // loaded.
    if (stamp_ != now) {
        portals_ = now.exists ? load_portals(folder) : std::vector<ZoomPortal>{};
        stamp_ = std::move(now);
    }
    return portals_;
}

std::expected<void, std::string> save_portals(const fs::path& folder, std::span<const ZoomPortal> portals) {
    const fs::path dir = folder / ZOOM_DIR;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Made an array explicitly, so that an empty list is written as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const ZoomPortal& p : portals)
        list.push_back(ZoomPortal::to_json(p));
    // Through a temporary file: a list cut short would lose every portal, and the next new
    // portal would take the id, and the folder, of an old one.
    if (const auto written = files::replace(dir / PORTALS_FILE, list.dump()); !written) {
        const std::string text = files::system_text(written.error().error);
        logger::warn(TARGET, "portals.json bewaren mislukt: " + text);
        return std::unexpected(text);
    }
    (void)files::sync_folder(dir);
    return {};
}

// portal_id_of_folder reads this name back, so the two must change together.
fs::path detail_folder(const fs::path& folder, std::int64_t id) {
    return folder / ZOOM_DIR / (std::to_string(id) + std::string(DETAIL_EXT));
}

std::optional<fs::path> parent_drawing_folder(const fs::path& folder) {
    return zoom_parent(folder);
}

std::optional<std::int64_t> portal_id_of_folder(const fs::path& folder) {
    if (!zoom_parent(folder)) return std::nullopt;
    const std::string name = plain(folder).filename().string();
    // The size test leaves at least one character before the extension, which digits.front() below
    // needs; a folder called just ".dabo" is refused here.
    if (!utf8::is_valid(name) || name.size() <= DETAIL_EXT.size() || !name.ends_with(DETAIL_EXT))
        return std::nullopt;
    std::string_view digits(name.data(), name.size() - DETAIL_EXT.size());
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // Gathered as a negative number, which reaches the signed minimum too.
    std::int64_t v = 0;
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const int d = c - '0';
        // Tests for overflow before the multiplication. With v at -922337203685477580 a further
        // digit 8 lands exactly on the minimum and passes; a 9 is refused.
        if (v < (MIN + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (negative) return v;
    // The minimum has no positive counterpart, so negating it would overflow.
    if (v == MIN) return std::nullopt;
    return -v;
}

std::optional<CanvasRect> visible_canvas_rect(const engine::ViewTransform& view, std::uint32_t vw,
                                              std::uint32_t vh, std::int32_t cw, std::int32_t ch) {
    if (cw <= 0 || ch <= 0) return std::nullopt;
    const double k = 1.0 / static_cast<double>(view.zoom);
    const double m = view.mirrored ? -1.0 : 1.0;
    const double s = std::sin(static_cast<double>(view.rotation)),
                 c = std::cos(static_cast<double>(view.rotation));
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const auto& [px, py] : {std::pair<double, double>{0.0, 0.0}, {vw, 0.0}, {0.0, vh}, {vw, vh}}) {
        const double dx = px - view.pan.x, dy = py - view.pan.y;
        const double x = m * k * (c * dx + s * dy), y = k * (c * dy - s * dx);
        // A zoom of zero makes k infinite and ends here.
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    // Stopping at cw - 1 keeps x0 + 1 within cw, as the next clamp needs its bounds in order. A
    // view wholly beside the canvas leaves a strip one pixel wide, which the size test below
    // refuses.
    const std::int32_t x0 = std::clamp(to_int(std::trunc(min_x)), 0, cw - 1);
    const std::int32_t x1 = std::clamp(to_int(std::ceil(max_x)), x0 + 1, cw);
    const std::int32_t y0 = std::clamp(to_int(std::trunc(min_y)), 0, ch - 1);
    const std::int32_t y1 = std::clamp(to_int(std::ceil(max_y)), y0 + 1, ch);
    const CanvasRect r{x0, y0, x1 - x0, y1 - y0};
    if (r.w < 4 || r.h < 4) return std::nullopt;
    return r;
}

std::optional<ZoomPortal> portal_at(std::span<const ZoomPortal> portals, const CanvasRect& v) {
    const float cx = static_cast<float>(v.x) + static_cast<float>(v.w) * 0.5f;
    const float cy = static_cast<float>(v.y) + static_cast<float>(v.h) * 0.5f;
    std::optional<ZoomPortal> best;
    std::int64_t best_area = 0;
    for (const ZoomPortal& p : portals) {
        // The near edges belong to the portal and the far edges do not, so a centre on the line
        // between two adjoining portals lies in one of them.
        const bool inside = static_cast<float>(p.x) <= cx &&
                            cx < static_cast<float>(wrapping_sum(p.x, p.w)) &&
                            static_cast<float>(p.y) <= cy && cy < static_cast<float>(wrapping_sum(p.y, p.h));
        const bool zoomed = static_cast<float>(v.w) <= static_cast<float>(p.w) * 1.6f &&
                            static_cast<float>(v.h) <= static_cast<float>(p.h) * 1.6f;
        if (!inside || !zoomed) continue;
        // Multiplied in 64 bits: 50000 × 50000 no longer fits in 32.
        const std::int64_t area = std::int64_t{p.w} * p.h;
        if (!best || area < best_area) {
            best = p;
            best_area = area;
        }
    }
    return best;
}

// Goes past the largest id and leaves gaps alone: 1 and 5 give 6. At the maximum it stays put
// instead of overflowing; load_portals has already renumbered such an id.
std::int64_t next_portal_id(std::span<const ZoomPortal> portals) {
    if (portals.empty()) return 1;
    std::int64_t most = portals.front().id;
    for (const ZoomPortal& p : portals)
        most = std::max(most, p.id);
    return most == std::numeric_limits<std::int64_t>::max() ? most : most + 1;
}

// A 300 × 100 portal with target 1000 gives 1000 × 333, rounded down. A 10 × 1000 portal with
// target 2048 would be 20 wide and is raised to 64, so very narrow portals lose their proportions.
std::pair<std::uint32_t, std::uint32_t> detail_canvas_size(std::int32_t pw, std::int32_t ph,
                                                           std::uint32_t target) {
    const std::int64_t L = std::clamp<std::uint32_t>(target, 256, 4096);
    const std::int64_t w = std::max(pw, 1), h = std::max(ph, 1);
    if (w < h)
        return {static_cast<std::uint32_t>(std::max<std::int64_t>(L * w / h, 64)),
                static_cast<std::uint32_t>(L)};
    return {static_cast<std::uint32_t>(L), static_cast<std::uint32_t>(std::max<std::int64_t>(L * h / w, 64))};
}

} // namespace zoom
