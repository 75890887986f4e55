// The built-in fonts, their families and the light and dark theme.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "fonts_embedded.h"
#include "imgui_freetype.h"
#include "imgui_internal.h"
#include "kit.h"
#include "sys.h"

namespace ui {

namespace {

std::vector<std::span<const unsigned char>> files_named(std::string_view name) {
    std::vector<std::span<const unsigned char>> out;
    for (const auto& f : embedded::font_files())
        if (f.name == name) out.emplace_back(f.begin, static_cast<std::size_t>(f.end - f.begin));
    return out;
}

// The sizes each family is built at; other sizes are drawn from the nearest one.
struct Bake {
    Family family;
    float size;
};
constexpr Bake BAKES[] = {{Family::Proportional, 14.0f}, {Family::Proportional, 20.0f},
                          {Family::Medium, 17.0f},       {Family::Medium, 20.0f},
                          {Family::Serif, 20.0f},        {Family::Monospace, 14.0f}};

// The font whose glyphs are drawn in colour.
constexpr std::string_view COLOUR_FONT = "twemoji";
// The emoji font behind it, for emoji that it lacks. The interface's own texts take none from
// it (a test compares their widths in both atlases), so the first atlas does without its dozen
// files, whose unpacking alone took as long as the rest of that atlas.
constexpr std::string_view FALLBACK_EMOJI_FONT = "noto-emoji";

const char* family_name(Family f) {
    switch (f) {
    case Family::Proportional:
        return "proportional";
    case Family::Monospace:
        return "monospace";
    case Family::Medium:
        return "medium";
    case Family::Serif:
        return "serif";
    }
    return "proportional";
}

// Latin, Greek and Cyrillic, the punctuation, arrows, mathematical and technical signs,
// shapes, symbols and dingbats, and the emoji planes the UI texts use.
// Latin, Greek, Cyrillic, the symbol blocks, the emoji that live among the CJK symbols
// (〰 〽 ㊗ ㊙) and the emoji planes.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x024F, 0x0370,  0x03FF,  0x0400, 0x04FF, 0x2000,
                                    0x2BFF, 0x3030, 0x3030,  0x303D,  0x303D, 0x3297, 0x3297,
                                    0x3299, 0x3299, 0x1F000, 0x1FAFF, 0};
// What a first frame shows: the letters of the languages and the common punctuation, currency
// signs, letter-like symbols and arrows, and every other character of the interface's own texts.
constexpr ImWchar FIRST_RANGES[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000,
                                    0x206F, 0x20A0, 0x20CF, 0x2100, 0x21FF, 0};
// The symbols and emoji of the interface's texts in every language, outside FIRST_RANGES. A
// label drawn with the first atlas must be as wide as with the whole one: a button that grows
// when the whole atlas comes moves the controls beside it under a pointer aimed at them. A test
// reads the texts and finds any character missing here.
constexpr std::string_view INTERFACE_SYMBOLS =
    "−∿≈≋≡⋮⋯⌨⌫⏩⏮⏰⏱⏵⏷⏸⏹⏻╱■▢▤▦▭"
    "△▶▾◀◇○◎●◐◑◯☀☁☂★☆☝☰♡⚑⚖⚙⚡⚽"
    "⛄⛵⛶⛺✅✈✋✍✎✏✓✔✕✖✗✥✦✨❄❌❓❤➕⟋"
    "⟍⟲⠿⤓⤡⧉⬆⬚⬜⬭⭐〰🌀🌈🌊🌍🌐🌙🌟🌧🌭🌮🌱🌳"
    "🌴🌵🌷🌸🌹🌻🌼🌽🌿🍀🍁🍂🍄🍇🍉🍊🍋🍌🍍🍎🍐🍑🍒🍓"
    "🍔🍕🍞🍟🍦🍩🍪🍫🍬🍭🍰🍿🎀🎁🎂🎈🎉🎊🎒🎓🎛🎞🎠🎡"
    "🎢🎨🎪🎬🎮🎱🎲🎵🎶🎹🏀🏁🏅🏆🏠🏫🏰🐌🐍🐔🐘🐙🐝🐞"
    "🐠🐢🐤🐦🐧🐨🐬🐭🐮🐯🐰🐱🐳🐴🐵🐶🐷🐸🐹🐻🐼🐿👀👁"
    "👋👏👑👗👟👤👥👩👪👻👽👾💎💖💗💙💚💛💜💠💡💥💧💩"
    "💬💭💾📁📅📈📋📌📐📖📚📤📥📮📱📲📷📺🔁🔄🔇🔊🔍🔑"
    "🔒🔓🔔🔗🔢🔥🔷🕵🕶🖌🖍🖐🖼🗂🗑🗗🗙🗣🗯😀😁😂😃😄"
    "😅😆😇😉😊😋😍😎😏😘😛😜😡😢😭😮😲😴😺🙂🙃🙈🙋🚀"
    "🚁🚂🚌🚑🚒🚓🚕🚗🚜🚩🚫🚲🛡🛴🛸🤓🤔🤖🤗🤝🤠🤩🤪🥇"
    "🥈🥉🥕🥝🥤🥦🥰🥳🥶🦀🦁🦄🦆🦈🦉🦊🦋🦒🦓🦔🦖🧀🧁🧑"
    "🧘🧡🧢🧲🧸🧹🧽🪁🪄🪐🪜🪟🪢🪣";

// FIRST_RANGES and the interface's symbols that the whole atlas has too, as ranges.
const std::vector<ImWchar>& first_ranges() {
    static const std::vector<ImWchar> ranges = [] {
        std::vector<ImWchar> chars;
        for (const ImWchar* r = FIRST_RANGES; r[0]; r += 2)
            for (ImWchar c = r[0]; c <= r[1]; ++c)
                chars.push_back(c);
        const auto in_whole = [](ImWchar c) {
            for (const ImWchar* r = GLYPH_RANGES; r[0]; r += 2)
                if (c >= r[0] && c <= r[1]) return true;
            return false;
        };
        const char* end = INTERFACE_SYMBOLS.data() + INTERFACE_SYMBOLS.size();
        for (const char* at = INTERFACE_SYMBOLS.data(); at < end;) {
            unsigned int c = 0;
            at += ImTextCharFromUtf8(&c, at, end);
            if (in_whole(static_cast<ImWchar>(c))) chars.push_back(static_cast<ImWchar>(c));
        }
        std::sort(chars.begin(), chars.end());
        chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
        std::vector<ImWchar> out;
        for (const ImWchar c : chars)
            if (!out.empty() && out.back() + 1 == c)
                out.back() = c;
            else
                out.insert(out.end(), {c, c});
        out.push_back(0);
        return out;
    }();
    return ranges;
}

// Characters no built-in font has, drawn as the nearest one that every font has.
constexpr std::pair<ImWchar, ImWchar> STAND_INS[] = {{0xFF0B, '+'}};

ImGuiStyle style_for(bool dark) {
    ImGuiStyle s;
    if (dark)
        ImGui::StyleColorsDark(&s);
    else
        ImGui::StyleColorsLight(&s);
    // The colour roles follow the theme flag, which `dark` is.
    struct {
        ImU32 background, field, faint, accent, selection, strong_text, text, button, hovered, pressed,
            outline;
    } p{straight(panel_color()),
        straight(dark ? opaque(0x151413) : opaque(0xFFFFFF)),
        straight(raised_color()),
        straight(accent_color()),
        straight(dark ? opaque(0x9A3F2F) : opaque(0xF0C4BA)),
        straight(text_color()),
        straight(dark ? opaque(0xD6D0C7) : opaque(0x2E2B28)),
        straight(raised_color()),
        straight(strong_hover_color()),
        straight(dark ? opaque(0x4A453F) : opaque(0xD3CBBC)),
        straight(hover_wash())};
    auto c = [](ImU32 v) { return ImGui::ColorConvertU32ToFloat4(v); };
    ImVec4* col = s.Colors;
    col[ImGuiCol_WindowBg] = c(p.background);
    col[ImGuiCol_PopupBg] = c(p.background);
    col[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    col[ImGuiCol_MenuBarBg] = c(p.faint);
    col[ImGuiCol_TitleBg] = c(p.faint);
    col[ImGuiCol_TitleBgActive] = c(p.faint);
    col[ImGuiCol_TitleBgCollapsed] = c(p.faint);
    col[ImGuiCol_FrameBg] = c(p.field);
    col[ImGuiCol_FrameBgHovered] = c(p.hovered);
    col[ImGuiCol_FrameBgActive] = c(p.pressed);
    col[ImGuiCol_Button] = c(p.button);
    col[ImGuiCol_ButtonHovered] = c(p.hovered);
    col[ImGuiCol_ButtonActive] = c(p.pressed);
    col[ImGuiCol_Header] = c(p.selection);
    col[ImGuiCol_HeaderHovered] = c(p.hovered);
    col[ImGuiCol_HeaderActive] = c(p.pressed);
    col[ImGuiCol_Tab] = c(p.button);
    col[ImGuiCol_TabHovered] = c(p.hovered);
    col[ImGuiCol_TabActive] = c(p.selection);
    col[ImGuiCol_TextSelectedBg] = c(p.selection);
    col[ImGuiCol_Text] = c(p.strong_text);
    col[ImGuiCol_Border] = c(p.outline);
    col[ImGuiCol_Separator] = c(p.outline);
    col[ImGuiCol_CheckMark] = c(p.accent);
    col[ImGuiCol_SliderGrab] = c(p.accent);
    col[ImGuiCol_SliderGrabActive] = c(p.accent);
    col[ImGuiCol_NavHighlight] = c(p.accent);
    col[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    col[ImGuiCol_ScrollbarGrab] = c(p.button);
    col[ImGuiCol_ScrollbarGrabHovered] = c(p.hovered);
    col[ImGuiCol_ScrollbarGrabActive] = c(p.pressed);
    s.WindowRounding = 6.0f;
    s.ChildRounding = 6.0f;
    s.PopupRounding = 12.0f;
    s.FrameRounding = 8.0f;
    s.GrabRounding = 8.0f;
    s.TabRounding = 8.0f;
    s.ScrollbarRounding = 8.0f;
    s.WindowBorderSize = 1.0f;
    s.PopupBorderSize = 1.0f;
    s.ItemSpacing = ImVec2(8.0f, 6.0f);
    s.FramePadding = ImVec2(10.0f, 5.0f);
    return s;
}

// A glyph's box is exactly its bitmap. Drawn smaller than baked, or at a fraction of a pixel, a
// mark one texel thick (a full stop, a hyphen) can then fall between the pixel centres that the
// rasteriser samples and vanish. Half a texel more on every side, with the texture coordinates
// grown alike, keeps the mapping and lets the filter reach the mark from the nearest pixel
// centre (its reach ends half a texel beyond the bitmap); the atlas's padding between glyphs
// keeps the neighbours out.
constexpr int GLYPH_PADDING = 1;
constexpr float GLYPH_GROWTH = 0.5f;

void grow_glyph_boxes(ImFontAtlas& atlas) {
    if (atlas.TexWidth <= 0 || atlas.TexHeight <= 0 || atlas.TexGlyphPadding < GLYPH_PADDING) return;
    const float du = GLYPH_GROWTH / static_cast<float>(atlas.TexWidth);
    const float dv = GLYPH_GROWTH / static_cast<float>(atlas.TexHeight);
    for (ImFont* f : atlas.Fonts)
        for (ImFontGlyph& g : f->Glyphs) {
            if (!g.Visible) continue;
            g.X0 -= GLYPH_GROWTH;
            g.Y0 -= GLYPH_GROWTH;
            g.X1 += GLYPH_GROWTH;
            g.Y1 += GLYPH_GROWTH;
            g.U0 -= du;
            g.V0 -= dv;
            g.U1 += du;
            g.V1 += dv;
        }
}

} // namespace

FontDefinitions default_fonts() {
    FontDefinitions d;
    for (const char* name : {"Hack", "Ubuntu-Light", "twemoji"})
        d.data[name] = files_named(name);
    d.families[Family::Proportional] = {"Ubuntu-Light", "twemoji"};
    d.families[Family::Monospace] = {"Hack", "Ubuntu-Light", "twemoji"};
    return d;
}

void add_font(FontDefinitions& defs, const std::string& name, std::span<const unsigned char> bytes) {
    defs.data[name] = {bytes};
}

FontDefinitions program_fonts() {
    FontDefinitions d = default_fonts();
    for (const char* name : {"roboto", "roboto-medium", "noto-serif", "noto-emoji", "noto-symbols2",
                             "noto-symbols", "noto-math"}) {
        const auto files = files_named(name);
        if (files.empty()) continue;
        add_font(d, name, files.front());
        // A font that its package splits by Unicode range keeps all its parts under one name.
        d.data[name].insert(d.data[name].end(), files.begin() + 1, files.end());
    }
    std::vector<std::string> proportional = {"roboto"};
    const auto& defaults = d.families[Family::Proportional];
    proportional.insert(proportional.end(), defaults.begin(), defaults.end());
    for (const char* name : {"noto-emoji", "noto-symbols2", "noto-symbols", "noto-math", "Hack"})
        proportional.push_back(name);
    d.families[Family::Proportional] = proportional;
    std::vector<std::string> medium = {"roboto-medium"};
    medium.insert(medium.end(), proportional.begin(), proportional.end());
    d.families[Family::Medium] = medium;
    std::vector<std::string> serif = {"noto-serif"};
    serif.insert(serif.end(), proportional.begin(), proportional.end());
    d.families[Family::Serif] = serif;
    d.families[Family::Monospace].push_back("noto-emoji");
    return d;
}

namespace {

// The arrows of the symbol and maths fonts are drawn so small and low that at the interface's
// sizes "→" reads as a dash: those fonts leave the arrows block to the next font of the chain
// that has them (Hack), whose arrows stand as tall as a letter.
constexpr ImWchar ARROWS_FIRST = 0x2190, ARROWS_LAST = 0x21FF;
bool leaves_arrows(std::string_view font_name) {
    return font_name == "noto-symbols" || font_name == "noto-math";
}
const std::vector<ImWchar>& symbol_arrows() {
    static const std::vector<ImWchar> all = [] {
        std::vector<ImWchar> out;
        for (ImWchar c = ARROWS_FIRST; c <= ARROWS_LAST; ++c)
            out.push_back(c);
        return out;
    }();
    return all;
}

// The WOFF2 fonts of one atlas build, each unpacked once for all the sizes it is built at: the
// builder would otherwise unpack it (Brotli and all) again for every one.
using Unpacked = std::map<const unsigned char*, std::vector<unsigned char>>;

std::span<const unsigned char> unpacked(std::span<const unsigned char> bytes, Unpacked& done) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "wOF2", 4) != 0) return bytes;
    if (auto it = done.find(bytes.data()); it != done.end()) return it->second;
    std::vector<unsigned char> sfnt;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
            FT_ULong length = 0;
            if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) == 0 && length > 0) {
                sfnt.resize(length);
                if (FT_Load_Sfnt_Table(face, 0, 0, sfnt.data(), &length) != 0) sfnt.clear();
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    // Left packed when FreeType cannot unpack it: the builder then reads it as before.
    if (sfnt.empty()) return bytes;
    return done.emplace(bytes.data(), std::move(sfnt)).first->second;
}

