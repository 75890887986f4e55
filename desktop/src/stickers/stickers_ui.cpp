// The sticker panel of the touch layout: the categories, the rim choice, the grid of emoji
// thumbnails, and placing a picked emoji on the drawing as a new layer.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "sheets.h"
#include "stickers.h"

namespace stickers {

// Adjacent literals are joined into one list, so a piece that is followed by another must end in a
// space; otherwise the two emoji at the seam would become one entry.
const std::array<StickerCategory, 6> CATEGORIES = {{
    {"Dieren", 41,
     "🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼 🐨 🐯 🦁 🐮 🐷 🐸 🐵 🐔 🐧 🐦 🐤 🦆 🦉 🐴 🦄 🐝 🦋 🐌 🐞 🐢 🐍 🦖 🐙 🦀 🐠 🐬 🐳 🦈 🐘 "
     "🦒 🦓 "
     "🐿️ 🦔"},
    {"Eten", 34,
     "🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🍒 🍑 🥝 🍍 🥕 🌽 🥦 🍄 🍞 🧀 🍕 🍔 🍟 🌭 🌮 🍦 🍩 🍪 🎂 🍰 🧁 🍭 🍬 🍫 🍿 "
     "🥤"},
    {"Natuur", 28,
     "🌸 🌼 🌻 🌹 🌷 🌱 🌿 🍀 🍁 🍂 🌳 🌴 🌵 ☀️ 🌙 ⭐ 🌟 ✨ ⚡ 🔥 🌈 ☁️ ⛄ ❄️ 💧 🌊 🌍 "
     "🪐"},
    {"Gezichten", 37,
     "😀 😃 😄 😁 😆 😅 😂 🙂 😉 😊 😇 🥰 😍 🤩 😘 😋 😛 😜 🤪 😎 🤓 🥳 😏 😮 😲 😴 🤔 🤗 😢 😭 😡 🥶 🤠 👻 🤖 "
     "👽 💩"},
    {"Feest", 32,
     "🎈 🎉 🎊 🎁 🎀 🏆 🥇 🎵 🎶 🎨 🖍️ ✏️ 📚 ⚽ 🏀 🎮 🧸 🪁 🎠 🎡 🎢 🎪 👑 💎 💖 💗 💜 💙 💚 💛 🧡 "
     "❤️"},
    {"Dingen", 29,
     "🚗 🚕 🚌 🚓 🚑 🚒 🚜 🚲 🛴 🚂 ✈️ 🚀 🛸 🚁 ⛵ 🏠 🏰 ⛺ 🎒 👟 👗 🧢 🕶️ ☂️ 💡 📷 ⏰ 🔑 "
     "🪄"},
}};

// Splits at the space byte, which cannot occur inside a multi-byte UTF-8 character, so emoji of
// several code points stay whole. An index past the last category gives an empty list.
std::vector<std::string> category_emoji(std::size_t category) {
    std::vector<std::string> out;
    if (category >= CATEGORIES.size()) return out;
    const std::string_view list = CATEGORIES[category].emoji;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t sp = list.find(' ', start);
        out.emplace_back(
            list.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        // The last emoji has no space after it; substr has then taken the rest of the list.
        if (sp == std::string_view::npos) break;
        start = sp + 1;
    }
    return out;
}

// ---- Memory between frames

namespace {

// The GUI's temporary memory: per GUI context, kept while the program runs, never saved.
struct Memory {
    // Empty until the first store_choice; until then load_choice returns the defaults, the first
    // category with the rim on.
    std::optional<StickerChoice> choice;
    ThumbnailCache thumbnails;
};
// The first call for a context creates its entry. The reference stays valid when other contexts
// are added, because an unordered_map does not move its elements on a rehash.
Memory& memory() {
    static std::unordered_map<const ImGuiContext*, Memory> all;
    return all[ImGui::GetCurrentContext()];
}

} // namespace

StickerChoice load_choice() {
    return memory().choice.value_or(StickerChoice{});
}
void store_choice(const StickerChoice& choice) {
    memory().choice = choice;
}
// Returns a copy of the map, so textures added to it are lost to later frames unless the caller
// hands the map back through store_thumbnails.
ThumbnailCache load_thumbnails() {
    return memory().thumbnails;
}
void store_thumbnails(ThumbnailCache cache) {
    memory().thumbnails = std::move(cache);
}

std::uint32_t thumbnail_size(float pixels_per_point) {
    const float px = std::round(40.0f * pixels_per_point);
    // A scale of 1.5 gives 60 pixels. The finite check comes first because converting NaN to an
    // integer is undefined; the fallback of 40 is the size at scale 1.
    return std::isfinite(px) ? static_cast<std::uint32_t>(std::clamp(px, 24.0f, 1024.0f)) : 40u;
}

// ---- Placing

std::uint32_t sticker_size(std::uint32_t w, std::uint32_t h) {
    // 2000 x 1200 gives 300. A 200 x 1000 canvas gives 50, raised to 64, so on a canvas narrower
    // than 64 the sticker is larger than the canvas.
    return std::clamp<std::uint32_t>(std::min(w, h) / 4, 64, 1024);
}

// Undoes the view step by step: subtract the pan, rotate back, divide by the zoom, then flip x
// when mirrored. A view of 800 x 600 at scale 1 with zoom 2, pan (100, 50) and no rotation gives
// (150, 125).
std::array<float, 2> view_centre(float zoom, float rotation, float pan_x, float pan_y, bool mirrored,
                                 float view_w, float view_h, float ppp) {
    const float k = mirrored ? -1.0f : 1.0f;
    // The view is measured in points and the pan in pixels, hence the factor ppp on the view
    // alone.
    const float dx = view_w * 0.5f * ppp - pan_x, dy = view_h * 0.5f * ppp - pan_y;
    const float c = std::cos(rotation), s = std::sin(rotation);
    return {k * (c * dx + s * dy) / zoom, (c * dy - s * dx) / zoom};
}

std::array<std::int32_t, 2> sticker_corner(float cx, float cy, std::uint32_t s, std::uint32_t w,
                                           std::uint32_t h) {
    const float half = static_cast<float>(s) * 0.5f;
    const auto place = [&](float c, std::uint32_t side) {
        // std::clamp needs ordered bounds, and side - half drops below half when the sticker is
        // larger than the canvas; the max then pins the corner to 0. With s = 100 and side = 1000,
        // a centre of 980 is pulled back to 950 and the corner becomes 900.
        const float hi = std::max(static_cast<float>(side) - half, half);
        // A centre that is not finite, for example after a division by a zero zoom, also puts the
        // corner at 0.
        const float v = (std::isfinite(c) ? std::clamp(c, half, hi) : half) - half;
        return static_cast<std::int32_t>(std::round(v));
    };
    return {place(cx, w), place(cy, h)};
}

// Renders the emoji at a size derived from the drawing, centres it on what the user is looking at,
// and adds it as a layer of the full canvas size. The closing of the sheet is requested first, so
// it also happens when there is no document or a later step fails.
void place_sticker(main_::App& app, std::string_view emoji, bool rim) {
    app.tool.sheet.close_request = true;
    app.queue_action(main_::Action::Tool{tools::ToolAction::Apply{}});
    if (!app.open_doc()) return;
    ::Engine& engine = *app.engine;
    const std::uint32_t w = engine.drawing.doc->meta.width, h = engine.drawing.doc->meta.height;
    const std::uint32_t s = sticker_size(w, h);
    const auto sticker = render_sticker(emoji, s, rim);
    if (!sticker) {
        app.toast("Deze sticker lukt niet");
        return;
    }
    // The middle of the drawing serves when the shell has no usable canvas area to derive a view
    // centre from.
    std::array<float, 2> centre = {static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f};
    const ImVec2 lo = app.shell.canvas_min, hi = app.shell.canvas_max;
    if (std::isfinite(lo.x) && std::isfinite(hi.x) && hi.x > lo.x && hi.y > lo.y) {
        const engine::ViewTransform v = engine.view();
        centre = view_centre(v.zoom, v.rotation, v.pan.x, v.pan.y, v.mirrored, hi.x - lo.x, hi.y - lo.y,
                             app.shell.pixels_per_point);
    }
    const auto [left, top] = sticker_corner(centre[0], centre[1], s, w, h);
    // Transparent everywhere except where the sticker is copied in; its size must match the
    // drawing, not the sticker.
    std::vector<std::uint8_t> layer(std::size_t{w} * h * 4, 0);
    for (std::uint32_t y = 0; y < s; ++y) {
        const std::int64_t ty = std::int64_t{top} + y;
        if (ty < 0 || ty >= h) continue;
        for (std::uint32_t x = 0; x < s; ++x) {
            const std::int64_t tx = std::int64_t{left} + x;
            // Cuts off what sticks out when the sticker is larger than the canvas. Without this, a
            // pixel past the right edge would land at the start of the next row.
            if (tx < 0 || tx >= w) continue;
            std::copy_n(sticker->data() + (std::size_t{y} * s + x) * 4, 4,
                        layer.data() + (static_cast<std::size_t>(ty) * w + static_cast<std::size_t>(tx)) * 4);
        }
    }
    if (!engine.add_image_layer(layer, "Sticker")) {
        app.toast("Maximum aantal lagen bereikt");
        return;
    }
    engine.drawing.doc->recomposite = true;
    // Comes after the layer has been added, so a failed placement does not switch the tool. The
    // message below explains the gestures of this tool.
    app.queue_action(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Transform}});
    app.toast("Sleep de sticker · hoek = groter of kleiner · twee vingers = draaien");
}

