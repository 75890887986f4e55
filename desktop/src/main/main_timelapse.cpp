// The time-lapse frame of the idle pass: due 0.7 seconds after the last change, postponed while
// the user is busy, taken as a thumbnail in two idle passes (handed to the GPU, then its bytes
// once they are there) and stored on the recorder's thread. The film of the drawing: its
// layers gathered here, the film made on a job.
#include <algorithm>
#include <cmath>

#include "export.h"
#include "extras.h"
#include "image.h"
#include "main.h"
#include "text.h"

namespace main_ {

namespace {

// How soon the idle pass looks again for the bytes of a frame on its way.
constexpr auto FRAME_POLL = std::chrono::milliseconds(4);

} // namespace

bool App::collect_timelapse_frame(bool wait) {
    if (!lapse.pending) return true;
    if (!engine) {
        lapse.pending.reset();
        return true;
    }
    if (!wait && !engine->thumbnail_ready(lapse.pending->thumbnail)) return false;
    auto frame = std::move(*lapse.pending);
    lapse.pending.reset();
    if (auto thumb = engine->take_thumbnail(frame.thumbnail, lapse.writer.spare_pixels()))
        lapse.writer.submit(std::move(frame.folder),
                            RgbaImage{thumb->width, thumb->height, std::move(thumb->pixels)});
    return true;
}

std::optional<Clock::time_point> App::timelapse_step(Clock::time_point t) {
    if (!collect_timelapse_frame(false)) return t + FRAME_POLL;
    auto& deadline = shell.timelapse_deadline;
    if (!deadline) return std::nullopt;
    if (!tool.timelapse) {
        deadline.reset();
        return std::nullopt;
    }
    if (t < *deadline) return deadline;
    if (!open_doc()) return std::nullopt;
    const bool busy = stroke.pending || engine->drawing.stroke || engine->drawing.edit ||
                      gesture.kind != GestureKind::None || input.multi;
    if (busy) {
        deadline = t + std::chrono::milliseconds(700);
        return deadline;
    }
    deadline.reset();
    const auto folder = drawing_folder();
    if (!folder) return std::nullopt;
    auto thumb = engine->start_thumbnail_all_frames(export_::TIMELAPSE_LONGEST);
    if (!thumb) return std::nullopt;
    lapse.pending = export_::TimelapseState::PendingFrame{*folder, std::move(*thumb)};
    return t + FRAME_POLL;
}

} // namespace main_

namespace main_ {

void App::make_layer_film() {
    if (film_job) return;
    apply_open_edit();
    if (!open_doc()) return;
    const DocMeta& meta = engine->drawing.doc->meta;
    // Private layers stay out of everything that is shared.
    const std::vector<std::uint32_t> chosen = extras::film_layers(meta);
    if (chosen.empty()) {
        toast("Teken eerst iets 🙂");
        return;
    }

    extras::FilmRequest request;
    request.size = extras::film_size(meta.width, meta.height);
    if (meta.background_visible)
        for (int c = 0; c < 3; ++c)
            request.background[c] =
                static_cast<std::uint8_t>(std::lround(std::clamp(meta.background[c], 0.0f, 1.0f) * 255.0f));
    const std::string title = extras::film_title(meta.name);
    const std::string name = meta.name;
    request.drawing_folder = drawing_folder();
    for (const std::uint32_t id : chosen) {
        const auto index = meta.layer_index(id);
        if (!index) continue;
        const float opacity = meta.layers[*index].opacity;
        auto png = engine->layer_png(id);
        if (!png) continue;
        auto img = io::decode_png_rgba(*png);
        if (!img) continue;
        RgbaImage fitted{
            request.size.width, request.size.height,
            image::fit_into(img->width, img->height, img->pixels, request.size.width, request.size.height)};
        if (opacity < 0.99f)
            for (std::uint8_t& b : fitted.pixels)
                b = static_cast<std::uint8_t>(static_cast<float>(b) * opacity);
        request.layers.push_back(std::move(fitted));
    }
    if (request.layers.empty()) {
        toast("Filmpje maken lukt niet");
        return;
    }
    const auto path = export_::pick_save_path(shell.docs_root, name + "_filmpje", "gif");
    if (!path) return;
    request.destination = *path;
    request.caption = extras::film_caption(request.size, title, text::available_fonts(shell.docs_root));
    toast("🎬 Filmpje maken…");
    film_job = net::spawn_job([request = std::move(request)] { return extras::save_film_job(request); },
                              shell.gui.repaint);
}

void App::poll_film_job() {
    if (!film_job) return;
    if (auto done = film_job->poll()) {
        film_job.reset();
        if (done->ok)
            toast(done->message);
        else
            tool.notice = done->message;
        return;
    }
    shell.gui.repaint.request_after(std::chrono::milliseconds(500));
}

} // namespace main_