// One font file of a family's chain as the builder reads it.
struct FontSource {
    std::string_view name;
    std::span<const unsigned char> packed, bytes;
};

// Which characters each font file of a build has, read from its character map as the builder
// reads it (the Unicode map, a character without a glyph index is missing).
class Coverage {
  public:
    Coverage() { FT_Init_FreeType(&library_); }
    ~Coverage() {
        for (const auto& [bytes, face] : faces_)
            if (face) FT_Done_Face(face);
        if (library_) FT_Done_FreeType(library_);
    }
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    bool has(const FontSource& s, ImWchar c) {
        if (c >= ARROWS_FIRST && c <= ARROWS_LAST && leaves_arrows(s.name)) return false;
        auto [it, added] = faces_.try_emplace(s.bytes.data(), nullptr);
        if (added && library_ &&
            FT_New_Memory_Face(library_, s.bytes.data(), static_cast<FT_Long>(s.bytes.size()), 0,
                               &it->second) == 0)
            FT_Select_Charmap(it->second, FT_ENCODING_UNICODE);
        return it->second && FT_Get_Char_Index(it->second, c) != 0;
    }

  private:
    FT_Library library_ = nullptr;
    std::map<const unsigned char*, FT_Face> faces_;
};

// The chain's file that a character comes from: the first that has it, as the builder merges.
const FontSource* source_of(const std::vector<FontSource>& chain, ImWchar c, Coverage& coverage) {
    for (const FontSource& s : chain)
        if (coverage.has(s, c)) return &s;
    return nullptr;
}

