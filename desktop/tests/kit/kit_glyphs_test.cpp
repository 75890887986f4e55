// Every character the interface shows in any language must come from one of the built-in fonts;
// a missing one draws as an empty box. The translation tables hold the symbols and emoji of the
// texts (the Dutch ones are the same characters), and the program's own symbol strings sit in
// the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "gui_test_context.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Characters never drawn as glyphs: variation selectors and joiners are dropped before drawing.
bool drawn(char32_t c) {
    return c >= 0x80 && c != 0xFE0F && c != 0xFE0E && c != 0x200D && c != 0x200B && c != 0xA0;
}

using Missing = std::map<char32_t, std::string>; // character → the file it was seen in

void collect(const fs::path& file, std::string_view text, ImFont* font, Missing& missing) {
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        i += d.size;
        if (d.valid && drawn(d.cp) && !font->FindGlyphNoFallback(static_cast<ImWchar>(d.cp)))
            missing.emplace(d.cp, file.filename().string());
    }
}

std::string listing(const Missing& missing) {
    std::ostringstream s;
    for (const auto& [c, file] : missing) {
        std::string ch;
        utf8::append(ch, c);
        s << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c) << " " << ch << " (" << file
          << ")\n";
    }
    return s.str();
}

struct Glyphs : GuiTestContext {};

// Every text of the interface with the file it stands in: the translation tables whole, and of
// the sources only what stands between quotes (comments may use any character).
void for_each_interface_text(const std::function<void(const fs::path&, std::string_view)>& visit) {
    const fs::path desktop = fs::path(BRIMLET_TEST_DATA).parent_path().parent_path();
    for (const auto& entry : fs::directory_iterator(desktop / "i18n"))
        if (entry.path().extension() == ".json") visit(entry.path(), read_file(entry.path()));
    for (const auto& entry : fs::recursive_directory_iterator(desktop / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string source = read_file(entry.path());
        std::istringstream lines(source);
        for (std::string line; std::getline(lines, line);) {
            const auto comment = line.find("//");
            std::string_view code(line.data(), comment == std::string::npos ? line.size() : comment);
            const auto open = code.find('"'), close = code.rfind('"');
            if (open != std::string_view::npos && close > open)
                visit(entry.path(), code.substr(open, close - open));
        }
    }
}

TEST_F(Glyphs, EveryTextOfTheInterfaceHasItsCharacters) {
    for (ui::Family family : {ui::Family::Proportional, ui::Family::Medium}) {
        ImFont* font = ui::font(family, 14.0f).first;
        Missing missing;
        for_each_interface_text(
            [&](const fs::path& file, std::string_view text) { collect(file, text, font, missing); });
        EXPECT_TRUE(missing.empty()) << listing(missing);
    }
}

// The arrows of the texts ("Zin → tekening → raden", "Druk → grootte") read as arrows: as tall
// and as wide as a small letter at least, where the symbol font's drew a small low dash.
TEST_F(Glyphs, ArrowsStandAsTallAsALetter) {
    for (ui::Family family : {ui::Family::Proportional, ui::Family::Medium, ui::Family::Serif})
        for (float size : {11.0f, 13.0f, 14.0f, 16.0f}) {
            ImFont* font = ui::font(family, size).first;
            const ImFontGlyph* x = font->FindGlyphNoFallback('x');
            ASSERT_NE(x, nullptr);
            for (const ImWchar arrow : {ImWchar{0x2190}, ImWchar{0x2192}, ImWchar{0x2194}}) {
                const ImFontGlyph* g = font->FindGlyphNoFallback(arrow);
                ASSERT_NE(g, nullptr) << arrow;
                EXPECT_GE(g->Y1 - g->Y0, 0.6f * (x->Y1 - x->Y0)) << "U+" << std::hex << arrow << " at " << size;
                EXPECT_GE(g->X1 - g->X0, x->X1 - x->X0) << "U+" << std::hex << arrow << " at " << size;
            }
        }
}

// A person and an object make one emoji (the teacher, the artist) only with a zero-width joiner
// between them; without it they draw as two pictures side by side.
TEST(EmojiSequences, APersonAndTheirObjectAreJoined) {
    const char32_t persons[] = {0x1F9D1, 0x1F468, 0x1F469};
    const char32_t objects[] = {0x1F3EB, 0x1F3A8, 0x1F393, 0x1F373, 0x1F4BB, 0x1F52C, 0x1F680, 0x1F692,
                                0x1F3A4, 0x1F527, 0x1F33E, 0x1F4BC, 0x1F3ED, 0x2695,  0x2696,  0x2708};
    std::string unjoined;
    for_each_interface_text([&](const fs::path& file, std::string_view text) {
        char32_t before = 0;
        for (std::size_t i = 0; i < text.size();) {
            const utf8::Decoded d = utf8::decode(text, i);
            i += d.size;
            if (!d.valid) continue;
            if (d.cp == 0xFE0F || (d.cp >= 0x1F3FB && d.cp <= 0x1F3FF)) continue; // variation, skin tone
            if (std::ranges::find(persons, before) != std::end(persons) &&
                std::ranges::find(objects, d.cp) != std::end(objects))
                unjoined += file.filename().string() + " at byte " + std::to_string(i) + " of a text\n";
            before = d.cp;
        }
    });
    EXPECT_TRUE(unjoined.empty()) << unjoined;
}

// A joined emoji of the texts (a person and a school: the teacher) draws as the one glyph the
// colour font has for it, in colour and standing where a single emoji stands; a sequence the
// font has no glyph for falls back to its parts.
TEST_F(Glyphs, JoinedEmojiOfTheTextsDrawAsOneGlyph) {
    std::map<std::string, std::string> joined; // sequence → a file it is in
    for_each_interface_text([&](const fs::path& file, std::string_view text) {
        std::string run;
        bool joins = false, after_joiner = false;
        const auto flush = [&] {
            if (joins) joined.emplace(run, file.filename().string());
            run.clear();
            joins = after_joiner = false;
        };
        for (std::size_t i = 0; i < text.size();) {
            const utf8::Decoded d = utf8::decode(text, i);
            i += d.size;
            if (!d.valid) {
                flush();
                continue;
            }
            if (d.cp == 0x200D && !run.empty()) {
                joins = after_joiner = true;
            } else if (!after_joiner) {
                flush();
            } else {
                after_joiner = false;
            }
            utf8::append(run, d.cp);
        }
        flush();
    });
    ASSERT_FALSE(joined.empty()) << "the teacher's emoji is in the texts";
    for (ui::Family family : {ui::Family::Proportional, ui::Family::Medium}) {
        ImFont* font = ui::font(family, 14.0f).first;
        const ImFontGlyph* single = font->FindGlyphNoFallback(0x1F9D1);
        ASSERT_TRUE(single);
        for (const auto& [sequence, file] : joined) {
            SCOPED_TRACE(sequence + " (" + file + ")");
            const std::string shown = ui::kit::drawable(sequence);
            const utf8::Decoded d = utf8::decode(shown, 0);
            ASSERT_EQ(static_cast<std::size_t>(d.size), shown.size()) << "one character";
            const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(d.cp));
            ASSERT_TRUE(g);
            EXPECT_TRUE(g->Colored);
            EXPECT_NEAR(g->AdvanceX, single->AdvanceX, 1.0f);
            EXPECT_NEAR((g->Y0 + g->Y1) / 2.0f, (single->Y0 + single->Y1) / 2.0f, 1.5f) << "on the line";
        }
    }
    EXPECT_EQ(ui::kit::drawable("\U0001F431\u200D\U0001F409"), "\U0001F431\U0001F409");
}

