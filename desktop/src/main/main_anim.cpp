// The hand-over of the animation state to the canvas engine's frame view.
#include <algorithm>

#include "main.h"

namespace main_ {

void App::sync_anim_to_engine() {
    if (!anim.active || !open_doc()) return;
    Engine& e = *engine;
    const std::vector<std::uint32_t> frames = e.frame_layer_ids(anim.background_fixed);
    if (frames.empty()) {
        e.end_stroke();
        engine::FrameView off = e.display.frame_view;
        off.mode = engine::FrameViewMode::Off;
        e.set_frame_view(off);
        return;
    }
    anim.current = std::min<std::uint64_t>(anim.current, frames.size() - 1);
    if (e.display.top_layer_fixed != anim.foreground_fixed) {
        e.display.top_layer_fixed = anim.foreground_fixed;
        e.drawing.doc->recomposite = true;
        e.redraw = true;
    }
    const bool onion = anim.onion && !anim.playing;
    engine::FrameView fv;
    fv.current = anim.current;
    fv.onion_before = onion ? anim.before : 0;
    fv.onion_after = onion ? anim.after : 0;
    fv.onion_opacity = anim.opacity;
    fv.bottom_in_every_frame = anim.background_fixed;
    // While playing the frames run past the active layer, which stays where the user left it.
    fv.follow_active = !anim.playing;
    fv.mode = anim.onion_colour ? engine::FrameViewMode::ColouredOnion : engine::FrameViewMode::On;
    const engine::FrameView& was = e.display.frame_view;
    const bool differs =
        was.mode != fv.mode || was.current != fv.current || was.onion_before != fv.onion_before ||
        was.onion_after != fv.onion_after || was.onion_opacity != fv.onion_opacity ||
        was.bottom_in_every_frame != fv.bottom_in_every_frame || was.follow_active != fv.follow_active;
    if (differs) {
        e.end_stroke();
        e.set_frame_view(fv);
    }
    if (anim.playing) return;
    // Drawing goes into the frame on screen.
    e.end_stroke();
    e.commit_layer_props();
    const std::uint32_t layer = frames[static_cast<std::size_t>(anim.current)];
    if (e.drawing.doc->meta.active_layer != layer) e.set_active_layer(layer);
}

} // namespace main_