// Two fonts of one size draw a character that they both take from the same file alike, to the
// texel: the later one takes the earlier one's glyph instead of a second copy in the atlas
// (the fallbacks of every family, the emoji above all, are most of it). What a font takes so
// is left out of its own build; never what its first file gives, whose metrics set the font's.
struct Borrowed {
    int twin = -1;               // the bake whose glyphs it takes
    std::vector<ImWchar> chars;  // what it takes, ascending
    std::vector<ImWchar> ranges; // its own ranges without them
};

std::vector<ImWchar> ranges_without(const ImWchar* ranges, const std::vector<ImWchar>& sorted_out) {
    std::vector<ImWchar> out;
    std::size_t k = 0;
    for (const ImWchar* r = ranges; r[0]; r += 2)
        for (ImWchar c = r[0];; ++c) {
            while (k < sorted_out.size() && sorted_out[k] < c)
                ++k;
            if (k == sorted_out.size() || sorted_out[k] != c) {
                if (!out.empty() && out.back() + 1 == c)
                    out.back() = c;
                else
                    out.insert(out.end(), {c, c});
            }
            if (c == r[1]) break;
        }
    out.push_back(0);
    return out;
}

// The ranges without the arrows, kept as long as the program runs: an atlas reads its fonts'
// ranges again whenever it builds anew.
const ImWchar* ranges_leaving_arrows(const ImWchar* ranges) {
    static std::mutex lock;
    static std::map<const ImWchar*, std::vector<ImWchar>> kept;
    const std::lock_guard guard(lock);
    auto [it, added] = kept.try_emplace(ranges);
    if (added) it->second = ranges_without(ranges, symbol_arrows());
    return it->second.data();
}

