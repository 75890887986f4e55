// The pieces both layer lists share: the thumbnail cache, making a tapped layer active, the
// framed group header with its menu, the classic side panel's framed layer row with its
// context menu and contents, and the transparency checkerboard.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "layers_internal.h"
#include "main.h"

namespace layers {

namespace detail {

// Turns a premultiplied colour into the packed straight-alpha value that ImGui expects, fading it
// by alpha on the way. With channels 100, 50, 0, alpha 200 and a factor of 0.5, the new alpha is
// 100, k is 0.5, and 50, 25, 0, 100 goes to from_premultiplied.
ImU32 colour(ui::Premul c, float alpha) {
    const auto a = static_cast<std::uint8_t>(std::clamp(c.a * alpha + 0.5f, 0.0f, 255.0f));
    // k comes from the rounded alpha, not from the factor itself, so the channels stay in step
    // with the alpha really stored. A source alpha of zero gives k = 0 instead of a division by
    // zero.
    const float k = c.a > 0 ? static_cast<float>(a) / c.a : 0.0f;
    return ui::from_premultiplied(static_cast<std::uint8_t>(std::min(255.0f, c.r * k + 0.5f)),
                                  static_cast<std::uint8_t>(std::min(255.0f, c.g * k + 0.5f)),
                                  static_cast<std::uint8_t>(std::min(255.0f, c.b * k + 0.5f)), a);
}

// Edits a std::string in place. ImGui wants the buffer size including the terminator, hence
// capacity() + 1, and the resize flag makes it call ui::grow_string with &text when the typed text
// needs more room.
bool text_field(const char* id, std::string& text, float width, ImGuiInputTextFlags flags) {
    ImGui::SetNextItemWidth(width);
    return ImGui::InputText(id, text.data(), text.capacity() + 1, flags | ImGuiInputTextFlags_CallbackResize,
                            ui::grow_string, &text);
}

namespace {
// A stack of right limits in screen coordinates, shared by everything here that lays out a row.
// The last entry counts; an empty stack means the window's own content edge.
std::vector<float>& right_edges() {
    static std::vector<float> edges;
    return edges;
}
float window_right() {
    // The content region is measured from the window's corner, so the window position is added to
    // get screen coordinates.
    return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
}
} // namespace

float row_right() {
    return right_edges().empty() ? window_right() : right_edges().back();
}

// Narrows the rows that follow until pop_row_right. The two must be paired, as popping an empty
// vector is undefined behaviour.
void push_row_right(float right) {
    right_edges().push_back(right);
}

void pop_row_right() {
    right_edges().pop_back();
}

float row_width() {
    // Never below 1, because ImGui gives zero and negative item widths a meaning of their own.
    return std::max(1.0f, row_right() - ImGui::GetCursorScreenPos().x);
}

// Call between two items, with the width of the coming one. ImGui has already moved to a new line,
// so doing nothing wraps. If the last item ends at 100, a 50 wide one with spacing 4 stays on the
// line only when the row reaches at least 154.
void wrap_next(float width, float spacing) {
    if (ImGui::GetItemRectMax().x + spacing + width <= row_right()) ImGui::SameLine(0.0f, spacing);
}

// Starts a frame whose size is still unknown. Contents go to draw channel 1, so that end_frame can
// put the background under them in channel 0 once they are measured. ImGui can't split a draw list
// twice, so frames in the same window must not be nested, and each needs its end_frame.
Frame begin_frame(float left, float right, float top, float bottom) {
    Frame f{ImGui::GetCursorScreenPos(), left, right, top, bottom};
    f.right_edge = row_right();
    // Contents see a limit reduced by the right margin, so row_width and wrap_next keep clear of
    // the frame's edge. The full edge stays in f for end_frame.
    right_edges().push_back(f.right_edge - right);
    ImGui::GetWindowDrawList()->ChannelsSplit(2);
    ImGui::GetWindowDrawList()->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(f.min.x + left, f.min.y + top));
    ImGui::BeginGroup();
    return f;
}

ui::Rect end_frame(const Frame& f, ImU32 fill, float rounding) {
    ImGui::EndGroup();
    right_edges().pop_back();
    // The frame fills the row but grows with contents that are too wide. With a margin of 4 and an
    // edge at 200, contents ending at 190 give 200, and contents ending at 210 give 214.
    const float right = std::max(ImGui::GetItemRectMax().x + f.margin_right, f.right_edge);
    const ui::Rect r{f.min, ImVec2(right, ImGui::GetItemRectMax().y + f.margin_bottom)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(r.min, r.max, fill, rounding);
    dl->ChannelsMerge();
    // Moving the cursor alone doesn't enlarge the window's contents. The empty item of full width
    // makes the layout count the margins too, and the next item starts below the frame.
    ImGui::SetCursorScreenPos(ImVec2(f.min.x, r.max.y));
    ImGui::Dummy(ImVec2(r.width(), 0.0f));
    return r;
}

// Fits the image into the box, centred and with its proportions kept; small images are enlarged. A
// 100 by 50 thumbnail in a 44 by 44 box gets scale 0.44, becomes 44 by 22 and starts 11 below the
// top.
void draw_thumbnail(ImDrawList* dl, const Thumbnail& t, ImVec2 min, ImVec2 max, ImU32 tint) {
    if (!t.texture || !t.width || !t.height) return;
    const float bw = max.x - min.x, bh = max.y - min.y;
    const float scale = std::min(bw / static_cast<float>(t.width), bh / static_cast<float>(t.height));
    const float w = static_cast<float>(t.width) * scale, h = static_cast<float>(t.height) * scale;
    const ImVec2 a(min.x + (bw - w) * 0.5f, min.y + (bh - h) * 0.5f);
    dl->AddImage(texture_id(t.texture), a, ImVec2(a.x + w, a.y + h), ImVec2(0, 0), ImVec2(1, 1), tint);
}

void set_background(main_::App& app, const std::array<float, 3>& colour, bool visible) {
    if (!app.engine) return;
    Engine& engine = *app.engine;
    // Comes before the document and equality checks, so a call that changes nothing still makes
    // it.
    engine.end_stroke();
    if (!engine.drawing.doc) return;
    CanvasDoc& doc = *engine.drawing.doc;
    // Without this, setting the same background again would leave an undo step that changes
    // nothing.
    if (doc.meta.background == colour && doc.meta.background_visible == visible) return;
    engine::UndoEntry::BackgroundChange change;
    // The old values must be read before doc.meta is overwritten below, or undo would have nothing
    // to go back to.
    change.before_color = doc.meta.background;
    change.before_visible = doc.meta.background_visible;
    change.after_color = colour;
    change.after_visible = visible;
    doc.meta.background = colour;
    doc.meta.background_visible = visible;
    doc.recomposite = true;
    engine.push_undo(engine::UndoEntry{change});
}

void queue_ops(main_::App& app, std::vector<LayerOp>& ops) {
    for (LayerOp& op : ops)
        app.queue_action(main_::Action::Layer{std::move(op)});
    // The operations have been moved from, so the list has to be emptied before it is filled or
    // queued again.
    ops.clear();
}

} // namespace detail

using detail::colour;

// ---- Thumbnails

namespace {

// Which drawing the cache belongs to: ids and revisions start again in every drawing.
std::string drawing_key(const CanvasDoc& doc) {
    // A drawing without a folder starts with an empty part, as in "|1700|800x600". A change of
    // folder or size also gives a new key, which makes refresh_thumbnails drop the whole cache.
    return (doc.folder ? doc.folder->string() : std::string()) + "|" + std::to_string(doc.meta.created_ms) +
           "|" + std::to_string(doc.meta.width) + "x" + std::to_string(doc.meta.height);
}

// Straight alpha for the GUI, which blends that way.
void unpremultiply(std::vector<std::uint8_t>& px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are equal.
        if (a == 0 || a == 255) continue;
        // Adding a / 2 rounds to nearest: 64 at alpha 128 becomes (16320 + 64) / 128 = 128. The
        // limit of 255 catches a channel larger than its alpha, which would otherwise wrap around
        // in the byte.
        for (std::size_t c = 0; c < 3; ++c)
            px[i + c] = static_cast<std::uint8_t>(std::min(255u, (px[i + c] * 255u + a / 2) / a));
    }
}

// Puts an image into the thumbnail's texture, making one if needed. Storage from
// glTextureStorage2D has a fixed size, so another size takes a new texture, while the same size is
// overwritten in place. Needs a current GL context.
void upload(Thumbnail& t, std::uint32_t id, const DownscaledImage& image) {
    if (t.texture && (t.width != image.width || t.height != image.height)) {
        // The frame being built may still show it.
        ui::retire_texture(t.texture);
        // Zero sends the code into the creation branch below.
        t.texture = 0;
    }
    if (!t.texture) {
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        glTextureStorage2D(name, 1, GL_RGBA8, static_cast<GLsizei>(image.width),
                           static_cast<GLsizei>(image.height));
        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // With linear filtering, the default repeat mode would mix the opposite edge into the
        // border pixels.
        glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glObjectLabel(GL_TEXTURE, name, -1, ("laag-" + std::to_string(id)).c_str());
        t.texture = name;
    }
    // The image is const and the conversion works in place, so it gets a copy.
    std::vector<std::uint8_t> px = image.pixels;
    unpremultiply(px);
    // Unpack settings belong to the GL context and may still hold values from another upload. A
    // row length of 0 means that rows follow each other at exactly the image's width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(t.texture, 0, 0, 0, static_cast<GLsizei>(image.width),
                        static_cast<GLsizei>(image.height), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    t.width = image.width;
    t.height = image.height;
}

} // namespace

