// Animation mode on the App: switching it, the timeline bar's buttons, the playback clock and
// the GIF and animated PNG exports.
#include <algorithm>

#include "anim.h"
#include "export.h"
#include "gif.h"
#include "i18n.h"
#include "main.h"

namespace anim {

namespace {

using Result = std::expected<void, std::string>;

// The layer ids that count as frames, in playing order; AnimState::current is an index into this
// list. It is fetched anew where needed, because adding layers or fixing the background changes
// it. Without an engine it is empty.
std::vector<std::uint32_t> frame_list(const main_::App& app) {
    return app.engine ? app.engine->frame_layer_ids(app.anim.background_fixed) : std::vector<std::uint32_t>{};
}

// A layer that is not a frame gives 0, the same as the first frame, so callers that must tell the
// two apart search for themselves.
std::uint64_t position_of(const std::vector<std::uint32_t>& frames, std::uint32_t layer) {
    const auto at = std::find(frames.begin(), frames.end(), layer);
    return at == frames.end() ? 0 : static_cast<std::uint64_t>(at - frames.begin());
}

// The deadline goes together with the flag, so that a later start does not wait for an old
// instant.
void stop(AnimState& s) {
    s.playing = false;
    s.next_step.reset();
}

// A new empty frame above the current one, or a copy of the current frame; it becomes the
// current frame.
void add_frame(main_::App& app, bool copy) {
    Engine& e = *app.engine;
    std::optional<std::uint32_t> made;
    if (copy) {
        const auto frames = frame_list(app);
        // Without frames there is nothing to copy.
        if (app.anim.current >= frames.size()) return;
        made = e.duplicate_layer(frames[static_cast<std::size_t>(app.anim.current)]);
    } else {
        made = e.add_layer();
    }
    if (!made) {
        app.toast("Maximum aantal lagen bereikt");
        app.sync_anim_to_engine();
        return;
    }
    // The running stroke and pending layer properties are finished before the active layer changes
    // to the new one.
    e.end_stroke();
    e.commit_layer_props();
    e.set_active_layer(*made);
    // The list is read again because the new layer shifts the indexes: with frames 3, 5, 9 and a
    // new layer 12 above 5, the list is 3, 5, 12, 9 and the position is 2.
    app.anim.current = position_of(frame_list(app), *made);
    app.sync_anim_to_engine();
}

} // namespace

void toggle(main_::App& app) {
    if (app.anim.active) {
        leave(app);
        return;
    }
    // An open edit is applied before the animation state is replaced and the view changes.
    app.apply_open_edit();
    AnimState fresh = AnimState::from_prefs();
    // Only the two fixed-layer choices survive from the previous time. Everything else comes from
    // the stored settings or the defaults, so the mode starts stopped and without a dialog.
    fresh.background_fixed = app.anim.background_fixed;
    fresh.foreground_fixed = app.anim.foreground_fixed;
    fresh.active = true;
    app.anim = fresh;
    if (app.open_doc()) {
        // The engine leaves the top layer out of the list by the state's choice.
        app.engine->display.top_layer_fixed = app.anim.foreground_fixed;
        // Read after the fixed top layer has been passed to the engine, because that choice
        // changes the list.
        const auto frames = frame_list(app);
        const std::uint32_t active = app.open_doc()->meta.active_layer;
        const auto at = std::find(frames.begin(), frames.end(), active);
        // With frames 3, 5, 9 an active layer 5 gives index 1, while an active layer outside the
        // list gives the last frame, 2.
        app.anim.current = frames.empty()       ? 0
                           : at == frames.end() ? frames.size() - 1
                                                : static_cast<std::uint64_t>(at - frames.begin());
    }
    app.sync_anim_to_engine();
    app.toast("Animatie: elke laag is een beeldje, van onder naar boven. + Beeldje maakt een nieuw beeldje.");
}

void leave(main_::App& app) {
    AnimState& s = app.anim;
    // The state is switched off even without an engine; only the steps after that need one.
    s.active = false;
    stop(s);
    if (!app.engine) return;
    Engine& e = *app.engine;
    e.end_stroke();
    // A copy of the current view with just the mode changed, so that its other settings are kept.
    engine::FrameView off = e.display.frame_view;
    off.mode = engine::FrameViewMode::Off;
    e.set_frame_view(off);
    // Leaving the top layer fixed would keep it out of the engine's frame list. The composite is
    // rebuilt only when this really changes.
    if (e.display.top_layer_fixed) {
        e.display.top_layer_fixed = false;
        if (e.drawing.doc) e.drawing.doc->recomposite = true;
        e.redraw = true;
    }
}

void follow_active_layer(main_::App& app) {
    // During playback the current frame moves by the clock, and following the active layer would
    // pull it back.
    if (app.anim.playing || !app.open_doc()) return;
    const auto frames = frame_list(app);
    const auto at = std::find(frames.begin(), frames.end(), app.open_doc()->meta.active_layer);
    if (at != frames.end()) app.anim.current = static_cast<std::uint64_t>(at - frames.begin());
}

void press(main_::App& app, std::string_view id) {
    AnimState& s = app.anim;
    const std::uint64_t n = frame_list(app).size();
    if (id == "klaar") {
        // While a dialog is open the button does nothing, so the mode cannot end underneath it.
        if (s.open_dialog == Dialog::None) leave(app);
        return;
    }
    if (id == "vorige" || id == "volgende") {
        if (n == 0) return;
        stop(s);
        // Adding n before subtracting keeps the unsigned index from wrapping: with four frames,
        // back from 0 is (0 + 4 - 1) % 4 = 3. The test for n == 0 above also guards this division.
        s.current = id == "vorige" ? (s.current + n - 1) % n : (s.current + 1) % n;
    } else if (id == "spelen") {
        s.playing = !s.playing;
        s.direction = 1;
        // Without a deadline the next playback call steps at once, and the new deadline follows
        // from there.
        s.next_step.reset();
    } else if (id == "nieuw" || id == "kopie") {
        if (app.open_doc()) add_frame(app, id == "kopie");
        // add_frame has already synchronised the engine on the paths where something changed.
        return;
    } else if (id == "vasthouden") {
        stop(s);
        const auto frames = frame_list(app);
        if (s.current < frames.size()) {
            // The layer id is kept and not the index, so the dialog goes on editing the same layer
            // if the list changes.
            s.hold_layer = frames[static_cast<std::size_t>(s.current)];
            s.open_dialog = Dialog::Hold;
        }
    } else if (id == "ui") {
        stop(s);
        s.open_dialog = Dialog::Onion;
    } else if (id == "fps") {
        s.open_dialog = Dialog::Speed;
        return;
    } else if (id == "lus") {
        // Goes round through the three modes in enum order: 0, 1, 2 and back to 0. Speed and loop
        // mode matter only to the playback clock, so these two branches return without a sync.
        s.loop = static_cast<LoopMode>((static_cast<std::int32_t>(s.loop) + 1) % 3);
        s.direction = 1;
        return;
    } else if (id == "achter" || id == "voor") {
        (id == "achter" ? s.background_fixed : s.foreground_fixed) ^= true;
        // Fixing or freeing a layer changes which layers are frames, so the old index may mean
        // another frame or none.
        s.current = 0;
    } else if (id == "export") {
        stop(s);
        s.open_dialog = Dialog::Export;
    } else {
        return;
    }
    app.sync_anim_to_engine();
}

std::optional<std::chrono::steady_clock::time_point> playback(main_::App& app,
                                                              std::chrono::steady_clock::time_point now) {
    AnimState& s = app.anim;
    if (!s.active || !s.playing) return std::nullopt;
    // Not due yet: the same deadline goes back to the caller, and nothing is changed or redrawn.
    if (s.next_step && now < *s.next_step) return s.next_step;
    const auto frames = frame_list(app);
    if (!app.open_doc() || frames.empty()) {
        stop(s);
        app.sync_anim_to_engine();
        return std::nullopt;
    }
    advance(s, frames.size());
    app.sync_anim_to_engine();
    // In the "once" mode advance may have just stopped playback at the last frame, and then there
    // is no next instant.
    if (!s.playing) return std::nullopt;
    const std::uint32_t layer =
        frames[static_cast<std::size_t>(std::min<std::uint64_t>(s.current, frames.size() - 1))];
    // Counted from now and not from the missed deadline, so after a delay playback goes on at its
    // normal pace instead of racing through the lost frames.
    s.next_step = now + frame_duration(app.engine->layer_hold(layer), s.fps);
    return s.next_step;
}

Result export_animation(main_::App& app, ExportFormat format) {
    stop(app.anim);
    app.sync_anim_to_engine();
    if (!app.open_doc()) return std::unexpected("geen tekening");
    Engine& e = *app.engine;
    const bool skip_bottom = app.anim.background_fixed;
    std::vector<std::uint8_t> bytes;
    std::string_view extension;
    if (format == ExportFormat::Gif) {
        // The GIF takes two passes over the frames: the first counts colours and finds the size,
        // the second writes the frames with the one palette built from those counts.
        std::vector<std::uint32_t> histogram(gif::HISTOGRAM_SIZE, 0);
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
        const std::uint64_t counted = e.anim_color_histogram(
            EXPORT_SIDE, skip_bottom, size, gif::Histogram(histogram.data(), gif::HISTOGRAM_SIZE));
        if (counted == 0 || !size) return std::unexpected(i18n::tr("Geen beeldjes om te exporteren"));
        const gif::Palette palette = gif::build_palette(
            std::span<const std::uint32_t, gif::HISTOGRAM_SIZE>(histogram.data(), gif::HISTOGRAM_SIZE));
        const auto width = static_cast<std::uint16_t>(size->first),
                   height = static_cast<std::uint16_t>(size->second);
        GifWriter writer(width, height, palette, gif_delay(app.anim.fps));
        e.anim_frames_gif(EXPORT_SIDE, skip_bottom, width, height, writer);
        bytes = std::move(writer).finish();
        extension = "gif";
    } else {
        std::vector<std::vector<std::uint8_t>> frames;
        e.anim_frames_png(EXPORT_SIDE, skip_bottom, frames);
        if (frames.empty()) return std::unexpected(i18n::tr("Geen beeldjes om te exporteren"));
        auto apng = write_apng(frames, app.anim.fps);
        if (!apng) return std::unexpected(apng.error());
        bytes = std::move(*apng);
        extension = "png";
    }
    const auto path =
        export_::pick_save_path(app.shell.docs_root, i18n::trf("%1$s_animatie", e.drawing.doc->meta.name), extension);
    // No path means there is nothing to save, which counts as success: no file, no message and no
    // error.
    if (!path) return {};
    if (auto written = export_::save_export(*path, bytes); !written) return std::unexpected(written.error());
    app.toast(i18n::trf("Animatie bewaard: %1$s", path->string()));
    app.sync_anim_to_engine();
    return {};
}

} // namespace anim
