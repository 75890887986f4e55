// The film of a drawing coming to life: the time-lapse sped up, the layers swaying under a slow
// zoom, and an end card with the title and the watermark; one GIF of 20 frames a second.
#include <algorithm>
#include <cmath>

#include "export.h"
#include "extras.h"
#include "files.h"
#include "gif.h"
#include "i18n.h"
#include "image.h"
#include "layers.h"
#include "utf8.h"

namespace extras {

namespace fs = std::filesystem;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr std::array<float, 3> CARD_WHITE{255.0f, 253.0f, 249.0f};

// The first `n` code points of the text (a broken byte counts as one).
// One frame of the film, opaque RGBA.
void render_frame(std::span<const RgbaImage> layers, FilmSize size, std::array<std::uint8_t, 3> background,
                  std::uint32_t seconds, const FilmCaption& caption, std::uint32_t f, std::vector<float>& acc,
                  std::vector<std::uint8_t>& out) {
    const std::uint32_t W = size.width, H = size.height;
    const std::size_t pixels = std::size_t{W} * H;
    // Frames 0 to motion - 1 show the moving drawing; from frame `motion` on the end card fades in
    // over it.
    const std::uint32_t motion = FILM_FPS * seconds;
    const float t = static_cast<float>(f) / static_cast<float>(FILM_FPS);
    // The zoom grows linearly from 1 to 1.07 and then holds during the end card, because f is
    // capped at `motion`. The max keeps a film of 0 seconds from dividing by zero.
    const float z =
        1.0f + 0.07f * static_cast<float>(std::min(f, motion)) / static_cast<float>(std::max(motion, 1u));
    // The buffer belongs to the caller and is reused from frame to frame; every value is
    // overwritten with the background before anything is blended in.
    acc.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            acc[i * 3 + c] = background[c];
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    for (std::size_t j = 0; j < layers.size(); ++j) {
        const RgbaImage& layer = layers[j];
        // The sampling below indexes each layer with the film's own width and height, so a layer
        // of another size or with too few bytes is skipped.
        if (layer.width != W || layer.height != H || layer.pixels.size() < pixels * 4) continue;
        float dx = 0.0f, dy = 0.0f, k = 1.0f;
        // With several layers the first one only zooms and acts as a still backdrop; a lone layer
        // sways itself. The phase shifts by 1.7 radians per layer so that they move out of step.
        // The shifts are fractions of the frame: in a film 500 pixels wide dx stays within 3
        // pixels.
        if (layers.size() < 2 || j > 0) {
            const float phase = 1.7f * static_cast<float>(j);
            dx = 0.006f * std::sin(0.7f * PI * t + phase);
            dy = 0.01f * std::sin(1.1f * PI * t + 1.3f * phase);
            k = 1.0f + 0.012f * std::sin(0.9f * PI * t + phase);
        }
        const std::uint8_t* src = layer.pixels.data();
        for (std::uint32_t y = 0; y < H; ++y) {
            // Works backwards from the film pixel to the place in the layer it comes from: undo
            // the zoom about the centre, then the shift, then the layer's own scaling. The halves
            // address pixel centres; with z and k at 1 and no shift, v is exactly y.
            const float v = ((static_cast<float>(y) + 0.5f - fh / 2) / z - dy * fh) / k + fh / 2 - 0.5f;
            // Floor and not a plain cast, which would round negative positions towards zero. For v
            // = -0.3 this gives row -1 and fy = 0.7, so row 0 still counts for 0.7 and row -1 is
            // rejected by the tap.
            const float y0f = std::floor(v);
            const float fy = v - y0f;
            const long y0 = static_cast<long>(y0f);
            for (std::uint32_t x = 0; x < W; ++x) {
                const float u = ((static_cast<float>(x) + 0.5f - fw / 2) / z - dx * fw) / k + fw / 2 - 0.5f;
                const float x0f = std::floor(u);
                const float fx = u - x0f;
                const long x0 = static_cast<long>(x0f);
                float s[4] = {0, 0, 0, 0};
                const auto tap = [&](long px, long py, float w) {
                    // Samples outside the layer add nothing, alpha included, so a layer's edge
                    // fades into what lies beneath instead of repeating its border pixels.
                    if (w <= 0.0f || px < 0 || py < 0 || px >= static_cast<long>(W) ||
                        py >= static_cast<long>(H))
                        return;
                    const std::uint8_t* p =
                        src + (static_cast<std::size_t>(py) * W + static_cast<std::size_t>(px)) * 4;
                    for (int c = 0; c < 4; ++c)
                        s[c] += w * static_cast<float>(p[c]);
                };
                tap(x0, y0, (1 - fx) * (1 - fy));
                tap(x0 + 1, y0, fx * (1 - fy));
                tap(x0, y0 + 1, (1 - fx) * fy);
                tap(x0 + 1, y0 + 1, fx * fy);
                if (s[3] <= 0.0f && s[0] <= 0.0f && s[1] <= 0.0f && s[2] <= 0.0f) continue;
                float* o = &acc[(std::size_t{y} * W + x) * 3];
                // The layers hold premultiplied colour, so the sample is added as it is and only
                // what lies beneath is dimmed. With alpha 51 keep is 0.8: a value of 51 over 200
                // gives 51 + 160 = 211.
                const float keep = 1.0f - s[3] / 255.0f;
                for (int c = 0; c < 3; ++c)
                    o[c] = s[c] + o[c] * keep;
            }
        }
    }
    if (f >= motion) {
        // The fade takes 12 frames: 0 on the first end frame, 0.5 six frames later, then 1 for the
        // rest. The band itself stops at 14/17, about 82 percent, so the drawing stays faintly
        // visible through it.
        const float a = std::min(static_cast<float>(f - motion) / 12.0f, 1.0f);
        const float w = a * 14.0f / 17.0f;
        const float band = 0.18f * fh;
        // Title and watermark are drawn together or not at all; if either buffer is too small for
        // the frame, only the pale band appears.
        const bool texts = caption.title.size() >= pixels * 4 && caption.watermark.size() >= pixels * 4;
        for (std::uint32_t y = 0; y < H; ++y) {
            // Only the bottom 18 percent is touched: at a height of 500 that is row 410 and below.
            // Overlay pixels above the band are never read.
            if (static_cast<float>(y) < fh - band) continue;
            for (std::uint32_t x = 0; x < W; ++x) {
                const std::size_t i = std::size_t{y} * W + x;
                float* o = &acc[i * 3];
                for (int c = 0; c < 3; ++c)
                    o[c] = o[c] * (1 - w) + w * CARD_WHITE[c];
                if (!texts) continue;
                for (const std::vector<std::uint8_t>* overlay : {&caption.title, &caption.watermark}) {
                    const std::uint8_t* p = overlay->data() + i * 4;
                    if (p[3] == 0) continue;
                    const float cover = static_cast<float>(p[3]) / 255.0f * a;
                    // The overlay colour is premultiplied too, so it is scaled by the fade alone,
                    // while the background is dimmed by alpha times fade.
                    for (int c = 0; c < 3; ++c)
                        o[c] = o[c] * (1 - cover) + static_cast<float>(p[c]) * a;
                }
            }
        }
    }
    out.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // The clamp comes before the cast, because converting a float outside the byte range is
        // undefined. Fractions are cut off, not rounded.
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = static_cast<std::uint8_t>(std::clamp(acc[i * 3 + c], 0.0f, 255.0f));
        out[i * 4 + 3] = 255;
    }
}