// ---- The panel

namespace {

// Lays items out left to right, starting a new row when the next one would not fit.
struct Flow {
    float right;
    float gap;
    bool first = true;
    // Call this just before drawing an item, with that item's width. With 300 points of room and
    // tiles of 52, five fit in 260 and the sixth would end at 312, so it moves to a new row.
    void next(float width) {
        if (!first) {
            ImGui::SameLine(0.0f, gap);
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        first = false;
    }
};

// Thumbnails hold premultiplied colour.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
    // ImGui's usual blending multiplies the colour by alpha, which these pixels already contain;
    // soft edges would come out too dark.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

float pill_width(std::string_view text) {
    // The width is needed before the pill exists, so it is worked out from the translated label
    // plus 24 points for the padding.
    return ui::text_size(ui::medium_font(14.0f), i18n::tr(text)).x + 24.0f;
}

} // namespace

void category_row(StickerChoice& choice) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    Flow flow{ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x, 4.0f};
    for (std::uint32_t i = 0; i < CATEGORIES.size(); ++i) {
        flow.next(pill_width(CATEGORIES[i].name));
        // The index gives each category pill its own ImGui ID scope, independent of its label.
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(CATEGORIES[i].name, choice.category == i, false, true, false).clicked)
            choice.category = i;
        ImGui::PopID();
    }
    // The label depends on the state, so its width is measured again for the wrap, before a click
    // can change the state.
    const char* rim = choice.rim ? "Witte rand ✓" : "Witte rand";
    flow.next(pill_width(rim));
    if (ui::pill_button(rim, choice.rim, false, true, false).clicked) choice.rim = !choice.rim;
    ImGui::PopStyleVar();
}

