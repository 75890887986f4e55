// The time-lapse as one film: an MP4 video through the video writer, or a GIF built in memory
// and written whole; made on a thread of its own that reports through two text slots.
#include <algorithm>
#include <array>
#include <cmath>

#include "export.h"
#include "files.h"
#include "gif.h"
#include "i18n.h"
#include "image.h"

namespace export_ {

namespace fs = std::filesystem;

namespace {

// The error text of a cancelled export, shared by both film makers.
const std::string CANCELLED = "afgebroken";

// The GIF's size for a picture of w x h: scaled to at most 640 on the longer side, each side
// rounded and at least 1; the picture's own size when it is small enough.
std::pair<uint32_t, uint32_t> gif_size(uint32_t w, uint32_t h) {
    // For 1920 x 1080 the factor is 640 / 1920, which gives 640 x 360. The 1 in the maximum
    // prevents a division by zero for an empty picture, and the cap at 1.0 prevents enlarging.
    const double s = std::min(static_cast<double>(FILM_GIF_LONGEST) / std::max({w, h, 1u}), 1.0);
    if (s >= 1.0) return {w, h};
    const auto side = [s](uint32_t v) {
        // A very narrow picture could round to nothing: 5000 x 2 has a factor of 0.128, and its
        // short side of 0.256 becomes 1 instead of 0.
        return std::max<uint32_t>(static_cast<uint32_t>(std::lround(v * s)), 1);
    };
    return {side(w), side(h)};
}

// A picture read and brought to the GIF's size by the rule; none on a read error.
std::optional<RgbaImage> gif_picture(const fs::path& file) {
    auto img = image::load_image_file(file);
    if (!img) return std::nullopt;
    const auto [w, h] = gif_size(img->width, img->height);
    // A picture already at its size is passed on without resampling.
    if (w == img->width && h == img->height) return std::move(*img);
    return RgbaImage{w, h, image::fit_into(img->width, img->height, img->pixels, w, h)};
}

// Returns the number of frames picked, without the repeats held at the end. The frame list must
// not be empty, which make_timelapse_film checks.
std::expected<std::size_t, std::string> make_video(const TimelapseExport& request,
                                                   const std::vector<fs::path>& frames,
                                                   const std::shared_ptr<TextSlot>& progress,
                                                   const std::atomic<bool>& cancel) {
    // Zero seconds gives a target of zero, which pick_timelapse_frames takes as all frames.
    std::vector<std::size_t> selection =
        pick_timelapse_frames(frames.size(), std::size_t{request.seconds} * FILM_VIDEO_FPS);
    const std::size_t m = selection.size();
    // Repeats the last picture so that the film rests on the finished drawing.
    selection.insert(selection.end(), FILM_VIDEO_HOLD, selection.back());
    const auto last = image::load_image_file(frames[selection.back()]);
    if (!last) return std::unexpected(last.error());
    // The last picture sets the size of the film; earlier frames of another size are fitted into
    // it.
    const video::Size size = video::fit_size(last->width, last->height, FILM_VIDEO_LONGEST);
    // Taken before the selection is moved into the frame source on the next line.
    const std::size_t count = selection.size();
    const video::FrameFn source = timelapse_film_frame(std::move(selection), frames, size);
    const auto frame = [&](std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> {
        // Cancelling works by failing the frame asked for, so it takes effect between frames and
        // not during one.
        if (cancel.load()) return std::unexpected(CANCELLED);
        return source(i);
    };
    if (auto written = video::write_mp4(request.destination, size.width, size.height, FILM_VIDEO_FPS, count,
                                        frame, timelapse_film_progress(progress));
        !written)
        return std::unexpected(written.error());
    return m;
}

// Goes through the frames twice: first a sample for the one palette the whole GIF shares, then
// every picked frame. Returns the number of frames added, which is lower than the number picked
// when some were unreadable or of another size.
std::expected<std::size_t, std::string> make_gif(const TimelapseExport& request,
                                                 const std::vector<fs::path>& frames,
                                                 const std::shared_ptr<TextSlot>& progress,
                                                 const std::atomic<bool>& cancel) {
    const std::vector<std::size_t> selection =
        pick_timelapse_frames(frames.size(), std::size_t{request.seconds} * FILM_GIF_FPS);
    const std::size_t m = selection.size();
    // Unlike the other frames, the last one must be readable, because it fixes the size of the
    // GIF.
    const auto reference = image::load_image_file(frames[selection.back()]);
    if (!reference) return std::unexpected(reference.error());
    const auto [w, h] = gif_size(reference->width, reference->height);
    // The GIF format counts its sides in 16 bits.
    if (w > 0xFFFF || h > 0xFFFF) return std::unexpected("te groot voor GIF");
    const auto fits = [w, h](const RgbaImage& img) { return img.width == w && img.height == h; };

    std::vector<uint32_t> histogram(gif::HISTOGRAM_SIZE, 0);
    const std::size_t samples = m < 13 ? m : 12;
    for (std::size_t j = 0; j < samples; ++j) {
        if (cancel.load()) return std::unexpected(CANCELLED);
        // Up to 12 frames are all sampled. Above that, 12 are spread from first to last: with m =
        // 100 the step is 99 / 11, giving 0, 9, 18 and so on to 99.
        const std::size_t at = m < 13 ? j : j * (m - 1) / 11;
        if (const auto img = gif_picture(frames[selection[at]]); img && fits(*img))
            gif::count_colors(gif::Histogram(histogram.data(), gif::HISTOGRAM_SIZE), img->pixels);
    }
    GifWriter writer(static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                     gif::build_palette(std::span<const uint32_t, gif::HISTOGRAM_SIZE>(histogram.data(),
                                                                                       gif::HISTOGRAM_SIZE)),
                     FILM_GIF_DELAY);
    std::size_t written = 0;
    std::optional<RgbaImage> last;
    for (std::size_t y = 0; y < m; ++y) {
        if (cancel.load()) return std::unexpected(CANCELLED);
        if (y % 20 == 0) progress->set(i18n::trf("GIF maken… %1$s%%", y * 100 / m));
        auto img = gif_picture(frames[selection[y]]);
        // An unreadable or differently sized frame is left out and does not fail the film.
        if (!img || !fits(*img)) continue;
        writer.add_frame(img->pixels);
        ++written;
        // Keeps the last frame that was really added, for the hold at the end; the last one picked
        // may have been skipped.
        last = std::move(img);
    }
    if (last)
        for (std::size_t i = 0; i < FILM_GIF_HOLD; ++i)
            writer.add_frame(last->pixels);
    const std::vector<uint8_t> bytes = std::move(writer).finish();
    // The last moment to cancel. The destination is first touched by the replace below, so a
    // cancelled GIF leaves an existing file as it was.
    if (cancel.load()) return std::unexpected(CANCELLED);
    if (auto saved = files::replace(request.destination, bytes); !saved)
        return std::unexpected(files::system_text(saved.error().error));
    return written;
}

} // namespace

void TextSlot::set(std::string text) {
    std::lock_guard guard(lock_);
    text_ = std::move(text);
}

void TextSlot::clear() {
    std::lock_guard guard(lock_);
    text_.reset();
}

// Hands out a copy and leaves the text in place, so it can be polled.
std::optional<std::string> TextSlot::get() const {
    std::lock_guard guard(lock_);
    return text_;
}

// Reads and empties under one lock, so each text is handed out once.
std::optional<std::string> TextSlot::take() {
    std::lock_guard guard(lock_);
    return std::exchange(text_, std::nullopt);
}

// Picks k of n indices, evenly spread and in rising order, with the first and the last included.
// For n = 10 and k = 4 it gives 0, 3, 6, 9. When k is zero or not below n, all are taken.
std::vector<std::size_t> pick_timelapse_frames(std::size_t n, std::size_t k) {
    std::vector<std::size_t> out;
    if (n == 0) return out;
    if (k == 0 || k >= n) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = i;
    } else if (k == 1) {
        // A case of its own, since the formula below would divide by k - 1 = 0. The single frame
        // is the last, the most finished one.
        out.push_back(n - 1);
    } else {
        out.resize(k);
        for (std::size_t i = 0; i < k; ++i)
            out[i] = i * (n - 1) / (k - 1);
    }
    return out;
}

video::FrameFn timelapse_film_frame(std::vector<std::size_t> selection, std::vector<fs::path> frames,
                                    video::Size size) {
    // The last picture converted. Repeats of a picture, as in the hold at the end, then need no
    // new reading. It has no lock, so the source is meant for one thread at a time.
    struct Cache {
        std::optional<std::size_t> picture;
        std::vector<uint8_t> rgb;
    };
    return [selection = std::move(selection), frames = std::move(frames), size,
            cache = std::make_shared<Cache>()](
               std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> {
        if (i >= selection.size() || selection[i] >= frames.size()) return std::unexpected("geen beeldje");
        const std::size_t p = selection[i];
        if (cache->picture == p) return cache->rgb;
        auto img = image::load_image_file(frames[p]);
        if (!img) return std::unexpected(img.error());
        const std::vector<uint8_t> fitted =
            image::fit_into(img->width, img->height, img->pixels, size.width, size.height);
        std::vector<uint8_t> rgb(std::size_t{size.width} * size.height * 3);
        for (std::size_t px = 0, n = rgb.size() / 3; px < n; ++px) {
            // Lays the picture on white: the colours are taken as premultiplied, so the uncovered
            // part of 255 is simply added. With alpha 128 a value of 100 becomes 100 + 127 = 227,
            // and a fully transparent pixel becomes white.
            const unsigned white = 255u - fitted[px * 4 + 3];
            for (int c = 0; c < 3; ++c)
                rgb[px * 3 + c] = static_cast<uint8_t>(std::min(255u, fitted[px * 4 + c] + white));
        }
        cache->picture = p;
        cache->rgb = rgb;
        return rgb;
    };
}

video::ProgressFn timelapse_film_progress(std::shared_ptr<TextSlot> progress) {
    return [progress = std::move(progress), last = std::make_shared<std::optional<uint32_t>>()](float f) {
        const uint32_t percent = f > 0.0f ? static_cast<uint32_t>(f * 100.0f) : 0u;
        // Reports once per step of five percent: 43 and 44 both fall in step 8, and 45 opens step
        // 9. The first call gets through because the stored step is still empty.
        if (*last == percent / 5) return;
        *last = percent / 5;
        progress->set(i18n::trf("Video maken… %1$s%%", percent));
    };
}

std::expected<std::size_t, std::string> make_timelapse_film(const TimelapseExport& request,
                                                            const std::shared_ptr<TextSlot>& progress,
                                                            const std::atomic<bool>& cancel) {
    const std::vector<fs::path> frames = list_timelapse_frames(request.drawing_folder);
    // Both film makers take the last element of their selection, so an empty list must stop here.
    if (frames.empty())
        return std::unexpected(
            i18n::tr("Nog geen time-lapse: teken eerst iets (opnemen staat aan in dit venster)"));
    return request.kind == FilmKind::Video ? make_video(request, frames, progress, cancel)
                                           : make_gif(request, frames, progress, cancel);
}

// Body of the export thread. Everything comes in by value or shared pointer, so the slots and the
// flag stay alive even if their other owner goes first. Failure and cancelling end up as a text in
// the result slot as well.
void timelapse_export_thread(TimelapseExport request, std::shared_ptr<TextSlot> progress,
                             std::shared_ptr<TextSlot> result, ui::Repaint repaint,
                             std::shared_ptr<std::atomic<bool>> cancel) {
    const auto made = make_timelapse_film(request, progress, *cancel);
    std::string message =
        made ? i18n::trn(*made, "Time-lapse bewaard (%1$s beeldje): %2$s", "Time-lapse bewaard (%1$s beeldjes): %2$s",
                         *made, request.destination.string())
             : i18n::trf("Time-lapse maken mislukt: %1$s", made.error());
    // The progress slot is emptied before the result is filled, and the repaint comes last so that
    // the redraw finds both in their final state.
    progress->clear();
    result->set(std::move(message));
    repaint.request();
}

} // namespace export_

namespace export_ {

TimelapseState::~TimelapseState() {
    // A text in the progress slot stands for an export under way; with none there is nothing to
    // wait for.
    if (!progress->get()) return;
    cancel->store(true);
    // The export stops at its next frame; the wait is bounded in case a frame hangs on a slow disk.
    for (int i = 0; i < 500 && progress->get(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace export_