// Leaves thumbnails_of as it is. If the same drawing stays open, refresh_thumbnails simply finds
// no entries and builds them again.
void clear_thumbnails(PanelState& panel) {
    // A drawing opened by a control of this frame: its rows still show the old thumbnails.
    for (auto& [id, t] : panel.layer_thumbnails) ui::retire_texture(t.texture);
    panel.layer_thumbnails.clear();
}

// Brings the cache up to date a few layers at a time. The check on the open drawing comes first
// because the engine and document are dereferenced right after it.
void refresh_thumbnails(main_::App& app) {
    if (!app.open_doc()) return;
    Engine& engine = *app.engine;
    CanvasDoc& doc = *engine.drawing.doc;
    PanelState& panel = app.tool.layer_panel;
    const std::string key = drawing_key(doc);
    // Done before the stroke check, so thumbnails of another drawing are dropped even when new
    // ones have to wait.
    if (panel.thumbnails_of != key) {
        clear_thumbnails(panel);
        panel.thumbnails_of = key;
    }
    // Read-back waits while the painter draws: it would stall the stroke.
    if (engine.drawing.stroke || app.stroke.pending) return;
    int budget = THUMBNAILS_PER_FRAME;
    // A copy, so the references in the loop stay valid whatever the engine calls do to the
    // document's list.
    const std::vector<LayerMeta> layers = doc.meta.layers;
    for (std::size_t i = 0; i < layers.size() && budget > 0; ++i) {
        const LayerMeta& layer = layers[i];
        const auto found = panel.layer_thumbnails.find(layer.id);
        if (found != panel.layer_thumbnails.end() && found->second.rev == layer.rev) continue;
        // Counts attempts: a layer that gives no image uses up its share of the frame too.
        --budget;
        const auto image = engine.layer_thumbnail(layer.id, THUMBNAIL_SIDE);
        if (!image || image->width == 0 || image->height == 0) continue;
        Thumbnail& t = panel.layer_thumbnails[layer.id];
        t.rev = layer.rev;
        upload(t, layer.id, *image);
    }
    // A spent budget may mean that layers are left over, so another frame is asked for. If the
    // last layer just used it up, that extra frame finds all revisions equal and asks for no more.
    if (budget == 0) app.shell.gui.repaint.request();
}

