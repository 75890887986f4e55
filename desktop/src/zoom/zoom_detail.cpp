// Into and out of detail drawings: the check once the view has come to rest, entering (with a
// new detail seeded from the enlarged region), leaving (with the detail painted back into a
// layer of the big drawing), and the zoom pill.
#include <imgui.h>

#include <cmath>

#include "i18n.h"
#include "image.h"
#include "kit.h"
#include "layers.h"
#include "logger.h"
#include "main.h"
#include "kit.h"
#include "upscale.h"
#include "zoom.h"

namespace main_ {

namespace fs = std::filesystem;

namespace {

// A drawing is left for its detail or its parent only once it is safely on disk; a failed save
// says why and keeps it open.
bool saved_before_leaving(App& app) {
    auto saved = app.save_document();
    if (saved) return true;
    logger::error(zoom::TARGET, saved.error());
    app.tool.notice = saved.error();
    return false;
}

// The detail seed is enlarged in two steps beyond this many pixels.
constexpr std::uint64_t TWO_STEP_PIXELS = 4'200'000;

// Where a detail belongs: the folder of the drawing that holds it and the id of its portal there.
struct DetailOf {
    fs::path parent;
    std::int64_t id = 0;
};
// Both halves must hold: "a.dabo/zoom/notes.dabo" has a parent drawing, but its name is no id, so
// it counts as an ordinary drawing.
std::optional<DetailOf> detail_of(const fs::path& folder) {
    const auto parent = zoom::parent_drawing_folder(folder);
    const auto id = zoom::portal_id_of_folder(folder);
    if (!parent || !id) return std::nullopt;
    return DetailOf{*parent, *id};
}

// The seed of a new detail: the region of the flattened drawing enlarged to the detail's size,
// premultiplied; none when the drawing cannot be flattened.
std::optional<std::vector<std::uint8_t>> detail_seed(Engine& e, const zoom::ZoomPortal& p, std::uint32_t dw,
                                                     std::uint32_t dh) {
    const auto png = e.export_png_all_layers();
    if (!png) return std::nullopt;
    const auto picture = image::decode_image(*png);
    if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
    const auto iw = static_cast<std::int64_t>(picture->width),
               ih = static_cast<std::int64_t>(picture->height);
    // The start is kept inside the picture and the size below at least 1, so the copy stays within
    // its pixels. In a picture 1000 wide, a portal at x 900 with width 300 gives a region of 100
    // columns.
    const std::int64_t left = std::clamp<std::int64_t>(p.x, 0, iw - 1);
    const std::int64_t top = std::clamp<std::int64_t>(p.y, 0, ih - 1);
    const auto rw =
        static_cast<std::uint32_t>(std::max<std::int64_t>(std::min<std::int64_t>(iw - left, p.w), 1));
    const auto rh =
        static_cast<std::uint32_t>(std::max<std::int64_t>(std::min<std::int64_t>(ih - top, p.h), 1));
    std::vector<std::uint8_t> region(std::size_t{rw} * rh * 4);
    for (std::uint32_t y = 0; y < rh; ++y) {
        const std::size_t from =
            ((static_cast<std::size_t>(top) + y) * picture->width + static_cast<std::size_t>(left)) * 4;
        std::copy_n(picture->pixels.begin() + static_cast<std::ptrdiff_t>(from), std::size_t{rw} * 4,
                    region.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * rw * 4));
    }
    // A big detail is enlarged twice and then averaged down, which costs far less than a
    // sharpened enlargement; when twice the region is still smaller than the detail the
    // averaging could not enlarge it, so it is enlarged straight to the detail's size.
    if (std::uint64_t{dw} * dh > TWO_STEP_PIXELS && std::uint64_t{rw} * 2 >= dw &&
        std::uint64_t{rh} * 2 >= dh) {
        const std::vector<std::uint8_t> twice =
            upscale::upscale_bicubic(region, rw, rh, rw * 2, rh * 2, 0.0f);
        return image::fit_into(rw * 2, rh * 2, twice, dw, dh);
    }
    // Reached by details up to the limit and by larger ones whose region is too small: 640 × 480
    // doubles to only 1280 × 960, short of a 2560 × 1920 detail. The last argument falls to 0 for
    // those larger ones.
    std::vector<std::uint8_t> seed = upscale::upscale_bicubic(
        region, rw, rh, dw, dh, std::uint64_t{dw} * dh > TWO_STEP_PIXELS ? 0.0f : 0.4f);
    io::premultiply_rgba(seed);
    return seed;
}

// The detail's picture, already w × h, into the portal's place; a portal that reaches past the
// canvas (a canvas cropped since) keeps the part that is still on it.
void paint_into(Engine& e, std::uint32_t layer, const zoom::ZoomPortal& p,
                const std::vector<std::uint8_t>& px) {
    const DocMeta& meta = e.drawing.doc->meta;
    const std::int64_t x0 = std::max<std::int64_t>(p.x, 0), y0 = std::max<std::int64_t>(p.y, 0);
    // Summed in 64 bits, since x + w may pass the 32-bit range. On a canvas 1000 wide, a portal at
    // x 900 with width 300 is cut to the columns 900..1000.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{p.x} + p.w, meta.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{p.y} + p.h, meta.height);
    // A portal that lies wholly off the canvas leaves the layer as it was.
    if (x1 <= x0 || y1 <= y0) return;
    const auto w = static_cast<std::size_t>(x1 - x0), h = static_cast<std::size_t>(y1 - y0);
    std::vector<std::uint8_t> block(w * h * 4);
    for (std::size_t y = 0; y < h; ++y) {
        // Rows in the source step by the portal's full width, not by the width of the cut block.
        // With p.x at -20 the first 20 pixels of each row are skipped.
        const std::size_t from = ((static_cast<std::size_t>(y0 - p.y) + y) * static_cast<std::size_t>(p.w) +
                                  static_cast<std::size_t>(x0 - p.x)) *
                                 4;
        std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(from), w * 4,
                    block.begin() + static_cast<std::ptrdiff_t>(y * w * 4));
    }
    (void)e.put_layer_pixels(layer, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                             static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), block);
}

