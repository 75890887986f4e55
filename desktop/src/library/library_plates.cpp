// The plates of the library: seeds, the plates of a theme, the plate of the day, titles, keys,
// drawing a plate, and the two render threads with the texture cache.
#include <pthread.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cfloat>
#include <charconv>

#include "coloring.h"
#include "i18n.h"
#include "library.h"
#include "logging.h"
#include "pbn.h"
#include "pictures.h"

// Picture plates are named by their translated picture name. Generated plates get the theme title
// and a number counted from one, so number 0 shows as 1.
std::string LibraryPlate::title() const {
    // In the language shown: the title names the plate on the screen and in the plate's game.
    if (picture) return pbn::capitalised(i18n::tr(*picture));
    // An index past the table falls back to the last theme, so a bad index gives a wrong title and
    // not a read outside the array.
    const LibraryTheme& t = library::themes()[std::min<std::size_t>(theme, library::THEME_COUNT - 1)];
    return i18n::trf("%1$s %2$s", i18n::tr(t.title), number + 1);
}

namespace library {

// Gives plate n of a theme its fixed seed. The hash runs over UTF-16 units, not bytes, and wraps
// at 32 bits. For "a" it is 97, so plate 0 gets 97 * 1000 + 17 = 97017 and plate 1 gets 7919 more,
// 104936. Changing a constant or a theme id changes the drawings and their texture keys.
std::uint64_t seed_hash(std::string_view text, std::uint64_t n) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::uint32_t h = 0;
    for (std::int32_t i = 0; i < units.length(); ++i)
        h = h * 31u + units.charAt(i);
    return std::uint64_t{h & 0xFFFFFFu} * 1000u + n * 7919u + 17u;
}

// An index outside the table gives an empty list. plate_count repeats the same rule without
// building the list, so the two must change together.
std::vector<LibraryPlate> theme_plates(std::uint32_t theme) {
    std::vector<LibraryPlate> out;
    if (theme >= THEME_COUNT) return out;
    const LibraryTheme& t = themes()[theme];
    if (t.kind >= 0) {
        static constexpr float DETAILS[3] = {0.2f, 0.45f, 0.7f};
        // The detail cycles with the number: plates 0, 1 and 2 get 0.2, 0.45 and 0.7, and plate 3
        // starts again at 0.2.
        for (std::uint32_t n = 0; n < 24; ++n)
            out.push_back({std::nullopt, theme, n, seed_hash(t.id, n), DETAILS[n % 3]});
    } else {
        for (std::uint32_t n = 0; n < t.pictures.size(); ++n)
            out.push_back({std::string(t.pictures[n]), theme, n, 0, 0.5f});
    }
    return out;
}

// The theme changes daily and the plate within it every twelve days. Day 20000 gives 20000 % 12 =
// 8, the animals, and q = 1666; 1666 % 16 = 2 picks "konijn". Day 20004 gives theme 0 with seed
// 20004 * 104729 + 31 = 2094998947. The 12 has to equal the number of themes, and days before the
// epoch count as day 0.
LibraryPlate plate_of_the_day(std::int64_t day) {
    const std::uint64_t d = day < 0 ? 0 : static_cast<std::uint64_t>(day);
    const auto t = static_cast<std::uint32_t>(d % 12);
    const std::uint64_t q = d / 12;
    const LibraryTheme& theme = themes()[t];
    if (theme.kind < 0) return {std::string(theme.pictures[q % theme.pictures.size()]), t, 0, 0, 0.5f};
    return {std::nullopt, t, static_cast<std::uint32_t>(q % 999), d * 104729u + 31u, 0.45f};
}

// The days are whole UTC days since the epoch, so the plate changes at midnight UTC and not at
// local midnight.
LibraryPlate plate_of_the_day(std::chrono::system_clock::time_point now) {
    const auto days = std::chrono::floor<std::chrono::days>(now.time_since_epoch()).count();
    return plate_of_the_day(static_cast<std::int64_t>(days));
}

// Names what is drawn: equal keys mean equal drawings. The plate of day 20004 gives
// "mandala/0/2094998947/0.45". The number is left out because it does not affect the pixels.
std::string plate_key(const LibraryPlate& p) {
    if (p.picture) return *p.picture;
    const LibraryTheme& t = themes()[std::min<std::size_t>(p.theme, THEME_COUNT - 1)];
    char detail[32];
    // Writes the shortest text that reads back as the same float, with a point whatever the
    // locale, so the key is stable. The longest such text fits well within 32 characters.
    const auto end = std::to_chars(detail, detail + sizeof detail, p.detail).ptr;
    return std::string(t.id) + "/" + std::to_string(t.kind) + "/" + std::to_string(p.seed) + "/" +
           std::string(detail, end);
}

