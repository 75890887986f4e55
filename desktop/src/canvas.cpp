// The resize and crop dialog: its arithmetic and its window.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "docs.h"
#include "i18n.h"
#include "main.h"
#include "kit.h"
#include "uitext.h"

namespace canvas {

namespace {

// Turns crops, presets and typed sizes into one resize request and shows the window that offers
// them. paper_window runs per frame: it gathers the canvas facts, lets resize_dialog_ui edit the
// ResizeDialog in place, then queues the request it returned as an action. What must survive
// between frames lives in ResizeDialog; the inputs and the result are built anew. In a request, t
// is where the old drawing's origin lands on the new canvas, and m scales new pixels back to old
// ones.
constexpr std::uint32_t SMALLEST_SIDE = 16;

// Takes 64 bits so that products such as width × height arrive unwrapped. The upper bound is
// raised to at least 16, because std::clamp needs its bounds in order: with largest = 8 the result
// is 16.
std::uint32_t limit(std::int64_t v, std::uint32_t largest) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(v, SMALLEST_SIDE, std::max(largest, SMALLEST_SIDE)));
}

// Halves round away from zero (562.5 gives 563). Negative values become 0, since they cannot be
// cast to an unsigned type.
std::uint32_t rounded(double v) {
    return static_cast<std::uint32_t>(std::max(0.0, std::round(v)));
}

// left and top are old canvas pixels. Cropping at left = 100 moves the old origin to x = -100,
// hence the minus signs. A side of zero or less becomes 1 instead of wrapping to a huge unsigned
// number.
engine::ResizeRequest crop(std::int64_t left, std::int64_t top, std::int64_t w, std::int64_t h) {
    engine::ResizeRequest r;
    r.t = Vec2{static_cast<float>(-left), static_cast<float>(-top)};
    r.new_width = static_cast<std::uint32_t>(std::max<std::int64_t>(w, 1));
    r.new_height = static_cast<std::uint32_t>(std::max<std::int64_t>(h, 1));
    return r;
}

} // namespace

// The size fields are not set here: paper_window fills them from the canvas when it meets state 0.
void open_dialog(ResizeDialog& d) {
    d.state = 0;
    d.keep_ratio = d.scale_drawing = d.keep_copy = true;
}

engine::ResizeRequest crop_to_selection(const IRect& b) {
    return crop(b.x0, b.y0, std::int64_t{b.x1} - b.x0, std::int64_t{b.y1} - b.y0);
}

// Margin in whole pixels: a 1000 × 400 box gets 30, and a longer side under 34 gets none. Each
// edge is held to the canvas before the size is taken, so x0 = 10 with margin 30 starts at 0 and
// loses only the missing 20 pixels.
engine::ResizeRequest crop_to_content(const IRect& b, std::uint32_t width, std::uint32_t height) {
    const std::int64_t m = std::max(std::int64_t{b.x1} - b.x0, std::int64_t{b.y1} - b.y0) * 3 / 100;
    const std::int64_t left = std::max<std::int64_t>(b.x0 - m, 0), top = std::max<std::int64_t>(b.y0 - m, 0);
    const std::int64_t right = std::min<std::int64_t>(width, b.x1 + m),
                       bottom = std::min<std::int64_t>(height, b.y1 + m);
    return crop(left, top, right - left, bottom - top);
}

// Sizes follow from the longer side m. For 1000 × 800, A4 gives 707 × 1000, 16:9 gives 1000 × 563
// and the extra room 1250 × 1000. No limit is applied here; apply_request does that.
std::vector<SizePreset> size_presets(std::uint32_t w, std::uint32_t h) {
    const std::uint32_t m = std::max(w, h);
    const std::uint32_t s = rounded(m / 1.4142);
    std::vector<SizePreset> out;
    out.push_back({w < h ? uitext::nl("↻ Liggend") : uitext::nl("↻ Staand"), h, w});
    out.push_back({uitext::nl("A4 staand"), s, m});
    out.push_back({"A4 liggend", m, s});
    out.push_back({"Vierkant", m, m});
    out.push_back({uitext::nl("Breed 16:9"), m, rounded(m * 9.0 / 16.0)});
    out.push_back({uitext::nl("Meer ruimte (+25%)"), rounded(w * 1.25), rounded(h * 1.25)});
    return out;
}