// A recorded frame fitted into the film and laid over the background.
std::optional<std::vector<std::uint8_t>> intro_frame(const fs::path& file, FilmSize size,
                                                     std::array<std::uint8_t, 3> background) {
    const auto img = image::load_image_file(file);
    if (!img) return std::nullopt;
    std::vector<std::uint8_t> px =
        image::fit_into(img->width, img->height, img->pixels, size.width, size.height);
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        // Fills in the background by the share the picture leaves uncovered, again with
        // premultiplied colour: alpha 51 leaves 204, so a white background adds 204. The min stops
        // a sum above 255 from wrapping around.
        const unsigned under = 255u - px[i + 3];
        for (int c = 0; c < 3; ++c)
            px[i + c] = static_cast<std::uint8_t>(std::min(255u, px[i + c] + background[c] * under / 255u));
        px[i + 3] = 255;
    }
    return px;
}

} // namespace

FilmSize film_size(std::uint32_t width, std::uint32_t height) {
    // Only ever shrinks: a drawing whose longest side is twice FILM_LONGEST is halved, a smaller
    // one keeps its size. The 1u avoids dividing by zero for an empty size.
    const double s = std::min(static_cast<double>(FILM_LONGEST) / std::max({width, height, 1u}), 1.0);
    const auto side = [s](std::uint32_t v) {
        // At least 2 pixels, so the short side of a very thin drawing cannot round down to 0.
        return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::lround(v * s)), 2);
    };
    return {side(width), side(height)};
}

std::vector<std::uint32_t> film_layers(const DocMeta& meta) {
    std::vector<std::uint32_t> out;
    for (const LayerMeta& l : meta.layers)
        if (l.visible && !l.mask && !l.private_ && l.opacity > 0.01f) out.push_back(l.id);
    // Above the limit the first layers of the list are dropped; the last FILM_MOST_LAYERS remain
    // in their order.
    if (out.size() > FILM_MOST_LAYERS)
        out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(FILM_MOST_LAYERS));
    return out;
}

std::string film_title(std::string_view name) {
    const std::string t = layers::trimmed(name);
    // The test is on the start of the name, so a numbered "Naamloos 3" gets the general title as
    // well.
    if (t.empty() || t.starts_with("Naamloos")) return "Mijn tekening";
    return utf8::first_chars(name, 28);
}