// ---- Making a layer active, opening the style dialog

void ask_style_dialog(main_::App& app, std::uint32_t layer_id) {
    open_style_dialog(app.style_dialog, layer_id);
}

void make_active(main_::App& app, std::uint32_t id) {
    if (!app.engine) return;
    app.engine->set_active_layer(id);
    app.tool.layer_panel.settings_name.reset();
}

// ---- The group header

namespace {

// The header's contents: fold label or rename field, member count, menu, lock and eye.
void group_header(main_::App& app, const std::string& group, std::size_t members, bool all_locked,
                  bool any_visible, std::vector<LayerOp>& ops) {
    PanelState& panel = app.tool.layer_panel;
    auto& collapsed = panel.collapsed_groups;
    const bool expanded = !collapsed.contains(group);
    // The rename state names one group, so other headers keep showing their label.
    if (panel.group_rename && panel.group_rename->first == group) {
        // Gives the new field the keyboard. Once it is active the condition fails, so focus isn't
        // requested again on every frame.
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        detail::text_field("##groepsnaam", panel.group_rename->second, 150.0f);
        if (ImGui::IsItemDeactivated()) {
            // Copied out, because the reset on the next line destroys the pair.
            const auto [old_name, text] = *panel.group_rename;
            panel.group_rename.reset();
            // Leaving the field in any other way, such as Enter or a click elsewhere, accepts the
            // text.
            if (!ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
                // Folding is remembered by group name. Without moving the entry, a folded group
                // would spring open after its renaming.
                if (collapsed.erase(old_name)) collapsed.insert(group_name_of(text));
                ops.emplace_back(LayerOp::RenameGroup{old_name, text});
            }
        }
    } else {
        const std::string text = std::string(expanded ? "⏷" : "⏵") + " 📁 " + group;
        ImGui::PushStyleColor(ImGuiCol_Text, colour(ui::text_color()));
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Klik om in of uit te klappen").c_str());
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            if (expanded)
                collapsed.insert(group);
            else
                collapsed.erase(group);
        }
    }
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, colour(ui::grey_color()));
    ImGui::TextUnformatted(std::to_string(members).c_str());
    ImGui::PopStyleColor();

    // The group controls.
    ImGui::SameLine();
    if (ImGui::SmallButton("☰")) ImGui::OpenPopup("groepsmenu");
    if (ImGui::BeginPopup("groepsmenu")) {
        if (ImGui::Button(i18n::tr("Naam wijzigen").c_str())) {
            // The first string stays the old name, which finds the header and the group to rename;
            // the second is the text being edited.
            panel.group_rename = std::pair{group, group};
            ImGui::CloseCurrentPopup();
        }
        if (ImGui::Button(i18n::tr("Samenvoegen tot één laag").c_str())) {
            ops.emplace_back(LayerOp::MergeGroup{group});
            ImGui::CloseCurrentPopup();
        }
        if (ImGui::Button(i18n::tr("Groep opheffen").c_str())) {
            ops.emplace_back(LayerOp::Ungroup{group});
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    // A partly locked group shows the open lock, and a click then locks all of it. Only a fully
    // locked group gets unlocked.
    if (ImGui::SmallButton(all_locked ? "🔒" : "🔓"))
        ops.emplace_back(LayerOp::SetGroupLocked{group, !all_locked});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Groep vergrendelen").c_str());
    ImGui::SameLine();
    // The checkbox writes to this local copy, and the change itself travels as an operation. With
    // one of three layers visible the box is ticked, so a click hides the whole group.
    bool visible = any_visible;
    if (ImGui::Checkbox("##groep-zichtbaar", &visible))
        ops.emplace_back(LayerOp::SetGroupVisible{group, visible});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Groep tonen of verbergen").c_str());
}

} // namespace

