// The one place where the frame's panels, areas and layers meet the GUI toolkit: docked
// panels become fixed windows around a central region, areas become undecorated windows
// placed by a pivot, and layers become the windows' display order, set at the end of the
// frame. Widgets sense interaction here too.
#include <SDL.h>
#include <epoxy/gl.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "imgui_internal.h"
#include "kit.h"

namespace ui {

namespace {

constexpr ImGuiWindowFlags FIXED = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

struct OpenPanel {
    std::string id;
    Side side;
    float size;
};

// The shadow of an open area: its window, made before the area's so that it lies behind it, is
// filled when the area ends, once the area's own rectangle in this frame is known.
struct PendingShadow {
    ImGuiWindow* window = nullptr;
    ImVec4 clip;
    Rect card; // where the area was in its last frame, which the shadow follows
    FrameStyle style;
};

struct LayoutState {
    Rect free;
    std::vector<OpenPanel> panels;
    std::vector<Area> areas; // the open ones, innermost last
    std::vector<int> area_styles;
    std::vector<PendingShadow> area_shadows;
    std::vector<std::pair<ImGuiID, Layer>> this_frame;
    std::map<ImGuiID, Layer> last_frame;
    // The windows that drew a text field, this frame and the last.
    std::vector<ImGuiID> text_windows, last_text_windows;
    std::vector<Rect> covered;
    std::map<std::string, float> bar_heights; // what the content of a top or bottom panel needed
    std::map<std::string, Rect> area_rects;   // where each area was in its last frame
    AnchorSink anchors;
    RangeSink ranges;
    std::optional<std::string> scroll_target;
};

LayoutState& layout() {
    static LayoutState state;
    return state;
}

Rect window_rect() {
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    return {pos, ImVec2(pos.x + size.x, pos.y + size.y)};
}

void remember(Layer layer, const Rect& r) {
    auto& l = layout();
    l.this_frame.emplace_back(ImGui::GetCurrentWindow()->ID, layer);
    l.covered.push_back(r);
}

} // namespace

void begin_layout() {
    auto& l = layout();
    l.free = screen_rect();
    l.panels.clear();
    l.covered.clear();
    l.this_frame.clear();
    l.text_windows.clear();
}

Rect screen_rect() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    return {vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y)};
}

Rect free_rect() {
    return layout().free;
}

std::string id_pair(std::string_view a, std::string_view b) {
    return std::string(a) + "/" + std::string(b);
}

// ---- Panels and the central region