std::vector<Borrowed> plan_borrowing(const std::vector<std::vector<FontSource>>& chains,
                                     const ImWchar* ranges, Coverage& coverage) {
    std::vector<Borrowed> plan(chains.size());
    for (std::size_t b = 0; b < chains.size(); ++b) {
        for (std::size_t t = 0; t < b; ++t)
            if (BAKES[t].size == BAKES[b].size && !chains[t].empty() && plan[t].twin < 0) {
                plan[b].twin = static_cast<int>(t);
                break;
            }
        if (plan[b].twin < 0 || chains[b].empty()) continue;
        const auto& own = chains[b];
        const auto& twin = chains[static_cast<std::size_t>(plan[b].twin)];
        for (const ImWchar* r = ranges; r[0]; r += 2)
            for (ImWchar c = r[0];; ++c) {
                const FontSource* mine = source_of(own, c, coverage);
                if (mine && mine != &own.front()) {
                    const FontSource* theirs = source_of(twin, c, coverage);
                    if (theirs && theirs->packed.data() == mine->packed.data() && theirs->name == mine->name)
                        plan[b].chars.push_back(c);
                }
                if (c == r[1]) break;
            }
        std::sort(plan[b].chars.begin(), plan[b].chars.end());
        plan[b].ranges = ranges_without(ranges, plan[b].chars);
    }
    return plan;
}

// The borrowed glyphs into the font, placed as its own build would have placed them: the
// builder puts a glyph at the file's offsets below the rounded ascent of the font it lands in.
void take_glyphs(ImFont* font, const ImFont* twin, const std::vector<ImWchar>& chars) {
    if (!font || !twin || chars.empty()) return;
    // The tab stand-in goes last again when the tables are made anew.
    if (!font->Glyphs.empty() && font->Glyphs.back().Codepoint == '\t') font->Glyphs.pop_back();
    const float dy = IM_ROUND(font->Ascent) - IM_ROUND(twin->Ascent);
    for (const ImWchar c : chars) {
        const ImFontGlyph* g = twin->FindGlyphNoFallback(c);
        if (!g) continue;
        ImFontGlyph copy = *g;
        copy.Y0 += dy;
        copy.Y1 += dy;
        font->Glyphs.push_back(copy);
    }
    // As on the first making of the tables: the fallback and ellipsis are chosen from all glyphs.
    font->FallbackChar = static_cast<ImWchar>(-1);
    font->EllipsisChar = static_cast<ImWchar>(-1);
    font->BuildLookupTable();
}

// Emoji that a zero-width joiner makes of two (the teacher: a person and a school). The colour
// font draws each as a glyph of its own that no single character names, so the toolkit, which
// draws character by character, never reaches it. The whole atlas carries that glyph under a
// character of the private use area, and `kit::drawable` puts that character in the sequence's
// place. The texts' sequences are all here (a test reads the texts).
struct JoinedEmoji {
    std::string_view sequence;
    ImWchar stand_in;
};
constexpr JoinedEmoji JOINED_EMOJI[] = {{"\U0001F9D1\u200D\U0001F3EB", 0xF0000}};