void group_header_frame(main_::App& app, const std::string& group, std::span<const LayerMeta> run,
                        std::vector<LayerOp>& ops) {
    const bool any_visible =
        std::any_of(run.begin(), run.end(), [](const LayerMeta& l) { return l.visible; });
    const bool all_locked = std::all_of(run.begin(), run.end(), [](const LayerMeta& l) { return l.locked; });
    // The first layer's id is part of the ImGui id, so two separate runs with the same group name
    // don't share their buttons and menu.
    ImGui::PushID(("groep:" + group + ":" + std::to_string(run.empty() ? 0 : run.front().id)).c_str());
    const detail::Frame f = detail::begin_frame(4, 4, 4, 4);
    group_header(app, group, run.size(), all_locked, any_visible, ops);
    detail::end_frame(f, colour(ui::raised_color()), 6.0f);
    ImGui::PopID();
}

// ---- The classic side panel's layer row

namespace {

// The row's text column: the name and the detail line.
void card_text(const LayerMeta& layer, bool active) {
    const std::string name = shown_layer_name(layer.name);
    // Tested first, so an active layer that is hidden or locked stands out from a normal active
    // one.
    if (active && (!layer.visible || layer.locked))
        ui::label(ui::Family::Medium, 14.0f, colour(ui::opaque(0xEB6E5A)), name);
    else if (active)
        ui::label(ui::Family::Medium, 14.0f, colour(ui::text_color()), name);
    else
        ui::label(ui::Family::Proportional, 14.0f,
                  colour(layer.visible ? ui::text_color() : ui::grey_color()), name);
    ui::label(ui::Family::Proportional, 12.0f, colour(ui::grey_color()), detail_line(layer));
}

void card_row(main_::App& app, const LayerMeta& layer, bool active, std::vector<LayerOp>& ops) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float row_h = 44.0f;
    const ImVec2 start = ImGui::GetCursorScreenPos();

