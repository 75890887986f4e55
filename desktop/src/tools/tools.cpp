// The tool commands and the edit life cycle of the tools that work on an open edit.
#include "tools.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace tools {

namespace {

using Result = std::expected<std::string, std::string>;

// No document counts as no selection. A true result therefore also means that drawing.doc can be
// dereferenced, which Delete relies on when it calls clear.
bool has_selection(const Engine& engine) {
    return engine.drawing.doc && engine.drawing.doc->selection_bytes;
}

// The working colours of the active palette.
std::vector<Rgb> palette_colours(const main_::App& app) {
    return app.tool.colour_panel.palettes.working;
}

// Puts the text on the error side of the result. A bare string would be taken as the success
// message.
Result fail(std::string text) {
    return std::unexpected(std::move(text));
}

// The gradient's end colour by the gradient end setting, and its alpha.
std::pair<Rgb, float> gradient_end_colour(const main_::App& app, const Rgb& colour) {
    switch (app.tool.canvas.gradient_end) {
    case 3:
        return {Rgb{0.0f, 0.0f, 0.0f}, 1.0f};
    case 2:
        return {Rgb{1.0f, 1.0f, 1.0f}, 1.0f};
    case 1:
        // White stands in when the recent colours hold nothing to use as the previous one.
        return {ui::previous_colour(app.tool.recent, colour).value_or(Rgb{1.0f, 1.0f, 1.0f}), 1.0f};
    default:
        // The gradient fades out: both ends have the same red, green and blue, and just the alpha
        // runs from 1 to 0.
        return {colour, 0.0f};
    }
}

// Stores the colours in the app in every case and passes them to the engine only when a gradient
// edit is open, so it may also be called when no gradient is being drawn.
void set_gradient_colours(Engine& engine, main_::App& app, const Rgb& colour) {
    const auto [end, alpha] = gradient_end_colour(app, colour);
    GradientColours& g = app.tool.canvas.gradient;
    g = {true, {colour[0], colour[1], colour[2], 1.0f}, end, alpha};
    if (engine.drawing.edit && engine.drawing.edit->gradient()) {
        GradientEdit& e = *engine.drawing.edit->gradient();
        // The shape is read again along with the colours, so a switch between linear and radial
        // reaches the open edit by the same call.
        e.radial = app.tool.canvas.gradient_shape == 1;
        e.start_colour = {g.start[0], g.start[1], g.start[2], g.start[3]};
        e.end_colour = {end[0], end[1], end[2], alpha};
        // Without this mark the open edit would keep showing what was rendered with the old
        // colours.
        engine.drawing.edit->needs_render = true;
    }
}

// Limits what goes to the engine and leaves the app's settings as they are: mode 9, size 1 and
// strength 1.4 go out as 0, 2 and 1.
void set_liquify_brush(Engine& engine, const main_::App& app) {
    const std::uint32_t mode = app.tool.liquify_mode < 8 ? app.tool.liquify_mode : 0;
    engine.set_warp_brush(mode, std::max(app.tool.liquify_size, 2.0f),
                          std::clamp(app.tool.liquify_strength, 0.0f, 1.0f));
}

// The colours the colour replacement works with: (source or black, black, target).
void write_colour_pair(Engine& engine, main_::App& app, const Rgb& colour) {
    // The target is always overwritten with the current drawing colour, while the source stays
    // what was last picked. Without a picked source, black goes to the engine.
    adjust::AdjustState& a = app.tool.canvas.adjust;
    a.target = colour;
    engine.set_adjust_colors({a.source.value_or(Rgb{}), Rgb{}, a.target});
    if (engine.drawing.edit) engine.drawing.edit->needs_render = true;
}

// A fresh gesture replaces the old one, so that a drag half done with one tool is not carried on
// by the next.
void drop_gesture(main_::App& app) {
    app.gesture = main_::ToolGesture{};
}

// The transform's magnet on the open edit; off shows the unsnapped transform.
void set_edit_magnet(Engine& engine, bool on) {
    // Does nothing when no edit is open or when the edit is of another kind; the setting itself is
    // kept by the callers in app.tool.transform_magnet.
    if (!engine.drawing.edit || !engine.drawing.edit->transform()) return;
    TransformEdit& t = *engine.drawing.edit->transform();
    t.snap = on;
    // Switching off copies the raw transform over the shown one, which undoes the snapping at
    // once. Switching on just sets the flag and leaves the shown transform as it is.
    if (!on) {
        t.m = t.raw_m;
        t.t = t.raw_t;
    }
}

std::string tool_hint(const Engine& engine, const main_::App& app, Tool tool, Tool old, bool applied) {
    const bool sel = has_selection(engine);
    switch (tool) {
    case Tool::Draw:
        // Going to Draw is worth a message only if an edit was applied on the way; otherwise the
        // status stays empty.
        if (!applied) return {};
        return old == Tool::Transform ? uitext::nl("Transformatie toegepast") : uitext::nl("Toegepast");
    case Tool::Fill:
        return uitext::nl("Vullen: klik in een vlak");
    case Tool::Select:
        return uitext::nl("Selecteren: sleep een vorm (Shift = toevoegen, Alt = aftrekken)");
    case Tool::Transform:
        return sel ? uitext::nl("Selectie transformeren · Enter = toepassen, Esc = annuleren")
                   : uitext::nl("Laag transformeren · Enter = toepassen, Esc = annuleren");
    case Tool::Adjust: {
        // An unknown kind has no definition, and then the general word "Aanpassen" takes the place
        // of its name. With a selection, " (alleen de selectie)" follows it.
        const adjust::AdjustmentDef* def = adjust::adjustment_def(app.tool.canvas.adjust.kind);
        return i18n::trf("%1$s%2$s · Enter = toepassen, Esc = annuleren",
                         def ? i18n::tr(def->name) : i18n::tr("Aanpassen"),
                         sel ? i18n::tr(" (alleen de selectie)") : std::string());
    }
    case Tool::Gradient:
        return uitext::nl("Verloop: sleep over het canvas; waar je begint komt je kleur · Enter = toepassen");
    case Tool::Liquify:
        return uitext::nl("Vervormen: sleep over de tekening · Enter = toepassen, Esc = annuleren");
    case Tool::Shape:
        return uitext::nl("Vormen: kies een vorm en sleep op je tekening");
    case Tool::ShapeEdit:
        return uitext::nl("Vorm bewerken: sleep de bolletjes · Enter of Esc = klaar");
    // set_tool gives the clone tool its own message before it gets to this method, so the empty
    // text below is enough here.
    case Tool::Clone:
        break;
    }
    return {};
}

// Closes the old tool completely before the new one opens: gesture, open edit, then the old tool's
// leftovers. The new tool becomes active once its session has opened, and a refusal ends in Draw.
Result set_tool(Engine& engine, main_::App& app, Tool tool, const Rgb& colour) {
    Tool& active = app.tool.active_tool;
    // A copy is needed, because active is a reference to the app's field and changes below, while
    // the hint still asks for the old tool.
    const Tool old = active;
    drop_gesture(app);
    const bool applied = tool != old && engine.drawing.edit && is_edit_tool(old);
    if (applied) engine.apply_edit();
    // leave_tool looks at active_tool to know what to clean up, so it has to run before the new
    // tool is written there.
    if (tool != old) leave_tool(engine, app);
    // Choosing an edit tool again while its edit is open keeps that edit and the work in it.
    // Choosing it again with no edit open starts a new one.
    if (is_edit_tool(tool) && !(tool == old && engine.drawing.edit)) {
        engine.end_stroke();
        if (auto refused = begin_tool_edit(engine, app, tool, colour)) {
            // The old tool's edit has been applied and its state cleaned up by now, so there is no
            // way back to it; Draw needs no session and can always follow.
            active = Tool::Draw;
            return fail(std::move(*refused));
        }
    }
    active = tool;
    if (tool == Tool::Clone) {
        engine.display.clone_marker_shown = true;
        // The first click has to set the source before there is anything to clone. leave_tool
        // takes this flag and the marker back when the tool is left.
        app.tool.canvas.clone_pending = true;
        return std::string(uitext::nl("Klonen: klik eerst waar je vandaan wilt klonen (Alt + klik = nieuwe bron)"));
    }
    return tool_hint(engine, app, tool, old, applied);
}

// The common end of Apply and Cancel. It also works without an open edit: the tool is then left
// and Draw becomes active, with a message that depends on the tool alone.
Result finish_edit(Engine& engine, main_::App& app, bool apply) {
    // Kept because active_tool is already Draw by the time the message is chosen.
    const Tool was = app.tool.active_tool;
    drop_gesture(app);
    if (apply) {
        if (engine.drawing.edit) engine.apply_edit();
    } else {
        engine.restore_selection_before_transform();
        // Dropping the session unapplied also puts the drawing up for compositing anew.
        engine.cancel_edit();
        if (engine.drawing.doc) engine.drawing.doc->recomposite = true;
    }
    // Comes before the switch to Draw, since leave_tool cleans up for the tool that is still
    // active.
    leave_tool(engine, app);
    app.tool.active_tool = Tool::Draw;
    if (was == Tool::Transform)
        return std::string(apply ? uitext::nl("Transformatie toegepast") : uitext::nl("Transformatie geannuleerd"));
    if (was == Tool::Adjust || was == Tool::Gradient || was == Tool::Liquify)
        return std::string(apply ? uitext::nl("Toegepast") : uitext::nl("Geannuleerd: alles is zoals het was"));
    // Other tools end without a message, as there is no applied or cancelled result to name.
    return std::string();
}

// Needs an open document. Clear tests for one itself, and Delete gets there through has_selection.
Result clear(Engine& engine) {
    const auto& doc = engine.drawing.doc;
    if (engine.active_layer_locked()) return fail("Deze laag is vergrendeld");
    // Looked up before the layer is cleared, so the message describes the situation the user
    // started from.
    const bool sel = has_selection(engine);
    engine.clear_layer(doc->meta.active_layer);
    return std::string(sel ? uitext::nl("Inhoud van de selectie gewist") : uitext::nl("Laag gewist"));
}

// Takes the last fill back and fills again from the same spot, with the colour, opacity and
// tolerance that are set now. redraw is cleared when there was no fill to repeat.
Result refill(Engine& engine, main_::App& app, const Rgb& colour, bool& redraw) {
    LastFill& last = app.tool.canvas.last_fill;
    if (!last.present) {
        redraw = false;
        return std::string();
    }
    if (!can_refill(engine, app)) {
        // Forgetting the fill makes the error appear once; the next attempt ends silently in the
        // branch above.
        last.present = false;
        return fail("Opnieuw vullen kan niet meer (er is intussen iets anders gebeurd)");
    }
    (void)engine.undo();
    // The spot is kept in canvas coordinates and fill_at takes screen coordinates. Converting with
    // the current view finds the same spot again after the user has moved or zoomed the canvas.
    const Vec2 p = canvas_to_screen(engine.view(), last.x, last.y);
    if (auto refused = fill_at(engine, app, p.x, p.y, colour, app.tool.options.fill_opacity))
        return fail(std::move(*refused));
    char percent[32];
    // The tolerance is shown as a percentage with 0.5 as the full 100, so 0.15 reads as 30.
    std::snprintf(percent, sizeof percent, "%.0f", static_cast<double>(app.tool.fill_tolerance) * 200.0);
    return i18n::trf("Opnieuw gevuld met drempel %1$s%%", std::string(percent));
}

} // namespace