// Custom rectangles are packed without the padding that the builder keeps between glyphs; a
// transparent border of their own keeps the filter of a grown glyph box off the neighbours.
constexpr int JOINED_BORDER = 2;

// One joined emoji's glyph for one font of the atlas, drawn as the builder draws the colour
// font's own glyphs at that size.
struct JoinedGlyph {
    ImFont* font = nullptr;
    ImWchar stand_in = 0;
    int rect = -1;
    int width = 0, height = 0; // with the border
    float advance = 0.0f;
    ImVec2 offset{0.0f, 0.0f}; // from the glyph's place on the line's top
    std::vector<ImU32> pixels; // straight RGBA, as the atlas holds them
    bool drawn = true;         // else it only keeps its place, as its font's own glyphs do
};

// The colour font, shaped by HarfBuzz to find a sequence's glyph and rasterised by FreeType.
class JoinedEmojiFace {
  public:
    explicit JoinedEmojiFace(std::span<const unsigned char> bytes) {
        blob_ = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob_, 0);
        font_ = hb_font_create(face);
        hb_face_destroy(face);
        if (FT_Init_FreeType(&library_) == 0 &&
            FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_) != 0)
            face_ = nullptr;
    }
    ~JoinedEmojiFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
        hb_font_destroy(font_);
        hb_blob_destroy(blob_);
    }
    JoinedEmojiFace(const JoinedEmojiFace&) = delete;
    JoinedEmojiFace& operator=(const JoinedEmojiFace&) = delete;

    // The one glyph that the font's ligatures make of the sequence; 0 when they make more.
    unsigned glyph_of(std::string_view sequence) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, sequence.data(), static_cast<int>(sequence.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const unsigned glyph = count == 1 ? info[0].codepoint : 0;
        hb_buffer_destroy(buffer);
        return glyph;
    }

    // The glyph at a pixel size, as the builder draws the colour font's own.
    std::optional<JoinedGlyph> render(float size, unsigned glyph) {
        if (!face_ || glyph == 0) return std::nullopt;
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.height = static_cast<FT_Long>(static_cast<std::uint32_t>(size)) * 64;
        if (FT_Request_Size(face_, &request) != 0 ||
            FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR | FT_LOAD_TARGET_LIGHT) != 0 ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return std::nullopt;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return std::nullopt;
        JoinedGlyph out;
        out.width = static_cast<int>(bitmap.width) + 2 * JOINED_BORDER;
        out.height = static_cast<int>(bitmap.rows) + 2 * JOINED_BORDER;
        out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const unsigned b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
                // FreeType gives premultiplied colour; the atlas holds straight colour.
                const auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2) / a); };
                out.pixels[(y + JOINED_BORDER) * static_cast<std::size_t>(out.width) + x + JOINED_BORDER] =
                    IM_COL32(straight(r), straight(g), straight(b), a);
            }
        }
        out.advance = static_cast<float>((slot->advance.x + 63) / 64);
        // Below the top of the line here; the font's ascent is added once the build knows it.
        out.offset = ImVec2(static_cast<float>(slot->bitmap_left - JOINED_BORDER),
                            static_cast<float>(-slot->bitmap_top - JOINED_BORDER));
        return out;
    }

  private:
    hb_blob_t* blob_ = nullptr;
    hb_font_t* font_ = nullptr;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// The joined emoji's glyphs for every font that takes the colour font, registered with the
// atlas before it packs; an atlas built before has them registered already.
std::vector<JoinedGlyph> add_joined_emoji(ImFontAtlas& atlas) {
    std::vector<JoinedGlyph> out;
    Unpacked unpacked_fonts;
    std::optional<JoinedEmojiFace> face;
    std::vector<unsigned> glyphs;
    for (const ImFontConfig& cfg : atlas.ConfigData) {
        if (std::string_view(cfg.Name) != COLOUR_FONT || !cfg.DstFont || !cfg.FontData) continue;
        if (!face) {
            face.emplace(unpacked({static_cast<const unsigned char*>(cfg.FontData),
                                   static_cast<std::size_t>(cfg.FontDataSize)},
                                  unpacked_fonts));
            for (const JoinedEmoji& j : JOINED_EMOJI)
                glyphs.push_back(face->glyph_of(j.sequence));
        }
        for (std::size_t j = 0; j < std::size(JOINED_EMOJI); ++j) {
            auto g = face->render(cfg.SizePixels, glyphs[j]);
            if (!g) continue;
            g->font = cfg.DstFont;
            g->stand_in = JOINED_EMOJI[j].stand_in;
            g->drawn = cfg.RasterizerMultiply > 0.0f;
            for (int i = 0; i < atlas.CustomRects.Size; ++i)
                if (atlas.CustomRects[i].Font == g->font && atlas.CustomRects[i].GlyphID == g->stand_in) g->rect = i;
            if (g->rect < 0)
                g->rect = atlas.AddCustomRectFontGlyph(g->font, g->stand_in, g->width, g->height, g->advance, g->offset);
            out.push_back(std::move(*g));
        }
    }
    return out;
}