    // The eye.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (row_h - 26.0f) * 0.5f));
    // Submitted before the button that layer_row_frame lays over the whole row. ImGui gives the
    // mouse to the earlier of two overlapping items, so a click on the eye doesn't also activate
    // the layer.
    const bool eye_clicked = ImGui::InvisibleButton("##auge", ImVec2(26, 26));
    const ui::Rect eye{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    if (ImGui::IsItemHovered()) {
        dl->AddRectFilled(eye.min, eye.max, colour(ui::raised_color()), 6.0f);
        ImGui::SetTooltip("%s", i18n::tr(layer.visible ? "Verbergen" : "Tonen").c_str());
    }
    ui::paint_icon(layer.visible ? icons::Icon::Eye : icons::Icon::EyeOff,
                   {ImVec2(eye.min.x + 4, eye.min.y + 4), ImVec2(eye.max.x - 4, eye.max.y - 4)},
                   colour(layer.visible ? ui::text_color() : ui::grey_color()));
    if (eye_clicked) ops.emplace_back(LayerOp::SetVisible{layer.id, !layer.visible});
    ImGui::SameLine();

    if (layer.clip) {
        // Each part sets its own height from start.y, since the parts differ in height and
        // SameLine would only carry on from the previous one.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + 12.0f));
        ImGui::TextUnformatted("↪");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Knipmasker").c_str());
        ImGui::SameLine();
    }

    // The thumbnail on its checkerboard.
    const ImVec2 box(ImGui::GetCursorScreenPos().x, start.y);
    ImGui::SetCursorScreenPos(box);
    // Reserves the space in the layout; the drawing below goes straight to the draw list and takes
    // up none.
    ImGui::Dummy(ImVec2(44, 44));
    const ImVec2 box_max(box.x + 44, box.y + 44);
    dl->AddRectFilled(box, box_max, colour(ui::opaque(0xC8C8C8)), 3.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r + c) % 2 == 0)
                dl->AddRectFilled(ImVec2(box.x + c * 11.0f, box.y + r * 11.0f),
                                  ImVec2(box.x + (c + 1) * 11.0f, box.y + (r + 1) * 11.0f),
                                  colour(ui::opaque(0xF0F0F0)));
    const auto& thumbs = app.tool.layer_panel.layer_thumbnails;
    // A layer whose thumbnail hasn't been made yet shows just the checkerboard.
    if (const auto t = thumbs.find(layer.id); t != thumbs.end())
        detail::draw_thumbnail(dl, t->second, box, box_max, IM_COL32_WHITE);
    ImGui::SameLine();

    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + 4.0f));
    ImGui::BeginGroup();
    card_text(layer, active);
    ImGui::EndGroup();
}