// The size belongs to the key because one plate is cached at several heights, such as 220 in the
// grid and 700 in the preview.
std::string texture_key(const LibraryPlate& p, std::uint32_t size) {
    return plate_key(p) + "@" + std::to_string(size);
}

std::size_t plate_count(std::uint32_t theme) {
    if (theme >= THEME_COUNT) return 0;
    const LibraryTheme& t = themes()[theme];
    return t.kind >= 0 ? 24 : t.pictures.size();
}

bool plate_available(const LibraryPlate& p) {
    return !p.picture || pbn::picture_known(*p.picture);
}

// A picture theme counts as soon as one of its names is known; its unknown plates are skipped one
// by one through plate_available.
bool theme_available(std::uint32_t theme) {
    if (theme >= THEME_COUNT) return false;
    const LibraryTheme& t = themes()[theme];
    return t.kind >= 0 ||
           std::ranges::any_of(t.pictures, [](std::string_view n) { return pbn::picture_known(n); });
}

// Returns RGBA with colour premultiplied by alpha: dark lines on a transparent ground. Screen
// tiles need flatten_on_white afterwards.
Page render_plate(const LibraryPlate& p, std::uint32_t height) {
    Page page;
    page.height = height;
    // The width is cut down to whole pixels: a height of 3508 gives 2480, and 220 gives 155.
    page.width = static_cast<std::uint32_t>(static_cast<float>(height) / 1.4142f);
    const LibraryTheme& t = themes()[std::min<std::size_t>(p.theme, THEME_COUNT - 1)];
    if (!p.picture) {
        page.pixels = coloring::coloring_page(static_cast<ColoringKind>(std::max(t.kind, 0)), p.seed,
                                              p.detail, page.width, page.height);
        return page;
    }
    std::optional<pictures::Picture> picture = pictures::find(*p.picture);
    if (!picture) {
        // A picture the catalogue does not hold gives a transparent page.
        page.pixels.assign(std::size_t{page.width} * page.height * 4, 0);
        return page;
    }
    // Its areas left white for the child to colour, centred on the page.
    for (pictures::PictureFill& f : picture->fills) f.c = 0xFFFFFFFF;
    // The box starts inside out, so the first point sets all four sides. If no point comes, x0
    // stays above x1 and the box is set to zero below.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    const auto add = [&](const pictures::Point& q) {
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    };
    for (const auto& line : picture->lines) std::ranges::for_each(line, add);
    for (const auto& fill : picture->fills) std::ranges::for_each(fill.p, add);
    if (x0 > x1) x0 = x1 = y0 = y1 = 0.0f;
    const float w = static_cast<float>(page.width), h = static_cast<float>(page.height);
    const float bw = x1 - x0, bh = y1 - y0;
    // The tighter direction decides. On a page of 155 by 220, a picture of 100 by 100 gets
    // min(133.3 / 100, 176 / 100) = 1.333, which leaves about 10.9 on the left and right. The
    // lower bound of 1 prevents division by zero for a flat or empty picture.
    const float s = std::min(0.86f * w / std::max(bw, 1.0f), 0.8f * h / std::max(bh, 1.0f));
    // The ground must be opaque white here, because the loop below turns white into zero alpha.
    page.pixels.assign(std::size_t{page.width} * page.height * 4, 255);
    pictures::rasterize(page.pixels, page.width, page.height, *picture,
                        pictures::Fit{s, (w - bw * s) / 2.0f - x0 * s, (h - bh * s) / 2.0f - y0 * s},
                        std::min(w, h) / 160.0f, true);
    // The darkness of each pixel becomes the line colour premultiplied by it, as the generated
    // pages are.
    for (std::size_t i = 0; i + 3 < page.pixels.size(); i += 4) {
        std::uint8_t* q = &page.pixels[i];
        // The weights add up to 1000, so white gives 0 and black 255. It has to be computed before
        // q is overwritten. A darkness of 128 becomes (15, 14, 13, 128).
        const std::uint32_t j = 255u - (299u * q[0] + 587u * q[1] + 114u * q[2]) / 1000u;
        q[0] = static_cast<std::uint8_t>(j * 30u / 255u);
        q[1] = static_cast<std::uint8_t>(j * 28u / 255u);
        q[2] = static_cast<std::uint8_t>(j * 26u / 255u);
        q[3] = static_cast<std::uint8_t>(j);
    }
    return page;
}