std::vector<std::size_t> film_intro_frames(std::size_t n) {
    std::vector<std::size_t> out;
    if (n < 4) return out;
    const std::size_t count = std::min(n, FILM_MOST_INTRO);
    // Up to the limit each frame is used. Above it the indices are spread evenly, from 0 for the
    // first k to n - 1 for the last; since n is then larger than the count, no index occurs twice.
    // The division needs FILM_MOST_INTRO to be above 1.
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(n <= FILM_MOST_INTRO ? k : k * (n - 1) / (FILM_MOST_INTRO - 1));
    return out;
}

FilmCaption film_caption(FilmSize size, std::string_view title, std::span<const text::FontEntry> fonts) {
    const float W = static_cast<float>(size.width), H = static_cast<float>(size.height);
    // Must match the band in render_frame, which blends the captions only inside it. At a height
    // of 500 the band is 90, the title size 28.8 and its y 443.12; the watermark gets size 16.2
    // and y 476.33.
    const float band = 0.18f * H;
    FilmCaption out;
    text::TextSpec spec;
    spec.text = std::string(title);
    spec.font = fonts.size() > 1 ? 1 : 0;
    spec.bold = true;
    spec.align = 1;
    spec.size = 0.32f * band;
    spec.colour = 0xFF1E1C1A;
    out.title = text::render_text(spec, fonts, size.width, size.height, W / 2,
                                  H - 0.52f * band - 0.35f * spec.size, W);
    spec.text = "getekend met Brimlet";
    spec.font = 0;
    spec.bold = false;
    spec.size = 0.18f * band;
    spec.colour = 0xFFD2442B;
    out.watermark = text::render_text(spec, fonts, size.width, size.height, W / 2,
                                      H - 0.2f * band - 0.35f * spec.size, W);
    return out;
}

void render_film_frames(std::span<const RgbaImage> layers, FilmSize size,
                        std::array<std::uint8_t, 3> background, std::uint32_t seconds,
                        const FilmCaption& caption, std::vector<std::vector<std::uint8_t>>& out) {
    std::vector<float> acc;
    for (std::uint32_t f = 0; f < FILM_FPS * seconds + FILM_END_FRAMES; ++f) {
        out.emplace_back();
        render_frame(layers, size, background, seconds, caption, f, acc, out.back());
    }
}

FilmResult save_film_job(const FilmRequest& request) {
    const FilmSize size = request.size;
    std::vector<std::vector<std::uint8_t>> intro;
    if (request.drawing_folder) {
        const std::vector<fs::path> frames = export_::list_timelapse_frames(*request.drawing_folder);
        // Recorded frames that cannot be loaded are left out, so the intro may be shorter than the
        // selection.
        for (const std::size_t k : film_intro_frames(frames.size()))
            if (auto px = intro_frame(frames[k], size, request.background)) intro.push_back(std::move(*px));
    }
    // The film frames are rendered twice, for the palette and for the file, so that only one
    // of them is held at a time.
    const std::uint32_t total = FILM_FPS * FILM_MOTION_SECONDS + FILM_END_FRAMES;
    std::vector<std::uint32_t> histogram(gif::HISTOGRAM_SIZE, 0);
    const gif::Histogram counts(histogram.data(), gif::HISTOGRAM_SIZE);
    // Samples the intro for the palette instead of counting it all: 40 frames give step 6 and 7
    // samples. With fewer than 6 frames the division gives 0, and without the max the loop would
    // never advance.
    const std::size_t step = std::max<std::size_t>(intro.size() / 6, 1);
    for (std::size_t i = 0; i < intro.size(); i += step)
        gif::count_colors(counts, intro[i]);
    std::vector<float> acc;
    std::vector<std::uint8_t> frame;
    // One film frame per second is enough for the palette; the full set is rendered further down.
    for (std::uint32_t f = 0; f < total; f += FILM_FPS) {
        render_frame(request.layers, size, request.background, FILM_MOTION_SECONDS, request.caption, f, acc,
                     frame);
        gif::count_colors(counts, frame);
    }
    // The writer takes its palette on construction, so intro and film colours must both have been
    // counted by now.
    GifWriter writer(static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height),
                     gif::build_palette(std::span<const std::uint32_t, gif::HISTOGRAM_SIZE>(
                         histogram.data(), gif::HISTOGRAM_SIZE)),
                     FILM_DELAY);
    for (const auto& px : intro)
        writer.add_frame(px);
    // Frees the intro's pixels before the long second rendering.
    intro.clear();
    for (std::uint32_t f = 0; f < total; ++f) {
        render_frame(request.layers, size, request.background, FILM_MOTION_SECONDS, request.caption, f, acc,
                     frame);
        writer.add_frame(frame);
    }
    const std::vector<std::uint8_t> bytes = std::move(writer).finish();
    if (auto written = files::replace(request.destination, bytes); !written)
        return {i18n::trf("Filmpje bewaren mislukt: %1$s", files::system_text(written.error().error)), false};
    return {i18n::trf("🎬 Filmpje bewaard: %1$s", request.destination.string()), true};
}

} // namespace extras