void begin_panel(std::string_view id, Side side, float size) {
    auto& l = layout();
    const Rect f = l.free;
    const float w = std::max(0.0f, f.width()), h = std::max(0.0f, f.height());
    ImGuiWindowFlags flags = FIXED;
    switch (side) {
    case Side::Top:
    case Side::Bottom: {
        // As high as its content was in the last frame, at least `size`: the panels after it
        // and the central region never see a first frame's guess.
        ImGui::SetNextWindowPos(side == Side::Top ? f.min : ImVec2(f.min.x, f.max.y), ImGuiCond_Always,
                                ImVec2(0.0f, side == Side::Top ? 0.0f : 1.0f));
        const auto known = l.bar_heights.find(std::string(id));
        const float needed = known == l.bar_heights.end() ? size : std::max(size, known->second);
        ImGui::SetNextWindowSize(ImVec2(w, std::min(needed, h)));
        flags |= ImGuiWindowFlags_NoScrollbar;
        break;
    }
    case Side::Left:
    case Side::Right:
        ImGui::SetNextWindowPos(side == Side::Left ? f.min : ImVec2(f.max.x, f.min.y), ImGuiCond_Always,
                                ImVec2(side == Side::Left ? 0.0f : 1.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(std::min(size, w), h));
        break;
    }
    ImGui::PushStyleColor(ImGuiCol_WindowBg, straight(is_dark() ? opaque(0x1C1A17) : opaque(0xF7F3EC)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const std::string name(id);
    ImGui::Begin(name.c_str(), nullptr, flags);
    l.panels.push_back({std::string(id), side, size});
}

void end_panel() {
    auto& l = layout();
    const OpenPanel p = l.panels.back();
    l.panels.pop_back();
    if (p.side == Side::Top || p.side == Side::Bottom) {
        const ImGuiWindow* w = ImGui::GetCurrentWindow();
        l.bar_heights[p.id] = w->DC.CursorMaxPos.y - w->Pos.y + w->WindowPadding.y;
    }
    const Rect r = window_rect();
    remember(Layer::Panel, r);
    switch (p.side) {
    case Side::Top:
        l.free.min.y = std::min(l.free.max.y, r.max.y);
        break;
    case Side::Bottom:
        l.free.max.y = std::max(l.free.min.y, r.min.y);
        break;
    case Side::Left:
        l.free.min.x = std::min(l.free.max.x, r.max.x);
        break;
    case Side::Right:
        l.free.max.x = std::max(l.free.min.x, r.min.x);
        break;
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

Rect begin_central(std::string_view id) {
    const Rect f = layout().free;
    ImGui::SetNextWindowPos(f.min);
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, f.width()), std::max(0.0f, f.height())));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const std::string name(id);
    ImGui::Begin(name.c_str(), nullptr,
                 FIXED | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    return f;
}

void end_central() {
    layout().this_frame.emplace_back(ImGui::GetCurrentWindow()->ID, Layer::Panel);
    ImGui::End();
    ImGui::PopStyleVar(3);
}

// ---- Areas

namespace {

// The toolkit draws no shadows: a window of its own just below the card, without input,
// holds stacked translucent rounded rectangles that fade out over the blur distance.
PendingShadow open_shadow(const Area& a, const FrameStyle& f) {
    auto& l = layout();
    const auto known = l.area_rects.find(a.id);
    if (f.shadow.alpha == 0 || known == l.area_rects.end() || known->second.empty()) return {};
    const Rect card = known->second;
    const float blur = std::max(1.0f, f.shadow.blur);
    const ImVec2 lo(card.min.x + f.shadow.offset.x - blur, card.min.y + f.shadow.offset.y - blur);
    const ImVec2 hi(card.max.x + f.shadow.offset.x + blur, card.max.y + f.shadow.offset.y + blur);
    ImGui::SetNextWindowPos(lo);
    ImGui::SetNextWindowSize(ImVec2(hi.x - lo.x, hi.y - lo.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const std::string name = a.id + "/schaduw";
    ImGui::Begin(name.c_str(), nullptr, FIXED | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const PendingShadow pending{ImGui::GetCurrentWindow(), dl->_CmdHeader.ClipRect, card, f};
    l.this_frame.emplace_back(ImGui::GetCurrentWindow()->ID, a.layer);
    ImGui::End();
    ImGui::PopStyleVar(2);
    return pending;
}

void paint_shadow_steps(ImDrawList* dl, const PendingShadow& s) {
    constexpr int STEPS = 8;
    const FrameStyle& f = s.style;
    const float blur = std::max(1.0f, f.shadow.blur);
    // Each step adds as much that all of them together reach the shadow's alpha.
    const float step = 1.0f - std::pow(1.0f - f.shadow.alpha / 255.0f, 1.0f / STEPS);
    const auto alpha = static_cast<int>(std::lround(step * 255.0f));
    for (int i = 0; i < STEPS; ++i) {
        const float grow = blur * (1.0f - static_cast<float>(i) / STEPS) * 0.5f;
        dl->AddRectFilled(
            ImVec2(s.card.min.x + f.shadow.offset.x - grow, s.card.min.y + f.shadow.offset.y - grow),
            ImVec2(s.card.max.x + f.shadow.offset.x + grow, s.card.max.y + f.shadow.offset.y + grow),
            IM_COL32(0, 0, 0, alpha), f.rounding + grow);
    }
}

// The steps of the shadow, left out where the area drawn over them in this frame is opaque:
// there no pixel shows them, and a software renderer would shade each step in vain.
void close_shadow(const PendingShadow& s, const Rect& card, bool opaque) {
    ImDrawList* dl = s.window->DrawList;
    // Well inside the rounded corners and the edge's smoothing, whatever the pixel scale.
    const float inset = s.style.rounding + s.style.outline + 3.0f;
    const ImVec2 in0(card.min.x + inset, card.min.y + inset), in1(card.max.x - inset, card.max.y - inset);
    if (!opaque || in0.x >= in1.x || in0.y >= in1.y) {
        dl->PushClipRect(ImVec2(s.clip.x, s.clip.y), ImVec2(s.clip.z, s.clip.w));
        paint_shadow_steps(dl, s);
        dl->PopClipRect();
        return;
    }
    const ImVec4 bands[] = {{s.clip.x, s.clip.y, s.clip.z, in0.y},
                            {s.clip.x, in1.y, s.clip.z, s.clip.w},
                            {s.clip.x, in0.y, in0.x, in1.y},
                            {in1.x, in0.y, s.clip.z, in1.y}};
    for (const ImVec4& b : bands) {
        const ImVec2 b0(std::max(b.x, s.clip.x), std::max(b.y, s.clip.y));
        const ImVec2 b1(std::min(b.z, s.clip.z), std::min(b.w, s.clip.w));
        if (b0.x >= b1.x || b0.y >= b1.y) continue;
        dl->PushClipRect(b0, b1);
        paint_shadow_steps(dl, s);
        dl->PopClipRect();
    }
}

} // namespace

Area covering_area(std::string id, const Rect& r) {
    Area a;
    a.id = std::move(id);
    a.layer = Layer::Foreground;
    a.pos = r.min;
    a.width = r.width();
    a.max_height = r.height();
    // Whatever its content leaves bare is covered too: nothing behind it takes input there.
    a.whole_height = true;
    return a;
}

void begin_area(const Area& a) {
    auto& l = layout();
    l.area_shadows.push_back(a.frame ? open_shadow(a, *a.frame) : PendingShadow{});
    ImGui::SetNextWindowPos(a.pos, a.place ? ImGuiCond_Always : ImGuiCond_Appearing, a.pivot);
    const FrameStyle f = a.frame.value_or(FrameStyle{});
    const float extra_w = 2.0f * f.margin_side;
    const float extra_h = f.margin_top + f.margin_bottom;
    const ImVec2 min(a.width > 0.0f ? a.width + extra_w : 0.0f,
                     a.whole_height && a.max_height > 0.0f ? a.max_height + extra_h : 0.0f);
    const ImVec2 max(a.width > 0.0f ? a.width + extra_w : FLT_MAX,
                     a.max_height > 0.0f ? a.max_height + extra_h : FLT_MAX);
    ImGui::SetNextWindowSizeConstraints(min, max);
    int styles = 0;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, a.frame ? straight(f.fill) : IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, straight(f.outline_color));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, f.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, f.outline);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(f.margin_side, f.margin_bottom));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    styles = 4;
    ImGui::Begin(a.id.c_str(), nullptr, FIXED | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::SetCursorPosY(f.margin_top);
    if (a.width > 0.0f) ImGui::PushItemWidth(a.width);
    l.areas.push_back(a);
    l.area_styles.push_back(styles);
}

Rect end_area() {
    auto& l = layout();
    const Area a = l.areas.back();
    l.areas.pop_back();
    const int styles = l.area_styles.back();
    l.area_styles.pop_back();
    if (a.width > 0.0f) ImGui::PopItemWidth();
    const Rect r = window_rect();
    remember(a.layer, r);
    l.area_rects[a.id] = r;
    const PendingShadow shadow = l.area_shadows.back();
    l.area_shadows.pop_back();
    if (shadow.window) {
        const ImGuiWindow* card = ImGui::GetCurrentWindow();
        const bool opaque = !card->Hidden && !card->Collapsed && !card->SkipItems &&
                            (ImGui::GetColorU32(ImGuiCol_WindowBg) >> IM_COL32_A_SHIFT) == 0xFF;
        close_shadow(shadow, r, opaque);
    }
    ImGui::End();
    ImGui::PopStyleVar(styles);
    ImGui::PopStyleColor(2);
    return r;
}

void register_window(Layer layer) {
    remember(layer, window_rect());
}

void finish_layers() {
    auto& l = layout();
    // Panels and the central region behind everything, the central region last of all.
    for (auto it = l.this_frame.rbegin(); it != l.this_frame.rend(); ++it)
        if (it->second == Layer::Panel)
            if (ImGuiWindow* w = ImGui::FindWindowByID(it->first)) ImGui::BringWindowToDisplayBack(w);
    for (Layer layer : {Layer::Foreground, Layer::Tooltip, Layer::Notice})
        for (const auto& [id, on] : l.this_frame)
            if (on == layer)
                if (ImGuiWindow* w = ImGui::FindWindowByID(id)) ImGui::BringWindowToDisplayFront(w);
    // The toolkit's own tooltips stay over every layer: one of a window of the top layer (the
    // gallery's back button) would come out behind that window.
    std::vector<ImGuiWindow*> tips;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) tips.push_back(w);
    for (ImGuiWindow* w : tips)
        ImGui::BringWindowToDisplayFront(w);
    l.last_frame.clear();
    for (const auto& [id, on] : l.this_frame)
        l.last_frame[id] = on;
    l.last_text_windows = l.text_windows;
}

void kit::note_text_field() {
    if (const ImGuiWindow* w = ImGui::GetCurrentWindow()) layout().text_windows.push_back(w->RootWindow->ID);
}

bool pointer_over_foreground() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* w = g.HoveredWindow;
    if (!w) return false;
    if (w->RootWindow) w = w->RootWindow;
    if (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) return true;
    const auto& last = layout().last_frame;
    const auto it = last.find(w->ID);
    return it != last.end() && it->second >= Layer::Foreground;
}

bool keys_taken_by_window() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.IO.WantCaptureKeyboard || g.IO.WantTextInput) return true;
    // Asked before this frame's windows are built: what the last frame showed. A dialog card
    // (the top layer) keeps the keys while it is shown, whether one of its fields has the
    // focus or not.
    for (const auto& [id, layer] : layout().last_frame)
        if (layer == Layer::Tooltip)
            if (const ImGuiWindow* w = ImGui::FindWindowByID(id); w && (w->Active || w->WasActive)) return true;
    // A window over the canvas that takes text keeps its keys while it has the focus, though
    // none of its fields has it (a button of it was clicked); the side panels with a search
    // field do not, so a click on a tool bar leaves the shortcuts to the canvas.
    if (const ImGuiWindow* focused = g.NavWindow; focused && focused->RootWindow) {
        const ImGuiID root = focused->RootWindow->ID;
        const auto& l = layout();
        const auto it = l.last_frame.find(root);
        if (it != l.last_frame.end() && (it->second == Layer::Middle || it->second == Layer::Foreground) &&
            std::ranges::find(l.last_text_windows, root) != l.last_text_windows.end())
            return true;
    }
    return false;
}