// Zero means that the limit is not known and gives the full 3508. Limiting the height is enough,
// since a page is narrower than it is high.
std::uint32_t colour_in_height(std::uint32_t texture_limit) {
    return texture_limit == 0 ? 3508u : std::min(3508u, texture_limit);
}

// Expects premultiplied colour, so adding 255 - a is the whole blend: (15, 14, 13, 128) becomes
// (142, 141, 140, 255), and a transparent pixel becomes white. The cap keeps the sum within a
// byte.
void flatten_on_white(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int a = pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(std::min(pixels[i + c] + 255 - a, 255));
        pixels[i + 3] = 255;
    }
}

void plate_render_thread(std::shared_ptr<SharedRequests> requests, Sender<RenderResult> results,
                         ui::Repaint repaint) {
    for (;;) {
        std::optional<RenderRequest> r;
        {
            // The lock covers only the taking of a request. Drawing happens outside it, so both
            // threads can draw at the same time.
            std::lock_guard g(requests->lock);
            r = requests->receiver.receive();
        }
        if (!r) return;
        Page page = render_plate(r->plate, r->size);
        flatten_on_white(page.pixels);
        if (!results.send(RenderResult{std::move(r->key), page.width, page.height, std::move(page.pixels)}))
            return;
        // The repaint comes after the send, so the frame it causes can find the result.
        repaint.request();
    }
}

// Meant to be called every frame: it never waits for a drawing. The first call for a key queues
// it, and later calls return nothing until receive_rendered_plates has stored the texture.
std::optional<std::uint32_t> plate_texture(LibraryState& state, const ui::Repaint& repaint,
                                           const LibraryPlate& plate, std::uint32_t size) {
    const std::string key = texture_key(plate, size);
    if (const auto it = state.textures.find(key); it != state.textures.end()) return it->second;
    if (state.pending.contains(key)) return std::nullopt;
    // The key is not taken out when the texture arrives; renders_pending compares the two
    // collections instead.
    state.pending.insert(key);
    // The channels and threads are made at the first request and then kept for later ones.
    if (!state.requests) {
        auto requests = std::make_shared<Channel<RenderRequest>>();
        auto results = std::make_shared<Channel<RenderResult>>();
        state.requests.emplace(requests);
        state.results.emplace(results);
        auto shared = std::make_shared<SharedRequests>(requests);
        for (int i = 0; i < 2; ++i) {
            try {
                // Each thread gets its own sender and a share in the one receiver, so nothing
                // refers to this function's locals after the detach.
                std::thread([shared, sender = Sender<RenderResult>(results), repaint, i]() mutable {
                    const std::string name = "kleurplaten-" + std::to_string(i);
                    pthread_setname_np(pthread_self(), name.c_str());
                    plate_render_thread(std::move(shared), std::move(sender), std::move(repaint));
                }).detach();
            } catch (const std::system_error& e) {
                logging::warn("Dabo::bibliotheek", std::string("tekenthread starten mislukt: ") + e.what());
            }
        }
    }
    state.requests->send(RenderRequest{key, plate, size});
    return std::nullopt;
}

// Uploads on the calling thread; the render threads hand over pixels and never touch a texture.
void receive_rendered_plates(LibraryState& state) {
    if (!state.results) return;
    while (auto r = state.results->try_receive()) {
        const std::uint32_t texture = ui::new_rgba_texture(r->width, r->height, r->pixels.data());
        auto [it, inserted] = state.textures.try_emplace(r->key, texture);
        // A second result for the same key replaces the first, whose texture is retired so that it
        // does not leak.
        if (!inserted) {
            ui::retire_texture(it->second);
            it->second = texture;
        }
    }
}

bool renders_pending(const LibraryState& state) {
    return !std::ranges::all_of(state.pending,
                                [&](const std::string& k) { return state.textures.contains(k); });
}

// Fetches results itself while waiting, since otherwise the textures would never arrive. It
// returns once nothing is pending or when the time is up.
void wait_for_renders(LibraryState& state, std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
        receive_rendered_plates(state);
        if (!renders_pending(state)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace library
