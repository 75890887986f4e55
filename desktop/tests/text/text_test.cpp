// Text layers: the settings' JSON form, the font lists and installing a font (hostile files
// included), line widths and wrapping checked against HarfBuzz's own hb-shape, the renderer's
// pixels, and placing and updating a text layer on a real drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

// The tests read these fonts from their installed place and also call hb-shape and fc-scan, so the
// machine needs all of them. Expected widths are computed from the same files at run time rather
// than written down here.
const fs::path NOTO = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const fs::path NOTO_BOLD = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
const fs::path HACK = "/usr/share/fonts/truetype/hack/Hack-Regular.ttf";

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Makes the parent folders first, since an ofstream does not create them, and replaces what the
// file held before.
void write_bytes(const fs::path& p, std::span<const std::uint8_t> b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// What a command prints on its standard output.
std::string run(const std::string& command) {
    // A command that cannot be started and one that prints nothing both give an empty string, and
    // the exit status is dropped. Callers therefore have to test the text itself.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (const std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    return out;
}

// Wraps the text in single quotes for the shell. Nothing can be escaped inside those, so a quote
// in the text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The advance of the text in font units as hb-shape gives it (default features, font size =
// units per em).
double hb_shape_advance(const fs::path& font, std::string_view text) {
    const std::string out = run("hb-shape --output-format=json --no-glyph-names " +
                                shell_quoted(font.string()) + " " + shell_quoted(text) + " 2>/dev/null");
    // With exceptions off, empty or broken output parses to a discarded value, which is not an
    // array. The result is then -1, which no real line of text has, so a missing hb-shape shows up
    // as a failed check instead of a width of zero.
    const auto j = nlohmann::json::parse(out, nullptr, false);
    if (!j.is_array()) return -1.0;
    // Each array element is one glyph after shaping, so kerning and ligatures are already in these
    // advances.
    double sum = 0.0;
    for (const auto& g : j)
        sum += g.at("ax").get<double>();
    return sum;
}

// Points the system font search at an empty folder of the test's own, so the fonts on the machine
// do not influence the result. dir has to stay the first member because the other paths are built
// from it. The destructor body runs before the members go, so the search is reset while the folder
// still exists.
struct FontsFixture : ::testing::Test {
    TempDir dir;
    fs::path fonts = dir.path / "systeem";
    // Only a path: nothing creates this folder here, and the install test relies on
    // install_font_file to make it.
    fs::path drawings = dir.path / "Tekeningen";
    FontsFixture() {
        fs::create_directories(fonts);
        text::reset_fonts_for_test(std::vector<fs::path>{fonts});
    }
    ~FontsFixture() override { text::reset_fonts_for_test(std::nullopt); }
};

// ---- Settings

TEST(TextSpecJson, WrittenCompactInKeyOrderAndReadBack) {
    text::TextSpec s;
    s.text = "Hallo \"wereld\"\n🐿️";
    s.font = 3;
    s.bold = true;
    s.align = 2;
    s.size = 48.0f;
    // The colour is written as a signed 32-bit number: 0xFF000000 is 4278190080, and minus 2^32
    // that gives the -16777216 expected below.
    s.colour = 0xFF000000u;
    s.height = 77;
    EXPECT_EQ(text::spec_to_json(s),
              R"({"a":2,"b":true,"c":-16777216,"f":3,"h":77,"s":48.0,"t":"Hallo \"wereld\"\n🐿️"})");
    EXPECT_EQ(text::spec_from_json(text::spec_to_json(s)), s);
    // 12.3 has no exact binary form, so the written digits must be enough to get the very same
    // float back.
    s.size = 12.3f;
    EXPECT_EQ(text::spec_from_json(text::spec_to_json(s))->size, 12.3f);
    // JSON has no NaN. It is written as null, and null, not being a usable size, reads back as the
    // default of 48.
    s.size = NAN;
    EXPECT_NE(text::spec_to_json(s).find("\"s\":null"), std::string::npos);
    EXPECT_EQ(text::spec_from_json(text::spec_to_json(s))->size, 48.0f);
}

