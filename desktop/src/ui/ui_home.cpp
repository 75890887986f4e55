// The gallery of drawings: the touch layout's full-window home screen and the classic
// layout's "Openen" window, their filter, order and grid, and the thumbnails they show.
#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "build_info.h"
#include "i18n.h"
#include "kit.h"
#include "store.h"
#include "textcase.h"
#include "ui.h"
#include "ui_home.h"
#include "uitext.h"
#include "utf8.h"

namespace ui {

namespace fs = std::filesystem;

// ---- The open state

OpenHome::OpenHome() = default;
OpenHome::~OpenHome() = default;
OpenHome::OpenHome(OpenHome&&) noexcept = default;
OpenHome& OpenHome::operator=(OpenHome&&) noexcept = default;

// An existing state is assigned in place, so references to it stay valid and now see the new
// contents; a new object is made just when there was none.
OpenHome& OpenHome::operator=(HomeState&& state) {
    if (state_)
        *state_ = std::move(state);
    else
        state_ = std::make_unique<HomeState>(std::move(state));
    return *this;
}

// The returned reference holds until the next emplace() or reset(); a plain assignment keeps the
// same object.
HomeState& OpenHome::emplace() {
    // The open state goes before the fresh one is made, as an optional's would.
    state_.reset();
    state_ = std::make_unique<HomeState>();
    return *state_;
}

// Ending the state also ends its ThumbnailCache, whose Impl joins its worker, so this can wait for
// a thumbnail that is still being read.
void OpenHome::reset() {
    state_.reset();
}

// ---- Filter and order

std::string_view sort_label(HomeSort sort) {
    // The label names the order now in force, not the one a click would bring. Edited leaves the
    // switch and shares the final return, so a value outside the enum gets that label too.
    switch (sort) {
    case HomeSort::Name:
        return uitext::nl("⇅ Naam");
    case HomeSort::Size:
        return uitext::nl("⇅ Formaat");
    case HomeSort::Edited:
        break;
    }
    return uitext::nl("⇅ Bewerkt");
}

HomeSort next_sort(HomeSort sort) {
    // Steps through the underlying values 0, 1, 2 and back to 0, so from 2 it computes 3 % 3 = 0.
    // The 3 is the number of orders: a new HomeSort value needs it raised, or the cycle will skip
    // that value.
    return static_cast<HomeSort>((static_cast<std::uint8_t>(sort) + 1) % 3);
}

// Just the name is lower-cased here; key is compared as it comes, so the caller must pass it in
// lower case. An empty key matches everything. The result is a copy, which leaves the caller's
// list and its order alone.
std::vector<docs::DocEntry> matching_drawings(std::span<const docs::DocEntry> entries, std::string_view key) {
    std::vector<docs::DocEntry> out;
    for (const docs::DocEntry& e : entries)
        if (key.empty() || textcase::lower(e.name).find(key) != std::string::npos) out.push_back(e);
    return out;
}

void sort_drawings(std::vector<docs::DocEntry>& entries, HomeSort sort) {
    switch (sort) {
    case HomeSort::Edited:
        // Newest first. The sort is stable, so drawings with the same time keep the order they
        // came in.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.modified_ms > b.modified_ms; });
        break;
    case HomeSort::Name: {
        // Lower-cased once per entry, not once per comparison.
        std::vector<std::pair<std::string, docs::DocEntry>> keyed;
        keyed.reserve(entries.size());
        // Lower-casing and moving the same entry in one call works because std::move is just a
        // cast: the entry is really moved inside emplace_back, after its name has been read.
        for (auto& e : entries)
            keyed.emplace_back(textcase::lower(e.name), std::move(e));
        // The comparison is by UTF-8 bytes, not by a language's alphabet: "Boom" and "boom" are
        // equal and keep their order, while "é" sorts after "z".
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            entries[i] = std::move(keyed[i].second);
        break;
    }
    case HomeSort::Size:
        // Largest pixel count first. The product is taken in 64 bits, since 70000 × 70000 is 4.9
        // billion and would wrap in 32. A 200 × 100 and a 100 × 200 drawing count as equal and
        // keep their order.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::uint64_t{a.width} * a.height > std::uint64_t{b.width} * b.height;
        });
        break;
    }
}

std::size_t gallery_columns(float screen_width) {
    // One column per full 240 units, held between 3 and 5: a width of 1000 gives 4, 1200 or more
    // gives 5, and anything under 960 gives 3. The clamp at zero keeps a negative width out of the
    // unsigned cast.
    const auto n = static_cast<std::size_t>(std::max(0.0f, std::floor(screen_width / 240.0f)));
    return n < 4 ? 3 : std::min<std::size_t>(n, 5);
}

float gallery_card_width(float available, std::size_t columns) {
    // Zero columns counts as one, so the division below can't be by zero.
    const float c = static_cast<float>(std::max<std::size_t>(columns, 1));
    // What is left after the gaps of 16 between cards is shared out and rounded down, so a row
    // never outgrows the space: 960 wide with 4 columns gives (960 - 48) / 4 = 228. The floor of 1
    // keeps tiny windows from producing an empty or negative card.
    return std::max(1.0f, std::floor((available - 16.0f * (c - 1.0f)) / c));
}

std::string card_detail(const docs::DocEntry& e, std::uint64_t now_ms) {
    return "✏️ " + time_ago(e.modified_ms, now_ms) + "  ·  " + std::to_string(e.width) + " × " +
           std::to_string(e.height);
}