std::uint32_t viewport_longer_side(const Engine& e) {
    return std::max(e.display.viewport.width, e.display.viewport.height);
}

} // namespace

// Called after the document has been switched, also when the switch failed and the earlier one was
// reopened: the snapshot, the thumbnails and the stroke history would otherwise describe a canvas
// that is gone.
void App::restart_still_view_wait() {
    shell.view_snapshot.reset();
    shell.detail_check_done = false;
    layers::clear_thumbnails(tool.layer_panel);
    // Strokes and offers of one drawing mean nothing on another canvas.
    stroke.history.clear();
    repeat.offer.reset();
}

// Decides in a fixed order: first out of a detail, then into a portal, then which pill to show.
// The label is cleared at the start, so the early returns leave the pill hidden unless they set it
// themselves.
void App::check_zoom_portals() {
    zoom.label.reset();
    if (games.current_game || together.sharing || anim.active || is_game_drawing()) return;
    const auto folder = drawing_folder();
    if (!open_doc() || !folder) return;
    Engine& e = *engine;
    const DocMeta& meta = e.drawing.doc->meta;
    const engine::ViewTransform view = e.view();
    const std::uint32_t vw = e.display.viewport.width, vh = e.display.viewport.height;
    const bool detail = detail_of(*folder).has_value();
    if (detail) {
        // The zoom at which the whole canvas fits the viewport. A 2000 × 1000 detail in a 1000 ×
        // 800 viewport has a fit of 0.5, so the detail is left below a zoom of 0.36.
        const float fit = std::min(static_cast<float>(vw) / static_cast<float>(meta.width),
                                   static_cast<float>(vh) / static_cast<float>(meta.height));
        if (view.zoom < 0.72f * fit) {
            // This may close the open document, and meta refers into it, so nothing below may run
            // afterwards.
            leave_detail_drawing();
            return;
        }
    }
    const auto visible = zoom::visible_canvas_rect(view, vw, vh, static_cast<std::int32_t>(meta.width),
                                                   static_cast<std::int32_t>(meta.height));
    // So little of the canvas is in sight that no portal can be chosen, but a detail still offers
    // the way back.
    if (!visible) {
        if (detail) zoom.label = std::string(zoom::BACK_LABEL);
        return;
    }
    // The hit is a copy, so it does not depend on the cached list staying as it is.
    const auto portal = zoom::portal_at(zoom.portal_cache.get(*folder), *visible);
    // Being over a portal is not enough: a portal as large as the canvas would match at a low
    // zoom, and the view would be drawn in without anyone having zoomed.
    const bool over_portal = portal && view.zoom >= 4.8f;
    // The mark survives only while the view rests over the same portal. After leaving detail 3 the
    // view lies over portal 3 and stays; resting elsewhere clears the mark, and the next rest over
    // portal 3 enters it. Over portal 4 the mark is cleared and 4 is entered at once.
    if (!over_portal || zoom.left_portal != std::pair{*folder, portal->id}) zoom.left_portal.reset();
    if (over_portal && !zoom.left_portal) {
        enter_detail_drawing(portal, *visible);
        return;
    }
    // This limit lies above the 4.8 for entering, so an existing portal is normally entered before
    // the pill offers a new one. It goes before the way back, because a detail can hold details of
    // its own.
    if (view.zoom >= 6.0f)
        zoom.label = std::string(zoom::ZOOM_IN_LABEL);
    else if (detail)
        zoom.label = std::string(zoom::BACK_LABEL);
}