void keep_ratio(ResizeDialog& d, std::uint32_t w, std::uint32_t h, bool width_changed, bool height_changed,
                std::uint32_t largest) {
    // A zero side would be divided by below.
    if (!d.keep_ratio || w == 0 || h == 0) return;
    // The edited field leads and the other follows; width wins if both changed. On a 1000 × 800
    // canvas, width 500 gives height 400. Where the limit cuts in, the proportions give way: width
    // 16 on 1000 × 100 gives height 16, not 1.
    if (width_changed)
        d.height = limit(std::int64_t{d.width} * h / w, largest);
    else if (height_changed)
        d.width = limit(std::int64_t{d.height} * w / h, largest);
}

engine::ResizeRequest apply_request(const ResizeDialog& d, std::uint32_t w, std::uint32_t h,
                                    std::uint32_t largest) {
    // Limited again because a preset writes its size unchecked: +25% on 8192 asks for 10240.
    const std::uint32_t W = limit(d.width, largest), H = limit(d.height, largest);
    engine::ResizeRequest r;
    r.new_width = W;
    r.new_height = H;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float fW = static_cast<float>(W), fH = static_cast<float>(H);
    if (!d.scale_drawing) {
        // Integer halves: the old drawing stays centred on whole pixels.
        r.t = Vec2{static_cast<float>((std::int64_t{W} - w) / 2),
                   static_cast<float>((std::int64_t{H} - h) / 2)};
    } else if (std::fabs(fW / fH - fw / fh) < 0.01f) {
        // Proportions this close count as equal. Each axis takes its own factor, so a rounding
        // difference of a pixel leaves no thin empty band, and t stays untouched.
        r.m = {fw / fW, 0.0f, 0.0f, fh / fH};
    } else {
        // The smaller factor makes the whole drawing fit, and t centres it. From 1000 × 500 to 500
        // × 500: s = 0.5, m = 2 on both axes, t = (0, 125).
        const float s = std::min(fW / fw, fH / fh);
        r.m = {1.0f / s, 0.0f, 0.0f, 1.0f / s};
        r.t = Vec2{(fW - s * fw) / 2.0f, (fH - s * fh) / 2.0f};
    }
    return r;
}