// An empty result means that nothing stands in the way: either the session is open or the tool
// needs none here. Otherwise it holds the reason, which set_tool passes on as an error.
std::optional<std::string> begin_tool_edit(Engine& engine, main_::App& app, Tool tool, const Rgb& colour) {
    bool opened = true;
    std::string_view word;
    switch (tool) {
    case Tool::Transform: {
        word = "Transformeren";
        const std::uint32_t interp = std::min<std::uint32_t>(app.tool.transform_interp, 2);
        if (engine.begin_transform()) {
            // The magnet works on an open transform edit, so it can be set only after
            // begin_transform has succeeded.
            set_edit_magnet(engine, app.tool.transform_magnet);
            (void)engine.set_transform_interpolation(interp);
            if (engine.drawing.edit) engine.drawing.edit->needs_render = true;
        } else {
            // Only the default that the next transform starts with.
            engine.tools.interpolation = static_cast<engine::Interpolation>(interp);
            opened = false;
        }
        // Each transform starts in the uniform mode, whatever mode the previous one ended in.
        app.tool.canvas.transform_mode = TransformMode::Uniform;
        break;
    }
    case Tool::Adjust: {
        word = "Aanpassen";
        const std::vector<Rgb> palette = palette_colours(app);
        opened = adjust::begin_adjustment(engine, app.tool.canvas.adjust, palette, colour);
        break;
    }
    case Tool::Gradient: {
        word = uitext::nl("Verloop");
        const auto [end, alpha] = gradient_end_colour(app, colour);
        opened =
            engine.begin_gradient(app.tool.canvas.gradient_shape == 1,
                                  {colour[0], colour[1], colour[2], 1.0f}, {end[0], end[1], end[2], alpha});
        if (opened) {
            // The edit may be dereferenced because begin_gradient reported success. The app's copy
            // of the colours is also written in this branch alone, so a refused start leaves the
            // old ones.
            engine.drawing.edit->needs_render = true;
            app.tool.canvas.gradient = {true, {colour[0], colour[1], colour[2], 1.0f}, end, alpha};
        }
        break;
    }
    case Tool::Liquify: {
        word = "Vervormen";
        opened = engine.begin_warp();
        if (opened && engine.drawing.doc) {
            // The longer side of the drawing is the measure for the brush size.
            const float m =
                static_cast<float>(std::max(engine.drawing.doc->meta.width, engine.drawing.doc->meta.height));
            const float upper = std::max(0.5f * m, 10.0f);
            // A size larger than the whole drawing falls back to 12 percent of it; other sizes are
            // just limited. With a longer side of 2000, 3000 becomes 240, 1500 becomes 1000 and 5
            // becomes 10. On a side of 12 the upper limit is 10, not 6, so the two limits cannot
            // cross.
            const float t = app.tool.liquify_size > m ? 0.12f * m : app.tool.liquify_size;
            app.tool.liquify_size = std::min(upper, std::max(10.0f, t));
        }
        // Comes after the size has been fitted to the drawing, so that the engine gets the fitted
        // size.
        if (opened) set_liquify_brush(engine, app);
        break;
    }
    default:
        // The remaining tools open no session here, and that does not count as a refusal.
        return std::nullopt;
    }
    if (opened) return std::nullopt;
    // The lock is tested first because it is the more precise reason, and one the user can do
    // something about.
    if (engine.active_layer_locked()) return std::string("Deze laag is vergrendeld");
    return i18n::trf("%1$s kan niet op deze laag", i18n::tr(word));
}