bool same_folder(const fs::path& a, const fs::path& b) {
    // Compares spelling alone, without touching the disk: "a/./b" equals "a/b", but a symbolic
    // link and its target differ.
    return a.lexically_normal() == b.lexically_normal();
}

// ---- Thumbnails

namespace {

// A thumbnail let go of in a frame may still be named by that frame's draw lists.
void release(std::uint32_t texture) {
    retire_texture(texture);
}

} // namespace

// A folder travels from find() through asked and queue to the worker, comes back in done, and ends
// in decided when poll() has made its texture. Shared is what both threads touch and is guarded by
// its lock. The other members belong to the thread that calls the cache's methods and are used
// without a lock, so those calls must stay on one thread.
struct ThumbnailCache::Impl {
    // What the worker shares with the frame.
    struct Shared {
        std::mutex lock;
        // wake tells the worker that there is work or that it must stop; idle tells wait_idle()
        // that the queue has run empty.
        std::condition_variable wake, idle;
        std::deque<fs::path> queue;
        // Results waiting for poll(). An empty image is a result too: it means the folder yielded
        // no thumbnail.
        std::vector<std::pair<fs::path, std::optional<RgbaImage>>> done;
        // Raised by clear(), so that a load begun before it can be recognised and dropped.
        std::uint64_t generation = 0;
        // busy covers the time in which a folder has left the queue but its result is not yet in
        // done; without it an empty queue would look like finished work.
        bool busy = false, stop = false;
        std::optional<Repaint> repaint;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread worker;
    // Three cases: no entry means not known yet, an empty optional means there is no thumbnail,
    // and a value owns a texture that must be released before it is dropped.
    std::map<fs::path, std::optional<Thumbnail>> decided;
    // Folders requested through find() whose result poll() has not taken yet. It keeps a card that
    // is drawn again in each frame from queueing its folder again.
    std::set<fs::path> asked;
    std::map<fs::path, std::uint64_t> live; // folders showing the open drawing itself

    // Takes its own share of Shared and never sees Impl, so textures and the maps stay out of this
    // thread's reach.
    static void work(std::shared_ptr<Shared> s) {
        // Linux allows 15 characters plus the terminator for a thread name; a longer one is
        // refused.
        pthread_setname_np(pthread_self(), "dabo-miniatuur");
        std::unique_lock guard(s->lock);
        for (;;) {
            // The condition is tested before sleeping, so a folder queued before the worker got
            // here is not missed.
            s->wake.wait(guard, [&] { return s->stop || !s->queue.empty(); });
            // Stop comes before the queue: folders still waiting are left unread, so closing
            // doesn't wait for a long list.
            if (s->stop) return;
            fs::path folder = std::move(s->queue.front());
            s->queue.pop_front();
            // Read while the lock is still held, so it belongs to the same moment as the folder
            // taken from the queue.
            const std::uint64_t generation = s->generation;
            s->busy = true;
            // The file is read without the lock; otherwise find() and poll() would stall a frame
            // for as long as the disk takes.
            guard.unlock();
            std::optional<RgbaImage> image = docs::load_thumb(folder);
            guard.lock();
            s->busy = false;
            // If clear() ran during the load, the generation has moved on, say from 3 to 4, and
            // the image is dropped instead of turning up in the emptied cache.
            if (generation == s->generation) s->done.emplace_back(std::move(folder), std::move(image));
            // Copied under the lock because poll() may replace it at any time. It is empty until
            // the first poll(), and then no frame is requested.
            const std::optional<Repaint> repaint = s->repaint;
            if (s->queue.empty()) s->idle.notify_all();
            if (repaint) {
                // The request runs without the lock, so whatever it does cannot block on, or be
                // blocked by, a frame that is using Shared.
                guard.unlock();
                repaint->request();
                guard.lock();
            }
        }
    }

