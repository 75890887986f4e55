// The classic layout's top bar (name, menus, drawing, account) and status bar (message or
// input hint, zoom and rotation, graphics adapter).
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "menu.h"
#include "ui.h"

namespace ui {

namespace kit {

// Lays out the classic top and status bars and supplies the canvas edges that other windows
// position themselves by. Both bars measure text before placing it: the top bar reserves room for
// the account button and the drawing's name and gives the remainder to the menus, while the status
// bar fills its right side from the edge inwards. The edges come from the shell's stored canvas
// rectangle, and a coordinate that is not finite is replaced, here by 0, so callers can calculate
// with the result.
ImVec2 canvas_corner(const main_::App& app) {
    const ImVec2 m = app.shell.canvas_min;
    return ImVec2(std::isfinite(m.x) ? m.x : 0.0f, std::isfinite(m.y) ? m.y : 0.0f);
}

// Falls back to the left edge, which makes the canvas zero wide rather than infinitely so.
float canvas_right(const main_::App& app) {
    const float x = app.shell.canvas_max.x;
    return std::isfinite(x) ? x : canvas_corner(app).x;
}

} // namespace kit

namespace {

constexpr std::string_view INPUT_HINT =
    "Pen = tekenen  ·  twee vingers = schuiven/zoomen/draaien  ·  muiswiel = "
    "zoomen  ·  spatie of middelste knop + slepen = schuiven";

// Items laid out from the right edge leftwards: each call places one item of `width` and
// leaves the cursor for it.
struct RightToLeft {
    // The right limit of the room still free; it moves left with each item.
    float right;
    float line_y;
    void place(float width) {
        right -= width;
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(right, line_y));
        // The gap is taken off after placing, ready for the next item. With right at 1000, a width
        // of 120 and a spacing of 8, the item starts at 880 and the next one must end at 872.
        right -= ImGui::GetStyle().ItemSpacing.x;
    }
};

} // namespace

std::string document_label(const std::string& name, bool modified) {
    return modified ? name + " •" : name;
}

// Without a folder the third line stays empty.
std::string document_hover(std::uint32_t width, std::uint32_t height,
                           const std::optional<std::filesystem::path>& folder) {
    return i18n::trf("%1$s × %2$s px\n%3$s", width, height, folder ? folder->string() : std::string());
}

std::string zoom_rotation_text(float zoom, float rotation) {
    const long percent = std::lround(zoom * 100.0f);
    // The rotation arrives in radians; 57.29578 is 180 / pi, so 1.5708 is shown as 90 degrees.
    const long degrees = std::lround(rotation * 57.29578f);
    return i18n::trf("Zoom %1$s%%   Draaiing %2$s°", percent, degrees);
}

void top_bar(main_::App& app, GuiContext&) {
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float right = origin.x + ImGui::GetContentRegionAvail().x;
    const ImVec2 name = text_size({Family::Proportional, 16.0f}, "Brimlet");
    const float button_h = ImGui::GetFrameHeight();
    const float row_h = std::max(name.y, button_h);
    // Every item of the row is centred on the row's height.
    const auto centred = [&](float x, float h) {
        // Half the spare height goes above the item: in a row of 24 px, an item of 16 px starts 4
        // px down.
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y + (row_h - h) * 0.5f));
    };
    centred(origin.x, name.y);
    label(Family::Proportional, 16.0f, kit::strong_text_colour(), "Brimlet");
    const float menus_x = origin.x + name.x + style.ItemSpacing.x;
    // The account button and the drawing's name stand at the right edge; the menu bar takes
    // the room between them and the name.
    const char* account = "👤##konto";
    // Repeats the button's automatic width, text plus padding on both sides. The true leaves the
    // part after ## out of the measurement, as it is not drawn.
    const float account_x =
        right - (ImGui::CalcTextSize(account, nullptr, true).x + style.FramePadding.x * 2.0f);
    std::string document;
    // Without an open drawing this stays at the account button, so the menus get the room the name
    // would have used.
    float document_x = account_x;
    const CanvasDoc* doc = app.open_doc();
    if (doc) {
        document = kit::drawable(document_label(doc->meta.name, doc->modified));
        document_x -= style.ItemSpacing.x + ImGui::CalcTextSize(document.c_str()).x;
    }
    {
        const float bar_h = ImGui::GetFontSize() + style.FramePadding.y * 2.0f;
        centred(menus_x, bar_h);
        // The bar's own look; the drop-downs opened from it keep the toolkit's padding.
        ImGui::PushStyleColor(ImGuiCol_MenuBarBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        const bool shown = ImGui::BeginChild(
            "menubalk", ImVec2(std::max(1.0f, document_x - style.ItemSpacing.x - menus_x), bar_h),
            ImGuiChildFlags_None,
            ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
        if (shown && ImGui::BeginMenuBar()) {
            menu::top_menu_bar(app);
            ImGui::EndMenuBar();
        }
        // Must run even if BeginChild returned false, whereas EndMenuBar may follow only a
        // successful BeginMenuBar.
        ImGui::EndChild();
    }
    centred(account_x, button_h);
    if (ImGui::Button(account)) app.tool.bars.account_window_open = !app.tool.bars.account_window_open;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const std::string& email = app.account.email;
        // The text is passed as an argument to %s, so a percent sign in it is not read as
        // formatting.
        ImGui::SetTooltip("%s", email.empty() ? i18n::tr("Niet ingelogd").c_str()
                                              : i18n::trf("Ingelogd als %1$s", email).c_str());
    }
    if (doc) {
        centred(document_x, ImGui::CalcTextSize(document.c_str()).y);
        kit::strong_label(document);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", document_hover(doc->meta.width, doc->meta.height, doc->folder).c_str());
    }
    // The items were placed out of order, so the cursor is moved below the tallest one by hand.
    // The empty item after it makes the panel count that height.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + row_h));
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

void status_bar(main_::App& app, GuiContext& context) {
    // Edge and line are read before the message is drawn, since drawing moves the cursor.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float line_y = ImGui::GetCursorScreenPos().y;
    const auto now = app.now();
    if (app.tool.status && now - app.tool.status->at < STATUS_SHOWN_FOR) {
        const std::string text = kit::drawable(i18n::tr(app.tool.status->text));
        ImGui::TextUnformatted(text.c_str());
        // A message's age is checked only when a frame is drawn. Asking for another frame in half
        // a second lets it give way to the hint even without input.
        context.repaint.request_after(std::chrono::milliseconds(500));
    } else {
        kit::weak_label(i18n::tr(INPUT_HINT));
    }
    RightToLeft row{right, line_y};
    const std::string gpu = i18n::tr(app.shell.gpu_description);
    // Placed first, so the adapter stands at the far right and the zoom text to its left.
    row.place(ImGui::CalcTextSize(gpu.c_str()).x);
    kit::weak_label(gpu);
    if (app.engine) {
        const auto view = app.engine->view();
        const std::string zoom = zoom_rotation_text(view.zoom, view.rotation);
        row.place(ImGui::CalcTextSize(zoom.c_str()).x);
        ImGui::TextUnformatted(zoom.c_str());
    }
}

} // namespace ui