// The first atlas of a window that starts quickly has the letters; the whole one, once the
// background has built it, has every glyph the synchronous build has, at the same sizes.
TEST(FontsInBackground, TheWholeAtlasReplacesTheFirstOne) {
    auto glyphs = [](ImFontAtlas* atlas) {
        std::map<std::string, std::size_t> n;
        for (ImFont* f : atlas->Fonts)
            n[f->ConfigData->Name] = static_cast<std::size_t>(f->Glyphs.Size);
        return n;
    };
    GuiTestScope whole;
    const auto expected = glyphs(ImGui::GetIO().Fonts);

    ImGuiContext* outer = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    ImGui::SetCurrentContext(ctx.imgui);
    ui::install_fonts_in_background(ctx);
    ASSERT_TRUE(ui::adopt_fonts(ctx)) << "the first frame waits for the first atlas";
    ImFont* body = ImGui::GetIO().FontDefault;
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->FindGlyphNoFallback('.'), nullptr);
    EXPECT_EQ(body->FindGlyphNoFallback(0x1F47A), nullptr) << "an emoji no text uses comes with the whole atlas";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ui::adopt_fonts(ctx) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(ui::adopt_fonts(ctx)) << "adopted once";
    EXPECT_EQ(glyphs(ImGui::GetIO().Fonts), expected);
    EXPECT_NE(ImGui::GetIO().FontDefault->FindGlyphNoFallback(0x1F600), nullptr);
    EXPECT_EQ(ImGui::GetIO().FontDefault->FontSize, 14.0f);

    // A synchronous build meanwhile (a theme switch) is final: the background one is dropped.
    ui::install_fonts_in_background(ctx);
    ui::install_fonts(ctx);
    EXPECT_FALSE(ui::adopt_fonts(ctx));
    EXPECT_EQ(glyphs(ImGui::GetIO().Fonts), expected);
    ui::destroy_context(ctx);
    ImGui::SetCurrentContext(outer);
}