    ~Impl() {
        // The thread starts with the first request in find(), so a cache that saw nothing but
        // put_live() has none to stop.
        if (worker.joinable()) {
            {
                // stop is set under the lock: set without it, it could fall between the worker's
                // test and its sleep, and the wake-up would be lost and join() would hang.
                std::lock_guard guard(shared->lock);
                shared->stop = true;
            }
            shared->wake.notify_all();
            // Waits out a load that is in progress. Destroying a thread that is still joinable
            // would end the program.
            worker.join();
        }
        for (const auto& [folder, thumb] : decided)
            if (thumb) release(thumb->texture);
    }
};

ThumbnailCache::ThumbnailCache() = default;
// These members are defined below Impl because destroying or replacing the pointer to it needs the
// complete type.
ThumbnailCache::~ThumbnailCache() = default;
ThumbnailCache::ThumbnailCache(ThumbnailCache&&) noexcept = default;
ThumbnailCache& ThumbnailCache::operator=(ThumbnailCache&&) noexcept = default;

// Run once per frame: it hands the worker the means to ask for a new frame, and turns at most
// `most` finished images into textures, so a burst is spread out. With 10 ready and a limit of 4,
// three frames take 4, 4 and 2.
void ThumbnailCache::poll(const Repaint& repaint, std::size_t most) {
    if (!impl_) return;
    std::vector<std::pair<fs::path, std::optional<RgbaImage>>> ready;
    {
        std::lock_guard guard(impl_->shared->lock);
        impl_->shared->repaint = repaint;
        auto& done = impl_->shared->done;
        const std::size_t n = std::min(most, done.size());
        // Moved out under the lock and uploaded after it, so the worker doesn't wait for the
        // texture work.
        ready.assign(std::make_move_iterator(done.begin()), std::make_move_iterator(done.begin() + n));
        done.erase(done.begin(), done.begin() + n);
        // The rest comes in the next frame.
        if (!done.empty()) repaint.request();
    }
    for (auto& [folder, image] : ready) {
        // Done first, also for a result that is dropped below; otherwise loading() would stay true
        // for this folder.
        impl_->asked.erase(folder);
        if (impl_->live.contains(folder)) continue; // the file is older than the drawing
        std::optional<Thumbnail> thumb;
        // Without an image the empty value is stored all the same. That makes find() answer
        // Missing and keeps it from asking for the folder again until clear().
        if (image)
            thumb = Thumbnail{new_rgba_texture(image->width, image->height, image->pixels.data()),
                              image->width, image->height};
        impl_->decided[folder] = thumb;
    }
}

// Never waits: it answers from decided, or queues the folder once and returns a default Lookup
// until poll() has brought the result. The thumb pointer refers into decided, whose nodes don't
// move, so it holds until clear() or the end of the cache.
ThumbnailCache::Lookup ThumbnailCache::find(const fs::path& folder) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    if (const auto it = impl_->decided.find(folder); it != impl_->decided.end())
        return it->second ? Lookup{State::Ready, &*it->second} : Lookup{State::Missing, nullptr};
    // insert() reports false for a folder that is already on its way, and then nothing is queued.
    if (impl_->asked.insert(folder).second) {
        {
            std::lock_guard guard(impl_->shared->lock);
            impl_->shared->queue.push_back(folder);
        }
        // The thread is started by the first request and then kept, also across clear().
        if (!impl_->worker.joinable()) impl_->worker = std::thread(Impl::work, impl_->shared);
        impl_->shared->wake.notify_one();
    }
    return {};
}

// Shows the open drawing's own pixels in place of its file. They must hold a complete width ×
// height RGBA image, since just the pointer is passed on. The stamp is kept unread for the caller
// to get back from live_stamp(), and the live mark makes poll() drop a file image that arrives
// later.
void ThumbnailCache::put_live(const fs::path& folder, std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels, std::uint64_t stamp) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    // The map entry is about to be overwritten, and with it the last hold on the old texture.
    if (const auto it = impl_->decided.find(folder); it != impl_->decided.end() && it->second)
        release(it->second->texture);
    impl_->decided[folder] = Thumbnail{new_rgba_texture(width, height, pixels.data()), width, height};
    impl_->live[folder] = stamp;
}

// Empty for a folder that has no live thumbnail, including one whose thumbnail came from its file.
std::optional<std::uint64_t> ThumbnailCache::live_stamp(const fs::path& folder) const {
    if (!impl_) return std::nullopt;
    const auto it = impl_->live.find(folder);
    return it == impl_->live.end() ? std::nullopt : std::optional(it->second);
}

// Forgets everything, so that the next find() reads each folder anew. The worker is not stopped or
// waited for; the raised generation takes care of a load it is busy with.
void ThumbnailCache::clear() {
    if (!impl_) return;
    {
        std::lock_guard guard(impl_->shared->lock);
        // Raised in the same locked step that empties queue and done, so no old result can slip in
        // between.
        ++impl_->shared->generation;
        impl_->shared->queue.clear();
        impl_->shared->done.clear();
    }
    for (const auto& [folder, thumb] : impl_->decided)
        if (thumb) release(thumb->texture);
    impl_->decided.clear();
    impl_->asked.clear();
    impl_->live.clear();
}

// Returns when the worker has nothing left to do. The results may then still lie in done, so a
// poll() must follow before find() can return them.
void ThumbnailCache::wait_idle() {
    if (!impl_) return;
    std::unique_lock guard(impl_->shared->lock);
    impl_->shared->idle.wait(guard, [&] { return impl_->shared->queue.empty() && !impl_->shared->busy; });
}

// Stays true until poll() has taken the results, not just until the worker has finished.
bool ThumbnailCache::loading() const {
    return impl_ && !impl_->asked.empty();
}

std::size_t ThumbnailCache::entries() const {
    if (!impl_) return 0;
    // A live thumbnail's folder may still be on its way from the worker as well.
    return impl_->decided.size() +
           static_cast<std::size_t>(std::ranges::count_if(
               impl_->asked, [&](const fs::path& f) { return !impl_->decided.contains(f); }));
}

// ---- Drawing helpers

namespace {

Premul pick(std::uint32_t dark, std::uint32_t light) {
    return opaque(is_dark() ? dark : light);
}

ImFont* font_of(FontSpec f) {
    return font(f.family, f.size).first;
}

void paint(ImDrawList* dl, FontSpec f, ImVec2 pos, Premul colour, std::string_view text) {
    // Kept in a local because AddText is given pointers into it.
    const std::string shown = kit::drawable(text);
    dl->AddText(font_of(f), f.size, pos, straight(colour), shown.c_str(), shown.c_str() + shown.size());
}

// The text cut to `width` with "…" at the end; unchanged when it fits.
std::string fitted(FontSpec f, const std::string& text, float width, bool& cut) {
    cut = false;
    if (text_size(f, text).x <= width) return text;
    cut = true;
    // The byte offset after each character, so that a cut never falls inside a UTF-8 sequence. A
    // step of at least 1 guarantees progress, and the min keeps a damaged ending within the text.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        at += std::max<std::size_t>(1, utf8::decode(text, at).size);
        ends.push_back(std::min(at, text.size()));
    }
    // Binary search for the most characters that fit together with the "…". Up to lo is known to
    // fit, beyond hi is known not to. With 5 characters it tries 3; if that fits it tries 4; if
    // that doesn't, 3 remains.
    std::size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        // Rounded up, so that lo = mid always moves on; rounded down, lo = 3 and hi = 4 would loop
        // forever.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (text_size(f, text.substr(0, ends[mid - 1]) + "…").x <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // When not even one character fits, the "…" stands alone, even if it is wider than the space
    // itself.
    return (lo == 0 ? std::string() : text.substr(0, ends[lo - 1])) + "…";
}