// The built atlas gets the joined glyphs' pixels, in colour, below the ascent of their font.
void place_joined_emoji(ImFontAtlas& atlas, const std::vector<JoinedGlyph>& glyphs) {
    if (glyphs.empty()) return;
    if (!atlas.TexPixelsRGBA32) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    if (!atlas.TexPixelsRGBA32) return;
    for (const JoinedGlyph& g : glyphs) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
        ImFontGlyph* glyph = const_cast<ImFontGlyph*>(g.font->FindGlyphNoFallback(g.stand_in));
        if (!r || !r->IsPacked() || r->Width != g.width || r->Height != g.height || !glyph) continue;
        for (int y = 0; g.drawn && y < g.height; ++y)
            std::copy_n(g.pixels.data() + static_cast<std::size_t>(y) * g.width, g.width,
                        atlas.TexPixelsRGBA32 + static_cast<std::size_t>(r->Y + y) * atlas.TexWidth + r->X);
        glyph->Colored = 1;
        const float ascent = IM_ROUND(g.font->Ascent);
        glyph->Y0 += ascent;
        glyph->Y1 += ascent;
    }
    atlas.TexPixelsUseColors = true;
}

// The FreeType builder with the joined emoji: every build of the atlas has them, also one the
// toolkit makes by itself.
bool build_with_joined_emoji(ImFontAtlas* atlas) {
    const std::vector<JoinedGlyph> joined = add_joined_emoji(*atlas);
    if (!ImGuiFreeType::GetBuilderForFreeType()->FontBuilder_Build(atlas)) return false;
    place_joined_emoji(*atlas, joined);
    return true;
}

constexpr ImFontBuilderIO JOINED_EMOJI_BUILDER{build_with_joined_emoji};

// Builds the atlas of the given ranges; the font of the body text, or none when the fonts
// could not be read (the toolkit's own font stands in then). The `first` atlas goes without
// the fallback emoji font and does not draw the colour font's glyphs.
ImFont* build_atlas(ImFontAtlas* atlas, const ImWchar* ranges, bool first) {
    const FontDefinitions defs = program_fonts();
    Unpacked unpacked_fonts;
    std::vector<std::span<const unsigned char>> packed_data;
    atlas->Clear();
    atlas->FontBuilderIO = &JOINED_EMOJI_BUILDER;
    atlas->TexGlyphPadding = GLYPH_PADDING;
    // The glyphs fill the texture's width; a height rounded up to a power of two would add up to
    // as much again of empty rows, in memory and on the GPU.
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    ImFont* body = nullptr;
    std::vector<std::vector<FontSource>> chains(std::size(BAKES));
    for (std::size_t b = 0; b < std::size(BAKES); ++b) {
        auto it = defs.families.find(BAKES[b].family);
        if (it == defs.families.end()) continue;
        for (const std::string& name : it->second) {
            if (first && name == FALLBACK_EMOJI_FONT) continue;
            auto data = defs.data.find(name);
            if (data == defs.data.end()) continue;
            for (const auto& packed : data->second)
                chains[b].push_back({data->first, packed, unpacked(packed, unpacked_fonts)});
        }
    }
    Coverage coverage;
    const std::vector<Borrowed> plan = plan_borrowing(chains, ranges, coverage);
    std::vector<ImFont*> fonts(std::size(BAKES), nullptr);
    std::deque<std::vector<ImWchar>> trimmed;
    for (std::size_t b = 0; b < std::size(BAKES); ++b) {
        const Bake& bake = BAKES[b];
        ImFont* font = nullptr;
        const ImWchar* own_ranges = plan[b].chars.empty() ? ranges : plan[b].ranges.data();
        for (const FontSource& source : chains[b]) {
            const std::string_view name = source.name;
            // The builder reads the ranges when it builds, below.
            const ImWchar* source_ranges = own_ranges;
            if (leaves_arrows(name)) source_ranges = trimmed.emplace_back(ranges_without(own_ranges, symbol_arrows())).data();
            const std::span<const unsigned char> packed = source.packed, bytes = source.bytes;
            ImFontConfig cfg;
            // Marked as the atlas's own, the builder reads the bytes where they are; not so
            // marked, it would copy every font file for every size first (tens of MiB). The
            // atlas never frees them: the mark goes again right after the build.
            cfg.FontDataOwnedByAtlas = true;
            cfg.MergeMode = font != nullptr;
            cfg.PixelSnapH = true;
            // Full hinting squeezes a small full stop or hyphen into one row of texels, which
            // vanishes when drawn smaller than baked; the light hinting snaps only vertically
            // and keeps their shape.
            cfg.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
            // In the first atlas the colour font's glyphs keep their place in the line but are
            // not drawn: in colour they tripled that atlas's time, and the whole atlas brings
            // them a moment later.
            if (name == COLOUR_FONT) {
                if (first)
                    cfg.RasterizerMultiply = 0.0f;
                else
                    cfg.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_LoadColor;
            }
            // A merged font's name is its file's: the joined emoji find the colour font by it.
            if (font)
                std::snprintf(cfg.Name, sizeof cfg.Name, "%.*s", static_cast<int>(name.size()), name.data());
            else
                std::snprintf(cfg.Name, sizeof cfg.Name, "%s %g", family_name(bake.family),
                              static_cast<double>(bake.size));
            ImFont* added =
                atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), bake.size, &cfg, source_ranges);
            packed_data.push_back(packed);
            if (!font) font = added;
        }
        fonts[b] = font;
        if (bake.family == Family::Proportional && bake.size == 14.0f) body = font;
    }
    const bool built = atlas->Build();
    for (ImFontConfig& cfg : atlas->ConfigData) {
        cfg.FontDataOwnedByAtlas = false;
        // A later build of this atlas by the toolkit itself (it rebuilds one whose pixels are
        // gone) knows no borrowing: it makes every font whole, the arrows still from Hack.
        cfg.GlyphRanges = leaves_arrows(cfg.Name) ? ranges_leaving_arrows(ranges) : ranges;
    }
    if (built)
        for (std::size_t b = 0; b < std::size(BAKES); ++b)
            if (plan[b].twin >= 0)
                take_glyphs(fonts[b], fonts[static_cast<std::size_t>(plan[b].twin)], plan[b].chars);
    if (!built) {
        // A font the builder cannot read leaves the toolkit's own font rather than no text.
        atlas->Clear();
        atlas->AddFontDefault();
        atlas->Build();
        body = nullptr;
    }
    // The fonts unpacked for this build go with it. After the build each config names the
    // program's own packed bytes instead, which live as long as the program: a later build of
    // the atlas still reads them.
    if (atlas->ConfigData.Size == static_cast<int>(packed_data.size()))
        for (int i = 0; i < atlas->ConfigData.Size; ++i) {
            ImFontConfig& cfg = atlas->ConfigData[i];
            const auto packed = packed_data[static_cast<std::size_t>(i)];
            cfg.FontData = const_cast<unsigned char*>(packed.data());
            cfg.FontDataSize = static_cast<int>(packed.size());
            cfg.FontDataOwnedByAtlas = false;
        }
    grow_glyph_boxes(*atlas);
    for (ImFont* f : atlas->Fonts)
        for (const auto& [missing, stand_in] : STAND_INS)
            f->AddRemapChar(missing, stand_in);
    // The renderer's upload format, made here and not on the frame that uploads it.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    return body;
}