TEST(TextSpecJson, LenientReadingOfEachKey) {
    // Only an object with a string under "t" is a text spec. A missing or non-string "t", another
    // JSON type or broken JSON gives no value at all, whereas a bad value under one of the other
    // keys just falls back to that key's default.
    EXPECT_FALSE(text::spec_from_json(R"({"f":1})"));
    EXPECT_FALSE(text::spec_from_json(R"({"t":5})"));
    EXPECT_FALSE(text::spec_from_json(R"(["t"])"));
    EXPECT_FALSE(text::spec_from_json("{niet"));
    const auto read = [](std::string_view extra) {
        return *text::spec_from_json(std::string(R"({"t":"x")") + std::string(extra) + "}");
    };
    struct Case {
        const char* json;
        std::uint32_t align;
        float size;
        std::uint32_t colour;
        std::uint64_t font;
    };
    // The first row shows the defaults; each later row changes one key. An alignment of 7 is
    // limited to 2, but -1 and 1.5 give the default 1. Sizes of 0 and below give 48. A colour may
    // be unsigned or signed, so 4278190080 and -16777216 are the same black and -1 is 0xFFFFFFFF,
    // while 2^64 - 1 gives the default rather than its low 32 bits. A font index of 99 is kept as
    // read, since the reader does not know the font list, and the unknown key "x" is ignored.
    const Case cases[] = {
        {"", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"a":7)", 2, 48.0f, 0xFF000000u, 0},
        {R"(,"a":-1)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"a":1.5)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"s":0)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"s":-3)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"s":12)", 1, 12.0f, 0xFF000000u, 0},
        {R"(,"c":4278190080)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"c":-16777216)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"c":2.5)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"c":18446744073709551615)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"c":-1)", 1, 48.0f, 0xFFFFFFFFu, 0},
        {R"(,"f":-1)", 1, 48.0f, 0xFF000000u, 0},
        {R"(,"f":99,"x":[1])", 1, 48.0f, 0xFF000000u, 99},
    };
    for (const Case& c : cases) {
        const text::TextSpec s = read(c.json);
        EXPECT_EQ(s.align, c.align) << c.json;
        EXPECT_EQ(s.size, c.size) << c.json;
        EXPECT_EQ(s.colour, c.colour) << c.json;
        EXPECT_EQ(s.font, c.font) << c.json;
    }
    // The number 1 does not count as true: bold needs a real JSON boolean.
    EXPECT_EQ(read(R"(,"b":1,"h":4294967297)").bold, false);
    // The height keeps its low 32 bits: 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(read(R"(,"h":4294967297)").height, 1);
}

TEST(TextLayerName, FirstLineCutToTwentyFourCharacters) {
    // The carriage return belongs to the line break and must not end up in the name.
    EXPECT_EQ(text::text_layer_name("Hallo\r\nwereld"), "Tekst: Hallo");
    EXPECT_EQ(text::text_layer_name(""), "Tekst: ");
    EXPECT_EQ(text::text_layer_name("abcdefghijklmnopqrstuvwxyz0123"), "Tekst: abcdefghijklmnopqrstuvwx");
    // The limit counts characters, not bytes. Each dog takes four bytes in UTF-8, so the 24 that
    // stay are 96 bytes, and no character is cut in half.
    EXPECT_EQ(text::text_layer_name("🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶"), "Tekst: 🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶🐶");
    // Channels are limited to 0..1 before scaling: 1.2 becomes 0xFF and -0.1 becomes 0. 0.5 * 255
    // is 127.5, which rounds up to 0x80. The alpha is full.
    EXPECT_EQ(text::color_to_argb(1.2f, 0.5f, -0.1f), 0xFFFF8000u);
}

// ---- Fonts

TEST_F(FontsFixture, WithoutCandidatesEveryCategoryUsesTheBuiltInFonts) {
    const auto& list = text::system_fonts();
    ASSERT_EQ(list.size(), 5u);
    const std::vector<std::string> names = {"Zonder schreef", "Schreef", "Handschrift", "Sierlijk",
                                            "Typemachine"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].name, names[i]);
        EXPECT_FALSE(list[i].bold);
        // This compares pointers, so builtin_gui_font has to hand out the same shared object at
        // every call. Only the last category, the typewriter one, falls back to Hack.
        EXPECT_EQ(list[i].font, text::builtin_gui_font(i == 4 ? "Hack" : "Ubuntu-Light"));
    }
    for (const char* name : {"Ubuntu-Light", "Hack", "NotoEmoji-Regular", "emoji-icon-font"})
        EXPECT_TRUE(text::builtin_gui_font(name)) << name;
    EXPECT_FALSE(text::builtin_gui_font("Arial"));
}