// A label is as wide with the first atlas as with the whole one, in every font and language:
// a button that grew when the whole atlas came on a slow start moved the controls beside it,
// and a tap aimed at one of them landed on its neighbour.
TEST(FontsInBackground, EveryTextOfTheInterfaceIsAsWideWithTheFirstAtlas) {
    std::vector<std::pair<std::string, std::string>> texts; // text, file
    for_each_interface_text([&](const fs::path& file, std::string_view text) {
        std::istringstream lines{std::string(text)};
        for (std::string line; std::getline(lines, line);)
            texts.emplace_back(line, file.filename().string());
    });
    using Widths = std::map<std::string, std::vector<float>>; // font → a width for each text
    const auto widths = [&] {
        Widths out;
        for (ImFont* f : ImGui::GetIO().Fonts->Fonts) {
            auto& row = out[f->ConfigData->Name];
            for (const auto& [text, file] : texts) {
                const std::string shown = ui::kit::drawable(text);
                row.push_back(f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, shown.c_str(), shown.c_str() + shown.size()).x);
            }
        }
        return out;
    };
    ImGuiContext* outer = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    ImGui::SetCurrentContext(ctx.imgui);
    ui::install_fonts_in_background(ctx);
    ASSERT_TRUE(ui::adopt_fonts(ctx));
    ASSERT_EQ(ImGui::GetIO().FontDefault->FindGlyphNoFallback(0x1F47A), nullptr) << "not the first atlas";
    const Widths first = widths();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ui::adopt_fonts(ctx) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(ImGui::GetIO().FontDefault->FindGlyphNoFallback(0x1F47A), nullptr) << "no whole atlas came";
    const Widths whole = widths();
    ASSERT_EQ(first.size(), whole.size());
    std::size_t differing = 0;
    for (const auto& [name, row] : whole)
        for (std::size_t i = 0; i < row.size(); ++i)
            if (first.at(name)[i] != row[i] && ++differing <= 8)
                ADD_FAILURE() << name << ": " << first.at(name)[i] << " against " << row[i] << " wide: \""
                              << texts[i].first << "\" (" << texts[i].second << ")";
    EXPECT_EQ(differing, 0u);
    ui::destroy_context(ctx);
    ImGui::SetCurrentContext(outer);
}

// The whole atlas waits for the first frame to be shown, but a window whose first frame stays
// its last for a while still gets it: the background asks for the frame that adopts it.
TEST(FontsInBackground, TheWholeAtlasComesWithoutASecondFrame) {
    ImGuiContext* outer = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    ImGui::SetCurrentContext(ctx.imgui);
    ui::install_fonts_in_background(ctx);
    ASSERT_TRUE(ui::adopt_fonts(ctx)) << "the first frame's atlas";
    const std::uint64_t asked = ctx.repaint.requests();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ctx.repaint.requests() == asked && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(ctx.repaint.requests(), asked) << "no frame was asked for";
    EXPECT_TRUE(ui::adopt_fonts(ctx)) << "the whole atlas is there for it";
    EXPECT_NE(ImGui::GetIO().FontDefault->FindGlyphNoFallback(0x1F600), nullptr);
    ui::destroy_context(ctx);
    ImGui::SetCurrentContext(outer);
}

// The current context's atlas, texel by texel.
std::vector<unsigned char> atlas_texels() {
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    return std::vector<unsigned char>(px, px + std::size_t(w) * std::size_t(h) * 4);
}

// While fonts are kept, every context after the first takes the atlas the first one built,
// which outlives each of them and is the same to the texel as a context's own; once the keeper
// goes, a context builds its own again.
TEST(KeptFonts, ContextsOneAfterAnotherTakeTheAtlasTheFirstBuilt) {
    ImGuiContext* outer = ImGui::GetCurrentContext();
    const auto in_a_context = [&](const std::function<void()>& check) {
        ui::GuiContext ctx = ui::create_context();
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        check();
        // A theme switch installs the fonts again.
        ui::install_fonts(ctx);
        check();
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(outer);
    };
    std::vector<unsigned char> own;
    in_a_context([&] { own = atlas_texels(); });
    {
        const ui::KeptFonts fonts;
        ImFontAtlas* kept = nullptr;
        for (int i = 0; i < 3; ++i)
            in_a_context([&] {
                if (!kept) kept = ImGui::GetIO().Fonts;
                EXPECT_EQ(ImGui::GetIO().Fonts, kept) << "context " << i;
                ASSERT_NE(ImGui::GetIO().FontDefault, nullptr);
                EXPECT_EQ(ImGui::GetIO().FontDefault->FontSize, 14.0f);
                EXPECT_TRUE(atlas_texels() == own) << "context " << i;
            });
    }
    in_a_context([&] { EXPECT_TRUE(atlas_texels() == own) << "a context's own atlas after the keeper"; });
}