// Cleans up what a tool leaves outside an edit session, judged by active_tool. It must therefore
// run while the old tool is still there; once Draw is active it does nothing.
void leave_tool(Engine& engine, main_::App& app) {
    CanvasTools& c = app.tool.canvas;
    switch (app.tool.active_tool) {
    case Tool::Clone:
        engine.display.clone_marker_shown = false;
        engine.tools.clone_source = engine::CloneSource{};
        engine.redraw = true;
        c.clone_pending = false;
        break;
    case Tool::Shape:
        // The selection is dropped only if a shape template was active, so a selection the user
        // made in another way survives leaving this tool. The flag is read here and cleared two
        // lines on, so the order counts.
        if (c.shape.template_active) engine.deselect();
        app.tool.polyline.clear();
        c.shape.template_active = false;
        break;
    default:
        break;
    }
}

// A refill begins with an undo, so that undo must take back the fill and nothing else. The layer
// must still be the active one and still have the revision noted with the fill: a noted 12 against
// a layer now at 13 refuses.
bool can_refill(const Engine& engine, const main_::App& app) {
    const LastFill& last = app.tool.canvas.last_fill;
    if (!engine.drawing.doc || !last.present) return false;
    const DocMeta& meta = engine.drawing.doc->meta;
    const auto li = meta.layer_index(meta.active_layer);
    // The active layer's id may have no entry in the list, and its revision can be read only
    // through an index.
    if (!li) return false;
    return last.layer_id == meta.active_layer && last.rev == meta.layers[*li].rev &&
           !engine.drawing.doc->undo.history.empty();
}