// Enters the given portal, or makes a new one from the visible rectangle, which is not used
// otherwise. What is needed from the big drawing (its save, the seed, its size and its view) has
// to be taken before close_document; a failure after that point reopens it.
void App::enter_detail_drawing(std::optional<zoom::ZoomPortal> given, const zoom::CanvasRect& visible) {
    const auto folder = drawing_folder();
    if (!open_doc() || !folder) return;
    Engine& e = *engine;
    zoom.label.reset();
    apply_open_edit();
    if (!saved_before_leaving(*this)) return;
    // Read from disk and not from the cache, since a new portal takes its id from this list and
    // the whole list is written back.
    std::vector<zoom::ZoomPortal> portals = zoom::load_portals(*folder);
    const bool fresh = !given;
    // Layer -1 stands until the first return gives the detail a layer in the big drawing.
    zoom::ZoomPortal portal = given.value_or(
        zoom::ZoomPortal{zoom::next_portal_id(portals), -1, visible.x, visible.y, visible.w, visible.h});
    const fs::path detail = zoom::detail_folder(*folder, portal.id);
    std::error_code ec;
    // Decided by the detail's document, not by the portal: a listed portal whose document is
    // absent gets a new detail under the same id.
    const bool exists = fs::is_regular_file(detail / "document.json", ec);

    const DocMeta& meta = e.drawing.doc->meta;
    // For a 2000 × 1500 canvas in a 2560 × 1400 viewport the target is 2560, unless the engine's
    // maximum is lower; a 400 × 300 portal then gets a detail of 2560 × 1920.
    const std::uint32_t target =
        std::min(e.max_canvas_size(), std::max({meta.width, meta.height, viewport_longer_side(e)}));
    const auto [dw, dh] = zoom::detail_canvas_size(portal.w, portal.h, target);
    std::optional<std::vector<std::uint8_t>> seed;
    // Flattens the document that is open now, so it cannot wait until after the close. Without a
    // seed the detail is still made, only without the picture.
    if (!exists) seed = detail_seed(e, portal, dw, dh);

    // Written while the big drawing is still open, so a failed write ends here with nothing to
    // undo.
    if (fresh) {
        portals.push_back(portal);
        // Without the portal on disk the detail would be found by nobody.
        if (!zoom::save_portals(*folder, portals)) {
            toast("Inzoomen lukt nu niet");
            return;
        }
    }

    // Keyed by folder, so each level of nested details keeps its own view. leave_detail_drawing
    // takes the entry out again.
    zoom.remembered_views[*folder] = e.view();
    reset_canvas_state();
    reset_tool_interaction();
    e.close_document();

    std::expected<void, std::string> opened;
    if (exists) {
        opened = e.open_document(detail);
    } else {
        // Makes only the "zoom" folder; the detail's own folder is left to new_document.
        fs::create_directories(detail.parent_path(), ec);
        opened = e.new_document(i18n::trf("Detail %1$s", portal.id), dw, dh, detail);
        if (opened && seed) {
            // The enlarged region is locked and a second layer made active, so that new strokes do
            // not land in the picture they are drawn over.
            if (const auto big = e.add_image_layer(*seed, "🔍 Grote tekening")) {
                e.set_layer_locked(*big, true);
                if (const auto own = e.add_layer()) e.set_active_layer(*own);
            }
        }
        // Saved at once; a failed save counts as a failed entry and takes the same way back as a
        // failed open.
        if (opened) {
            if (auto saved = io::save_drawing(e); !saved) opened = std::unexpected(saved.error());
        }
    }
    // Back to the big drawing with the view noted above. That entry is erased, so no later return
    // picks it up. A new portal stays in the list, so a later entry through it can try again.
    if (!opened) {
        logger::warn(zoom::TARGET, "inzoomen mislukt: " + opened.error());
        e.close_document();
        (void)e.open_document(*folder);
        if (const auto it = zoom.remembered_views.find(*folder); it != zoom.remembered_views.end()) {
            e.display.zoom = it->second.zoom;
            e.display.rotation = it->second.rotation;
            e.display.pan = it->second.pan;
            e.display.mirrored = it->second.mirrored;
            zoom.remembered_views.erase(it);
        }
        restart_still_view_wait();
        update_title();
        toast("Inzoomen lukt nu niet");
        request_redraw();
        return;
    }
    e.fit_view();
    restart_still_view_wait();
    update_title();
    toast(exists ? i18n::trf("🔍 Detail %1$s", portal.id)
                 : i18n::tr(
                       "🔍 Tekening in je tekening: hier teken je op volle scherpte. Ver uitzoomen = terug."));
    request_redraw();
}

