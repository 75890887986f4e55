// The touch layout's layer panel: its header, the multi-selection bar, one card per layer with
// the options area under the active one, the background and paper rows, the tips line, the
// rename dialog, and the quick blend popup that a card's letter asks for.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "layers_internal.h"
#include "main.h"
#include "uitext.h"

namespace layers {

using detail::colour;

namespace {

// Draws the layer panel in one pass over a copy of the document's layer list and collects what its
// rows ask for. layer_panel fills a PanelPass, hands it to the header, the selection bar, the
// cards and the background row, and at the end applies the activation, the operations, the toast
// and the closing of the sheet, in that order. Some controls skip the queue and call the engine at
// once, such as opacity, blend mode and the private switch. What must outlive the frame, such as
// open lists, a drag or a name being typed, is kept in PanelState.
constexpr float CARD_HEIGHT = 54.0f;

// The frame's copy of the drawing and what its rows ask for.
struct PanelPass : detail::Pass {
    // A copy, so the cards keep reading one consistent list even when a control calls the engine
    // halfway through the pass.
    std::vector<LayerMeta> layers;
    std::uint32_t active = 0;
    std::array<float, 3> background{};
    bool background_visible = true;
    PaperKind paper = PaperKind::Glad;
    // The rectangles in the order the cards were drawn; the drop of a dragged card takes the card
    // height from the first.
    std::vector<std::pair<std::uint32_t, ui::Rect>> cards;
    // Set by actions that leave the panel, such as selecting content or picking an image, and
    // turned into a close request after the whole pass is drawn.
    bool close_sheet = false;
};

void grey(std::string_view text, float size) {
    ui::label(ui::Family::Proportional, size, colour(ui::grey_color()), i18n::tr(text));
}

using detail::row_width;

void wrap_next(float width, float spacing = 4.0f) {
    detail::wrap_next(width, spacing);
}

// Predicts the width of a pill before it is drawn, since wrapping has to be decided first. The 24
// is added to the translated text's width, so a text of 50 pixels counts as 74. The weight
// matters: a strong pill is measured in the medium font.
float pill_width(std::string_view text, bool strong) {
    const ui::FontSpec f = strong ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
    return ui::text_size(f, i18n::tr(text)).x + 24.0f;
}

// A pill in a wrapped row: the first of its row when `first`.
ui::Response row_pill(bool& first, std::string_view text, bool selected, bool primary = false,
                      bool enabled = true) {
    // Selected and primary pills are both measured as strong. The first pill of a row makes no
    // wrapping decision, because there is nothing before it to continue.
    if (!first) wrap_next(pill_width(text, selected || primary));
    first = false;
    return ui::pill_button(text, selected, primary, enabled, false);
}

// The round "?" beside a switch: its text when tapped.
std::optional<std::string> info_button(std::string_view title, std::string_view explanation) {
    // The position is read before the button is submitted, because submitting it moves the cursor
    // and the circle is painted at the old place.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##uitleg", ImVec2(32, 32));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr(explanation).c_str());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(at.x + 2, at.y + 2), ImVec2(at.x + 30, at.y + 30), colour(ui::selection_wash()),
                      14.0f);
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, 13.0f}, "?");
    dl->AddText(ui::font(ui::Family::Proportional, 13.0f).first, 13.0f,
                ImVec2(at.x + 16 - ts.x * 0.5f, at.y + 16 - ts.y * 0.5f), colour(ui::accent_color()), "?");
    // The text goes back to the caller instead of being shown here; the callers store it in the
    // pass message, which ends as a toast. That way the explanation can be read without a hovering
    // pointer.
    if (!clicked) return std::nullopt;
    return i18n::tr(title) + ": " + i18n::tr(explanation);
}

// One switch row of the options area; true when the switch changed the value.
bool switch_row(float width, std::string_view text, std::string_view title, std::string_view explanation,
                std::optional<std::string>& message, bool enabled, bool& value) {
    // The untranslated text serves as the id, so it does not depend on the language, and the
    // identically named info button of each row stays distinct.
    ImGui::PushID(text.data(), text.data() + text.size());
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The label leaves 44 for the switch, 40 for the info button and two gaps. With a width of 300
    // and a spacing of 8 it gets 200, the info button starts at 216 and the switch at 256. The
    // info column stays reserved when the row has no title, so the labels of all rows wrap alike.
    const float label_w = std::max(1.0f, width - 44.0f - 40.0f - 2.0f * spacing);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string t = i18n::tr(text);
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, 13.0f}, t, label_w);
    // A wrapped label can make the row higher than 30. The label, the info button and the switch
    // are each centred on this height.
    const float h = std::max(30.0f, ts.y);
    ImGui::Dummy(ImVec2(label_w, h));
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, 13.0f).first, 13.0f,
                                        ImVec2(at.x, at.y + (h - ts.y) * 0.5f), colour(ui::grey_color()),
                                        t.c_str(), nullptr, label_w);
    ImGui::SameLine();
    const float right_x = at.x + width - 44.0f;
    if (!title.empty()) {
        ImGui::SetCursorScreenPos(ImVec2(right_x - 32.0f - spacing, at.y + (h - 32.0f) * 0.5f));
        if (auto text_out = info_button(title, explanation)) message = std::move(text_out);
        ImGui::SameLine();
    }
    ImGui::SetCursorScreenPos(ImVec2(right_x, at.y + (h - 26.0f) * 0.5f));
    bool changed = false;
    ImGui::BeginDisabled(!enabled);
    // The switch works on a copy, so the caller's value changes only when the row is enabled and
    // the switch reports a change.
    bool v = value;
    if (ui::switch_(v) && enabled) {
        value = v;
        changed = true;
    }
    ImGui::EndDisabled();
    // The free placement above has moved the cursor, so it is put back to the left edge, below the
    // label or the switch, whichever reaches lower. The empty item then makes the window count the
    // row's full width.
    ImGui::SetCursorScreenPos(ImVec2(at.x, std::max(at.y + h, ImGui::GetItemRectMax().y)));
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::PopID();
    return changed;
}