// Draws the tiles of the chosen category and renders missing thumbnails on the way, so a category
// costs most the first time it is shown. A click is only reported through picked; the caller does
// the placing.
void sticker_grid(const StickerChoice& choice, ThumbnailCache& cache, std::uint32_t size, main_::App&,
                  std::optional<std::string>& picked) {
    // The tiles touch each other, and the image leaves 6 points free on all sides within its tile.
    constexpr float TILE = 52.0f, IMAGE = 40.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    Flow flow{ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x, 0.0f};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const std::string& emoji : category_emoji(choice.category)) {
        flow.next(TILE);
        const ui::Response r = ui::kit::sense(("##sticker-" + emoji).c_str(), ImVec2(TILE, TILE), true);
        if (r.hovered) {
            const ui::Premul wash = ui::is_dark() ? ui::Premul{51, 22, 16, 56} : ui::Premul{31, 10, 6, 38};
            dl->AddRectFilled(ImVec2(r.rect.min.x + 2.0f, r.rect.min.y + 2.0f),
                              ImVec2(r.rect.max.x - 2.0f, r.rect.max.y - 2.0f), ui::straight(wash), 10.0f);
        }
        auto found = cache.find(emoji);
        if (found == cache.end()) {
            const auto pixels = render_sticker(emoji, size, false);
            // A failed render is cached too, as a transparent texture; otherwise it would be tried
            // again in every frame.
            const std::vector<std::uint8_t> image =
                pixels ? *pixels : std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0);
            found = cache.emplace(emoji, ui::new_rgba_texture(size, size, image.data())).first;
        }
        if (found->second != 0) {
            const ImVec2 c = r.rect.centre();
            // Draw-list callbacks run when the list is rendered, not here, so the blend change has
            // to be queued around the image.
            dl->AddCallback(premultiplied_blend, nullptr);
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(found->second)),
                         ImVec2(c.x - IMAGE * 0.5f, c.y - IMAGE * 0.5f),
                         ImVec2(c.x + IMAGE * 0.5f, c.y + IMAGE * 0.5f));
            // Restores ImGui's own render state; without it the text and shapes after this image
            // would be blended as premultiplied too.
            dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        }
        ui::demo_anchor("sticker:" + emoji, r.rect);
        if (r.clicked) picked = emoji;
    }
    ImGui::PopStyleVar();
}