// The reverse of entering: save the detail, flatten it, open the parent, paint the picture into
// the portal's layer and restore the view. If the parent does not open, the detail is opened again
// and nothing is painted.
void App::leave_detail_drawing() {
    const auto folder = drawing_folder();
    if (!open_doc() || !folder) return;
    const auto of = detail_of(*folder);
    if (!of) return;
    Engine& e = *engine;
    zoom.label.reset();
    apply_open_edit();
    if (!saved_before_leaving(*this)) return;
    // Has to be taken while the detail is open. A failed export does not hold up the return; only
    // the painting is skipped.
    auto png = e.export_png_all_layers();

    reset_canvas_state();
    reset_tool_interaction();
    e.close_document();
    if (auto opened = e.open_document(of->parent); !opened) {
        tool.notice = i18n::trf("Terug naar de grote tekening mislukt: %1$s", opened.error());
        e.close_document();
        (void)e.open_document(*folder);
        e.fit_view();
        restart_still_view_wait();
        update_title();
        request_redraw();
        return;
    }

    std::vector<zoom::ZoomPortal> portals = zoom::load_portals(of->parent);
    // The iterator is used until the view is set at the end, so the list must not grow or shrink
    // in between; only the found portal's layer is changed.
    const auto it = std::ranges::find(portals, of->id, &zoom::ZoomPortal::id);
    const bool found = it != portals.end();
    if (found && png) {
        const DocMeta& meta = e.drawing.doc->meta;
        // Copied before add_layer, which may change the active layer, so that the user's own layer
        // can be made active again below.
        const std::uint32_t active = meta.active_layer;
        std::optional<std::uint32_t> layer;
        // The range is tested before narrowing: 4294967296 would become 0 and could name another
        // layer. A value of -1, or a layer removed since, leads to a new layer.
        if (it->layer >= 0 && it->layer <= std::numeric_limits<std::uint32_t>::max() &&
            meta.layer_index(static_cast<std::uint32_t>(it->layer)))
            layer = static_cast<std::uint32_t>(it->layer);
        if (!layer) {
            layer = e.add_layer();
            if (layer) {
                e.set_layer_props(*layer, i18n::trf("🔍 Detail %1$s", of->id), std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, true);
                // Written to the list straight away, so that the next return paints into this
                // layer instead of adding another.
                it->layer = *layer;
                (void)zoom::save_portals(of->parent, portals);
            }
        }
        if (layer) {
            if (const auto picture = image::decode_image(*png)) {
                const auto pw = static_cast<std::uint32_t>(it->w), ph = static_cast<std::uint32_t>(it->h);
                // Scaled to exactly the portal's size, because paint_into steps through the rows
                // by that width. Loaded portals are at least 1 × 1, so the casts to unsigned keep
                // their values.
                const std::vector<std::uint8_t> small =
                    image::fit_into(picture->width, picture->height, picture->pixels, pw, ph);
                paint_into(e, *layer, *it, small);
            }
            if (active != *layer && e.drawing.doc->meta.layer_index(active)) e.set_active_layer(active);
            if (auto saved = e.save(); !saved) logger::error(zoom::TARGET, saved.error());
        }
    }

    // Present when the detail was entered from the big drawing; without it, for example when the
    // detail was opened directly, the view is put over the portal, or over the whole canvas if the
    // portal is no longer listed.
    if (const auto view = zoom.remembered_views.find(of->parent); view != zoom.remembered_views.end()) {
        e.display.zoom = view->second.zoom;
        e.display.rotation = view->second.rotation;
        e.display.pan = view->second.pan;
        e.display.mirrored = view->second.mirrored;
        zoom.remembered_views.erase(view);
    } else if (found) {
        const auto vw = static_cast<float>(e.display.viewport.width),
                   vh = static_cast<float>(e.display.viewport.height);
        const auto w = static_cast<float>(it->w), h = static_cast<float>(it->h);
        // Fits the portal in the viewport and centres it. With a 1000 × 800 viewport and a 100 ×
        // 100 portal at (200, 100), z is 8 and the pan (-1500, -800), which puts the portal at
        // 100..900 across and 0..800 down.
        const float z = std::min(vw / w, vh / h);
        e.display.zoom = z;
        e.display.rotation = 0.0f;
        e.display.mirrored = false;
        e.display.pan = {(vw - w * z) / 2.0f - static_cast<float>(it->x) * z,
                         (vh - h * z) / 2.0f - static_cast<float>(it->y) * z};
    } else {
        e.fit_view();
    }
    if (e.drawing.doc) e.drawing.doc->recomposite = true;
    e.redraw = true;
    restart_still_view_wait();
    update_title();
    // Both restored views can lie over the portal at a high zoom; without this mark the next check
    // would go straight back into the detail.
    zoom.left_portal = std::pair{of->parent, of->id};
    toast("⬆ Terug in de grote tekening");
    request_redraw();
}

} // namespace main_