// ---- Header and background rows

void header_row(main_::App& app, PanelPass& pass) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = row_width();
    ui::label(ui::Family::Serif, 18.0f, colour(ui::text_color()), i18n::tr("Lagen"));
    // The header is laid out from the right edge inwards: the plus takes the last 40 pixels, the
    // image button starts 84 from the edge, which leaves a gap of 4, and the count ends 92 from
    // it.
    const float right = at.x + width;
    ImGui::SetCursorScreenPos(ImVec2(right - 40.0f, at.y));
    if (ui::square_button(icons::Icon::Plus, false, true, 40.0f, "Nieuwe laag (Ctrl+Shift+N)").clicked)
        pass.ops.emplace_back(LayerOp::NewLayer{});
    ui::demo_anchor("layercard:add", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    ImGui::SetCursorScreenPos(ImVec2(right - 84.0f, at.y));
    if (ui::square_button(icons::Icon::Image, false, true, 40.0f, "Afbeelding invoegen").clicked) {
        // Picking an image goes straight into the app's action queue, while a new layer joins the
        // pass operations that are queued at the end of layer_panel.
        app.queue_action(main_::Action::PickImage{});
        pass.close_sheet = true;
    }
    // The real limit, which can be lower than the usual 64.
    const std::string count =
        std::to_string(pass.layers.size()) + "/" + std::to_string(app.engine->layer_limit());
    const ImVec2 cs = ui::text_size({ui::Family::Proportional, 12.0f}, count);
    ImGui::SetCursorScreenPos(ImVec2(right - 92.0f - cs.x, at.y + 20.0f - cs.y * 0.5f));
    ui::label(ui::Family::Proportional, 12.0f, colour(ui::grey_color()), count);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 40.0f));
    ImGui::Dummy(ImVec2(width, 0));
}