TEST_F(FontsFixture, CandidatesAreFoundByNameInAnyCaseToFourLevels) {
    fs::copy_file(NOTO, fonts / "ARIAL.TTF");
    // Four folders deep is still searched and the fifth is not: times.ttf in d is found, cour.ttf
    // in e is not.
    fs::create_directories(fonts / "a/b/c/d/e");
    fs::copy_file(NOTO, fonts / "a/b/c/d/times.ttf");
    fs::copy_file(NOTO, fonts / "a/b/c/d/e/cour.ttf");
    const auto& files = text::system_font_files();
    EXPECT_NE(std::find(files.begin(), files.end(), fonts / "a/b/c/d/times.ttf"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), fonts / "a/b/c/d/e/cour.ttf"), files.end());
    const auto& list = text::system_fonts();
    // The path keeps the spelling found on disk, although the candidate matched in another case.
    EXPECT_EQ(list[0].path, fonts / "ARIAL.TTF");
    EXPECT_EQ(list[1].path, fonts / "a/b/c/d/times.ttf");
    // The only cour.ttf lies too deep, so this category stays on its built-in font.
    EXPECT_EQ(list[4].font, text::builtin_gui_font("Hack"));
}

TEST_F(FontsFixture, ADamagedFirstCandidateFallsBackWithoutTryingTheNext) {
    // The candidate is chosen by file name alone. This file has the right name but does not parse,
    // and the category then goes to the built-in font, although the segoeui.ttf beside it is
    // sound.
    write_bytes(fonts / "arial.ttf", std::vector<std::uint8_t>(4000, 0x41));
    fs::copy_file(NOTO, fonts / "segoeui.ttf");
    fs::copy_file(NOTO_BOLD, fonts / "segoeuib.ttf");
    const auto& list = text::system_fonts();
    EXPECT_EQ(list[0].font, text::builtin_gui_font("Ubuntu-Light"));
    EXPECT_TRUE(list[0].bold); // the bold face is looked up on its own
}

TEST_F(FontsFixture, UserFontsSortedByLowerCaseNameAndUnusableOnesLeftOut) {
    const fs::path own = drawings / "Lettertypen";
    fs::create_directories(own);
    fs::copy_file(HACK, own / "b.otf");
    fs::copy_file(NOTO, own / "A.ttf");
    fs::copy_file(NOTO, own / "c.TTF");
    fs::copy_file(NOTO, own / (std::string(40, 'x') + ".ttf"));
    std::ofstream(own / "leesmij.txt") << "geen lettertype";
    std::ofstream(own / "nep.ttf") << "geen lettertype";
    const auto all = text::available_fonts(drawings);
    // Five categories plus four usable files: leesmij.txt has another extension and nep.ttf does
    // not parse. The user's fonts come after the categories, so the first of them has index 5.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[5].name, "A");
    EXPECT_EQ(all[6].name, "b");
    EXPECT_EQ(all[7].name, "c");
    // The file name has 40 characters before the extension; the shown name keeps 24.
    EXPECT_EQ(all[8].name, std::string(24, 'x'));
    EXPECT_FALSE(all[5].bold);
}