namespace zoom {

// Drawn from the label that check_zoom_portals left, centred 24 points above the canvas's lower
// edge. A tap leads out or in, depending on that same label.
void zoom_pill(main_::App& app, ui::GuiContext&) {
    if (!app.zoom.label || app.games.current_game) return;
    const ImVec2 c_min = app.shell.canvas_min, c_max = app.shell.canvas_max;
    ui::Area area;
    area.id = "zoom-pil";
    area.layer = ui::Layer::Middle;
    area.pos = ImVec2((c_min.x + c_max.x) * 0.5f, c_max.y - 24.0f);
    area.pivot = ImVec2(0.5f, 1.0f);
    ui::begin_area(area);
    // Only the drawn text is translated. The label keeps its source text, so the comparison with
    // BACK_LABEL below works in any language.
    const std::string text = i18n::tr(*app.zoom.label);
    const float size = 15.0f;
    const ui::FontSpec f{ui::Family::Proportional, size};
    const ImVec2 ts = ui::text_size(f, text);
    // Sized by the text with a minimum for touch: text 60 wide gives a pill of 120, text 100 wide
    // one of 132.
    const ui::Response r = ui::kit::sense(
        "##zoompil", ImVec2(std::max(ts.x + 32.0f, 120.0f), std::max(ts.y + 16.0f, 36.0f)), true);
    const bool dark = ui::is_dark();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max,
                      dark ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255), 18.0f);
    const ImVec2 c = r.rect.centre();
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                dark ? IM_COL32(0x1C, 0x1A, 0x17, 255) : IM_COL32(0xF7, 0xF3, 0xEC, 255),
                ui::kit::drawable(text).c_str());
    // A touch may end its tap without the toolkit giving the click to the pill.
    const ImGuiIO& io = ImGui::GetIO();
    // Both the press and the release must lie on the pill, so a stroke that merely ends there does
    // not count as a tap.
    const bool tapped = r.clicked || (ImGui::IsMouseReleased(0) && r.rect.contains(io.MousePos) &&
                                      r.rect.contains(io.MouseClickedPos[0]));
    (void)ui::end_area();
    if (!tapped) return;
    if (*app.zoom.label == BACK_LABEL) {
        app.leave_detail_drawing();
        return;
    }
    if (!app.open_doc()) return;
    const float ppp = app.shell.pixels_per_point;
    // From points to pixels, rounding the edges and not the length: at 1.5 pixels per point,
    // 100.4..900.4 becomes 151..1351, so 1200 pixels.
    const float left = std::round(c_min.x * ppp), top = std::round(c_min.y * ppp);
    const float right = std::round(c_max.x * ppp), bottom = std::round(c_max.y * ppp);
    // An empty, reversed or non-finite span gives 0, and the cap of 1e9 keeps the cast within 32
    // bits.
    const auto side = [](float a, float b) {
        const float d = b - a;
        return std::isfinite(d) && d > 0.0f ? static_cast<std::uint32_t>(std::min(d, 1e9f)) : 0u;
    };
    const DocMeta& meta = app.open_doc()->meta;
    // Passes no portal, so a tap here makes a new one over the visible part; existing portals are
    // entered by check_zoom_portals.
    if (const auto visible = visible_canvas_rect(app.engine->view(), side(left, right), side(top, bottom),
                                                 static_cast<std::int32_t>(meta.width),
                                                 static_cast<std::int32_t>(meta.height)))
        app.enter_detail_drawing(std::nullopt, *visible);
}

} // namespace zoom