void keep_keyboard_focus_here() {
    // The request lands in the next frame: one made while a press is down or let go would land
    // on the button that took the press before it counts as a click.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (ImGui::IsAnyItemActive() || ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
        ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        // A request of the frames before the press lands after it and would take the press from
        // its control: the press wins.
        if (g.NavActivateId != g.ActiveId) g.NavActivateId = 0;
        if (g.NavNextActivateId != g.ActiveId) g.NavNextActivateId = 0;
        return;
    }
    // An area never takes the focus when it appears, and the request lands only in the focus
    // scope of the window that has it: the area's own field is taken only once it does.
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) ImGui::SetWindowFocus();
    ImGui::SetKeyboardFocusHere();
}

bool escape_pressed() {
    for (const ImGuiInputEvent& e : ImGui::GetCurrentContext()->InputEventsTrail)
        if (e.Type == ImGuiInputEventType_Key && e.Key.Key == ImGuiKey_Escape && e.Key.Down) return true;
    return false;
}

bool close_popups_on_escape() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || ImGui::GetTopMostPopupModal() || ImGui::GetIO().WantTextInput ||
        !escape_pressed())
        return false;
    ImGui::ClosePopupsExceptModals();
    return true;
}

bool enter_pressed() {
    for (const ImGuiInputEvent& e : ImGui::GetCurrentContext()->InputEventsTrail)
        if (e.Type == ImGuiInputEventType_Key && e.Key.Down &&
            (e.Key.Key == ImGuiKey_Enter || e.Key.Key == ImGuiKey_KeypadEnter))
            return true;
    return false;
}