TEST_F(FontsFixture, InstallCopiesAFontFreeTypeOpensAndRefusesHostileFiles) {
    const fs::path chosen = dir.path / "Sjiek!.OTF";
    fs::copy_file(NOTO, chosen);
    // The returned name is the stem with "!" replaced by "_", and the extension keeps its case.
    // The content is the TrueType Noto file under an .OTF name, so the extension need not match
    // what is inside.
    ASSERT_EQ(text::install_font_file(drawings, chosen), "Sjiek_");
    const fs::path copy = drawings / "Lettertypen" / "Sjiek_.OTF";
    ASSERT_TRUE(fs::exists(copy));
    // fc-scan reads the copy independently of the code under test. If it is not installed, run
    // gives an empty string and this check fails.
    EXPECT_NE(run("fc-scan --format '%{family}' " + shell_quoted(copy.string())).find("Noto Sans"),
              std::string::npos);
    // Twice under one name: the second replaces the first.
    fs::copy_file(HACK, chosen, fs::copy_options::overwrite_existing);
    ASSERT_EQ(text::install_font_file(drawings, chosen), "Sjiek_");
    EXPECT_EQ(bytes_of(copy), bytes_of(HACK));

    // x.woff does not exist, yet the message is about the extension: that is checked before the
    // file is opened. Further down, weg.ttf passes the extension check and gets the system's
    // message for a missing file.
    EXPECT_EQ(text::install_font_file(drawings, dir.path / "x.woff").error(),
              "kies een .ttf- of .otf-bestand");
    const std::vector<std::uint8_t> font = bytes_of(NOTO);
    std::vector<std::uint8_t> truncated(font.begin(),
                                        font.begin() + static_cast<std::ptrdiff_t>(font.size() / 3));
    // The bytes look random but follow from the index, so a failure repeats with the same data.
    std::vector<std::uint8_t> garbage(20000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    std::vector<std::uint8_t> huge = font;
    // A font file starts with a 12-byte header, followed by table records of tag, checksum, offset
    // and length, four bytes each. The first length is therefore at 12 + 12, high byte first, and
    // 0x7F there claims a table of about two billion bytes.
    huge[12 + 12] = 0x7F; // the first table's length far past the end of the file
    for (const auto& [name, bytes] :
         {std::pair{"kort.ttf", truncated}, {"rommel.ttf", garbage}, {"groot.ttf", huge}}) {
        write_bytes(dir.path / name, bytes);
        EXPECT_EQ(text::install_font_file(drawings, dir.path / name).error(),
                  "dit is geen bruikbaar lettertype")
            << name;
        // A refusal must also leave nothing in the font folder, where available_fonts would look
        // later.
        EXPECT_FALSE(fs::exists(drawings / "Lettertypen" / name)) << name;
    }
    EXPECT_EQ(text::install_font_file(drawings, dir.path / "weg.ttf").error(), "No such file or directory");
    {
        // Seeking ahead and writing one byte gives a file of 30,000,001 bytes without writing out
        // the rest. The inner block closes the stream, so the size is on disk before the install
        // looks at it. The bytes are no font either, so the message "te groot" shows that size is
        // checked before content.
        std::ofstream big(dir.path / "groot.otf", std::ios::binary);
        big.seekp(30'000'000);
        big.put('\0');
    }
    EXPECT_EQ(text::install_font_file(drawings, dir.path / "groot.otf").error(), "te groot");
}

TEST(TextRenderer, DamagedGlyphDataNeverBreaksARender) {
    // The table directory is sound, the outlines are noise: whatever parses must render.
    std::vector<std::uint8_t> font = bytes_of(NOTO);
    // Every third byte in the middle half of the file is overwritten with a fixed pattern, so each
    // run damages the font in the same way.
    for (std::size_t i = font.size() / 4; i < font.size() * 3 / 4; i += 3)
        font[i] = static_cast<std::uint8_t>(i * 131);
    const text::SharedFont f = text::Font::parse(font);
    // Refusing the damaged font is a correct outcome too, but leaves nothing to render.
    if (!f) GTEST_SKIP() << "refused whole";
    text::TextSpec s;
    s.text = "Hallo wereld fi ffl ÅÉ 🐶";
    s.size = 300.0f;
    const std::vector<text::FontEntry> list = {{"kapot", "", f, nullptr}};
    EXPECT_EQ(text::render_text(s, list, 300, 200, 150, 100, 270).size(), 300u * 200 * 4);
}

// ---- Measuring and wrapping against hb-shape

TEST(TextMeasure, LineWidthsEqualHbShape) {
    const text::TextFontSet set{text::load_font_file(NOTO), {}, 40.0f};
    ASSERT_TRUE(set.primary);
    const float upem = set.primary->units_per_em();
    // Kerning (AV, To), ligatures (fi), combining marks, right-to-left Hebrew, runs of spaces.
    for (const char* line :
         {"Hallo", "AVATAR To Wy", "office fine", "e\u0301 n\u0303", "a  b   c", "1234567890"}) {
        // hb-shape counts in font units, so the sum is scaled to size 40. For example, 2000 units
        // in a font of 1000 units per em are 2000 * 40 / 1000 = 80 pixels.
        const double expected = hb_shape_advance(NOTO, line) * 40.0 / upem;
        // Catches the -1 of a failed hb-shape call, which would otherwise look like a measuring
        // error.
        ASSERT_GT(expected, 0.0) << "hb-shape gave nothing for " << line;
        EXPECT_NEAR(text::measure_text_width(set, line), expected, 0.01) << line;
    }
    // The set has no fallback fonts, so this line needs a primary font that holds the Hebrew
    // letters.
    const fs::path hebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
    const text::TextFontSet he{text::load_font_file(hebrew), {}, 40.0f};
    ASSERT_TRUE(he.primary);
    EXPECT_NEAR(text::measure_text_width(he, "שָׁלוֹם"),
                hb_shape_advance(hebrew, "שָׁלוֹם") * 40.0 / he.primary->units_per_em(), 0.01);
}

TEST(TextMeasure, WrappingBreaksAtSpacesAndInsideLongWords) {
    const text::TextFontSet set{text::load_font_file(NOTO), {}, 40.0f};
    const float upem = set.primary->units_per_em();
    // Line widths come from hb-shape rather than measure_text_width, so a measuring error cannot
    // hide a wrapping error.
    const auto w = [&](std::string_view s) {
        return static_cast<float>(hb_shape_advance(NOTO, s) * 40.0 / upem);
    };
    // The extra pixel keeps a rounding difference from pushing "twee" off the line the width was
    // taken from.
    const float W = w("een twee") + 1.0f;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // The last line break of "a\n" opens an empty line, and an empty text is one empty line, not
    // zero lines. "\r\n" is one break, not two.
    const std::vector<Case> cases = {
        {"een twee drie vier", {"een twee", "drie vier"}},
        {"a\n", {"a", ""}},
        {"", {""}},
        {"een\r\ntwee", {"een", "twee"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::wrap_lines(set, c.text, W), c.lines) << c.text;
    // Two spaces inside a line are kept and count towards its width; the space at which the line
    // breaks is dropped.
    EXPECT_EQ(text::wrap_lines(set, "een  twee drie", w("een  twee") + 1.0f),
              (std::vector<std::string>{"een  twee", "drie"}));

    // A first word wider than the line is broken over lines as long as fit; one that follows
    // other words moves to a line of its own first.
    const std::string word = "abcdefghijklmnopqrstuvwxyzabcdefghij";
    for (const std::string& t : {word, "een " + word}) {
        const auto lines = text::wrap_lines(set, t, W);
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(w(lines[i]), W) << lines[i];
            // Shows that a line is as full as it can be: with the first character of the next line
            // added it would be too wide. The last line has no next one, and "een" ends early
            // because the long word moves down whole. Taking one byte as a character works because
            // the word is ASCII.
            if (i + 1 < lines.size() && lines[i] != "een") {
                EXPECT_GT(w(lines[i] + lines[i + 1].substr(0, 1)), W) << lines[i];
            }
            joined += lines[i];
        }
        // No letter may be lost or doubled by the breaking. Only the space after "een" disappears,
        // because the line breaks there.
        EXPECT_EQ(joined, t == word ? word : "een" + word);
        if (t != word) {
            EXPECT_EQ(lines.front(), "een");
        }
    }
    // A single character wider than the line stands alone.
    EXPECT_EQ(text::wrap_lines(set, "WW", 5.0f), (std::vector<std::string>{"W", "W"}));
}

// ---- Rendering

struct Ink {
    // The bounds start inside out, so the first inked pixel sets all four. Without ink, count
    // stays 0 and the bounds mean nothing.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};
// Finds the box round all pixels with any alpha, faint antialiased edges included. Both ends of
// the box are inclusive. Pixels are four bytes in rows from the top, with alpha last.
Ink ink_of(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h) {
    Ink k;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (px[(std::size_t{y} * w + x) * 4 + 3] > 0) {
                k.x0 = std::min<int>(k.x0, static_cast<int>(x)),
                k.x1 = std::max<int>(k.x1, static_cast<int>(x));
                k.y0 = std::min<int>(k.y0, static_cast<int>(y)),
                k.y1 = std::max<int>(k.y1, static_cast<int>(y));
                ++k.count;
            }
    return k;
}

struct RenderFixture : FontsFixture {
    std::vector<text::FontEntry> list;
    RenderFixture() {
        // Index 0 has a real bold face and index 1 has none, which is how the bold test below
        // reaches the artificial bold.
        list = {{"Noto", NOTO, text::load_font_file(NOTO), text::load_font_file(NOTO_BOLD)},
                {"Hack", HACK, text::load_font_file(HACK), nullptr}};
    }
};

TEST_F(RenderFixture, EmptyTextsAndEmptyListsGiveTransparentImages) {
    text::TextSpec s;
    EXPECT_EQ(ink_of(text::render_text(s, list, 64, 64, 32, 32, 60), 64, 64).count, 0);
    s.text = "Hoi";
    EXPECT_EQ(ink_of(text::render_text(s, {}, 64, 64, 32, 32, 60), 64, 64).count, 0);
    // An index past the list draws with the first font; a size below 1 as 1.
    s.font = 9;
    EXPECT_EQ(text::render_text(s, list, 200, 100, 100, 50, 180),
              (s.font = 0, text::render_text(s, list, 200, 100, 100, 50, 180)));
    s.size = 0.5f;
    const text::TextSpec one = [&] {
        auto c = s;
        c.size = 1.0f;
        return c;
    }();
    EXPECT_EQ(text::render_text(s, list, 50, 50, 25, 25, 45),
              text::render_text(one, list, 50, 50, 25, 25, 45));
}

TEST_F(RenderFixture, ColourAlignmentLinesAndCuts) {
    text::TextSpec s;
    s.text = "I";
    s.size = 100.0f;
    s.colour = 0x80FF0000u;
    const auto px = text::render_text(s, list, 200, 200, 100, 100, 180);
    // A fully covered pixel of the stem.
    const Ink k = ink_of(px, 200, 200);
    // The middle of the ink box of an "I" lies inside its stem, away from the half-covered edges.
    // The row times 200 plus the column is the pixel, and times 4 its first byte.
    const std::size_t mid = (std::size_t{static_cast<std::uint32_t>((k.y0 + k.y1) / 2)} * 200 +
                             static_cast<std::uint32_t>((k.x0 + k.x1) / 2)) *
                            4;
    // The output has premultiplied alpha: red 255 at alpha 128 is stored as 255 * 128 / 255 = 128,
    // so red and alpha are equal.
    EXPECT_EQ((std::array{px[mid], px[mid + 1], px[mid + 2], px[mid + 3]}),
              (std::array<std::uint8_t, 4>{128, 0, 0, 128}));

    // A trailing line break puts the text half a line higher.
    s.colour = 0xFF000000u;
    const Ink one = ink_of(text::render_text(s, list, 200, 400, 100, 200, 180), 200, 400);
    s.text = "I\n";
    const Ink two = ink_of(text::render_text(s, list, 200, 400, 100, 200, 180), 200, 400);
    // The descent is negative, so subtracting it adds to the height. An ascent of 1000, a descent
    // of -300 and no gap at 1000 units per em would be 130 pixels at size 100. The text is centred
    // vertically, so a second line moves the first one up by half of that, 65 pixels.
    const float line = (list[0].font->ascent() - list[0].font->descent() + list[0].font->line_gap()) *
                       100.0f / list[0].font->units_per_em();
    EXPECT_NEAR(one.y0 - two.y0, line / 2.0f, 1.0f);

    // Left and right alignment put the ink at the box's sides.
    s.text = "I";
    s.align = 0;
    // The box is 180 wide round x = 100, so it runs from 10 to 190. The limits of 30 and 170 leave
    // room for the glyph's own side margins.
    EXPECT_LT(ink_of(text::render_text(s, list, 200, 200, 100, 100, 180), 200, 200).x0, 30);
    s.align = 2;
    EXPECT_GT(ink_of(text::render_text(s, list, 200, 200, 100, 100, 180), 200, 200).x1, 170);

    // Artificial bold (no bold face) smears to the right without changing the width.
    s.font = 1;
    s.align = 1;
    const Ink plain = ink_of(text::render_text(s, list, 200, 200, 100, 100, 180), 200, 200);
    s.bold = true;
    const Ink bold = ink_of(text::render_text(s, list, 200, 200, 100, 100, 180), 200, 200);
    // The text is centred, so a bold that widened the advance would also move the left edge. An
    // unchanged x0 shows that the extra ink is added on the right only.
    EXPECT_EQ(bold.x0, plain.x0);
    EXPECT_NEAR(bold.x1 - plain.x1, 3.6f, 1.0f);

    // A glyph half outside the image is cut, and a huge size does not ask for its whole box.
    s.size = 1.0e9f;
    EXPECT_EQ(text::render_text(s, list, 64, 64, 0, 0, 60).size(), 64u * 64 * 4);
}

TEST_F(RenderFixture, MissingCharactersComeFromTheFallbacksOrTheMissingGlyph) {
    text::TextFontSet set{list[0].font, text::fallback_fonts(), 50.0f};
    // Noto Sans has no dog, so the glyph comes from one of the fallback fonts. A glyph number of 0
    // would mean missing.
    const text::GlyphChoice dog = text::glyph_for_char(set, U'🐶');
    EXPECT_NE(dog.font, list[0].font.get());
    EXPECT_NE(dog.glyph, 0u);
    // No font in the set has this private-use character. The choice then returns to the primary
    // font with glyph 0, its missing-glyph box.
    const text::GlyphChoice none = text::glyph_for_char(set, U'\U0010FFFD');
    EXPECT_EQ(none.font, list[0].font.get());
    EXPECT_EQ(none.glyph, 0u);
    EXPECT_EQ(text::glyph_for_char(set, U'\u3000').font, list[0].font.get());
    text::TextSpec s;
    s.size = 50.0f;
    s.colour = 0xFF0000FFu;
    s.text = "🐶";
    const auto dog_px = text::render_text(s, list, 100, 100, 50, 50, 90);
    EXPECT_GT(ink_of(dog_px, 100, 100).count, 200);
    // Only fully covered pixels are compared, because premultiplying makes the blue of edge pixels
    // lower. Blue is the third byte, and 255 there shows that the emoji is drawn in the text
    // colour.
    for (std::size_t i = 0; i < dog_px.size(); i += 4)
        if (dog_px[i + 3] == 255) {
            EXPECT_EQ(dog_px[i + 2], 255); // in the text colour
        }
    s.text = "\U0010FFFD";
    EXPECT_GT(ink_of(text::render_text(s, list, 100, 100, 50, 50, 90), 100, 100).count,
              20); // the missing-glyph box
    // The missing glyph has a width of its own, so it takes up room in the line.
    EXPECT_GT(text::measure_text_width(set, "\U0010FFFD"), 0.0f);
}

// ---- On the drawing

struct PlaceTextFixture : AppFixture {
    // With no folders to search, the five categories use the built-in fonts, so the font counts
    // and indices below are the same on every machine.
    PlaceTextFixture() { text::reset_fonts_for_test(std::vector<fs::path>{}); }
    ~PlaceTextFixture() override { text::reset_fonts_for_test(std::nullopt); }
    // Refers into the live layer list, so the result may dangle once a layer is added or removed.
    // The tests call it again after each action and copy the id before an update.
    const LayerMeta& top() { return app->engine->drawing.doc->meta.layers.back(); }
};

TEST_F(PlaceTextFixture, PlacedTextIsALayerWithSettingsThatReadBack) {
    start(400);
    text::open_text_tool(*app, 0, 0);
    ASSERT_TRUE(app->tool.bars.text_tool);
    EXPECT_EQ(app->tool.bars.text_tool->size, 40.0f);
    EXPECT_EQ(app->tool.bars.text_tool->fonts->size(), 5u);
    // A font installed while the tool is open is offered and chosen at once.
    fs::copy_file(NOTO, dir.path / "Eigen.ttf");
    ASSERT_TRUE(app->execute(main_::Action::InstallFont{dir.path / "Eigen.ttf"}));
    EXPECT_EQ(app->tool.bars.text_tool->fonts->size(), 6u);
    // The new font is the first of the user's own, right after the five categories 0 to 4.
    EXPECT_EQ(app->tool.bars.text_tool->font, 5u);
    EXPECT_EQ(status(), "Lettertype Eigen ingeladen: kies het bij Tekst");
    EXPECT_FALSE(app->execute(main_::Action::InstallFont{dir.path / "x.woff"}));

    text::TextSpec s;
    s.text = "Hallo\nwereld";
    s.size = 60.0f;
    // After the spec come the layer's earlier settings, the mode and the layer id. Nothing, 0 and
    // 0 make a new layer; the update further down passes the stored spec, 1 and the id.
    ASSERT_TRUE(app->execute(main_::Action::PlaceText{s, std::nullopt, 0, 0}));
    EXPECT_EQ(top().name, "Tekst: Hallo");
    ASSERT_TRUE(top().text);
    const auto stored = text::spec_from_json(*top().text);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, s.text);
    const auto bounds = app->engine->layer_bounds(top().id);
    ASSERT_TRUE(bounds);
    // Placing fills in the height itself, from the pixels the layer really covers. A later update
    // compares it with the layer's height at that time to find out how far the layer was scaled.
    EXPECT_EQ(stored->height, bounds->y1 - bounds->y0);
    EXPECT_GT(stored->height, 60);
    EXPECT_EQ(status(), "Tekst geplaatst · verschuif, draai of schaal hem nu (Enter = klaar)");

    // Reopened, the tool shows the stored text; updated, the layer gets the new one.
    const std::uint32_t id = top().id;
    text::open_text_tool(*app, 1, id);
    ASSERT_TRUE(app->tool.bars.text_tool);
    EXPECT_EQ(app->tool.bars.text_tool->text, "Hallo\nwereld");
    EXPECT_EQ(app->tool.bars.text_tool->mode, 1u);
    text::TextSpec next = *stored;
    next.text = "Dag";
    ASSERT_TRUE(text::place_text(*app, next, stored, 1, id));
    EXPECT_EQ(top().name, "Tekst: Dag");
    EXPECT_EQ(text::spec_from_json(*top().text)->text, "Dag");
    EXPECT_EQ(status(), "Tekst bijgewerkt");
}

TEST_F(PlaceTextFixture, AnUpdateKeepsTheScaleTheLayerWasGiven) {
    start(400);
    text::TextSpec s;
    s.text = "Hoog";
    s.size = 50.0f;
    ASSERT_TRUE(text::place_text(*app, s, std::nullopt, 0, 0));
    const std::uint32_t id = top().id;
    text::TextSpec stored = *text::spec_from_json(*top().text);
    // As if the transform tool had made it half as high again.
    stored.height = stored.height * 2 / 3;
    // The same spec goes in as both new and earlier settings, so only the height can change the
    // size.
    ASSERT_TRUE(text::place_text(*app, stored, stored, 1, id));
    // The layer is now higher than its settings say: with a layer of 60 pixels and a stored 40,
    // the scale is 60 / 40 = 1.5, so size 50 becomes 75. The margin covers whole-pixel heights and
    // the integer division.
    EXPECT_NEAR(text::spec_from_json(*top().text)->size, 75.0f, 3.0f);
}

// Placed while a selection exists, the new text is what the transform then moves: its frame
// lies round the text, not round the selection, and one undo after the transform takes back
// the text and brings the selection back.
TEST_F(PlaceTextFixture, TextPlacedOverASelectionIsWhatTheTransformMoves) {
    start(400);
    ASSERT_TRUE(app->engine->select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{10, 10}, {60, 60}},
                                                 engine::SelectCombine::Replace));
    const std::size_t layers = app->engine->drawing.doc->meta.layers.size();
    text::TextSpec s;
    s.text = "Hallo";
    s.size = 60.0f;
    app->pending_actions.push_back(main_::Action::PlaceText{s, std::nullopt, 0, 0});
    app->run_actions();
    app->run_actions(); // the transform the placing queued
    ASSERT_EQ(app->tool.active_tool, tools::Tool::Transform);
    const auto text = app->engine->layer_bounds(top().id);
    ASSERT_TRUE(text && app->engine->drawing.edit && app->engine->drawing.edit->transform());
    // The whole frame is compared, so one that still followed the 10 to 60 selection would fail
    // here.
    EXPECT_EQ(app->engine->drawing.edit->transform()->box, *text);
    EXPECT_FALSE(app->engine->drawing.doc->selection_bytes);

    app->pending_actions.push_back(main_::Action::Undo{}); // closes the transform
    app->pending_actions.push_back(main_::Action::Undo{});
    app->run_actions();
    EXPECT_EQ(app->engine->drawing.doc->meta.layers.size(), layers);
    EXPECT_TRUE(app->engine->drawing.doc->selection_bytes);
}

