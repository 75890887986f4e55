// The classic layout's right-hand side panel "kleur_lagen": the colour part, the layer list with
// its group headers, the stack buttons and the settings of the active layer.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "i18n.h"
#include "kit.h"
#include "layers_internal.h"
#include "main.h"

namespace layers {

using detail::colour;

namespace {

// Draws the side panel and turns clicks in it into changes to the drawing. side_panel copies the
// layer list, draws the rows, the stack buttons and the settings from that copy, and gathers most
// requests in pass.ops. layer_settings adds its own requests to the same list, but sends the name,
// opacity, blend mode and alpha lock straight to the engine. Activation and the gathered
// operations are handed on at the very end of side_panel, after everything is drawn. The small
// helpers at the top keep translation, tooltips and row wrapping alike for the buttons.
void weak_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(ui::grey_color()));
    ImGui::TextUnformatted(i18n::tr(text).c_str());
    ImGui::PopStyleColor();
}

// Text and hover are Dutch keys that get translated here; an empty hover means no tooltip. The
// hover test allows disabled items, so a greyed button still shows its hint although it can't
// return true.
bool button(std::string_view text, std::string_view hover, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(i18n::tr(text).c_str());
    ImGui::EndDisabled();
    if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", i18n::tr(hover).c_str());
    return clicked;
}

// Places the next button on the row when it fits, else on a new one.
void wrap(float next_width) {
    detail::wrap_next(next_width, ImGui::GetStyle().ItemSpacing.x);
}

// A checkbox whose label wraps at the panel's edge; a click on the label ticks it too.
bool wrapped_checkbox(const char* id, const std::string& label, bool& on) {
    // The id is expected to start with ## so that ImGui draws only the box; its own label would
    // not wrap, hence the separate text below.
    bool changed = ImGui::Checkbox(id, &on);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    // Position 0 makes ImGui wrap at the end of the window's content region.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopTextWrapPos();
    // This tests the text, the last item drawn. Inside BeginDisabled it stays false, so the label
    // of a greyed checkbox can't flip the value either.
    if (ImGui::IsItemClicked()) {
        on = !on;
        changed = true;
    }
    return changed;
}

// Matches the width ImGui gives a button: the translated text plus the frame padding on both
// sides. With 50 of text and 4 of padding that is 58. Measure with the same key as the button that
// follows, or the wrapping is decided on the wrong width.
float button_width(std::string_view text) {
    return ImGui::CalcTextSize(i18n::tr(text).c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

void layers_header(main_::App& app) {
    ImGui::TextUnformatted(i18n::tr("Lagen").c_str());
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The content edge is relative to the window, so the window's position is added to get the
    // screen coordinate that SetCursorScreenPos needs.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float w_plus = button_width("+"),
                w_image = ImGui::CalcTextSize("🖼").x + ImGui::GetStyle().FramePadding.x * 2;
    ImGui::SameLine();
    // Right-aligns both buttons by counting back from the edge. With right 500, widths 24 and 30
    // and spacing 8, the image button starts at 438 and ends at 468, and the plus button fills 476
    // to 500.
    ImGui::SetCursorScreenPos(ImVec2(right - w_plus - spacing - w_image, ImGui::GetCursorScreenPos().y));
    if (ImGui::Button("🖼")) app.queue_action(main_::Action::PickImage{});
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "%s", i18n::tr("Afbeelding invoegen als laag (of sleep een PNG/JPG naar het venster)").c_str());
    ImGui::SameLine();
    if (ImGui::Button("+")) app.queue_action(main_::Action::Layer{LayerOp::NewLayer{}});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Nieuwe laag (Ctrl+Shift+N)").c_str());
}

} // namespace