// Draws and reads the widgets in one pass, so order matters: presets write to d before the number
// fields read it, and the apply button comes last to see this frame's final size.
DialogResult resize_dialog_ui(const DialogInputs& in, ResizeDialog& d) {
    DialogResult out;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380.0f);
    ImGui::TextUnformatted(i18n::trf("Nu %1$s × %2$s px. Dit kan niet ongedaan worden gemaakt; daarom "
                                     "bewaart Brimlet eerst een kopie.",
                                     in.width, in.height)
                               .c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));

    ImGui::SeparatorText(i18n::tr("Bijsnijden").c_str());
    if (in.selection) {
        const IRect& b = *in.selection;
        const bool sized = b.x0 < b.x1 && b.y0 < b.y1;
        const std::string label =
            i18n::trf("Tot de selectie (%1$s × %2$s)", sized ? b.width() : 0, sized ? b.height() : 0);
        if (ImGui::Button(label.c_str())) out.request = crop_to_selection(b);
    }
    const std::string content_label = i18n::tr("Tot de tekening (lege rand weg)");
    if (in.selection) ui::same_line_or_wrap(ui::button_width(content_label));
    if (ImGui::Button(content_label.c_str())) {
        if (in.content)
            out.request = crop_to_content(*in.content, in.width, in.height);
        else
            out.empty_drawing = true;
    }

    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::SeparatorText(i18n::tr("Nieuw formaat").c_str());
    bool first = true;
    for (const SizePreset& p : size_presets(in.width, in.height)) {
        const std::string label = i18n::tr(p.label);
        if (!first) ui::same_line_or_wrap(ui::button_width(label));
        first = false;
        // A preset does not raise the changed flags of the fields below, so keep_ratio does not
        // pull its size back to the canvas's proportions.
        if (ImGui::Button(label.c_str())) {
            d.width = p.width;
            d.height = p.height;
        }
    }
    const int lo = static_cast<int>(SMALLEST_SIDE),
              hi = static_cast<int>(std::max(in.largest_side, SMALLEST_SIDE));
    int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    ImGui::SetNextItemWidth(120.0f);
    // The text after ## is only an ID and is not shown. AlwaysClamp also holds numbers typed into
    // the field to lo..hi.
    const bool width_changed =
        ImGui::DragInt("##breedte", &w, 1.0f, lo, hi, "%d px", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    ImGui::TextUnformatted("×");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120.0f);
    const bool height_changed =
        ImGui::DragInt("##hoogte", &h, 1.0f, lo, hi, "%d px", ImGuiSliderFlags_AlwaysClamp);
    d.width = static_cast<std::uint32_t>(std::max(w, 0));
    d.height = static_cast<std::uint32_t>(std::max(h, 0));
    // Runs before the checkbox below is drawn, so ticking that box changes no size until a field
    // is next edited.
    keep_ratio(d, in.width, in.height, width_changed, height_changed, in.largest_side);

    ImGui::Checkbox(i18n::tr("Verhouding vasthouden").c_str(), &d.keep_ratio);
    ImGui::Checkbox(i18n::tr("Tekening meeschalen (nooit uitgerekt; uit: alleen het papier)").c_str(),
                    &d.scale_drawing);
    ImGui::Checkbox(i18n::tr("Eerst een kopie bewaren").c_str(), &d.keep_copy);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    if (ImGui::Button(i18n::tr("Toepassen").c_str()))
        out.request = apply_request(d, in.width, in.height, in.largest_side);
    return out;
}

void paper_window(main_::App& app, ui::GuiContext&) {
    ResizeDialog& d = app.tool.resize;
    if (d.state == 2 || !app.open_doc()) return;
    Engine& e = *app.engine;
    const CanvasDoc& doc = *e.drawing.doc;
    DialogInputs in;
    in.width = doc.meta.width;
    in.height = doc.meta.height;
    if (doc.selection_bytes) in.selection = doc.selection_bounds;
    in.content = e.content_bounds();
    in.largest_side = std::min<std::uint32_t>(e.gpu.max_texture_side, 8192);
    // Once per opening: filling the fields in every frame would undo what the user types.
    if (d.state == 0) {
        d.width = in.width;
        d.height = in.height;
        d.state = 1;
    }
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(428.0f, 0.0f), ImGuiCond_Appearing);
    bool open = true;
    // ImGui takes the window's identity from the part after ###, so a translated title still names
    // the same window.
    const std::string title = i18n::tr("Papierformaat en bijsnijden") + "###papier";
    DialogResult r;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
        r = resize_dialog_ui(in, d);
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        app.shell.gui_areas.emplace_back(pos, ImVec2(pos.x + size.x, pos.y + size.y));
        // Escape counts only while this window or a child of it has the focus.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && ui::escape_pressed())
            open = false;
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
    if (!open) d.state = 2;
    if (r.empty_drawing) app.toast("De tekening is leeg");
    // The resize is queued rather than done while the interface is being drawn. The dialog closes
    // at once, so the same request is not offered twice.
    if (r.request) {
        d.state = 2;
        app.queue_action(main_::Action::ResizeCanvas{docs::transform_from_request(*r.request), d.keep_copy});
    }
}

} // namespace canvas