// A text placed on a layer of a group joins the group above that layer's block: the layer
// keeps its mask right above it and the group stays one run.
TEST_F(PlaceTextFixture, TextPlacedInAGroupJoinsItAboveTheLayerAndItsMask) {
    start(200);
    const auto run = [&](main_::Action a) {
        app->pending_actions.push_back(std::move(a));
        app->run_actions();
        // The notice is only dereferenced when the check fails, which is exactly when it holds a
        // text.
        EXPECT_FALSE(app->tool.notice) << *app->tool.notice;
    };
    run(main_::Action::Layer{layers::LayerOp::NewLayer{}});
    // A reference to the live list, so later indices see the result of earlier actions: after
    // AddMask, stack[2] is the mask of the second layer. Toggling the group on that mask takes its
    // layer along.
    const auto& stack = app->engine->drawing.doc->meta.layers;
    const std::uint32_t second = stack[1].id;
    run(main_::Action::Layer{layers::LayerOp::AddMask{second}});
    run(main_::Action::Layer{layers::LayerOp::ToggleGroup{stack[2].id}});
    // The text goes above the active layer. The mask has to stay directly above that layer, so the
    // text must skip it and land at index 3.
    app->engine->set_active_layer(second);
    text::TextSpec s;
    s.text = "Hoi";
    run(main_::Action::PlaceText{s, std::nullopt, 0, 0});
    std::vector<std::string> seen;
    for (const LayerMeta& l : stack)
        seen.push_back(l.name + ":" + l.group.value_or("-"));
    // From bottom to top, as name and group, with "-" for no group.
    EXPECT_EQ(seen, (std::vector<std::string>{"Laag 1:-", "Laag 2:Groep 1", "Masker Laag 2:Groep 1",
                                              "Tekst: Hoi:Groep 1"}));
}

TEST_F(PlaceTextFixture, WithoutADrawingNothingIsPlaced) {
    // A new App on the same root, without the call to start, has no open drawing.
    app = std::make_unique<main_::App>(root);
    text::TextSpec s;
    s.text = "Hoi";
    EXPECT_EQ(text::place_text(*app, s, std::nullopt, 0, 0).error(), "geen tekening");
    text::open_text_tool(*app, 0, 0);
    EXPECT_FALSE(app->tool.bars.text_tool);
}

} // namespace