// How far the whole atlas's builder stands back for the threads of the start.
constexpr int BACKGROUND_NICENESS = 10;

// How long the whole atlas waits for the first frame to be shown, at most.
constexpr auto FIRST_FRAME_WAIT = std::chrono::seconds(1);

} // namespace

// An atlas on its way. The whole atlas's job owns the builder thread; the first atlas's job is
// built on that same thread before it and only says when it is done.
struct FontJob {
    std::thread thread;
    std::atomic<bool> done{false};
    ImFontAtlas* atlas = nullptr;
    ImFont* body = nullptr;
    // The whole atlas starts once the first frame is shown: a nice thread still keeps a core
    // to itself while it is the only one queued there, and on two cores the driver's drawing
    // threads of the first frame then shared the other one.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    void let_go() {
        {
            std::lock_guard guard(gate);
            open = true;
        }
        opened.notify_all();
    }
    void wait_for_first_frame() {
        std::unique_lock guard(gate);
        opened.wait_for(guard, FIRST_FRAME_WAIT, [&] { return open; });
    }
    ~FontJob() {
        let_go();
        if (thread.joinable()) thread.join();
        if (atlas) IM_DELETE(atlas);
    }
};

void apply_style(GuiContext& context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context.imgui);
    ImGui::GetStyle() = style_for(is_dark());
    if (previous) ImGui::SetCurrentContext(previous);
}

namespace {

// The atlas `KeptFonts` keeps, built by the first `install_fonts` while one lives.
struct KeptAtlas {
    int holders = 0;
    ImFontAtlas* atlas = nullptr;
    ImFont* body = nullptr;
};

KeptAtlas& kept_atlas() {
    static KeptAtlas kept;
    return kept;
}

} // namespace

KeptFonts::KeptFonts() {
    ++kept_atlas().holders;
}

KeptFonts::~KeptFonts() {
    KeptAtlas& kept = kept_atlas();
    if (--kept.holders > 0) return;
    if (kept.atlas) IM_DELETE(kept.atlas);
    kept = {};
}

void install_fonts(GuiContext& context) {
    // A background atlas still on its way would replace this one.
    context.font_job.reset();
    context.first_font_job.reset();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context.imgui);
    ImGuiIO& io = ImGui::GetIO();
    KeptAtlas& kept = kept_atlas();
    if (kept.holders == 0) {
        io.FontDefault = build_atlas(io.Fonts, GLYPH_RANGES, false);
    } else {
        if (!kept.atlas) {
            kept.atlas = IM_NEW(ImFontAtlas)();
            kept.body = build_atlas(kept.atlas, GLYPH_RANGES, false);
        }
        // The context's own atlas goes; the kept one is not the context's to free.
        if (io.Fonts != kept.atlas) {
            if (context.imgui->FontAtlasOwnedByContext) IM_DELETE(io.Fonts);
            io.Fonts = kept.atlas;
            context.imgui->FontAtlasOwnedByContext = false;
        }
        io.FontDefault = kept.body;
    }
    if (previous) ImGui::SetCurrentContext(previous);
    apply_style(context);
}

void install_fonts_in_background(GuiContext& context) {
    context.font_job.reset();
    context.first_font_job.reset();
    apply_style(context);

    // Two atlases of their own, built one after the other on one thread: nothing of the
    // toolkit's context is touched until they are adopted between frames. One thread, so one
    // heap of its own: the first atlas's scratch is reused by the whole one, and what the
    // whole one leaves is given back; a heap of a thread of its own for the first one kept
    // its freed top, which nothing returns to the system.
    auto first = std::make_shared<FontJob>();
    first->atlas = IM_NEW(ImFontAtlas)();
    auto whole = std::make_shared<FontJob>();
    whole->atlas = IM_NEW(ImFontAtlas)();
    whole->thread = std::thread([first, w = whole.get(), repaint = context.repaint]() mutable {
        pthread_setname_np(pthread_self(), "lettertypen");
        first->body = build_atlas(first->atlas, first_ranges().data(), true);
        first->done.store(true, std::memory_order_release);
        first->done.notify_all();
        first.reset();
        // The first frame needs only the first atlas: on a busy machine the whole one yields
        // the processor to the start (a thread's own niceness, on Linux).
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), BACKGROUND_NICENESS);
        w->wait_for_first_frame();
        w->body = build_atlas(w->atlas, GLYPH_RANGES, false);
        // The builder's scratch memory went to this thread's own heap, which would keep it.
        malloc_trim(0);
        w->done.store(true, std::memory_order_release);
        repaint.request();
    });
    context.first_font_job = std::move(first);
    context.font_job = std::move(whole);
}