const std::vector<Rect>& covered_areas() {
    return layout().covered;
}

// ---- Demo anchors

void set_anchor_sink(AnchorSink sink) {
    layout().anchors = std::move(sink);
}

void set_range_sink(RangeSink sink) {
    layout().ranges = std::move(sink);
}

void demo_range(std::string_view id, float minimum, float maximum) {
    if (const auto& sink = layout().ranges) sink(id, minimum, maximum);
}

bool demo_recording() {
    return static_cast<bool>(layout().anchors);
}

void demo_anchor(std::string_view id, Rect rect) {
    if (id.empty()) return;
    const auto& sink = layout().anchors;
    if (!sink) return;
    sink(id, rect);
    // The run's scroll target keeps itself in view inside its list.
    if (const auto& target = layout().scroll_target; target && *target == id && ImGui::GetCurrentWindow())
        ImGui::ScrollToRectEx(ImGui::GetCurrentWindow(), ImRect(rect.min, rect.max),
                              ImGuiScrollFlags_KeepVisibleCenterY);
}

void set_scroll_target(std::optional<std::string> id) {
    layout().scroll_target = std::move(id);
}

// ---- What the widgets share

namespace {
bool offscreen_gl = false;
}

namespace {

// The fixed textures alive, by name, with their counts; GL's own thread only.
struct FixedTextures {
    std::unordered_map<std::uint32_t, std::uint64_t> made;
    std::uint64_t count = 0;
};

// The textures retired in the frame being built; any thread may retire one.
struct Retired {
    std::mutex lock;
    std::vector<std::uint32_t> names;
};
Retired& retired() {
    static Retired r;
    return r;
}
FixedTextures& fixed_textures() {
    static FixedTextures f;
    return f;
}

} // namespace

