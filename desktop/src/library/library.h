#pragma once
// The colouring-page library: twelve themes of ready pages, each page a small value that can
// be drawn again at any size; thumbnails drawn by two background threads and cached as GUI
// textures; the library screen with its plate dialog, which opens a page for colouring in or
// as paint by numbers.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net.h"
#include "kit.h"

namespace main_ {
struct App;
}

struct LibraryTheme {
    std::string_view id, icon, title;
    std::span<const std::string_view> pictures; // empty for generated themes
    std::int32_t kind = -1;                     // the colouring kind, -1 for picture themes
};

struct LibraryPlate {
    std::optional<std::string> picture;
    std::uint32_t theme = 0;
    std::uint32_t number = 0;
    std::uint64_t seed = 0;
    float detail = 0.0f;
    bool operator==(const LibraryPlate&) const = default;

    std::string title() const;
};

namespace library {

inline constexpr std::size_t THEME_COUNT = 12;
const std::array<LibraryTheme, THEME_COUNT>& themes();

std::uint64_t seed_hash(std::string_view text, std::uint64_t n);
std::vector<LibraryPlate> theme_plates(std::uint32_t theme);
// The plate of day d since 1970 (UTC).
LibraryPlate plate_of_the_day(std::int64_t day);
LibraryPlate plate_of_the_day(std::chrono::system_clock::time_point now);
std::string plate_key(const LibraryPlate& plate);
std::string texture_key(const LibraryPlate& plate, std::uint32_t size);
// How many plates the theme's tile announces.
std::size_t plate_count(std::uint32_t theme);
// Whether the plate can be drawn: generated plates always, picture plates once the games'
// picture catalogue holds the picture.
bool plate_available(const LibraryPlate& plate);
bool theme_available(std::uint32_t theme);

struct Page {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // premultiplied line art
};
// The page h pixels high and h / 1.4142 wide.
Page render_plate(const LibraryPlate& plate, std::uint32_t height);
// The colour-in page's height: A4 at 300 dpi, or the largest texture side when smaller.
std::uint32_t colour_in_height(std::uint32_t texture_limit);

// ---- Render threads

struct RenderRequest {
    std::string key;
    LibraryPlate plate;
    std::uint32_t size = 0;
};
struct RenderResult {
    std::string key;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // opaque
};

// A channel of many senders and receivers; closed when the last sender or the last receiver
// goes, after which sends are dropped and receives give none.
template <class T> struct Channel {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 0, receivers = 0;
};
template <class T> class Sender {
  public:
    explicit Sender(std::shared_ptr<Channel<T>> c) : c_(std::move(c)) {
        std::lock_guard g(c_->lock);
        ++c_->senders;
    }
    Sender(const Sender& o) : Sender(o.c_) {}
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
        {
            std::lock_guard g(c_->lock);
            --c_->senders;
        }
        c_->ready.notify_all();
    }
    // False when nobody receives any more.
    bool send(T item) {
        {
            std::lock_guard g(c_->lock);
            if (c_->receivers == 0) return false;
            c_->items.push_back(std::move(item));
        }
        c_->ready.notify_one();
        return true;
    }

  private:
    std::shared_ptr<Channel<T>> c_;
};
template <class T> class Receiver {
  public:
    explicit Receiver(std::shared_ptr<Channel<T>> c) : c_(std::move(c)) {
        std::lock_guard g(c_->lock);
        ++c_->receivers;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        std::lock_guard g(c_->lock);
        --c_->receivers;
    }
    // Waits for an item; none once the channel is empty and every sender has gone.
    std::optional<T> receive() {
        std::unique_lock g(c_->lock);
        c_->ready.wait(g, [&] { return !c_->items.empty() || c_->senders == 0; });
        if (c_->items.empty()) return std::nullopt;
        T item = std::move(c_->items.front());
        c_->items.pop_front();
        return item;
    }
    std::optional<T> try_receive() {
        std::lock_guard g(c_->lock);
        if (c_->items.empty()) return std::nullopt;
        T item = std::move(c_->items.front());
        c_->items.pop_front();
        return item;
    }

  private:
    std::shared_ptr<Channel<T>> c_;
};

// The threads' shared end: one request receiver behind a lock.
struct SharedRequests {
    std::mutex lock;
    Receiver<RenderRequest> receiver;
    explicit SharedRequests(std::shared_ptr<Channel<RenderRequest>> c) : receiver(std::move(c)) {}
};

void plate_render_thread(std::shared_ptr<SharedRequests> requests, Sender<RenderResult> results,
                         ui::Repaint repaint);
// Flattens premultiplied pixels onto white, in place.
void flatten_on_white(std::vector<std::uint8_t>& pixels);

// The page of "🖍 Inkleuren", drawn off the event-loop thread.
using PageResult = Page;

struct LibraryState {
    // Render channels and cache (event-loop thread).
    std::optional<Sender<RenderRequest>> requests;
    std::optional<Receiver<RenderResult>> results;
    std::map<std::string, std::uint32_t> textures; // texture key → GUI texture (0 without GL)
    std::set<std::string> pending;
    // The screen.
    bool open = false;
    bool in_theme = false;
    std::uint32_t theme = 0;
    std::optional<std::pair<LibraryPlate, std::string>> selected;
    // A colour-in page on its way.
    std::optional<net::NetJob<PageResult>> page_job;
};

// The thumbnail, or none while it is being drawn (the request then goes out once).
std::optional<std::uint32_t> plate_texture(LibraryState& state, const ui::Repaint& repaint,
                                           const LibraryPlate& plate, std::uint32_t size);
// Takes every finished thumbnail; once per frame while the library is shown.
void receive_rendered_plates(LibraryState& state);
// Whether a requested thumbnail has not arrived yet.
bool renders_pending(const LibraryState& state);
// Waits until every requested thumbnail has arrived (tests and benchmarks).
void wait_for_renders(LibraryState& state, std::chrono::milliseconds most);

// ---- Screens

enum class PlateMode : std::uint8_t { ColourIn = 0, PaintByNumbers = 1 };
struct PlateChoice {
    LibraryPlate plate;
    PlateMode mode = PlateMode::ColourIn;
};
struct ListAnswer {
    bool close = false;
    std::optional<PlateChoice> choice;
};

ui::Response tab_pill(std::string_view label, bool selected);
ui::Response tile_button(std::optional<std::uint32_t> texture, float width, float height, float radius);
void section_caption(std::string_view text);
void plate_card(std::optional<std::uint32_t> texture, float height, std::optional<PlateChoice>& choice,
                const LibraryPlate& plate);

// Columns and tile width of a grid for W points.
struct Grid {
    std::size_t columns = 2;
    float tile = 0.0f;
};
Grid theme_grid(float w);
Grid plate_grid(float w);

ListAnswer library_list(ui::Rect screen, main_::App& app);
// Carries out a choice (the library is closed already).
void run_choice(main_::App& app, const PlateChoice& choice);
// Collects the colour-in page; every frame, shown or not.
void poll_page(main_::App& app);
// The per-frame step.
void library_frame(main_::App& app);

} // namespace library