// A filled rounded box whose fill darkens while hovered (each channel × 0.92).
Premul hovered(Premul c, bool on) {
    if (!on) return c;
    auto m = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 0.92f + 0.5f); };
    // Alpha shrinks along with the colours, which keeps the result premultiplied: no channel ends
    // up above its alpha. A full 255 becomes 235.
    return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

// Everything is laid out by screen position; a row's items are centred on its middle.
Response home_pill(ImVec2 at, float row_h, std::string_view text, bool primary, bool enabled = true) {
    const FontSpec f = medium_font(16.0f);
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    const ImVec2 size(ts.x + 36.0f, ts.y + 24.0f);
    // Centred in the row: a pill of 44 in a row of 52 starts 4 lower.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (row_h - size.y) * 0.5f));
    const Response r = kit::sense("##pil", size, enabled);
    Premul fill = hovered(primary ? text_color() : raised_color(), enabled && r.hovered);
    Premul ink = primary ? on_accent_color() : text_color();
    if (!enabled) {
        fill = pill_disabled(fill);
        ink = pill_disabled(ink);
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, straight(fill), 20.0f);
    const ImVec2 c = r.rect.centre();
    paint(dl, f, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), ink, t);
    return r;
}

float pill_width(std::string_view text) {
    // Must use the same font and the same 36 of padding as home_pill(), because the top bar
    // reserves its space with this width before the pill is drawn.
    return text_size(medium_font(16.0f), i18n::tr(text)).x + 36.0f;
}

float icon_width(std::string_view symbol) {
    // At least 44 wide, so that a narrow symbol still gives a button that is easy to hit.
    return std::max(text_size({Family::Proportional, 20.0f}, symbol).x + 20.0f, 44.0f);
}

Response icon_button(ImVec2 at, float row_h, std::string_view symbol, std::string_view tooltip,
                     bool enabled = true) {
    const FontSpec f{Family::Proportional, 20.0f};
    const ImVec2 ts = text_size(f, symbol);
    const ImVec2 size(icon_width(symbol), 44.0f);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (row_h - size.y) * 0.5f));
    const Response r = kit::sense("##symbool", size, enabled);
    const Premul fill = hovered(raised_color(), enabled && r.hovered);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, straight(enabled ? fill : pill_disabled(fill)), 16.0f);
    const ImVec2 c = r.rect.centre();
    paint(dl, f, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
          enabled ? text_color() : pill_disabled(text_color()), symbol);
    if (r.hovered && !tooltip.empty()) hover_tip(i18n::tr(tooltip));
    return r;
}

// A frameless button of a menu, as wide as the menu.
bool plain_button(ImVec2 at, float width, std::string_view text, float size) {
    const FontSpec f{Family::Proportional, size};
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    ImGui::SetCursorScreenPos(at);
    // The padding of 12 is 6 on either side of the text; the menus that use this button add the
    // same 12 when they measure their width.
    const Response r = kit::sense("##menu", ImVec2(width, ts.y + 12.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered) dl->AddRectFilled(r.rect.min, r.rect.max, straight(hover_wash()), 6.0f);
    paint(dl, f, ImVec2(at.x + 6.0f, r.rect.centre().y - ts.y * 0.5f), text_color(), t);
    return r.clicked;
}

void draw_fitted_texture(ImDrawList* dl, const Thumbnail& t, Rect box) {
    // A zero size would make the scale below a division by zero.
    if (t.texture == 0 || t.width == 0 || t.height == 0 || box.empty()) return;
    // The smaller ratio lets the whole image fit and keeps its shape: 340 × 128 in a box of 170 ×
    // 128 scales by 0.5 to 170 × 64, centred with a strip of 32 above and below.
    const float scale =
        std::min(box.width() / static_cast<float>(t.width), box.height() / static_cast<float>(t.height));
    const ImVec2 size(t.width * scale, t.height * scale);
    const ImVec2 c = box.centre();
    const ImVec2 a(c.x - size.x * 0.5f, c.y - size.y * 0.5f);
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.texture)), a,
                 ImVec2(a.x + size.x, a.y + size.y));
}

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which would become a huge number when made
    // unsigned; it counts as 0 instead.
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
}

struct CardMenu {
    fs::path folder;
    ImVec2 at;
};