void fixed_texture_made(std::uint32_t name) {
    FixedTextures& f = fixed_textures();
    f.made[name] = ++f.count;
}

void fixed_texture_deleted(std::uint32_t name) {
    fixed_textures().made.erase(name);
}

void retire_texture(std::uint32_t name) {
    if (name == 0) return;
    std::lock_guard guard(retired().lock);
    retired().names.push_back(name);
}

void delete_retired_textures() {
    std::vector<std::uint32_t> names;
    {
        std::lock_guard guard(retired().lock);
        names.swap(retired().names);
    }
    if (names.empty()) return;
    for (const std::uint32_t name : names) fixed_textures().made.erase(name);
    // Without a context the names died with it.
    if (gl_current()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

std::uint64_t fixed_texture_count(std::uint32_t name) {
    const auto& made = fixed_textures().made;
    if (made.empty()) return 0;
    const auto it = made.find(name);
    return it == made.end() ? 0 : it->second;
}

bool gl_current() {
    return offscreen_gl || SDL_GL_GetCurrentContext() != nullptr;
}

void set_offscreen_gl(bool on) {
    offscreen_gl = on;
}

int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

std::uint32_t new_rgba_texture(std::uint32_t width, std::uint32_t height, const void* rgba) {
    if (!gl_current() || width == 0 || height == 0) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

namespace kit {

// A press in the frame in which a control first shows (it appeared, or moved there: its id
// follows its place) was made at what lay there before: the control does not take it, and the
// release that follows clicks nothing. A control that a change of the layout brings under the
// pointer (a host that changed, a row that appeared) thus never takes a press meant for another.
void refuse_press_of_new_item(bool moved_counts, double settle_seconds) {
    const ImGuiID id = ImGui::GetItemID();
    if (id == 0) return;
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID seen_key = sub_id(id, "gezien"), first_key = sub_id(id, "verschenen");
    const ImGuiID since_key = sub_id(id, "sinds");
    const int now = ImGui::GetFrameCount();
    const int seen = memory->GetInt(seen_key, -2);
    // An item whose id does not follow its place (a toolkit button named by its label) counts as
    // new where it moved to.
    bool moved = false;
    if (moved_counts) {
        const ImVec2 at = ImGui::GetItemRectMin();
        const ImGuiID x_key = sub_id(id, "x"), y_key = sub_id(id, "y");
        moved = std::fabs(memory->GetFloat(x_key, at.x) - at.x) > 0.5f ||
                std::fabs(memory->GetFloat(y_key, at.y) - at.y) > 0.5f;
        memory->SetFloat(x_key, at.x);
        memory->SetFloat(y_key, at.y);
    }
    // The toolkit's clock counts from the start: as a float it keeps milliseconds for days.
    const float time = static_cast<float>(ImGui::GetTime());
    if ((seen != now - 1 && seen != now) || moved) {
        memory->SetInt(first_key, now);
        memory->SetFloat(since_key, time);
    }
    memory->SetInt(seen_key, now);
    const bool young = time - memory->GetFloat(since_key, time) < static_cast<float>(settle_seconds);
    if (ImGui::IsItemActivated() && (memory->GetInt(first_key, now) == now || young)) ImGui::ClearActiveID();
}

Response sense(const char* id, ImVec2 size, bool clickable) {
    Response r;
    size.x = std::max(size.x, 1.0f);
    size.y = std::max(size.y, 1.0f);
    // Items of one kind in one window are told apart by their place in its layout.
    const ImVec2 local = ImGui::GetCursorPos();
    ImGui::PushID(static_cast<int>(local.x * 7919.0f + local.y * 104729.0f));
    if (clickable) {
        r.clicked = ImGui::InvisibleButton(id, size);
        refuse_press_of_new_item(false);
        r.pressed = ImGui::IsItemActive();
        const ImVec2 d = ImGui::GetIO().MouseDelta;
        r.dragged = r.pressed && (d.x != 0.0f || d.y != 0.0f);
        r.released = ImGui::IsItemDeactivated();
    } else {
        ImGui::Dummy(size);
    }
    r.hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    return r;
}

bool long_press_on_item() {
    static ImGuiID fired = 0;
    const ImGuiID id = ImGui::GetItemID();
    if (!ImGui::IsItemActive()) {
        if (fired == id) fired = 0;
        return false;
    }
    if (fired == id || ImGui::GetIO().MouseDownDuration[0] < LONG_PRESS_SECONDS ||
        ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        return false;
    fired = id;
    return true;
}

bool text_field(const char* id, std::string& text, const char* hint, ImGuiInputTextFlags flags) {
    note_text_field();
    return ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                    flags | ImGuiInputTextFlags_CallbackResize, grow_string, &text);
}

namespace {

// Icon bitmaps as GL textures, drawn tinted into the current window. An icon drawn pixel for
// pixel (its bitmap's size on whole pixels) is sampled nearest: a bilinear sample at a texel's
// centre is the texel itself, so its pixels are the same, and the canvas view, also sampled
// nearest and drawn with the same blend, shares the machine code that a software GL generates
// at the first draw of each kind of sampling. A texture once drawn otherwise (scaled, between
// pixels) is sampled bilinear from then on.
class GuiPainter final : public icons::Painter {
  public:
    icons::TextureId upload(const icons::Bitmap& b) override {
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        glTextureStorage2D(name, 1, GL_RGBA8, static_cast<GLsizei>(b.size), static_cast<GLsizei>(b.size));
        glTextureSubImage2D(name, 0, 0, 0, static_cast<GLsizei>(b.size), static_cast<GLsizei>(b.size),
                            GL_RGBA, GL_UNSIGNED_BYTE, b.rgba.data());
        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        nearest_sides_[name] = b.size;
        // Icon textures live for the whole run and are never written again.
        fixed_texture_made(name);
        return name;
    }
    void draw(icons::TextureId texture, icons::Rect r, icons::Colour colour) override {
        if (const auto nearest = nearest_sides_.find(texture); nearest != nearest_sides_.end()) {
            const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
            const ImVec2 origin = ImGui::GetMainViewport()->Pos;
            const float x = (r.x0 - origin.x) * scale.x, y = (r.y0 - origin.y) * scale.y;
            const auto side = static_cast<float>(nearest->second);
            if (x != std::round(x) || y != std::round(y) || (r.x1 - r.x0) * scale.x != side ||
                (r.y1 - r.y0) * scale.y != side) {
                const auto name = static_cast<GLuint>(texture);
                glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                nearest_sides_.erase(nearest);
            }
        }
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)),
                                             ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), ImVec2(0, 0),
                                             ImVec2(1, 1), colour);
    }

  private:
    // The bitmap's side of each texture still sampled nearest.
    std::unordered_map<icons::TextureId, std::uint32_t> nearest_sides_;
};

} // namespace

void paint_icon(icons::Icon icon, Rect rect, ImU32 colour) {
    if (!ui::gl_current()) return;
    static GuiPainter painter;
    icons::paint_icon(painter, {rect.min.x, rect.min.y, rect.max.x, rect.max.y}, icon, colour);
}

} // namespace kit

void paint_icon(icons::Icon icon, Rect rect, ImU32 colour) {
    kit::paint_icon(icon, rect, colour);
}

} // namespace ui