void sticker_list(const StickerChoice& choice, ThumbnailCache& cache, std::uint32_t size, main_::App& app,
                  std::optional<std::string>& picked) {
    ImGui::BeginChild("stickers-lijst", ImVec2(ImGui::GetContentRegionAvail().x, 0.0f),
                      ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_None);
    sticker_grid(choice, cache, size, app, picked);
    ImGui::EndChild();
}

// The order carries the data through the frame: the choice is loaded, changed by the pills and
// stored before the grid uses it, so a click on a category shows its emoji in the same frame.
void stickers_panel(main_::App& app) {
    StickerChoice choice = load_choice();
    {
        const ui::FontSpec title = ui::serif_font(18.0f);
        const auto [font, size] = ui::font(title.family, title.size);
        ImGui::PushFont(font);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::opaque(ui::is_dark() ? 0xF1EBE0 : 0x1E1C1A)));
        ImGui::TextUnformatted(i18n::tr("Stickers").c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    category_row(choice);
    store_choice(choice);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ThumbnailCache cache = load_thumbnails();
    const std::uint32_t size = thumbnail_size(app.shell.pixels_per_point);
    std::optional<std::string> picked;
    // Applies to the next window begun, which is the child in sticker_list, so no other window may
    // be opened in between. The child grows with its content up to 300 points and scrolls beyond
    // that.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 300.0f));
    sticker_list(choice, cache, size, app, picked);
    // Must run before the panel ends, or the textures made in this frame would be forgotten and
    // created again in the next.
    store_thumbnails(std::move(cache));
    // Placed after the list's child window has been closed and the cache stored. The rim follows
    // the choice, although thumbnails are drawn without one.
    if (picked) place_sticker(app, *picked, choice.rim);
}

void sticker_sheet(main_::App& app, float sheet_width) {
    const float w = std::max(sheet_width - 4.0f, 1.0f);
    ImGui::PushItemWidth(w);
    ImGui::BeginGroup();
    // An item of zero height that stretches the group to the full width, even when the rows in it
    // are shorter.
    ImGui::Dummy(ImVec2(w, 0.0f));
    stickers_panel(app);
    ImGui::EndGroup();
    ImGui::PopItemWidth();
}

void sticker_windows(main_::App& app) {
    if (app.tool.sheet.open != ui::SHEET_STICKERS) return;
    // The content is narrower than the sheet: a sheet of 400 points passes 370, and sticker_sheet
    // takes off 4 more, leaving 366.
    ui::sheet_shell(app.tool.sheet,
                    [&](const ui::SheetPlacement& p) { sticker_sheet(app, p.width - 30.0f); });
}

} // namespace stickers