Vec2 canvas_to_screen(const engine::ViewTransform& view, float x, float y) {
    return Engine::canvas_to_screen(view, Vec2{x, y});
}

// Joins the chosen settings with the placement the guide already has. No kind chosen means no
// guide at all, which the caller passes on to remove it.
std::optional<Guide> guide_from_settings(const GuideSettings& settings, const std::optional<Guide>& current,
                                         std::uint32_t width, std::uint32_t height) {
    if (settings.kind == GuideKind::None) return std::nullopt;
    Guide g;
    if (current) {
        // The existing centre, vanishing points, angle and radii are kept, so changing the kind or
        // the spacing does not undo where the user dragged the handles.
        g = *current;
    } else {
        // The first placement follows the drawing's size. For 1000 by 800 the centre is (500,
        // 400), vp1 (500, 320), vp2 (1400, 320), vp3 (500, 1760) and the radii 240 and 144, so vp2
        // and vp3 lie outside the drawing.
        const float w = static_cast<float>(width), h = static_cast<float>(height), s = std::min(w, h);
        g.center = {w / 2.0f, h / 2.0f};
        g.vp1 = {w / 2.0f, 0.4f * h};
        g.vp2 = {1.4f * w, 0.4f * h};
        g.vp3 = {w / 2.0f, 2.2f * h};
        g.angle = 0.0f;
        g.rx = 0.3f * s;
        g.ry = 0.18f * s;
    }
    // From here on the settings win over an existing guide. The limits hold for both cases: 1
    // segment becomes 2, 50 become 32, and a spacing of 1 becomes 4.
    g.segments = std::clamp<std::uint32_t>(settings.segments, 2, 32);
    g.spacing = std::max(settings.spacing, 4.0f);
    g.kind = settings.kind;
    g.mirror = settings.mirror;
    g.assist = settings.assist;
    return g;
}