// The menu of one layer row.
void layer_context_menu(const LayerMeta& layer, std::size_t position, std::size_t count,
                        std::vector<LayerOp>& ops) {
    // Draws one menu button and tells whether it was clicked. A disabled button never reports a
    // click, so callers need no second check of the condition.
    const auto entry = [](std::string_view text, bool enabled) {
        ImGui::BeginDisabled(!enabled);
        const bool clicked = ImGui::Button(i18n::tr(text).c_str());
        ImGui::EndDisabled();
        if (clicked) ImGui::CloseCurrentPopup();
        return clicked;
    };
    if (entry("Dupliceren", true)) ops.emplace_back(LayerOp::Duplicate{layer.id});
    // Position 0 has no layer below to merge into.
    if (entry("Samenvoegen omlaag", position > 0 && !layer.mask))
        ops.emplace_back(LayerOp::MergeDown{layer.id});
    if (entry(layer.locked ? "Ontgrendelen" : "Vergrendelen", true))
        ops.emplace_back(LayerOp::SetLocked{layer.id, !layer.locked});
    if (entry("Inhoud selecteren", true)) ops.emplace_back(LayerOp::SelectContent{layer.id});
    // Needs two layers, so the last one can't be deleted from here.
    if (entry("Verwijderen", count >= 2 && !layer.locked)) ops.emplace_back(LayerOp::Delete{layer.id});
}

} // namespace

// Draws one layer as a framed row and reports what the user did: changes go into ops, and a newly
// chosen layer into activate, which is left untouched otherwise. Acting on both is up to the
// caller.
void layer_row_frame(main_::App& app, const LayerMeta& layer, bool active, std::size_t position,
                     std::size_t count, std::vector<LayerOp>& ops, std::optional<std::uint32_t>& activate) {
    // Every row uses the same widget and popup names; the layer id keeps them apart.
    ImGui::PushID(static_cast<int>(layer.id));
    const float left = layer.group ? 18.0f : 4.0f;
    const detail::Frame f = detail::begin_frame(left, 4, 4, 4);
    card_row(app, layer, active, ops);
    const ui::Premul sel = ui::selection_wash();
    // All four channels shrink by the same factor, so the colour stays validly premultiplied: 255
    // becomes 153.
    const auto scale = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 0.6f + 0.5f); };
    const ui::Premul fill =
        active ? ui::Premul{scale(sel.r), scale(sel.g), scale(sel.b), scale(sel.a)} : ui::hover_wash();
    const ui::Rect r = detail::end_frame(f, ui::straight(fill), 6.0f);
    // The whole row senses what the eye inside it leaves.
    ImGui::SetCursorScreenPos(r.min);
    // ImGui doesn't accept an invisible button of zero size, hence the minimum of 1.
    ImGui::InvisibleButton("##zeile", ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    // These queries refer to the last item submitted, so they are read before the popup adds items
    // of its own.
    const bool row_hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool double_clicked = row_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    ui::demo_anchor("layercard:" + std::to_string(layer.id), r);

    // On a double click the first press has already asked for activation, and the second one then
    // requests the text editor. Locked layers can be activated but not opened for editing.
    if (clicked && !active) activate = layer.id;
    if (double_clicked && layer.text && !layer.locked) app.tool.layer_panel.text_edit_request = layer.id;
    if (secondary) ImGui::OpenPopup("laagmenu");
    if (ImGui::BeginPopup("laagmenu")) {
        layer_context_menu(layer, position, count, ops);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void paint_checkerboard(ImDrawList* painter, ImVec2 min, ImVec2 max) {
    painter->AddRectFilled(min, max, colour(ui::opaque(0xCDCDCD)), 6.0f);
    // Cells are a sixth of the box each way, so they stretch with it: a 60 by 30 box gets cells of
    // 10 by 5.
    const float cw = (max.x - min.x) / 6.0f, ch = (max.y - min.y) / 6.0f;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            if ((r + c) % 2 == 0)
                painter->AddRectFilled(ImVec2(min.x + c * cw, min.y + r * ch),
                                       ImVec2(min.x + (c + 1) * cw, min.y + (r + 1) * ch),
                                       colour(ui::opaque(0xEEEEEE)));
}

} // namespace layers