// One card of the grid; its "⋮" button's corner when its menu is open.
std::optional<CardMenu> gallery_card(const docs::DocEntry& e, ImVec2 at, float w, HomeState& home,
                                     const std::optional<fs::path>& current, HomeAnswers& answers,
                                     std::uint64_t now) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Sets this card's controls apart from those of the other cards. The path is used rather than
    // the position, so an identity stays with its drawing when the filter or order changes.
    ImGui::PushID(e.path.string().c_str());
    ImGui::SetCursorScreenPos(at);
    const Response box = kit::sense("##bild", ImVec2(w, 0.75f * w), true);
    dl->AddRectFilled(box.rect.min, box.rect.max, straight(raised_color()), 10.0f);
    // Asking is what starts the load, so just the cards that are laid out have their thumbnails
    // read. Until there is one, the plain box shows.
    const ThumbnailCache::Lookup look = home.thumbs.find(e.path);
    if (look.state == ThumbnailCache::State::Ready)
        draw_fitted_texture(dl, *look.thumb,
                            {ImVec2(box.rect.min.x + 4.0f, box.rect.min.y + 4.0f),
                             ImVec2(box.rect.max.x - 4.0f, box.rect.max.y - 4.0f)});
    // The open drawing's outline takes precedence over the hover outline. Both are inset by half
    // their thickness, 1.5 for 3 and 0.75 for 1.5, so the line stays inside the box.
    if (current && same_folder(*current, e.path))
        dl->AddRect(ImVec2(box.rect.min.x + 1.5f, box.rect.min.y + 1.5f),
                    ImVec2(box.rect.max.x - 1.5f, box.rect.max.y - 1.5f), straight(accent_color()), 10.0f, 0,
                    3.0f);
    else if (box.hovered)
        dl->AddRect(ImVec2(box.rect.min.x + 0.75f, box.rect.min.y + 0.75f),
                    ImVec2(box.rect.max.x - 0.75f, box.rect.max.y - 0.75f), straight(grey_color()), 10.0f, 0,
                    1.5f);
    if (box.clicked) answers.open = e.path;

    // Caption: name and detail, then the menu button.
    const float top = box.rect.max.y + 6.0f;
    // Leaves 44 for the menu button and 4 between it and the text.
    const float text_w = std::max(1.0f, w - 48.0f);
    const FontSpec nf{Family::Proportional, 14.0f}, df{Family::Proportional, 11.0f};
    const std::string name = i18n::tr(e.name), detail = card_detail(e, now);
    bool name_cut = false, detail_cut = false;
    const std::string shown_name = fitted(nf, name, text_w, name_cut);
    const std::string shown_detail = fitted(df, detail, text_w, detail_cut);
    // Measured on a fixed sample, so the detail line sits at the same height whatever characters
    // the name has.
    const float name_h = text_size(nf, "Ag").y;
    paint(dl, nf, ImVec2(at.x, top + 2.0f), text_color(), shown_name);
    paint(dl, df, ImVec2(at.x, top + 4.0f + name_h), grey_color(), shown_detail);
    ImGui::SetCursorScreenPos(ImVec2(at.x, top));
    const Response texts = kit::sense("##tekst", ImVec2(text_w, 40.0f), false);
    // The full text is offered as a tip just for a line that was cut; the pointer's height decides
    // which of the two lines it is over.
    if (texts.hovered && (name_cut || detail_cut)) {
        const bool over_name = ImGui::GetIO().MousePos.y < top + 2.0f + name_h;
        if (over_name && name_cut) hover_tip(kit::drawable(name));
        if (!over_name && detail_cut) hover_tip(kit::drawable(detail));
    }
    ImGui::SetCursorScreenPos(ImVec2(at.x + w - 44.0f, top));
    const Response dots = kit::sense("##menu", ImVec2(44.0f, 40.0f), true);
    const FontSpec mf = medium_font(20.0f);
    const ImVec2 ms = text_size(mf, "⋮");
    if (dots.hovered) dl->AddRectFilled(dots.rect.min, dots.rect.max, straight(hover_wash()), 8.0f);
    paint(dl, mf, ImVec2(dots.rect.centre().x - ms.x * 0.5f, dots.rect.centre().y - ms.y * 0.5f),
          text_color(), "⋮");
    if (dots.clicked) {
        // A second click on the same card closes its menu; a click on another card moves the menu
        // there, since menu_for holds one folder.
        if (home.menu_for && same_folder(*home.menu_for, e.path))
            home.menu_for.reset();
        else
            home.menu_for = e.path;
    }
    ImGui::PopID();
    // Tested after the click, so the menu appears in the same frame. A card scrolled out of view
    // isn't laid out and returns nothing, so its menu disappears with it while menu_for stays set.
    if (home.menu_for && same_folder(*home.menu_for, e.path))
        return CardMenu{e.path, ImVec2(dots.rect.min.x, dots.rect.max.y)};
    return std::nullopt;
}

FrameStyle menu_frame(float rounding, float margin) {
    FrameStyle f;
    f.fill = background_color();
    f.rounding = rounding;
    f.margin_side = f.margin_top = f.margin_bottom = margin;
    f.outline = 1.0f;
    f.outline_color = hover_wash();
    return f;
}

void card_menu(const CardMenu& menu, HomeAnswers& answers) {
    Area a;
    a.id = id_pair("galerij-menu", menu.folder.string());
    a.layer = Layer::Tooltip;
    a.pos = menu.at;
    a.frame = menu_frame(12.0f, 6.0f);
    begin_area(a);
    // As wide as the longer of the two translated labels plus the button's padding, with a minimum
    // of 160.
    const float w = std::max({160.0f, text_size({Family::Proportional, 15.0f}, i18n::tr("Openen")).x + 12.0f,
                              text_size({Family::Proportional, 15.0f}, i18n::tr("Dupliceren")).x + 12.0f});
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (plain_button(at, w, "Openen", 15.0f)) answers.open = menu.folder;
    // The first button moved the cursor down; its height is taken from there, while x stays that
    // of the menu.
    if (plain_button(ImVec2(at.x, ImGui::GetCursorScreenPos().y), w, "Dupliceren", 15.0f))
        answers.duplicate = menu.folder;
    end_area();
}

} // namespace