namespace {

// The fonts built into the program are read when an atlas is built and when the text tool
// first takes one, not between: once the atlas is in place, their pages need not stay in the
// process's memory. They are the program file's, so a later read has the system bring them
// back.
void let_go_of_font_pages() {
    for (const auto& f : embedded::font_files())
        sys::advise_whole_pages(f.begin, static_cast<std::size_t>(f.end - f.begin), MADV_DONTNEED);
}

// Puts a finished job's atlas in the context's place; the old atlas goes.
void adopt_atlas(GuiContext& context, FontJob& job) {
    if (job.thread.joinable())
        job.thread.join();
    else
        job.done.wait(false, std::memory_order_acquire);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context.imgui);
    ImGuiIO& io = ImGui::GetIO();
    // Between frames nothing of the toolkit points into the old atlas: the next frame takes its
    // fonts from the new one.
    IM_DELETE(std::exchange(io.Fonts, std::exchange(job.atlas, nullptr)));
    io.FontDefault = job.body;
    if (previous) ImGui::SetCurrentContext(previous);
}

} // namespace

bool adopt_fonts(GuiContext& context) {
    bool changed = false;
    if (FontJob* first = context.first_font_job.get()) {
        // The whole atlas may be done too by now; then the first one is not needed at all.
        if (!(context.font_job && context.font_job->done.load(std::memory_order_acquire))) {
            adopt_atlas(context, *first);
            changed = true;
        }
        context.first_font_job.reset();
    } else if (context.font_job) {
        // A frame after the first: that one is shown.
        context.font_job->let_go();
    }
    FontJob* job = context.font_job.get();
    if (!job || !job->done.load(std::memory_order_acquire)) return changed;
    adopt_atlas(context, *job);
    context.font_job.reset();
    context.start_scratch_held = true;
    return true;
}

std::optional<std::chrono::steady_clock::time_point> settle_start(GuiContext& context,
                                                                  std::chrono::steady_clock::time_point now,
                                                                  std::chrono::steady_clock::time_point last_frame) {
    if (!context.start_scratch_held) return std::nullopt;
    if (now - last_frame < START_QUIET) return last_frame + START_QUIET;
    context.start_scratch_held = false;
    sys::end_start_heap();
    malloc_trim(0);
    let_go_of_font_pages();
    return std::nullopt;
}

std::pair<ImFont*, float> font(Family family, float size) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const std::string prefix = std::string(family_name(family)) + " ";
    ImFont* best = nullptr;
    float best_size = 0.0f;
    for (ImFont* f : atlas->Fonts) {
        if (!f->ConfigData || std::strncmp(f->ConfigData->Name, prefix.c_str(), prefix.size()) != 0) continue;
        const float s = f->FontSize;
        if (!best || std::fabs(s - size) < std::fabs(best_size - size)) {
            best = f;
            best_size = s;
        }
    }
    if (!best) {
        best = ImGui::GetFont();
        best_size = best->FontSize;
    }
    return {best, best_size};
}

namespace kit {

std::string drawable(std::string_view text) {
    constexpr std::string_view JOINER = "\u200D", VARIATION = "\uFE0F";
    std::string out;
    out.reserve(text.size());
    const ImFontAtlas* atlas = ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts : nullptr;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(JOINER) || rest.starts_with(VARIATION)) {
            i += 3;
            continue;
        }
        // Every font that takes the colour font has the joined glyphs, in either atlas.
        const auto joined = std::ranges::find_if(JOINED_EMOJI, [&](const JoinedEmoji& j) {
            return rest.starts_with(j.sequence) && atlas && !atlas->Fonts.empty() &&
                   atlas->Fonts[0]->FindGlyphNoFallback(j.stand_in);
        });
        if (joined != std::end(JOINED_EMOJI)) {
            char utf8[5];
            out += ImTextCharToUtf8(utf8, joined->stand_in);
            i += joined->sequence.size();
            continue;
        }
        out += text[i++];
    }
    return out;
}

} // namespace kit

void label(Family family, float size, ImU32 colour, std::string_view text) {
    const std::string shown = kit::drawable(text);
    ImFont* f = font(family, size).first;
    const char* begin = shown.c_str();
    const char* end = begin + shown.size();
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(f, size, pos, colour, begin, end);
    ImGui::Dummy(extent);
}

void aligned_text(ImDrawList* dl, Family family, float size, ImVec2 at, ImVec2 align, ImU32 colour,
                  std::string_view text) {
    const std::string shown = kit::drawable(text);
    ImFont* f = font(family, size).first;
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.c_str(), shown.c_str() + shown.size());
    dl->AddText(f, size, ImVec2(std::round(at.x - extent.x * align.x), std::round(at.y - extent.y * align.y)),
                colour, shown.c_str(), shown.c_str() + shown.size());
}

} // namespace ui