// The start settles once the whole atlas is in place and no frame came for a while: what it
// gives back (the heaps' free memory, the built-in fonts' pages) is read again as it was, so
// an atlas built after it is the same to the texel.
TEST(FontsInBackground, AnAtlasBuiltAfterTheStartSettledIsTheSame) {
    GuiTestScope before;
    const auto expected = atlas_texels();

    ImGuiContext* outer = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    ImGui::SetCurrentContext(ctx.imgui);
    const auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(ui::settle_start(ctx, t, t - ui::START_QUIET), std::nullopt) << "nothing to give back yet";
    ui::install_fonts_in_background(ctx);
    const auto until = t + std::chrono::seconds(60);
    while (!ctx.start_scratch_held && std::chrono::steady_clock::now() < until) {
        ui::adopt_fonts(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ctx.start_scratch_held) << "the whole atlas came";
    EXPECT_EQ(ui::settle_start(ctx, t, t), t + ui::START_QUIET) << "not right after a frame";
    EXPECT_EQ(ui::settle_start(ctx, t + ui::START_QUIET, t), std::nullopt);
    EXPECT_FALSE(ctx.start_scratch_held);

    ui::install_fonts(ctx);
    EXPECT_TRUE(atlas_texels() == expected) << "the atlas built after the settling differs";
    ui::destroy_context(ctx);
    ImGui::SetCurrentContext(outer);
}

// Fonts of one size take what they draw from the same file from one glyph in the atlas: every
// glyph still draws as a build of each font on its own draws it, to the texel, where it was,
// with its padding of nothing around it; the atlas is smaller for it.
TEST_F(Glyphs, SharedGlyphsDrawAsEachFontsOwnBuildWould) {
    struct Shot {
        float x0, y0, x1, y1, advance;
        bool visible, coloured;
        std::vector<unsigned int> texels; // the glyph and one texel around it
        bool operator==(const Shot&) const = default;
    };
    // `grown`: the half texel that the program's build adds on every side.
    auto shots = [](ImFontAtlas* atlas, float grown) {
        unsigned char* raw = nullptr;
        int w = 0, h = 0;
        atlas->GetTexDataAsRGBA32(&raw, &w, &h);
        const auto* px = reinterpret_cast<const unsigned int*>(raw);
        std::map<std::pair<std::string, unsigned int>, Shot> out;
        for (ImFont* f : atlas->Fonts)
            for (const ImFontGlyph& g : f->Glyphs) {
                const float gx = g.Visible ? grown : 0.0f;
                Shot s{g.X0 + gx,  g.Y0 + gx,      g.X1 - gx,      g.Y1 - gx,
                       g.AdvanceX, g.Visible != 0, g.Colored != 0, {}};
                if (g.Visible) {
                    const int x0 = static_cast<int>(std::lround(g.U0 * w + gx)) - 1;
                    const int x1 = static_cast<int>(std::lround(g.U1 * w - gx)) + 1;
                    const int y0 = static_cast<int>(std::lround(g.V0 * h + gx)) - 1;
                    const int y1 = static_cast<int>(std::lround(g.V1 * h - gx)) + 1;
                    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
                        for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
                            s.texels.push_back(px[static_cast<std::size_t>(y) * w + x]);
                }
                out[{f->ConfigData->Name, g.Codepoint}] = std::move(s);
            }
        return std::pair(out, h);
    };
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const auto [shared, shared_height] = shots(atlas, 0.5f);
    // The toolkit's own build of the same fonts makes each font whole.
    atlas->ClearTexData();
    ASSERT_TRUE(atlas->Build());
    const auto [whole, whole_height] = shots(atlas, 0.0f);
    ASSERT_EQ(shared.size(), whole.size());
    std::size_t differing = 0;
    for (const auto& [key, shot] : whole) {
        const auto it = shared.find(key);
        if (it == shared.end() || !(it->second == shot)) {
            if (++differing <= 5) ADD_FAILURE() << key.first << " U+" << std::hex << key.second;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(shared_height, whole_height);
}

} // namespace