namespace {

using A = ToolAction;

// Runs one tool action of each kind; `redraw` is cleared by the kinds that change nothing on
// the canvas.
struct ToolExecutor {
    // The references point into the engine, the app and the caller's arguments, so the executor
    // must not outlive the one command it is made for.
    Engine& engine;
    main_::App& app;
    const Rgb& colour;
    float opacity;
    // The same field as app.tool.active_tool under a shorter name; what set_tool or finish_edit
    // writes there is seen here at once.
    Tool& active;
    CanvasTools& c;
    // Taken once when the command starts. The handlers that dereference the document without
    // another test first look at this flag.
    const bool drawing;
    // Starts as true, so a handler has to say explicitly that nothing needs drawing; forgetting to
    // costs one extra frame and not a stale canvas.
    bool redraw = true;

    Result operator()(const A::SetTool& t) { return set_tool(engine, app, t.tool, colour); }
    Result operator()(const A::SelectAll&) {
        // During a transform the selection is left alone, and the command ends without a message
        // or a redraw.
        if (active == Tool::Transform) {
            redraw = false;
            return std::string();
        }
        engine.select_all();
        return std::string(uitext::nl("Alles geselecteerd"));
    }
    Result operator()(const A::Deselect&) {
        if (active == Tool::Transform) {
            redraw = false;
            return std::string();
        }
        engine.deselect();
        return std::string(uitext::nl("Selectie opgeheven"));
    }
    Result operator()(const A::Invert&) {
        if (!has_selection(engine)) return fail("Geen selectie om om te keren");
        engine.invert_selection();
        return std::string(uitext::nl("Selectie omgekeerd"));
    }
    Result operator()(const A::FillSelection&) {
        if (!has_selection(engine)) return fail("Geen selectie");
        if (engine.fill_selection(colour, opacity)) return std::string(uitext::nl("Selectie gevuld"));
        // The lock is asked about only after the fill has failed, to choose between the two
        // messages.
        return fail(engine.active_layer_locked() ? "Deze laag is vergrendeld" : "Vullen lukt niet");
    }
    Result operator()(const A::Clear&) {
        if (!drawing) {
            redraw = false;
            return std::string();
        }
        return clear(engine);
    }
    // Unlike Clear, this asks for a selection first, so without one a whole layer is not wiped.
    Result operator()(const A::Delete&) {
        if (!has_selection(engine))
            return fail("Geen selectie (Delete wist alleen binnen een selectie)");
        return clear(engine);
    }
    Result operator()(const A::Apply&) { return finish_edit(engine, app, true); }
    Result operator()(const A::Cancel&) { return finish_edit(engine, app, false); }
    Result operator()(const A::StartAdjustment& a) {
        // The kinds run from 0 to 15; a higher one is refused before anything has been closed or
        // changed.
        if (a.kind >= 16) return fail("Onbekende aanpassing");
        if (is_edit_tool(active) && engine.drawing.edit) engine.apply_edit();
        leave_tool(engine, app);
        // Must be set before set_tool, as both the opening of the session and the hint read the
        // kind from here.
        c.adjust.kind = a.kind;
        // The previous tool has been dealt with above. With Draw as the old tool, set_tool finds
        // nothing left to apply or clean up, also when one adjustment follows another.
        active = Tool::Draw;
        return set_tool(engine, app, Tool::Adjust, colour);
    }
    Result operator()(const A::SetAdjustParams& p) {
        // Kept in the app besides the engine, so that the values can be sent again when a session
        // is opened anew, as PickRecolourSource does.
        c.adjust.params = p.params;
        engine.set_adjust_params(p.params);
        return std::string();
    }
    Result operator()(const A::ResetAdjustParams&) {
        const adjust::AdjustmentDef* def = adjust::adjustment_def(c.adjust.kind);
        // An unknown kind has no defaults and gets four zeros.
        const std::array<float, 4> p = def ? def->defaults : std::array<float, 4>{};
        c.adjust.params = p;
        engine.set_adjust_params(p);
        return std::string();
    }
    Result operator()(const A::ChooseGradientMap& g) {
        const std::vector<Rgb> palette = palette_colours(app);
        const std::vector<adjust::GradientPreset> list = adjust::gradient_map_presets(palette);
        // An index past the end picks the last preset: with 12 presets, 99 becomes 11. The limited
        // index is stored, so the app and the engine agree on the choice.
        c.adjust.preset = std::min<std::uint64_t>(g.index, list.size() - 1);
        engine.set_adjust_colors(list[c.adjust.preset].colours);
        if (engine.drawing.edit) engine.drawing.edit->needs_render = true;
        return std::string();
    }
    Result operator()(const A::PickRecolourSource& p) {
        // Kind 15 is the colour replacement. For other adjustments, and with another tool active,
        // the click is ignored.
        if (active != Tool::Adjust || c.adjust.kind != 15) {
            redraw = false;
            return std::string();
        }
        // The open session is cancelled first, so that its preview is not part of what the colour
        // is picked from. A new session then takes its place.
        engine.cancel_edit();
        const std::optional<Rgb> picked = engine.pick_color(p.x, p.y);
        if (!engine.begin_adjust(engine::AdjustKind::Recolour)) {
            active = Tool::Draw;
            return fail("Aanpassen kan niet op deze laag");
        }
        // A click where there is no colour keeps the earlier source; the message tells the two
        // cases apart.
        if (picked) c.adjust.source = picked;
        // The session is new, so the colours and the parameters are both sent to it again.
        write_colour_pair(engine, app, colour);
        engine.set_adjust_params(c.adjust.params);
        return std::string(picked ? uitext::nl("Deze kleur wordt vervangen door je tekenkleur")
                                  : uitext::nl("Hier staat geen kleur"));
    }
    Result operator()(const A::UpdateRecolourTarget&) {
        write_colour_pair(engine, app, colour);
        return std::string();
    }
    Result operator()(const A::UpdateGradientColours&) {
        set_gradient_colours(engine, app, colour);
        return std::string();
    }
    Result operator()(const A::UpdateLiquifyBrush&) {
        set_liquify_brush(engine, app);
        return std::string();
    }
    Result operator()(const A::LiquifyUndoStroke&) {
        return std::string(engine.warp_undo() ? uitext::nl("Streek teruggezet") : uitext::nl("Niets meer terug te zetten"));
    }
    Result operator()(const A::LiquifyReset&) {
        engine.warp_reset();
        return std::string(uitext::nl("Alle vervorming teruggezet"));
    }
    Result operator()(const A::PickCloneSource&) {
        c.clone_pending = true;
        return std::string(uitext::nl("Klik waar je vandaan wilt klonen"));
    }
    Result operator()(const A::Feather& f) {
        if (!engine.feather_selection(f.radius)) return fail("Geen selectie");
        // The radius is rounded for the message alone: 2.6 is used as it is and shown as 3.
        return i18n::trf("Zachte rand van %1$s px", std::to_string(std::lround(f.radius)));
    }
    Result operator()(const A::StoreSelection&) {
        const std::uint32_t n = engine.store_selection();
        // The engine answers 0 when there was nothing to store; other values go into the message.
        if (n == 0) return fail("Geen selectie");
        return i18n::trf("Selectie bewaard (%1$s)", std::to_string(n));
    }
    Result operator()(const A::LoadSelection& l) {
        // The engine takes 32 bits. A larger index is held at the maximum, because a plain cast
        // would turn 4294967296 into 0 and load the first selection.
        const auto index = static_cast<std::uint32_t>(std::min<std::uint64_t>(l.index, UINT32_MAX));
        if (!engine.load_selection(index)) return fail("Laden lukt niet");
        // Indexes count from 0 and the message from 1, so index 0 is shown as "Selectie 1".
        return i18n::trf("Selectie %1$s geladen", std::to_string(l.index + 1));
    }
    Result operator()(const A::CopyToNewLayer&) {
        // The && keeps the order and stops early: nothing is pasted when the copying has failed,
        // so an older copy does not end up on a new layer.
        if (engine.copy_selection() && engine.paste_as_layer())
            return std::string(uitext::nl("Selectie gekopieerd naar een nieuwe laag"));
        return fail("Kopiëren lukt niet (maximum aantal lagen?)");
    }
    Result operator()(const A::MoveToLayer& m) {
        if (drawing && engine.active_layer_locked()) return fail("Deze laag is vergrendeld");
        // Noted before the move, as it decides afterwards whether there is a selection to drop.
        const bool sel = has_selection(engine);
        const std::optional<std::uint32_t> to =
            engine.move_selection_to_layer(m.form == 1, m.layer_id);
        if (!to) return fail("Niets om te verplaatsen");
        // The target becomes the active layer, so the user goes on working where the content now
        // is.
        engine.set_active_layer(*to);
        if (sel) engine.deselect();
        // Stays empty when the target cannot be found in the document; the message then shows
        // empty quotes.
        std::string name;
        if (engine.drawing.doc)
            if (const auto li = engine.drawing.doc->meta.layer_index(*to))
                name = engine.drawing.doc->meta.layers[*li].name;
        return i18n::trf("Verplaatst naar \"%1$s\" · Ctrl+Z = terug", name);
    }
    Result operator()(const A::TransformFlipRotate& f) {
        const std::uint32_t k = std::min<std::uint32_t>(f.change, 3);
        // Change 3, which also stands for anything higher, ends the warp mode and goes back to
        // uniform. The other changes leave the mode as it is.
        if (k == 3 && c.transform_mode == TransformMode::Warp)
            c.transform_mode = TransformMode::Uniform;
        engine.transform_flip_rotate(static_cast<engine::FlipRotate>(k));
        return std::string();
    }
    Result operator()(const A::TransformSet& t) {
        engine.transform_set(t.x, t.y, t.scale, t.angle);
        return std::string();
    }
    Result operator()(const A::TransformNudge& n) {
        engine.transform_move(0.0f, 0.0f, n.dx, n.dy, 1.0f, 0.0f);
        return std::string();
    }
    Result operator()(const A::SetMagnet& m) {
        // The setting is stored even without an open transform; begin_tool_edit hands it to the
        // next one.
        app.tool.transform_magnet = m.on;
        set_edit_magnet(engine, m.on);
        return std::string();
    }
    Result operator()(const A::SetTransformMode& m) {
        if (m.mode == 3) {
            // The engine has to convert the transform before the mode may say Warp. If that fails,
            // the mode stays what it was, and the message comes back as ordinary text and not as
            // an error.
            if (!engine.transform_to_perspective()) {
                redraw = false;
                return std::string(uitext::nl("Warp lukt hier niet"));
            }
            c.transform_mode = TransformMode::Warp;
            return std::string(uitext::nl("Sleep de punten om te buigen"));
        }
        c.transform_mode = static_cast<TransformMode>(std::min<std::uint8_t>(m.mode, 3));
        switch (m.mode) {
        case 0:
            return std::string(uitext::nl("Sleep een hoek: gelijkmatig groter of kleiner"));
        case 1:
            return std::string(uitext::nl("Sleep een hoek: alleen die hoek beweegt (perspectief)"));
        case 2:
            return std::string(uitext::nl("Sleep een hoek: breedte en hoogte los"));
        default:
            return std::string();
        }
    }
    Result operator()(const A::SetInterp& v) {
        // Stores the value the engine returns and not the one asked for, so the setting shows what
        // is really in use.
        app.tool.transform_interp = engine.set_transform_interpolation(v.value);
        return std::string();
    }
    Result operator()(const A::Refill&) { return refill(engine, app, colour, redraw); }
    Result operator()(const A::SetGuide& g) {
        if (!drawing) {
            redraw = false;
            return std::string();
        }
        const DocMeta& meta = engine.drawing.doc->meta;
        const std::optional<Guide> guide =
            guide_from_settings(g.settings, meta.guide, meta.width, meta.height);
        engine.set_guide(guide);
        // Handles of a guide that has been removed would have nothing to move.
        if (!guide) engine.display.guide_handles_shown = false;
        return std::string();
    }
    Result operator()(const A::EditGuideHandles& e) {
        // Hiding needs no document, so it comes before the tests for one.
        if (!e.on) {
            engine.display.guide_handles_shown = false;
            return std::string();
        }
        const bool guide = drawing && engine.drawing.doc->meta.guide &&
                           engine.drawing.doc->meta.guide->kind != GuideKind::None;
        // The handles appear only when there is a guide with a real kind to drag; otherwise the
        // request switches them off and gives no message.
        engine.display.guide_handles_shown = guide;
        return std::string(guide ? "Sleep de blauwe punten" : "");
    }
};

} // namespace

std::expected<std::string, std::string>
run_tool_action(Engine& engine, main_::App& app, const ToolAction& action, const Rgb& colour, float opacity) {
    ToolExecutor run{engine, app, colour, opacity, app.tool.active_tool, app.tool.canvas,
                     engine.drawing.doc.has_value()};
    // The executor is passed as a named object and not as a temporary, so that the redraw flag a
    // handler clears can be read on the next line.
    const Result result = std::visit(run, action.kind);
    // The flag alone decides, not the result: a command that fails also asks for a new frame
    // unless its handler has cleared the flag.
    if (run.redraw) engine.redraw = true;
    return result;
}

} // namespace tools