void side_panel(main_::App& app, ui::GuiContext&) {
    PanelState& panel = app.tool.layer_panel;
    const bool classic = app.tool.classic_ui;
    colorpanel::colour_section(app);
    // Drawn before the test for an open drawing, so the colour part and these two buttons are
    // there without one.
    if (classic) layers_header(app);
    refresh_thumbnails(app);
    if (!app.open_doc()) return;

    const DocMeta& meta = app.open_doc()->meta;
    // Copies, not references: layer_settings can call the engine halfway through the frame, while
    // the rows and `current` must keep describing one and the same state.
    const std::vector<LayerMeta> layers = meta.layers;
    const std::uint32_t active = meta.active_layer;
    const std::array<float, 3> background = meta.background;
    const bool background_visible = meta.background_visible;
    // From here on the list has at least one layer, which makes the fallback index 0 below valid.
    if (layers.empty()) return;
    detail::Pass pass;

    for (const ListEntry& e : list_entries(layers, active, panel.collapsed_groups)) {
        if (e.header) {
            // The run is half open: run_begin 2 and run_end 5 pass layers 2, 3 and 4. A header's
            // position must point at a layer that has a group, since the group is dereferenced.
            group_header_frame(app, *layers[e.position].group,
                               std::span(layers).subspan(e.run_begin, e.run_end - e.run_begin), pass.ops);
            continue;
        }
        const LayerMeta& layer = layers[e.position];
        layer_row_frame(app, layer, layer.id == active, e.position, layers.size(), pass.ops, pass.activate);
    }

    // The active layer; the bottom one when the id matches none.
    std::size_t index = 0;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == active) index = i;
    const LayerMeta& current = layers[index];

    ImGui::Dummy(ImVec2(0, 4));
    if (button("+ Laag", "Ctrl+Shift+N")) pass.ops.emplace_back(LayerOp::NewLayer{});
    // Takes the rectangle of the last item, so it has to stay directly behind the button it marks.
    ui::demo_anchor("layercard:add", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    const StackButtons b = stack_buttons(layers, index);
    wrap(button_width("Dupliceren"));
    if (button("Dupliceren", "Ctrl+J")) pass.ops.emplace_back(LayerOp::Duplicate{current.id});
    wrap(button_width("Verwijderen"));
    if (button("Verwijderen", "", b.remove)) pass.ops.emplace_back(LayerOp::Delete{current.id});
    // Index 0 is the bottom layer, so moving up is +1 and moving down is -1. There is no wrap call
    // before this button, which makes it start a new row.
    if (button("Omhoog", "", b.up)) pass.ops.emplace_back(LayerOp::Move{current.id, 1});
    wrap(button_width("Omlaag"));
    if (button("Omlaag", "", b.down)) pass.ops.emplace_back(LayerOp::Move{current.id, -1});
    wrap(button_width("Samenvoegen omlaag"));
    if (button("Samenvoegen omlaag", "Ctrl+E", b.merge))
        pass.ops.emplace_back(LayerOp::MergeDown{current.id});

    ImGui::Dummy(ImVec2(0, 6));
    if (classic) {
        weak_label("Actieve laag");
        layer_settings(app, current, pass.ops, index, layers.size(), background, background_visible);
    } else {
        // ImGui takes the id only from ### onwards, so the header stays open or closed when the
        // layer, its name or the language changes.
        const std::string title =
            i18n::trf("Instellingen van \"%1$s\"", shown_layer_name(current.name)) + "###laag-instellingen";
        const bool open = ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
        ui::demo_anchor("layer_props", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
        if (open)
            layer_settings(app, current, pass.ops, index, layers.size(), background, background_visible);
    }

    // Without an engine the gathered requests are dropped; the panel has been drawn all the same.
    if (!app.engine) return;
    // A clicked row is made active before the operations are queued. Those carry the id of the
    // layer that was active when the frame was drawn.
    if (pass.activate) make_active(app, *pass.activate);
    detail::queue_ops(app, pass.ops);
}

// Position is the layer's index from the bottom. Requests put in ops take effect only after the
// caller hands them on, whereas the set_layer_props calls go to the engine at once.
void layer_settings(main_::App& app, const LayerMeta& layer, std::vector<LayerOp>& ops, std::size_t position,
                    std::size_t count, const std::array<float, 3>& background, bool background_visible) {
    if (!app.engine) return;
    Engine& engine = *app.engine;
    PanelState& panel = app.tool.layer_panel;
    const std::uint32_t id = layer.id;

    // Name: applied when the field lets go of the keyboard.
    // The field follows the layer while nobody types in it: another drawing can hold a layer of
    // the same id, and a rename can come from elsewhere (a merge, a peer's copy).
    const bool typing = ui::kit::active_id() == ImGui::GetID("##laagnaam");
    // A missing buffer or another layer reloads the text even during typing; a differing name does
    // so only when nobody types.
    if (!panel.settings_name || panel.settings_name_layer != id ||
        (!typing && *panel.settings_name != shown_layer_name(layer.name))) {
        panel.settings_name = shown_layer_name(layer.name);
        panel.settings_name_layer = id;
    }
    detail::text_field("##laagnaam", *panel.settings_name, 270.0f);
    ui::demo_anchor("layer_name", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    // The field shows the name as shown: left unchanged, the stored name stays.
    if (ImGui::IsItemDeactivated() && *panel.settings_name != layer.name &&
        *panel.settings_name != shown_layer_name(layer.name)) {
        const std::string name = trimmed(*panel.settings_name);
        // A name of only spaces is dropped, and the field returns to the layer's name in a later
        // frame because it then differs while nobody types.
        if (!name.empty())
            engine.set_layer_props(id, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    }

    // Opacity: a drag shows live and ends as one undo step.
    ImGui::PushItemWidth(160.0f);
    float percent = layer.opacity * 100.0f;
    const bool changed = ImGui::SliderFloat((i18n::tr("Dekking") + "##dekking").c_str(), &percent, 0.0f, 100.0f, "%.0f%%");
    // The clamp is needed because a value typed into an ImGui slider with Ctrl+click may lie
    // outside its range: 150 becomes 1.0.
    const float opacity = std::clamp(percent / 100.0f, 0.0f, 1.0f);
    // The last argument is false while the slider is held, which marks the value as provisional;
    // the call after release repeats it with true.
    if (changed)
        engine.set_layer_props(id, std::nullopt, std::nullopt, opacity, std::nullopt, std::nullopt,
                               !ImGui::IsItemActive());
    if (ImGui::IsItemDeactivatedAfterEdit())
        engine.set_layer_props(id, std::nullopt, std::nullopt, opacity, std::nullopt, std::nullopt, true);

    // Blend mode.
    const auto current = static_cast<std::uint32_t>(layer.blend);
    if (ImGui::BeginCombo(i18n::tr("Mengmodus").c_str(), std::string(blend_name(current)).c_str())) {
        for (std::uint32_t i = 0; i < BLEND_MODE_COUNT; ++i) {
            const std::string name(blend_name(i));
            // Picking the mode that is already set does nothing, so it causes no needless change.
            if (ImGui::Selectable(name.c_str(), i == current) && i != current)
                engine.set_layer_props(id, std::nullopt, std::nullopt, std::nullopt,
                                       static_cast<BlendMode>(i), std::nullopt, true);
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();

    bool alpha = layer.alpha_lock;
    if (wrapped_checkbox("##alfa-slot", i18n::tr("Alfa-slot (alleen bestaande pixels kleuren)"), alpha))
        engine.set_layer_props(id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, alpha, true);
    bool locked = layer.locked;
    if (wrapped_checkbox("##vergrendelen", i18n::tr("🔒 Vergrendelen (niet meer te veranderen)"), locked))
        ops.emplace_back(LayerOp::SetLocked{id, locked});
    bool clip = layer.clip;
    // The bottom layer has nothing beneath it to clip to.
    ImGui::BeginDisabled(position == 0);
    if (wrapped_checkbox("##knipmasker", i18n::tr("Knipmasker (alleen zichtbaar op de laag eronder)"), clip))
        ops.emplace_back(LayerOp::SetClip{id, clip});
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", i18n::tr("Ctrl+Alt+G").c_str());
    if (!layer.mask) {
        bool reference = layer.reference;
        if (wrapped_checkbox("##referentie", i18n::tr("Referentie (vullen op andere lagen volgt deze lijnen)"),
                             reference))
            ops.emplace_back(LayerOp::SetReference{id, reference});
    }

    // Groups and masks.
    const std::vector<LayerMeta>& layers = engine.drawing.doc->meta.layers;
    bool first = true;
    // Only the second and later buttons may join a row. The first one starts a new line, whichever
    // of the optional buttons that turns out to be.
    const auto next = [&](std::string_view text) {
        if (!first) wrap(button_width(text));
        first = false;
    };
    // Both buttons send the same toggle; the layer's state picks the wording. An ungrouped bottom
    // layer gets neither, having no layer below to group with.
    if (layer.group) {
        next("📁 Uit de groep");
        if (button("📁 Uit de groep", "Ctrl+G")) ops.emplace_back(LayerOp::ToggleGroup{id});
    } else if (position > 0) {
        next("📁 Groeperen met laag eronder");
        if (button("📁 Groeperen met laag eronder", "Ctrl+G")) ops.emplace_back(LayerOp::ToggleGroup{id});
    }
    if (layer.mask) {
        next("Masker toepassen");
        // A mask sits directly above the layer it belongs to. With a mask at index 3, layer 2 gets
        // no button for a second one; for the top layer the size test stops the read past the end.
        if (button("Masker toepassen", "")) ops.emplace_back(LayerOp::ApplyMask{id});
    } else if (!(position + 1 < layers.size() && layers[position + 1].mask)) {
        next("+ Laagmasker");
        if (button("+ Laagmasker", "Zwart verbergt, wit of gum laat weer zien"))
            ops.emplace_back(LayerOp::AddMask{id});
    }
    if (!layer.mask &&
        button(
            "Inkleuren onder deze lijnen",
            "Lijnen worden een vergrendelde referentie op Vermenigvuldigen, met een laag Inkleuren eronder"))
        ops.emplace_back(LayerOp::ColorIn{id});

    // Content.
    if (button("Selecteren", "Selectie uit de inhoud van deze laag"))
        ops.emplace_back(LayerOp::SelectContent{id});
    if (!layer.mask) {
        wrap(button_width("Laagstijl…"));
        if (button("Laagstijl…", "Rand, schaduw of gloed op een eigen laag")) ask_style_dialog(app, id);
    }
    if (layer.text) {
        wrap(button_width("Tekst bewerken"));
        // Only leaves the layer's id in the panel state; no editor is opened here.
        if (button("Tekst bewerken", "", !layer.locked)) panel.text_edit_request = id;
    }
    wrap(button_width("Laag wissen"));
    if (button("Laag wissen", "", !layer.locked)) ops.emplace_back(LayerOp::Clear{id});

    // The drawing's background.
    ImGui::Dummy(ImVec2(0, 6));
    bool visible = background_visible;
    const bool toggled = ImGui::Checkbox(i18n::tr("Achtergrond").c_str(), &visible);
    ImGui::SameLine();
    // Rounded to whole 8-bit steps for the picker: 0.5 becomes 128/255, about 0.502.
    float rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::round(std::clamp(background[c], 0.0f, 1.0f) * 255.0f) / 255.0f;
    const bool picked = ImGui::ColorEdit3("##achtergrondkleur", rgb, ImGuiColorEditFlags_NoInputs);
    (void)count;
    if (toggled || picked) {
        // Starts from the stored colour, so ticking the checkbox alone doesn't replace it by the
        // rounded one.
        std::array<float, 3> next_colour = background;
        if (picked)
            for (int c = 0; c < 3; ++c)
                next_colour[static_cast<std::size_t>(c)] = std::round(rgb[c] * 255.0f) / 255.0f;
        detail::set_background(app, next_colour, visible);
    }
}

} // namespace layers
