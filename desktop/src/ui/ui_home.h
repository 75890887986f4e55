#pragma once
// The gallery of drawings: the touch layout's home screen and the classic layout's "Openen"
// window, their state, filter, order and grid, and the thumbnails they show. Apart from the
// module's header, so that a change here rebuilds only the files that draw or open the gallery.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docs.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace ui {

// ---- Home screen and gallery

// The order of the gallery's cards.
enum class HomeSort : std::uint8_t { Edited = 0, Name = 1, Size = 2 };
// The sort button's tooltip: "⇅ Bewerkt", "⇅ Naam", "⇅ Formaat".
std::string_view sort_label(HomeSort sort);
// Bewerkt → Naam → Formaat → Bewerkt.
HomeSort next_sort(HomeSort sort);

// A drawing's thumbnail as the gallery draws it.
struct Thumbnail {
    std::uint32_t texture = 0; // the GUI texture; 0 where no GL context was current
    std::uint32_t width = 0, height = 0;
};

// The thumbnails of the drawings shown: each folder's "thumb.png" is decoded once on a worker
// thread of the cache's own, so no frame waits on the disk, and uploaded by the frame that
// finds it decoded. Empty and cheap until the first look-up.
class ThumbnailCache {
  public:
    enum class State : std::uint8_t { Loading, Missing, Ready };
    struct Lookup {
        State state = State::Loading;
        const Thumbnail* thumb = nullptr; // while Ready
    };
    ThumbnailCache();
    ~ThumbnailCache();
    ThumbnailCache(ThumbnailCache&&) noexcept;
    ThumbnailCache& operator=(ThumbnailCache&&) noexcept;

    // Uploads up to `most` decoded thumbnails; asks `repaint` for a frame when the worker
    // finishes one. Once per frame, before the look-ups.
    void poll(const Repaint& repaint, std::size_t most = 6);
    // The folder's thumbnail; the first look-up asks the worker for it.
    Lookup find(const std::filesystem::path& folder);
    // The open drawing's own thumbnail (straight RGBA) in place of its folder's "thumb.png",
    // which is as old as the last save; `stamp` names the state of the drawing it shows.
    void put_live(const std::filesystem::path& folder, std::uint32_t width, std::uint32_t height,
                  std::span<const std::uint8_t> pixels, std::uint64_t stamp);
    // The stamp of the folder's live thumbnail, none while it shows its "thumb.png".
    std::optional<std::uint64_t> live_stamp(const std::filesystem::path& folder) const;
    // Forgets every entry and releases the textures; reads under way are dropped.
    void clear();
    // Waits until the worker has nothing left to read (tests and benchmarks).
    void wait_idle();
    // Whether a thumbnail asked for has not been shown yet (read, or uploaded by `poll`).
    bool loading() const;
    // How many folders were tried (each at most once while the cache lives).
    std::size_t entries() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The state of the open home screen ("Openen" in the classic layout).
struct HomeState {
    std::vector<docs::DocEntry> entries; // newest first; empty = not read yet
    std::string query;
    std::optional<std::filesystem::path> menu_for; // the card whose menu is open
    ThumbnailCache thumbs;
    bool menu_open = false; // the folder menu under "⋯"
    HomeSort sort = HomeSort::Edited;
};

// What the home screen answers for one frame.
struct HomeAnswers {
    std::optional<std::filesystem::path> open;
    std::optional<std::filesystem::path> duplicate;
    std::optional<std::string> command;
    bool close = false;
};

// Copies of the entries whose lower-cased name contains the key, in their order.
std::vector<docs::DocEntry> matching_drawings(std::span<const docs::DocEntry> entries, std::string_view key);
// A stable sort by the gallery's order.
void sort_drawings(std::vector<docs::DocEntry>& entries, HomeSort sort);
// 3 below 960 points of screen width, 4 from 960, 5 from 1200.
std::size_t gallery_columns(float screen_width);
// The width of one card in a row of `columns` with 16 points between them.
float gallery_card_width(float available, std::size_t columns);
// The size and age line of a card: "✏️ " + age + "  ·  " + width + " × " + height.
std::string card_detail(const docs::DocEntry& entry, std::uint64_t now_ms);
// Whether two folder paths name the same folder, component by component.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The full-window gallery of the touch layout for one frame.
void home_screen(Rect screen, bool drawing_open, HomeState& home, bool fullscreen,
                 const std::optional<std::filesystem::path>& current, HomeAnswers& answers);

// What the "Openen" window answers for one frame.
struct OpenWindowAnswers {
    std::optional<std::filesystem::path> open;
    bool choose_folder = false, show_folder = false, together = false;
};
// The classic layout's "Openen" window content.
void open_drawing_window(const std::filesystem::path& root, HomeState& home,
                         const std::optional<std::filesystem::path>& current, OpenWindowAnswers& answers);

// What the hosts do with the answers, after the content: the home screen (touch layout) and
// the "Openen" window (classic layout).
void home_result(main_::App& app, const HomeAnswers& answers, bool escape);
void open_window_result(main_::App& app, const OpenWindowAnswers& answers, bool still_open, bool escape);

} // namespace ui