// ---- Home screen

void home_screen(Rect s, bool drawing_open, HomeState& home, bool fullscreen,
                 const std::optional<fs::path>& current, HomeAnswers& answers) {
    // The screen is laid out from top to bottom with y as the running position: each part draws at
    // y and then adds its own height, so an open folder menu pushes the search row and grid down.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(s.min, s.max, straight(pick(0x1C1A17, 0xF7F3EC)));
    const float left = s.min.x + 20.0f, right = s.max.x - 20.0f;
    const float A = std::max(1.0f, right - left);
    float y = s.min.y + 18.0f;

    // Top bar.
    const FontSpec title_font = serif_font(28.0f), version_font{Family::Proportional, 11.0f};
    const std::string version = i18n::trf("versie %1$s", build_info::VERSION_NAME);
    const ImVec2 title_size = text_size(title_font, "Brimlet"),
                 version_size = text_size(version_font, version);
    const float row_h = std::max(44.0f, title_size.y + version_size.y);
    float x = left + 4.0f;
    if (drawing_open) {
        if (icon_button(ImVec2(x, y), row_h, "‹", "Terug naar de tekening (Esc)").clicked)
            answers.close = true;
        x += icon_width("‹") + 6.0f;
    }
    const float mid = y + row_h * 0.5f;
    dl->AddRectFilled(ImVec2(x, mid - 11.0f), ImVec2(x + 22.0f, mid + 11.0f), straight(accent_color()), 6.0f);
    x += 22.0f + 12.0f;
    const float block_top = mid - (title_size.y + version_size.y) * 0.5f;
    paint(dl, title_font, ImVec2(x, block_top), text_color(), "Brimlet");
    paint(dl, version_font, ImVec2(x, block_top + title_size.y), grey_color(), version);

    // The home bar, from the right edge leftwards.
    float r = right;
    // Hands out places from the right edge: with r at 980, a width of 110 and a gap of 10, the
    // item starts at 870 and the next one ends at 860. The order of the calls below is therefore
    // the order on screen from right to left.
    auto place = [&](float w, float gap) {
        r -= w;
        const ImVec2 at(r, y);
        r -= gap;
        return at;
    };
    if (home_pill(place(pill_width("+ Nieuw"), 10.0f), row_h, "+ Nieuw", true).clicked)
        answers.command = "nieuw";
    if (home_pill(place(pill_width("👥 Samen"), 10.0f), row_h, "👥 Samen", false).clicked)
        answers.command = "samen";
    // Asks about the item submitted last, so this must stay directly after the "Samen" pill.
    if (ImGui::IsItemHovered())
        hover_tip(i18n::tr("Samen werken: met anderen tegelijk aan één tekening"));
    if (home_pill(place(pill_width("Spelen"), 10.0f), row_h, "Spelen", false).clicked)
        answers.command = "spelen";
    if (icon_button(place(icon_width("⋯"), 6.0f), row_h, "⋯", "Meer: map, taal, volledig scherm, afsluiten")
            .clicked)
        home.menu_open = !home.menu_open;
    if (icon_button(place(icon_width("💡"), 6.0f), row_h, "💡", "Idee of wens doorgeven").clicked)
        answers.command = "wens";
    if (icon_button(place(icon_width("👤"), 6.0f), row_h, "👤", "Account en synchroniseren").clicked)
        answers.command = "account";
    if (icon_button(place(icon_width("👥"), 6.0f), row_h, "👥", "Vriendengroep").clicked)
        answers.command = "vrienden";
    {
        const FontSpec f = medium_font(14.0f);
        const std::string level(i18n::tr_static(store::level_name()));
        const ImVec2 ts = text_size(f, level);
        const ImVec2 at = place(ts.x + 24.0f, 0.0f);
        ImGui::SetCursorScreenPos(ImVec2(at.x, y + (row_h - 44.0f) * 0.5f));
        const Response chip = kit::sense("##niveau", ImVec2(ts.x + 24.0f, 44.0f), true);
        dl->AddRectFilled(chip.rect.min, chip.rect.max, straight(raised_color()), 16.0f);
        paint(dl, f, ImVec2(chip.rect.centre().x - ts.x * 0.5f, chip.rect.centre().y - ts.y * 0.5f),
              grey_color(), level);
        if (chip.hovered) hover_tip(i18n::tr("Niveau kiezen"));
        if (chip.clicked) answers.command = "niveau";
    }
    y += row_h;

    // The folder menu, right-aligned under the top bar; what follows moves down.
    if (home.menu_open) {
        // Runs parallel to commands: entry i sends command i, so both lists must change together,
        // as must the counts of 5 and the 4 that places the dividing line.
        const std::string_view entries[] = {uitext::nl("Andere map kiezen…"), uitext::nl("Map tonen in Verkenner"), uitext::nl("🌐 Taal"),
                                            fullscreen ? uitext::nl("🗗 Venster (F11)") : uitext::nl("⛶ Volledig scherm (F11)"),
                                            uitext::nl("⏻ Afsluiten (Ctrl+Q)")};
        const std::string_view commands[] = {"map", "verkenner", "taal", "volledig", "afsluiten"};
        const FontSpec f{Family::Proportional, 15.0f};
        float w = 0.0f;
        for (std::string_view e : entries)
            w = std::max(w, text_size(f, i18n::tr(e)).x + 12.0f);
        const float item_h = text_size(f, "Ag").y + 12.0f;
        // Five items, 9 for the dividing line, and 8 of margin above and below.
        const float h = 5.0f * item_h + 9.0f + 16.0f;
        const ImVec2 a(right - w - 16.0f, y), b(right, y + h);
        dl->AddRectFilled(a, b, straight(background_color()), 14.0f);
        dl->AddRect(a, b, straight(hover_wash()), 14.0f, 0, 1.0f);
        float iy = a.y + 8.0f;
        for (std::size_t i = 0; i < 5; ++i) {
            if (i == 4) {
                dl->AddLine(ImVec2(a.x + 8.0f, iy + 4.0f), ImVec2(b.x - 8.0f, iy + 4.0f),
                            straight(hover_wash()));
                iy += 9.0f;
            }
            // plain_button() uses one fixed id, so the index has to tell the items apart.
            ImGui::PushID(static_cast<int>(i));
            if (plain_button(ImVec2(a.x + 8.0f, iy), w, entries[i], 15.0f))
                answers.command = std::string(commands[i]);
            ImGui::PopID();
            iy += item_h;
        }
        y = b.y;
    }

    // Search row.
    y += 10.0f;
    {
        ImGui::SetCursorScreenPos(ImVec2(left, y));
        ImGui::PushFont(font(Family::Proportional, 15.0f).first);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14.0f, 10.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 16.0f);
        // Leaves 44 for the sort button and 16 between it and the field.
        ImGui::SetNextItemWidth(std::max(1.0f, A - 60.0f));
        const std::string hint = kit::drawable(i18n::tr("🔍 Zoeken"));
        kit::text_field("##zoeken", home.query, hint.c_str());
        // Reads the size of the last item, so nothing may be submitted between the field and this
        // line.
        const float field_h = ImGui::GetItemRectSize().y;
        ImGui::PopStyleVar(2);
        ImGui::PopFont();
        const float row = std::max(field_h, 44.0f);
        if (icon_button(ImVec2(right - 44.0f, y), row, "⇅", sort_label(home.sort)).clicked)
            home.sort = next_sort(home.sort);
        y += row;
    }
    y += 10.0f;

    // Worked out after the field and the sort button, so typing or a new order takes effect in
    // this frame. Filtering and sorting work on a copy; home.entries keeps its own order.
    const std::string key = search_key(home.query);
    std::vector<docs::DocEntry> shown = matching_drawings(home.entries, key);
    sort_drawings(shown, home.sort);
    if (shown.empty()) {
        y += 60.0f;
        const FontSpec f{Family::Proportional, 16.0f};
        // An empty key matches everything, so an empty result then means that there are no
        // drawings at all; with a key it means that none match.
        const std::string text =
            i18n::tr(key.empty() ? "Nog geen tekeningen. Tik op + Nieuw om te beginnen." : "Niets gevonden");
        const ImVec2 ts = text_size(f, text);
        paint(dl, f, ImVec2(s.centre().x - ts.x * 0.5f, y), grey_color(), text);
        // ImGui counts submitted items, not cursor moves, towards the size of the content; the
        // small dummy makes the text drawn above count.
        ImGui::SetCursorScreenPos(ImVec2(left, y + ts.y));
        ImGui::Dummy(ImVec2(1.0f, 1.0f));
        return;
    }

    // The grid: only the rows in view are laid out, so a long list costs what a short one does.
    const std::size_t columns = gallery_columns(s.width());
    const float w = gallery_card_width(A, columns);
    const float card_h = 0.75f * w + 52.0f;
    const float row_step = card_h + 18.0f;
    // Rounded up: 10 drawings in 4 columns need (10 + 3) / 4 = 3 rows.
    const std::size_t rows = (shown.size() + columns - 1) / columns;
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    std::optional<CardMenu> menu;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    // Wider than the cards by the scrollbar and 4, so the bar stands beside them. The height is
    // kept above zero because ImGui reads 0 as "the remaining space" and a negative size as a
    // distance from the edge.
    if (ImGui::BeginChild("kaarten",
                          ImVec2(A + ImGui::GetStyle().ScrollbarSize + 4.0f, std::max(1.0f, s.max.y - y)),
                          false)) {
        // Read once, so that the ages on the cards are measured from the same moment.
        const std::uint64_t now = now_ms();
        ImGuiListClipper clipper;
        // With the row height given, the clipper can work out which rows are in view without
        // measuring one; each row must then really advance by row_step.
        clipper.Begin(static_cast<int>(rows), row_step);
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const ImVec2 origin = ImGui::GetCursorScreenPos();
                for (std::size_t c = 0; c < columns; ++c) {
                    const std::size_t i = static_cast<std::size_t>(row) * columns + c;
                    if (i >= shown.size()) break;
                    const ImVec2 at(origin.x + static_cast<float>(c) * (w + 16.0f), origin.y);
                    if (auto m = gallery_card(shown[i], at, w, home, current, answers, now))
                        menu = std::move(m);
                }
                // The cards left the cursor wherever their last control ended. The row goes back
                // to its start and submits one dummy; ImGui adds its item spacing below that, so
                // the spacing is subtracted to advance by row_step exactly.
                ImGui::SetCursorScreenPos(origin);
                ImGui::Dummy(ImVec2(A, row_step - ImGui::GetStyle().ItemSpacing.y));
            }
        }
    }
    // Needed whether or not BeginChild returned true.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Drawn after the grid has closed, as an area of its own, and so not as part of the scrolling
    // child.
    if (menu) card_menu(*menu, answers);
}