void background_row(main_::App& app, PanelPass& pass) {
    PanelState& panel = app.tool.layer_panel;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = row_width();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    const bool swatch = ImGui::InvisibleButton("##achtergrondkleur", ImVec2(40, 40));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::tr("Achtergrondkleur: huidige kleur gebruiken").c_str());
    // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. At 1.0 the sum
    // is 255.5, which the outer minimum holds at 255.
    const auto byte = [](float v) {
        return static_cast<int>(std::min(255.0f, std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    const ImVec2 c(at.x + 20, at.y + 20);
    dl->AddCircleFilled(
        c, 17.0f,
        IM_COL32(byte(pass.background[0]), byte(pass.background[1]), byte(pass.background[2]), 255));
    dl->AddCircle(c, 17.0f, colour(ui::hover_wash()), 0, 1.0f);
    // Background colour and visibility are set together, so the swatch passes the current
    // visibility along and the eye further down passes the current colour. Each thus changes just
    // its own half.
    if (swatch) detail::set_background(app, app.tool.colour, pass.background_visible);

    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushID("achtergrond");
    ui::label(ui::Family::Proportional, 15.0f, colour(ui::text_color()), i18n::tr("Achtergrond"));
    const auto paper = static_cast<std::size_t>(pass.paper);
    // A paper value outside the table is shown under the first paper's name, which keeps the
    // lookup in bounds.
    const std::string paper_text =
        i18n::trf("Papier: %1$s", i18n::tr(PAPERS[paper < PAPERS.size() ? paper : 0].name));
    if (ui::pill_button(paper_text, true, false, true, false).clicked)
        panel.paper_list_open = !panel.paper_list_open;
    ui::label(ui::Family::Proportional, 11.0f, colour(ui::grey_color()),
              i18n::tr("Tik op de kleur: huidige kleur gebruiken"));
    ImGui::PopID();
    ImGui::EndGroup();
    // The group counts as one item, so its lower edge is the end of the text column. It is read
    // here because the eye button will become the last item.
    const float bottom = ImGui::GetItemRectMax().y;

    ImGui::SetCursorScreenPos(ImVec2(at.x + width - 40.0f, at.y));
    if (ui::square_button(pass.background_visible ? icons::Icon::Eye : icons::Icon::EyeOff, false, true,
                          40.0f, "Achtergrond tonen")
            .clicked)
        detail::set_background(app, pass.background, !pass.background_visible);
    // The next row starts below the text column or the 40 pixel swatch, whichever is lower.
    ImGui::SetCursorScreenPos(ImVec2(at.x, std::max(bottom, at.y + 40.0f)));
    ImGui::Dummy(ImVec2(width, 0));

    // The pill above may have flipped this in the same frame, so the list appears or disappears
    // without a frame's delay.
    if (!panel.paper_list_open) return;
    bool first = true;
    for (std::size_t k = 0; k < PAPERS.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        if (row_pill(first, PAPERS[k].name, k == paper).clicked) {
            // The list index is the paper's value, so the table has to keep the order of
            // PaperKind. The switch below decides whether the choice also asks for the matching
            // background colour.
            app.queue_action(main_::Action::SetPaper{panel.paper_with_background, static_cast<PaperKind>(k)});
            panel.paper_list_open = false;
        }
        ImGui::PopID();
    }
    // Edits the panel state directly, so the setting holds for the next paper chosen and causes no
    // action by itself.
    ui::switch_(panel.paper_with_background);
    ImGui::SameLine();
    grey("Ook de bijpassende achtergrondkleur", 13.0f);
}

// ---- The multi-selection bar

void selection_bar(main_::App& app, PanelPass& pass) {
    PanelState& panel = app.tool.layer_panel;
    ImGui::PushID("keuze");
    ui::label(ui::Family::Medium, 13.0f, colour(ui::text_color()),
              i18n::trn(panel.selected_layers.size(), "%1$s laag gekozen", "%1$s lagen gekozen", panel.selected_layers.size()));
    // False from the start, because the count label already stands on this row and the first pill
    // may continue it.
    bool first = false;
    // Giving the text a value is what opens the name field below, in this same frame; resetting it
    // closes the field again.
    if (row_pill(first, uitext::nl("📁 Groep"), false).clicked) panel.group_name_text = uitext::nl("Groep");
    if (row_pill(first, "👁 Aan/uit", false).clicked)
        toggle_selection_visibility(panel, pass.layers, pass.ops);
    // Merging gets the app itself and adds nothing to the pass operations, unlike the visibility
    // and delete pills, whose operations wait for the end of the pass.
    if (row_pill(first, "⤓ Samenvoegen", false).clicked)
        if (auto m = merge_selection(app, pass.layers)) pass.message = std::move(m);
    if (row_pill(first, "🗑 Verwijderen", false).clicked)
        if (auto m = delete_selection(panel, pass.layers, pass.ops)) pass.message = std::move(m);
    if (row_pill(first, "✕", false).clicked) panel.selected_layers.clear();

    if (panel.group_name_text) {
        grey("Naam van de groep", 13.0f);
        ImGui::SameLine();
        detail::text_field("##groepsnaam", *panel.group_name_text, 140.0f);
        bool row = true;
        if (row_pill(row, "Annuleren", false).clicked)
            panel.group_name_text.reset();
        else if (row_pill(row, "Maken", false, true).clicked) {
            // The name is copied out before the reset destroys it. The field is then closed
            // whether or not make_group comes back with a message.
            std::string name = *panel.group_name_text;
            panel.group_name_text.reset();
            if (auto m = make_group(app, std::move(name))) pass.message = std::move(m);
        }
    }
    ImGui::PopID();
}

// ---- The options area under the active card

void options_body(main_::App& app, PanelPass& pass, const LayerMeta& layer, std::size_t position) {
    PanelState& panel = app.tool.layer_panel;
    Engine* engine = app.engine ? &*app.engine : nullptr;
    const std::uint32_t id = layer.id;
    const std::size_t count = pass.layers.size();
    const float width = row_width();
    // Changes just the properties that are given; an empty optional stands for one that is left
    // alone. Without an engine the call does nothing. The last argument separates the running
    // changes of a drag from the final value.
    const auto props = [&](std::optional<float> opacity, std::optional<BlendMode> blend,
                           std::optional<bool> alpha, bool commit) {
        if (engine) engine->set_layer_props(id, std::nullopt, std::nullopt, opacity, blend, alpha, commit);
    };

    grey(i18n::trf("Dekking %1$s%%", std::lround(layer.opacity * 100.0f)), 13.0f);
    float opacity = layer.opacity;
    const ui::SliderResult s = ui::slider(opacity, 0.0f, 1.0f, width);
    // Opacity is kept in whole percents, so it agrees with the label above: 0.4567 becomes 0.46.
    const float rounded = std::round(opacity * 100.0f) / 100.0f;
    // While the slider moves, the value goes to the engine uncommitted, so the drawing can follow.
    // The end of the movement sends it once more as committed, and dropping that call would leave
    // the change without its final step.
    if (s.changed) props(rounded, std::nullopt, std::nullopt, false);
    if (s.finished) props(rounded, std::nullopt, std::nullopt, true);

    // The blend mode and its list.
    grey("Mengmodus", 13.0f);
    const auto blend = static_cast<std::uint32_t>(layer.blend);
    ImGui::SameLine();
    // Pushes the pill against the right edge by skipping the space left over: with 200 free and a
    // pill of 90 the cursor moves 110. A pill wider than the space stays where it is. It is
    // measured as strong because it is drawn selected.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, row_width() - pill_width(blend_name(blend), true)));
    if (ui::pill_button(blend_name(blend), true, false, true, false).clicked)
        panel.blend_list_open = !panel.blend_list_open;
    if (panel.blend_list_open) {
        bool first = true;
        for (std::uint32_t i = 0; i < BLEND_MODE_COUNT; ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (row_pill(first, blend_name(i), i == blend).clicked) {
                // A mode is one finished choice, so it is committed at once and the list closes.
                props(std::nullopt, static_cast<BlendMode>(i), std::nullopt, true);
                panel.blend_list_open = false;
            }
            ImGui::PopID();
        }
    }

    bool locked = layer.locked;
    if (switch_row(
            width, "🔒 Vergrendelen (niet meer te veranderen)", "Vergrendelen",
            "Een vergrendelde laag kun je niet meer per ongeluk veranderen: niet tekenen, gummen, vullen, "
            "verplaatsen of verwijderen. Handig voor je lijntekening als je eronder gaat inkleuren.",
            pass.message, true, locked)) {
        // Locking is queued with the other operations and happens after the pass, whereas the
        // private switch below calls the engine directly. Both write the single pass message,
        // where the last writer wins.
        pass.ops.emplace_back(LayerOp::SetLocked{id, locked});
        pass.message = locked ? uitext::nl("Laag vergrendeld") : uitext::nl("Laag weer vrij");
    }
    bool hidden = layer.private_;
    if (switch_row(width, "🙈 Privélaag (niet in time-lapse, export of delen)", "", "", pass.message, true,
                   hidden)) {
        if (engine) engine->set_layer_private(id, hidden);
        pass.message =
            hidden ? uitext::nl("Privélaag: alleen jij ziet hem tijdens het tekenen") : uitext::nl("Laag doet weer overal mee");
    }
    bool alpha = layer.alpha_lock;
    if (switch_row(width, "Alfa-slot (alleen bestaande pixels kleuren)", "Alfa-slot",
                   "Met het alfa-slot kleur je alleen over wat er al op deze laag staat. Lege (doorzichtige) "
                   "plekken "
                   "blijven leeg.",
                   pass.message, true, alpha))
        props(std::nullopt, std::nullopt, alpha, true);
    bool clip = layer.clip;
    // The bottom layer, at position 0, has nothing beneath it to clip to. Its switch is still
    // drawn but disabled, so the rows do not jump when the layer is moved.
    if (switch_row(width, "Knipmasker (alleen zichtbaar op de laag eronder)", "Knipmasker",
                   "Een knipmasker laat deze laag alleen zien waar de laag eronder iets getekend heeft.",
                   pass.message, position > 0, clip))
        pass.ops.emplace_back(LayerOp::SetClip{id, clip});

    // Group and content.
    bool first = true;
    // One operation serves both directions, so the label has to follow the current state. A bottom
    // layer outside a group gets neither pill, because there is no layer below to group with.
    if (layer.group) {
        if (row_pill(first, "📁 Uit de groep", false).clicked) pass.ops.emplace_back(LayerOp::ToggleGroup{id});
    } else if (position > 0) {
        if (row_pill(first, "📁 Groeperen met laag eronder", false).clicked)
            pass.ops.emplace_back(LayerOp::ToggleGroup{id});
    }
    if (!layer.mask && row_pill(first, "🖍 Inkleuren onder deze lijnen", false).clicked) {
        pass.ops.emplace_back(LayerOp::ColorIn{id});
        pass.close_sheet = true;
    }
    // The request stores just the layer id for whoever opens the text editor, and the sheet closes
    // to clear the view. A locked text layer keeps its pill, but disabled.
    if (layer.text && row_pill(first, "Tekst bewerken", false, false, !layer.locked).clicked) {
        panel.text_edit_request = id;
        pass.close_sheet = true;
    }

    if (!layer.mask) {
        bool reference = layer.reference;
        if (switch_row(width, "Referentie (vullen op andere lagen volgt deze lijnen)", "Referentie",
                       "Een referentielaag is je lijntekening. Vul je met de emmer op een andere laag, dan "
                       "blijft de "
                       "kleur binnen de lijnen van deze laag.",
                       pass.message, true, reference))
            pass.ops.emplace_back(LayerOp::SetReference{id, reference});
    }

    // Selection and mask.
    first = true;
    if (row_pill(first, "Selecteren", false).clicked) {
        pass.ops.emplace_back(LayerOp::SelectContent{id});
        pass.close_sheet = true;
    }
    if (layer.mask) {
        if (row_pill(first, "Masker toepassen", false).clicked) {
            pass.ops.emplace_back(LayerOp::ApplyMask{id});
            panel.options_open = false;
        }
    } else if (position + 1 >= count || !pass.layers[position + 1].mask) {
        if (row_pill(first, "+ Laagmasker", false).clicked) {
            pass.ops.emplace_back(LayerOp::AddMask{id});
            panel.options_open = false;
        }
    }
    wrap_next(32.0f);
    if (auto m = info_button("Laagmasker",
                             "Een laagmasker bepaalt welk deel van een laag te zien is, zonder iets weg "
                             "te gummen. Zwart = verbergen, wit = weer tonen."))
        pass.message = std::move(m);

    // The action grid.
    ImGui::Dummy(ImVec2(0, 6));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    bool first_tile = true;
    // action_grid decides which tiles there are and which are enabled; this loop draws them and
    // carries out the one clicked. The command number is both the tile's id and the case below, so
    // the two places must agree on it.
    for (const GridEntry& e : action_grid(layer, position, count)) {
        if (!first_tile) wrap_next(72.0f);
        first_tile = false;
        ImGui::PushID(e.command);
        // Snaps the tile to steps of 1/32 pixel: an x of 10.51 becomes 336 / 32 = 10.5. Button and
        // painting use the same snapped corner.
        const ImVec2 at(std::round(ImGui::GetCursorScreenPos().x * 32.0f) / 32.0f,
                        std::round(ImGui::GetCursorScreenPos().y * 32.0f) / 32.0f);
        ImGui::SetCursorScreenPos(at);
        bool clicked = false;
        // A disabled tile takes the same 72 by 66 space without being a button, so the grid keeps
        // its shape and a click on it does nothing.
        if (e.enabled)
            clicked = ImGui::InvisibleButton("##kachel", ImVec2(72, 66));
        else
            ImGui::Dummy(ImVec2(72, 66));
        if (e.command == 0)
            ui::demo_anchor("layer_rename", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
        dl->AddRectFilled(at, ImVec2(at.x + 72, at.y + 66),
                          colour(ui::is_dark() ? ui::opaque(0x25221E) : ui::opaque(0xF7F3EC)), 10.0f);
        const ImU32 ink = colour(ui::text_color(), e.enabled ? 1.0f : 0.35f);
        ui::paint_icon(static_cast<icons::Icon>(e.icon),
                       {ImVec2(at.x + 25, at.y + 9), ImVec2(at.x + 47, at.y + 31)}, ink);
        const std::string label = i18n::tr(e.label);
        const ImVec2 ls = ui::text_size({ui::Family::Proportional, 10.5f}, label);
        dl->AddText(ui::font(ui::Family::Proportional, 10.5f).first, 10.5f,
                    ImVec2(at.x + 36 - ls.x * 0.5f, at.y + 36), ink, label.c_str());
        ImGui::PopID();
        // The id has been popped by now, so leaving the iteration here keeps the id stack
        // balanced.
        if (!clicked) continue;
        switch (e.command) {
        case 0:
            panel.rename_layer = id;
            // Giving the text a value opens the rename dialog, which layer_panel draws later in
            // this same pass. The field starts with the name as shown, which can differ from the
            // stored one.
            panel.rename_text = shown_layer_name(layer.name);
            break;
        case 1:
            ask_style_dialog(app, id);
            pass.close_sheet = true;
            break;
        case 2:
            pass.ops.emplace_back(LayerOp::Duplicate{id});
            panel.options_open = false;
            break;
        case 3:
            pass.ops.emplace_back(LayerOp::MergeDown{id});
            panel.options_open = false;
            break;
        case 4:
            // Plus one moves towards the end of the list, which is upwards in the drawing, minus
            // one downwards. The options stay open, so a layer can be moved several steps in a
            // row.
            pass.ops.emplace_back(LayerOp::Move{id, 1});
            break;
        case 5:
            pass.ops.emplace_back(LayerOp::Move{id, -1});
            break;
        case 6:
            pass.ops.emplace_back(LayerOp::Clear{id});
            break;
        case 7:
            pass.ops.emplace_back(LayerOp::Delete{id});
            panel.options_open = false;
            break;
        default:
            break;
        }
    }
}

void options_frame(main_::App& app, PanelPass& pass, const LayerMeta& layer, std::size_t position) {
    ImGui::PushID("opties");
    // The margins are left, right, top and bottom. Between the two frame calls row_width measures
    // up to the frame's inner edge, so the options wrap inside it.
    const detail::Frame f = detail::begin_frame(12, 12, 8, 10);
    options_body(app, pass, layer, position);
    detail::end_frame(f, colour(ui::raised_color()), 12.0f);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PopID();
}

// ---- One card

ui::Rect layer_card(main_::App& app, PanelPass& pass, const LayerMeta& layer, bool active) {
    PanelState& panel = app.tool.layer_panel;
    ImGuiIO& io = ImGui::GetIO();
    // The id comes from the layer and not from its place in the list, so a card keeps its state
    // when the order changes.
    ImGui::PushID(static_cast<int>(layer.id));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(row_width(), 120.0f);
    const ui::Rect rect{at, ImVec2(at.x + width, at.y + CARD_HEIGHT)};
    const float x0 = rect.min.x, x1 = rect.max.x, cy = at.y + CARD_HEIGHT * 0.5f;
    // Cards in a group have their thumbnail and text shifted 18 to the right. The card's own
    // rectangle and the controls at its right edge stay in line with the others.
    const float g = layer.group ? 18.0f : 0.0f;
    const std::string id_text = std::to_string(layer.id);

    const auto place = [&](const char* name, ImVec2 min, ImVec2 max) {
        ImGui::SetCursorScreenPos(min);
        const bool clicked = ImGui::InvisibleButton(name, ImVec2(max.x - min.x, max.y - min.y));
        return clicked;
    };
    // The controls are measured from the right edge: the eye covers the pixels from 42 to 2 before
    // it, the grip from 78 to 42 and the letter from 114 to 80. cy is the card's middle, so 20 up
    // and down gives a height of 40.
    const ImVec2 eye_min(x1 - 42, cy - 20), eye_max(x1 - 2, cy + 20);
    const bool eye_clicked = place("##auge", eye_min, eye_max);
    const bool eye_hovered = ImGui::IsItemHovered();
    ui::demo_anchor("layereye:" + id_text, {eye_min, eye_max});
    if (eye_hovered) ImGui::SetTooltip("%s", i18n::tr("Zichtbaar").c_str());

    const ImVec2 grip_min(x1 - 78, cy - 20), grip_max(x1 - 42, cy + 20);
    place("##griff", grip_min, grip_max);
    const bool grip_hovered = ImGui::IsItemHovered();
    const bool grip_active = ImGui::IsItemActive();
    if (grip_hovered) {
        ImGui::SetTooltip("%s", i18n::tr("Slepen om de volgorde te veranderen").c_str());
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    bool letter_clicked = false;
    const ImVec2 letter_min(x1 - 114, cy - 17), letter_max(x1 - 80, cy + 17);
    if (!layer.mask) {
        letter_clicked = place("##buchstabe", letter_min, letter_max);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Mengmodus en dekking").c_str());
        ui::demo_anchor("laagletter:" + id_text, {letter_min, letter_max});
    }
    // The card senses what its eye, grip and letter leave: they come first and keep the pointer.
    ImGui::SetCursorScreenPos(at);
    ImGui::InvisibleButton("##karte", ImVec2(width, CARD_HEIGHT),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool card_hovered = ImGui::IsItemHovered();
    const bool primary = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    // A long press stands in for the right button on a touch screen.
    const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right) || ui::kit::long_press_on_item();
    ui::demo_anchor("layercard:" + id_text, rect);

    // Painting: a dragged card lies over the others, shifted by the drag.
    const bool dragged = panel.drag_active && panel.drag_layer == layer.id;
    ImDrawList* dl = dragged ? ImGui::GetForegroundDrawList() : ImGui::GetWindowDrawList();
    const float dy = dragged ? panel.drag_offset : 0.0f;
    // Shifts what is painted by the drag, while the sensing areas above stay at the card's place
    // in the list.
    const auto sh = [dy](ImVec2 p) { return ImVec2(p.x, p.y + dy); };
    const bool selected = std::find(panel.selected_layers.begin(), panel.selected_layers.end(), layer.id) !=
                          panel.selected_layers.end();
    const ImVec2 r0 = sh(rect.min), r1 = sh(rect.max);
    if (active) {
        dl->AddRectFilled(r0, r1, colour(ui::selection_wash()), 12.0f);
    } else {
        if (selected) dl->AddRectFilled(r0, r1, colour(ui::hover_wash()), 12.0f);
        if (card_hovered || dragged) dl->AddRectFilled(r0, r1, colour(ui::raised_color()), 12.0f);
    }
    // The thumbnail box is 56 by 42, which leaves 6 above and below in a card 54 high. A mask gets
    // a dark ground and other layers the checkerboard, on which transparency shows.
    const ImVec2 t0 = sh(ImVec2(x0 + g + 8, cy - 21)), t1 = sh(ImVec2(x0 + g + 64, cy + 21));
    if (layer.mask)
        dl->AddRectFilled(t0, t1, colour(ui::opaque(0x1E1E1E)), 4.0f);
    else
        paint_checkerboard(dl, t0, t1);
    // A layer without a thumbnail yet shows just the ground. For a hidden layer the picture is
    // dimmed to 90 of 255, about 35 percent.
    if (const auto t = panel.layer_thumbnails.find(layer.id); t != panel.layer_thumbnails.end())
        detail::draw_thumbnail(dl, t->second, t0, t1,
                               layer.visible ? IM_COL32_WHITE : ui::from_premultiplied(90, 90, 90, 90));
    // The eye, the grip and the letter.
    ImGui::PushClipRect(ImVec2(-1e5f, -1e5f), ImVec2(1e5f, 1e5f), false);
    ui::paint_icon(layer.visible ? icons::Icon::Eye : icons::Icon::EyeOff,
                   {sh(ImVec2(eye_min.x + 9, eye_min.y + 9)), sh(ImVec2(eye_max.x - 9, eye_max.y - 9))},
                   colour(ui::text_color()));
    ImGui::PopClipRect();
    const auto centred = [&](ui::FontSpec f, ImVec2 min, ImVec2 max, ImU32 ink, const std::string& text) {
        const ImVec2 ts = ui::text_size(f, text);
        dl->AddText(ui::font(f.family, f.size).first, f.size,
                    sh(ImVec2((min.x + max.x - ts.x) * 0.5f, (min.y + max.y - ts.y) * 0.5f)), ink,
                    text.c_str());
    };
    centred({ui::Family::Proportional, 22.0f}, grip_min, grip_max, colour(ui::grey_color()), "≡");
    if (!layer.mask) {
        dl->AddRectFilled(sh(letter_min), sh(letter_max), colour(ui::raised_color()), 10.0f);
        // The letter turns to the accent colour when the layer does not blend plainly. The margin
        // absorbs float error at full opacity, while 0.99, the next lower step of the slider, is
        // still marked.
        const bool marked = layer.blend != BlendMode::Normal || layer.opacity < 0.999f;
        centred({ui::Family::Proportional, 13.0f}, letter_min, letter_max,
                colour(marked ? ui::accent_color() : ui::text_color()),
                i18n::tr(blend_letter(static_cast<std::uint32_t>(layer.blend))));
    }
    // The name and the subtitle.
    const float tx = t1.x + 10.0f;
    // The text ends 6 before the letter's place, also on a mask, which has no letter. For a card
    // 300 wide the text starts at 74 and the letter at 186, leaving 106; in a group the indent
    // makes that 88. It never goes below 40.
    const float wrap = std::max(letter_min.x - tx - 6.0f, 40.0f);
    const std::string name = card_name(layer);
    const bool options_shown = panel.options_open && panel.options_layer == layer.id;
    const std::string subtitle = card_subtitle(layer, active, options_shown);
    const ui::FontSpec nf{ui::Family::Proportional, 15.0f}, sf{ui::Family::Proportional, 11.0f};
    const float h1 = std::min(ui::text_size(nf, name, wrap).y, 20.0f);
    const float h2 = std::min(ui::text_size(sf, subtitle, wrap).y, 28.0f);
    // Centres name and subtitle as one block with 2 between them: heights of 18 and 13 make 33, so
    // the name starts 16.5 above the middle.
    const float name_top = cy - (h1 + h2 + 2.0f) * 0.5f;
    dl->PushClipRect(sh(ImVec2(tx, rect.min.y)), sh(ImVec2(tx + wrap, rect.max.y)), true);
    dl->AddText(ui::font(nf.family, nf.size).first, nf.size, sh(ImVec2(tx, name_top)),
                colour(ui::text_color()), name.c_str(), nullptr, wrap);
    dl->AddText(ui::font(sf.family, sf.size).first, sf.size, sh(ImVec2(tx, name_top + h1 + 2.0f)),
                colour(ui::grey_color()), subtitle.c_str(), nullptr, wrap);
    dl->PopClipRect();

    // What the card was asked.
    if (eye_clicked) pass.ops.emplace_back(LayerOp::SetVisible{layer.id, !layer.visible});
    if (grip_active) {
        // The offset adds up the pointer's movement per frame: 30 so far and a movement of 4 gives
        // 34. A drag that starts on another card begins at 0 and does not inherit what is left of
        // the last one.
        const float previous = panel.drag_active && panel.drag_layer == layer.id ? panel.drag_offset : 0.0f;
        panel.drag_active = true;
        panel.drag_layer = layer.id;
        panel.drag_offset = previous + io.MouseDelta.y;
    }
    if (letter_clicked) {
        panel.quick_blend_open = true;
        panel.quick_blend_layer = layer.id;
    }
    // A press on the eye or the grip must not also select the card or open its options, and a
    // dragged card ignores clicks altogether.
    if (!dragged && !eye_hovered && !grip_hovered) {
        if (primary && (io.KeyCtrl || io.KeyShift || io.KeySuper)) {
            toggle_selection(panel.selected_layers, layer.id, pass.active);
        } else if (primary && !active) {
            // The activation is only noted here and carried out after the list is drawn, so all
            // cards of this pass agree on which one is active.
            pass.activate = layer.id;
            panel.options_open = false;
        } else if (primary) {
            // A tap on the active card toggles its options. options_open can still be true for
            // another layer, whose options are not shown; then this tap opens them here and does
            // not close something unseen.
            panel.options_open = panel.options_layer != layer.id || !panel.options_open;
            panel.options_layer = layer.id;
            panel.blend_list_open = false;
        } else if (secondary) {
            panel.rename_layer = layer.id;
            panel.rename_text = shown_layer_name(layer.name);
        }
    }
    ImGui::PopID();
    return rect;
}

// ---- The rename dialog

// False when the dialog closes.
bool rename_dialog_body(main_::App& app, std::string& text, std::uint32_t layer,
                        std::optional<std::string>& message) {
    const float width = ImGui::GetContentRegionAvail().x;
    ui::heading("Naam van de laag");
    ui::hint_text("Typ een nieuwe naam en tik op Naam wijzigen.");
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    detail::text_field("##laagnaam", text, width);
    ImGui::PopFont();
    ui::demo_anchor("layer_name", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    // These checks ask about the last submitted item, which is the text field, so no other widget
    // may be placed between the field and the last of them.
    const bool focused = ImGui::IsItemActive();
    // The -1 means the item just submitted, so the field gets the keyboard as soon as the dialog
    // appears. The frame in which editing ends is left out, which leaves that frame to Enter or a
    // button.
    if (!focused && !ImGui::IsItemDeactivated()) ImGui::SetKeyboardFocusHere(-1);
    bool enter = false;
    if (focused)
        for (const ImGuiKey k : {ImGuiKey_Enter, ImGuiKey_KeypadEnter})
            enter = enter || ImGui::IsKeyPressed(k, false);
    // Enter ends the field's editing in the same frame; it still confirms.
    if (ImGui::IsItemDeactivated() &&
        (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        enter = true;
    const std::string_view labels[] = {"Annuleren", "Naam wijzigen"};
    const auto pressed = ui::dialog_buttons(labels);
    bool rename = false;
    // A button goes before the keys: index 0 cancels and 1 renames. Without a button, Escape
    // closes the dialog and Enter confirms.
    if (pressed)
        rename = *pressed == 1;
    else if (ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        return false;
    else
        rename = enter;
    if (pressed && !rename) return false;
    if (!rename) return true;
    // Surrounding space is not part of a name. If nothing is left, the dialog closes and the layer
    // keeps the name it had.
    const std::string name = trimmed(text);
    if (name.empty()) return false;
    if (app.open_doc()) {
        // The field starts with the name as shown: confirmed unchanged, the stored name stays.
        const DocMeta& meta = app.open_doc()->meta;
        if (const auto at = meta.layer_index(layer)) {
            const std::string& stored = meta.layers[*at].name;
            if (name != stored && name == shown_layer_name(stored)) return false;
        }
    }
    // The message is set only where the engine got the name, so the toast never reports a rename
    // that was not passed on.
    if (app.engine) {
        app.engine->set_layer_props(layer, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    true);
        message = i18n::trf("Naam gewijzigd in \"%1$s\"", name);
    }
    return false;
}

void rename_host(main_::App& app, PanelPass& pass) {
    PanelState& panel = app.tool.layer_panel;
    // The text is taken out of the panel for the duration of the dialog and put back below only if
    // it stays open. Closing therefore needs no step of its own. The caller must have checked that
    // there is a text.
    std::string text = std::move(*panel.rename_text);
    const std::uint32_t layer = panel.rename_layer;
    panel.rename_text.reset();
    const bool backdrop = ui::dialog_backdrop("laagnaam");
    ui::begin_dialog("laagnaam", 420.0f);
    const bool keep = rename_dialog_body(app, text, layer, pass.message);
    ui::end_dialog();
    // A hit on the backdrop closes the dialog even when the body wants to stay, and what was typed
    // is dropped.
    if (keep && !backdrop) {
        panel.rename_text = std::move(text);
        panel.rename_layer = layer;
    }
}

} // namespace

void layer_panel(main_::App& app) {
    PanelState& panel = app.tool.layer_panel;
    refresh_thumbnails(app);
    // Returns before any id is pushed, so a panel without a document leaves ImGui's stacks
    // balanced.
    if (!app.open_doc()) return;
    PanelPass pass;
    {
        const DocMeta& meta = app.open_doc()->meta;
        pass.layers = meta.layers;
        pass.active = meta.active_layer;
        pass.background = meta.background;
        pass.background_visible = meta.background_visible;
        pass.paper = meta.paper;
    }
    ImGui::PushID("lagenpaneel");
    header_row(app, pass);
    ImGui::Dummy(ImVec2(0, 4));

    // Layers can disappear by other ways than this panel, so ids without a layer are dropped
    // first. Otherwise the bar below could count and act on layers that no longer exist.
    std::erase_if(panel.selected_layers, [&](std::uint32_t id) {
        return std::none_of(pass.layers.begin(), pass.layers.end(),
                            [id](const LayerMeta& l) { return l.id == id; });
    });
    if (!panel.selected_layers.empty()) {
        const detail::Frame f = detail::begin_frame(8, 8, 6, 6);
        selection_bar(app, pass);
        detail::end_frame(f, colour(ui::raised_color()), 12.0f);
        ImGui::Dummy(ImVec2(0, 4));
    }

    for (const ListEntry& e : list_entries(pass.layers, pass.active, panel.collapsed_groups)) {
        // A header entry stands for a run of grouped layers, from run_begin up to but not
        // including run_end. With 2 and 5 it gets the three layers 2, 3 and 4, and it takes no
        // card of its own.
        if (e.header) {
            group_header_frame(app, *pass.layers[e.position].group,
                               std::span(pass.layers).subspan(e.run_begin, e.run_end - e.run_begin),
                               pass.ops);
            continue;
        }
        const LayerMeta layer = pass.layers[e.position];
        const bool active = layer.id == pass.active;
        pass.cards.emplace_back(layer.id, layer_card(app, pass, layer, active));
        // All three conditions are needed: options_open alone can still refer to a layer that has
        // since lost its place as the active one.
        if (panel.options_open && active && panel.options_layer == layer.id)
            options_frame(app, pass, layer, e.position);
    }

    // The drop of a dragged card.
    if (panel.drag_active && !ImGui::IsAnyMouseDown()) {
        panel.drag_active = false;
        // The distance from the top of one card to the next: 54 plus a spacing of 8 would be 62.
        // The fixed 56 serves a frame without cards, for instance when the groups are collapsed.
        const float pitch =
            pass.cards.empty() ? 56.0f : pass.cards.front().second.height() + ImGui::GetStyle().ItemSpacing.y;
        for (LayerOp& op : drop_moves(panel.drag_layer, panel.drag_offset, pitch))
            pass.ops.push_back(std::move(op));
    }

    ImGui::Dummy(ImVec2(0, 4));
    background_row(app, pass);
    // With a single layer there is no order to change, so the tips stay away.
    if (pass.layers.size() > 1) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + row_width());
        ImGui::PushFont(ui::font(ui::Family::Proportional, 11.0f).first);
        ImGui::PushStyleColor(ImGuiCol_Text, colour(ui::grey_color()));
        ImGui::TextWrapped("%s",
                           i18n::tr("Tips: sleep aan ≡ voor de volgorde · tik op de actieve laag = opties · "
                                    "rechtsklik of lang drukken = naam · de letter = mengmodus en dekking")
                               .c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::PopTextWrapPos();
    }
    ImGui::PopID();

    // The rename comes before the toast because it can set the pass message. It is drawn after the
    // panel's id is popped, so its widgets do not depend on that id.
    if (panel.rename_text) rename_host(app, pass);
    if (pass.activate) make_active(app, *pass.activate);
    detail::queue_ops(app, pass.ops);
    if (pass.message) app.toast(*pass.message);
    if (pass.close_sheet) app.tool.sheet.close_request = true;
}

void layers_sheet_body(main_::App& app, float inner_width) {
    // The rows end 4 before the sheet's inner edge: from x = 20 with a width of 360 that is 376.
    // The limit is popped after layer_panel, also when that returns early for want of a document.
    detail::push_row_right(ImGui::GetCursorScreenPos().x + std::max(1.0f, inner_width - 4.0f));
    layer_panel(app);
    detail::pop_row_right();
}

void quick_blend_host(main_::App& app) {
    PanelState& panel = app.tool.layer_panel;
    if (!panel.quick_blend_open) return;
    const LayerMeta* layer = nullptr;
    if (app.open_doc())
        for (const LayerMeta& l : app.open_doc()->meta.layers)
            if (l.id == panel.quick_blend_layer) layer = &l;
    // The popup remembers only an id, and the layer is looked up again on each call. When the
    // layer or the document has gone, it closes before anything is drawn.
    if (!layer) {
        panel.quick_blend_open = false;
        return;
    }
    // A copy, because the engine calls at the end may change the list the pointer leads into.
    const LayerMeta copy = *layer;
    const bool backdrop = ui::dialog_backdrop("snel-mengen");
    ui::begin_dialog("snel-mengen", 400.0f);
    ui::heading(shown_layer_name(copy.name));
    grey(i18n::trf("Dekking %1$s%%", std::lround(copy.opacity * 100.0f)), 13.0f);
    float opacity = copy.opacity;
    const ui::SliderResult s = ui::slider(opacity, 0.0f, 1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, 8));
    // The choice is kept until the dialog has been ended, and applied together with the slider
    // below.
    std::optional<std::uint32_t> chosen;
    bool first = true;
    const auto current = static_cast<std::uint32_t>(copy.blend);
    for (std::uint32_t i = 0; i < BLEND_MODE_COUNT; ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (row_pill(first, blend_name(i), i == current).clicked) chosen = i;
        ImGui::PopID();
    }
    const std::string_view labels[] = {"Klaar"};
    const std::string_view ids[] = {"laag:klaar"};
    const bool done = ui::dialog_buttons(labels, ids).has_value();
    ui::end_dialog();
    Engine* engine = app.engine ? &*app.engine : nullptr;
    // One call covers both cases: during the movement the last argument is false, and in the frame
    // where it finishes it is true, which commits the value.
    if (engine && (s.changed || s.finished))
        engine->set_layer_props(copy.id, std::nullopt, std::nullopt, std::round(opacity * 100.0f) / 100.0f,
                                std::nullopt, std::nullopt, s.finished);
    if (engine && chosen)
        engine->set_layer_props(copy.id, std::nullopt, std::nullopt, std::nullopt,
                                static_cast<BlendMode>(*chosen), std::nullopt, true);
    // A chosen mode leaves the popup open: the opacity slider is the next thing to touch.
    if (backdrop || done) panel.quick_blend_open = false;
}

void touch_layer_windows(main_::App& app, ui::GuiContext&) {
    if (app.tool.sheet.open == ui::SHEET_LAYERS)
        ui::sheet_shell(app.tool.sheet, [&](const ui::SheetPlacement&) {
            layers_sheet_body(app, ImGui::GetContentRegionAvail().x);
        });
    // Stands outside the test for the open sheet, so the popup remains when the sheet closes.
    // Coming after the sheet, it shows in the same frame in which a card's letter was tapped.
    quick_blend_host(app);
}

} // namespace layers
