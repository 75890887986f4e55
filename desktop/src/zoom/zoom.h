#pragma once
// Detail drawings: the zoom portals of a drawing (regions that hold a drawing of their own at
// full resolution), their file "zoom/portals.json", the folders of the detail drawings, the
// part of the canvas a view shows, and the zoom pill that leads in and out.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace zoom {

inline constexpr std::string_view TARGET = "Dabo::zoom";
inline constexpr std::string_view ZOOM_IN_LABEL = "🔍 Verder inzoomen";
inline constexpr std::string_view BACK_LABEL = "⬆ Grote tekening";

// One portal of a drawing: a region of its canvas and the detail drawing behind it.
struct ZoomPortal {
    std::int64_t id = 0;     // unique within the drawing; names the detail's folder
    std::int64_t layer = -1; // the parent's layer that shows the detail; -1 before the first return
    std::int32_t x = 0, y = 0, w = 1, h = 1;

    // One element of "portals.json"; none for anything that is not a usable portal.
    static std::optional<ZoomPortal> from_json(const nlohmann::json& j);
    static nlohmann::json to_json(const ZoomPortal& p);
    bool operator==(const ZoomPortal&) const = default;
};

// A rectangle in canvas pixels.
struct CanvasRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CanvasRect&) const = default;
};

// A longer portal list is refused whole: the file lies in a folder anyone can hand the program.
inline constexpr std::uintmax_t PORTALS_LIMIT = 1 << 20;

// The drawing folder's portals; empty when the file is missing, unreadable or too large. A
// portal with the largest id takes the smallest id no other one has, so that a new portal never
// reuses an existing id.
std::vector<ZoomPortal> load_portals(const std::filesystem::path& folder);

// The portals of one drawing folder, read again only when the file's size or time changed:
// the still-view check asks after every pan or zoom.
class PortalCache {
  public:
    const std::vector<ZoomPortal>& get(const std::filesystem::path& folder);

  private:
    struct Stamp {
        std::filesystem::path folder;
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> stamp_;
    std::vector<ZoomPortal> portals_;
};

// What the App keeps of the detail drawings.
struct DetailState {
    // The zoom pill's text, set once the view has rested: "🔍 Verder inzoomen" or
    // "⬆ Grote tekening"; none hides the pill.
    std::optional<std::string> label;
    // The big drawing's view when one of its details was entered, by drawing folder.
    std::map<std::filesystem::path, engine::ViewTransform> remembered_views;
    // The portal just left: the view that comes back still lies over it, and it is entered
    // again only once the view has been away from it.
    std::optional<std::pair<std::filesystem::path, std::int64_t>> left_portal;
    // The portal list the still-view check looks in, read again only when its file changes.
    PortalCache portal_cache;
};

// Replaces the drawing folder's portal list (made in the "zoom" folder, which is created); the
// error is logged and returned as the system's text.
std::expected<void, std::string> save_portals(const std::filesystem::path& folder,
                                              std::span<const ZoomPortal> portals);

// <folder>/zoom/<id>.dabo
std::filesystem::path detail_folder(const std::filesystem::path& folder, std::int64_t id);
// For a detail drawing's folder, the drawing that holds it; none for any other folder.
std::optional<std::filesystem::path> parent_drawing_folder(const std::filesystem::path& folder);
// For a detail drawing's folder, its portal id in the parent; none otherwise.
std::optional<std::int64_t> portal_id_of_folder(const std::filesystem::path& folder);

// The part of the canvas the viewport shows; none for a degenerate view, an empty canvas or
// less than 4 × 4 canvas pixels.
std::optional<CanvasRect> visible_canvas_rect(const engine::ViewTransform& view, std::uint32_t viewport_width,
                                              std::uint32_t viewport_height, std::int32_t canvas_width,
                                              std::int32_t canvas_height);
// The smallest portal that holds the rectangle's centre and that the rectangle has zoomed
// into (at most 1.6 times the portal's size each way); the first on equal areas.
std::optional<ZoomPortal> portal_at(std::span<const ZoomPortal> portals, const CanvasRect& visible);
std::int64_t next_portal_id(std::span<const ZoomPortal> portals);
// The canvas of a new detail drawing: the longer side the target (kept to 256..4096), the
// other in proportion and at least 64.
std::pair<std::uint32_t, std::uint32_t> detail_canvas_size(std::int32_t portal_width,
                                                           std::int32_t portal_height, std::uint32_t target);

// The frame's host of the pill "zoom-pil" at the bottom of the canvas.
void zoom_pill(main_::App& app, ui::GuiContext& context);

} // namespace zoom