// ---- "Openen" window

void open_drawing_window(const fs::path& root, HomeState& home, const std::optional<fs::path>& current,
                         OpenWindowAnswers& answers) {
    // This window lists home.entries as they come: the search text and sort order of the home
    // screen play no part here.
    ImGui::TextDisabled("%s", i18n::trf("Tekeningen in %1$s", root.string()).c_str());
    if (ImGui::Button(i18n::tr("Andere map kiezen…").c_str())) answers.choose_folder = true;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s",
                          i18n::tr("Een .dabo-map elders openen, bijv. gekopieerd van de tablet").c_str());
    const std::string show = i18n::tr("Map tonen in Verkenner"), together = kit::drawable(i18n::tr("👥 Samen werken"));
    same_line_or_wrap(button_width(show));
    if (ImGui::Button(show.c_str())) answers.show_folder = true;
    same_line_or_wrap(button_width(together));
    if (ImGui::Button(together.c_str())) answers.together = true;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "%s", i18n::tr("Samen aan één tekening werken, ook met Brimlet op Android-tablets").c_str());
    ImGui::Separator();
    if (home.entries.empty()) ImGui::TextUnformatted(i18n::tr("Nog geen tekeningen gevonden.").c_str());

    if (!ImGui::BeginChild("tekeningen", ImVec2(0.0f, 0.0f), false)) {
        ImGui::EndChild();
        return;
    }
    const FontSpec nf = medium_font(14.0f), df{Family::Proportional, 12.0f};
    const float name_h = text_size(nf, "Ag").y, detail_h = text_size(df, "Ag").y;
    // The image of 170 × 128 with a margin of 6 around it, then the name and the detail line with
    // 4 and 2 between them. The offsets used for drawing below must add up to the same height.
    const ImVec2 card(170.0f + 12.0f, 6.0f + 128.0f + 4.0f + name_h + 2.0f + detail_h + 6.0f);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float avail = std::max(card.x, ImGui::GetContentRegionAvail().x);
    // n cards need n widths and n - 1 gaps, hence the extra gap added to the space: 760 with a gap
    // of 8 gives 768 / 190, so 4 cards, which take up 752. The maximum with card.x above makes a
    // narrow window show one column.
    const auto per_row =
        std::max<std::size_t>(1, static_cast<std::size_t>((avail + spacing) / (card.x + spacing)));
    const std::size_t rows = (home.entries.size() + per_row - 1) / per_row;
    const std::uint64_t now = now_ms();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    // The cards are real items here, so a row advances by the card plus ImGui's spacing, and that
    // is the height the clipper needs.
    clipper.Begin(static_cast<int>(rows), card.y + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            for (std::size_t c = 0; c < per_row; ++c) {
                const std::size_t i = static_cast<std::size_t>(row) * per_row + c;
                if (i >= home.entries.size()) break;
                const docs::DocEntry& e = home.entries[i];
                if (c > 0) ImGui::SameLine();
                ImGui::PushID(static_cast<int>(i));
                const Response r = kit::sense("##kaart", card, true);
                ImGui::PopID();
                const bool open = current && same_folder(*current, e.path);
                Premul fill = raised_color();
                if (open) {
                    const Premul h = selection_wash();
                    // Halving the four channels of a premultiplied colour gives the same colour at
                    // half the opacity.
                    fill = {static_cast<std::uint8_t>(h.r / 2), static_cast<std::uint8_t>(h.g / 2),
                            static_cast<std::uint8_t>(h.b / 2), static_cast<std::uint8_t>(h.a / 2)};
                }
                dl->AddRectFilled(r.rect.min, r.rect.max, straight(fill), 8.0f);
                if (r.hovered) dl->AddRect(r.rect.min, r.rect.max, straight(grey_color()), 8.0f, 0, 1.0f);
                const ImVec2 t0(r.rect.min.x + 6.0f, r.rect.min.y + 6.0f), t1(t0.x + 170.0f, t0.y + 128.0f);
                // The dark ground stays visible around an image of another shape, and fills the
                // box while there is no thumbnail.
                dl->AddRectFilled(t0, t1, straight(opaque(0x3C3C3C)), 4.0f);
                if (const auto look = home.thumbs.find(e.path); look.state == ThumbnailCache::State::Ready)
                    draw_fitted_texture(dl, *look.thumb, {t0, t1});
                // fitted() requires it, but it isn't read: this window shows no tip for a
                // shortened text.
                bool cut = false;
                paint(dl, nf, ImVec2(t0.x, t1.y + 4.0f), text_color(),
                      fitted(nf, i18n::tr(e.name), 170.0f, cut));
                const std::string detail = std::to_string(e.width) + " × " + std::to_string(e.height) +
                                           "  ·  " + time_ago(e.modified_ms, now);
                paint(dl, df, ImVec2(t0.x, t1.y + 6.0f + name_h), grey_color(),
                      fitted(df, detail, 170.0f, cut));
                if (r.clicked) answers.open = e.path;
            }
        }
    }
    ImGui::EndChild();
}

} // namespace ui
