// Palette files in and out: files assembled byte by byte from the published layouts, files
// made by an independent writer (Python's zipfile), hostile files, and the writers' bytes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include "docs.h"
#include "fake_system.h"
#include "palettes.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Colours = std::vector<std::uint32_t>;

// ---- Byte builders (big-endian)

void u16(Bytes& b, std::uint32_t v) {
    // The high byte goes first. The casts keep only the low sixteen bits, so a larger v loses its
    // top without a warning: 0x1C001 would be written as C0 01.
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
// Both halves go through u16, high half first, so 36 becomes 00 00 00 24.
void u32(Bytes& b, std::uint32_t v) {
    u16(b, v >> 16);
    u16(b, v & 0xFFFF);
}
void f32(Bytes& b, float v) {
    // The float's bit pattern is written unchanged: 1.0f is 0x3F800000 and becomes 3F 80 00 00.
    u32(b, std::bit_cast<std::uint32_t>(v));
}
void text(Bytes& b, std::string_view s) {
    // Neither a length nor a closing zero is written, so a four-letter tag must be passed with its
    // blank, as in "RGB ".
    for (const char c : s)
        b.push_back(static_cast<std::uint8_t>(c));
}
Bytes bytes_of(std::string_view s) {
    // The length comes from the view. A plain literal ends at its first zero byte, so data with
    // zeros inside needs a view with an explicit length.
    return Bytes(s.begin(), s.end());
}
std::string as_string(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// An ASE string as other programs write it: count including the terminating zero.
Bytes ase_str(std::u16string_view units) {
    Bytes b;
    // The count is in UTF-16 units, not characters, and a surrogate pair counts as two. For u"x"
    // the bytes are 00 02 00 78 00 00.
    u16(b, static_cast<std::uint32_t>(units.size() + 1));
    for (char16_t u : units)
        u16(b, u);
    u16(b, 0);
    return b;
}

// Builds an ASE file block by block. The blocks' bytes and their count are kept apart, so that
// file() can put a false count above intact blocks; a copy can be extended without changing the
// original.
struct Ase {
    Bytes blocks;
    std::uint32_t count = 0;
    // The length is taken from the body itself, so a block made here is well framed even when its
    // contents are nonsense. That lets a test damage the inside of one block and leave the next
    // one reachable.
    void block(std::uint16_t type, const Bytes& body) {
        u16(blocks, type);
        u32(blocks, static_cast<std::uint32_t>(body.size()));
        blocks.insert(blocks.end(), body.begin(), body.end());
        ++count;
    }
    // The number of values is not checked against the model; the caller must pass three for RGB
    // and LAB, four for CMYK and one for Gray.
    void colour(std::u16string_view name, std::string_view model, std::initializer_list<float> values) {
        Bytes body = ase_str(name);
        text(body, model);
        for (float v : values)
            f32(body, v);
        u16(body, 2);
        block(0x0001, body);
    }
    void group(std::u16string_view name) { block(0xC001, ase_str(name)); }
    // Puts a header of twelve bytes (tag, two 16-bit numbers, 32-bit count) before the blocks. The
    // announced number replaces only the count, never the blocks that follow.
    Bytes file(std::optional<std::uint32_t> announced = std::nullopt) const {
        Bytes b;
        text(b, "ASEF");
        u16(b, 1);
        u16(b, 0);
        u32(b, announced.value_or(count));
        b.insert(b.end(), blocks.begin(), blocks.end());
        return b;
    }
};

// What w to z mean depends on the space, and unused ones are still written. A negative value has
// to be cast to its 16-bit two's complement form by the caller.
struct AcoEntry {
    std::uint16_t space, w, x, y, z;
};

// An entry takes ten bytes in version 1. In version 2 it takes twelve more: a 32-bit count of 4,
// three letters and a zero. The bad-name test below counts on these offsets.
Bytes aco_section(int version, const std::vector<AcoEntry>& entries) {
    Bytes b;
    u16(b, version);
    u16(b, static_cast<std::uint32_t>(entries.size()));
    for (const AcoEntry& e : entries) {
        for (std::uint16_t v : {e.space, e.w, e.x, e.y, e.z})
            u16(b, v);
        if (version == 2) {
            u32(b, 4); // "Rood" and the zero
            for (char16_t c : std::u16string(u"Roo"))
                u16(b, c);
            u16(b, 0);
        }
    }
    return b;
}

// The default name has an extension of none of the formats, so tests that leave it out also check
// that a file is recognised by its contents.
std::optional<palettes::Palette> import(const Bytes& b, std::string_view name = "kleuren.bestand") {
    return palettes::import_palette_file(b, name);
}

// A refused file becomes an empty list, so that a comparison fails instead of reading an absent
// palette. An empty result therefore doesn't tell a refusal from a palette without colours;
// refusals are checked on import() itself.
Colours colours_of(const std::optional<palettes::Palette>& p) {
    return p ? p->colors : Colours{};
}

// ---- Adobe Swatch Exchange

TEST(PaletteImport, AseColourModelsGroupsAndDamage) {
    EXPECT_FALSE(import(Ase{}.file()));
    // Eleven bytes, one short of the header. The explicit length is needed because the literal
    // would otherwise end after "ASEF".
    EXPECT_FALSE(import(bytes_of(std::string_view("ASEF\0\1\0\0\0\0\0", 11))));
    Ase a;
    a.colour(u"rood", "RGB ", {1, 0, 0});
    a.colour(u"grijs", "Gray", {0.5f});
    a.colour(u"klein", "rgb ", {0, 1, 0}); // lower case: no colour
    a.colour(u"cmyk", "CMYK", {0, 1, 1, 0.5f});
    a.colour(u"lab", "LAB ", {1, 0, 0});  // L 100: white
    a.colour(u"spot", "HSV ", {0, 0, 1}); // unknown model
    auto p = import(a.file(), "stalen.ase");
    ASSERT_TRUE(p);
    // Six blocks give four colours, in file order, and the two unknown models are dropped without
    // failing the file. Gray 0.5 is 127.5, rounded up to 0x80; the CMYK red is (1 - 0) × (1 -
    // 0.5), also 0x80, while full magenta and yellow bring green and blue to 0.
    EXPECT_EQ(p->colors, (Colours{0xFF0000, 0x808080, 0x800000, 0xFFFFFF}));
    EXPECT_EQ(p->name, "stalen"); // no group: the file names it

    Ase groups;
    groups.group(u""); // an empty name leaves the name open
    groups.colour(u"a", "RGB ", {0, 0, 1});
    // A block without a body still takes six bytes for its type and length, and the reader has to
    // step over them to find the next group.
    groups.block(0xC002, {});
    groups.group(u"Zomer\u00e9");
    groups.colour(u"b", "RGB ", {0, 1, 0});
    groups.group(u"Winter");
    // The first group with a name that isn't empty wins; "Winter" comes later and changes nothing.
    // Colours are collected across all groups.
    EXPECT_EQ(import(groups.file())->name, "Zomeré");
    EXPECT_EQ(colours_of(import(groups.file())), (Colours{0x0000FF, 0x00FF00}));

    // A last block that announces more bytes than are left keeps the colours before it.
    Ase cut = a;
    cut.colour(u"lang", "RGB ", {0, 0, 1});
    Bytes truncated = cut.file();
    // The last body is 30 bytes: 12 for the name, 4 for the model, 12 for the values and 2 at the
    // end. Three bytes less cuts into the last value, and the block is then dropped whole,
    // although its first two values are complete.
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(colours_of(import(truncated)), p->colors);
    // A header that promises more blocks than there are, or fewer.
    EXPECT_EQ(colours_of(import(a.file(0xFFFFFFFF))), p->colors);
    // The count is also an upper limit: with 1 announced, reading stops after the first block even
    // though more follow.
    EXPECT_EQ(colours_of(import(a.file(1))), Colours{0xFF0000});
    // A colour name that runs past its block costs that colour only; values past it count as 0.
    Ase broken;
    Bytes body;
    // The body holds nothing but a count of 500 units. The block's own length of 2 is right, so
    // the reader can still reach the block after it.
    u16(body, 500);
    broken.block(0x0001, body);
    Bytes short_values = ase_str(u"x");
    text(short_values, "RGB ");
    // Only the first of the three RGB values is there. Green and blue count as 0, which gives
    // FF0000.
    f32(short_values, 1);
    broken.block(0x0001, short_values);
    EXPECT_EQ(colours_of(import(broken.file())), Colours{0xFF0000});
}

TEST(PaletteImport, AseStrings) {
    Bytes b = ase_str(u"A\u00e9\U0001F3A8"); // the emoji as a surrogate pair
    // These two bytes lie behind the string and must stay unread.
    u16(b, 0x4242);
    std::size_t pos = 0;
    EXPECT_EQ(palettes::read_ase_string(b, pos), "Aé🎨");
    // The position ends just after the closing zero: 2 bytes of count and five units (A, é, two
    // surrogates, zero) make 12.
    EXPECT_EQ(pos, 2u + 5u * 2u);
    Bytes zeros;
    // All four units are content here and the last isn't a zero, so the reader must go by the
    // count and not stop at the zero in the middle.
    u16(zeros, 4);
    for (char16_t u : {u'a', char16_t(0), u'b', char16_t(0xD800)})
        u16(zeros, u); // zero dropped, lone surrogate
    pos = 0;
    EXPECT_EQ(palettes::read_ase_string(zeros, pos), "ab\uFFFD");
    Bytes short_one;
    // Three units are announced and one is present, so the string is refused instead of returned
    // in part.
    u16(short_one, 3);
    u16(short_one, 'a');
    pos = 0;
    EXPECT_FALSE(palettes::read_ase_string(short_one, pos));
    // The position is already at the end of the one-byte buffer, which leaves no room for the
    // count itself.
    pos = 1;
    EXPECT_FALSE(palettes::read_ase_string(Bytes{0}, pos));
}

// ---- Photoshop colour swatches

TEST(PaletteImport, AcoSectionsAndColourSpaces) {
    // The values are chosen so that several entries give a colour already seen. Only its first
    // appearance counts, and the order of the list is kept.
    const std::vector<AcoEntry> entries = {
        {0, 65535, 0, 0, 0},             // RGB red
        {3, 1, 2, 3, 4},                 // unsupported: skipped, the rest is read
        {2, 65535, 65535, 65535, 65535}, // CMYK without ink: white
        {2, 65535, 0, 0, 65535},         // full magenta and yellow: red, seen already
        {8, 10000, 0, 0, 0},             // grey 100 %: black
        {8, 5000, 0, 0, 0},              // grey 50 %
        {1, 21845, 65535, 65535, 0},     // HSB hue 1/3: green
        {7, 0, 0, 0, 0},                 // Lab black, seen already
        {9, 0, 0, 0, 0},                 // above 8
    };
    Bytes file = aco_section(1, entries);
    // Blue occurs only in this second section. It is missing from the expected list, which shows
    // that the sections are not added together.
    const Bytes v2 = aco_section(2, {{0, 0, 0, 65535, 0}});
    file.insert(file.end(), v2.begin(), v2.end());
    const auto p = import(file, "photoshop.aco");
    ASSERT_TRUE(p);
    // In CMYK 65535 means no ink, so white comes from four full values and red from zeros in the
    // middle. Grey counts ink out of 10000: 5000 leaves half the light, 0x80. Hue 21845 of 65535
    // is one third, green.
    EXPECT_EQ(p->colors, (Colours{0xFF0000, 0xFFFFFF, 0x000000, 0x808080, 0x00FF00}));
    EXPECT_EQ(p->name, "photoshop");
    // A version-2 file alone, and its names.
    EXPECT_EQ(colours_of(import(aco_section(2, {{0, 0, 0, 65535, 0}, {0, 0, 65535, 0, 0}}))),
              (Colours{0x0000FF, 0x00FF00}));
    EXPECT_EQ(colours_of(import(aco_section(2, {{8, 0, 0, 0, 0}}))), Colours{0xFFFFFF}); // grey 0 %: white
    // Lab with signed a and b: L 53.24, a 80.09, b 67.20 is a strong red.
    const auto lab = colours_of(import(aco_section(1, {{7, 5324, 8009, 6720, 0}})));
    ASSERT_EQ(lab.size(), 1u);
    EXPECT_GT(lab[0] >> 16, 0xE0u);
    EXPECT_LT(lab[0] & 0xFF, 0x30u);
    // The cast stores -4000 as 61536. Read back as signed and divided by 100 it is a = -40; read
    // as unsigned it would lean strongly to red.
    const auto negative = colours_of(import(aco_section(1, {{7, 5000, std::uint16_t(-4000), 0, 0}})));
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_GT(negative[0] >> 8 & 0xFF, negative[0] >> 16); // a < 0 leans green

    EXPECT_FALSE(import(aco_section(1, {})));
    // A count far beyond the data, and a name count that would run past the end.
    Bytes huge = aco_section(1, {{0, 65535, 0, 0, 0}});
    // Bytes 2 and 3 are the entry count, which becomes 65535 with one entry present. The entry
    // that is there is kept.
    huge[2] = huge[3] = 0xFF;
    EXPECT_EQ(colours_of(import(huge)), Colours{0xFF0000});
    Bytes bad_name = aco_section(2, {{0, 65535, 0, 0, 0}, {0, 0, 65535, 0, 0}});
    // Four bytes of header and ten of the first entry's values come before this byte, the highest
    // of the 32-bit name count. Unlike a count of entries that is too high, this refuses the whole
    // file, including the colour already complete before the name.
    bad_name[4 + 10] = 0x7F; // the first name's count: 2 × 0x7F000004 bytes
    EXPECT_FALSE(import(bad_name));
}

// ---- Text files

TEST(PaletteImport, GimpPaletteWrittenByHand) {
    // The lines mix good colours with near misses, under both kinds of line end. A line counts
    // only when it starts with three separate numbers.
    const std::string gpl = "GIMP Palette\r\n"
                            "Name: Mijn GIMP-palet  \r\n"
                            "Columns: 8\r\n"
                            "#\r\n"
                            "# een opmerking 1 2 3\r\n"
                            "255   0   0\tRood\r\n"
                            "  0 128 255 Hemel blauw\r\n"
                            "\r\n"
                            " 10  20\ttwee getallen\r\n"
                            "300 -5 +7\r\n"
                            "1 x 2 3\r\n"
                            "1: 2 3\n";
    const auto p = import(bytes_of(gpl), "gimp.gpl");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Mijn GIMP-palet");
    // Numbers outside 0 to 255 are clamped, not refused: 300 -5 +7 becomes 255, 0, 7, so FF0007.
    EXPECT_EQ(p->colors, (Colours{0xFF0000, 0x0080FF, 0xFF0007}));
    // Without a name line: the file's name without its extension; ".gpl" keeps the whole name.
    const std::string unnamed = "GIMP Palette\n1 2 3\n";
    // Only the last extension is cut off. Names that are empty, blank or not valid UTF-8 fall back
    // to the fixed default instead of leaving the palette nameless.
    EXPECT_EQ(import(bytes_of(unnamed), "a.b.gpl")->name, "a.b");
    EXPECT_EQ(import(bytes_of(unnamed), ".gpl")->name, ".gpl");
    EXPECT_EQ(import(bytes_of(unnamed), "..")->name, "..");
    EXPECT_EQ(import(bytes_of(unnamed), "")->name, "Geïmporteerd");
    EXPECT_EQ(import(bytes_of(unnamed), "   .gpl")->name, "Geïmporteerd");
    EXPECT_EQ(import(bytes_of(unnamed), "\xff.gpl")->name, "Geïmporteerd");
    // A name line with only blanks counts as no name line, so the file's name is used.
    EXPECT_EQ(import(bytes_of("GIMP Palette\nName:    \n1 2 3\n"), "x.gpl")->name, "x");
    // A GIMP file without colours is no palette, even if hex words follow.
    EXPECT_FALSE(import(bytes_of("GIMP Palette\n# FF0000\n")));
}

// The size limit is asked before reading: exactly the limit is read, one byte more is refused.
TEST(PaletteImport, AFileOfTheLimitIsReadOneByteMoreIsRefused) {
    TempDir dir;
    // Blanks pad the text to the exact size, so the files on both sides of the limit hold the same
    // two colours and differ in length alone.
    const auto write = [&](std::size_t size) {
        std::string text = "#FF0000 #00FF00";
        text.resize(size, ' ');
        const fs::path p = dir.path / ("palet-" + std::to_string(size) + ".txt");
        std::ofstream(p, std::ios::binary) << text;
        return p;
    };
    const auto at_limit = palettes::import_palette_path(write(palettes::MAX_FILE_BYTES));
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(at_limit->colors, (Colours{0xFF0000, 0x00FF00}));
    const auto over = palettes::import_palette_path(write(palettes::MAX_FILE_BYTES + 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "Dit bestand kan ik niet als palet lezen");
}

TEST(PaletteImport, HexWordsAndOwnFile) {
    EXPECT_EQ(colours_of(import(bytes_of("Kleuren: #FF0000, 00ff00; en 0000Ff.\nklaar"))),
              (Colours{0xFF0000, 0x00FF00, 0x0000FF}));
    // A hex word is exactly six digits with no letter, digit or underscore against it: the x in
    // 0x123456 and the underscore in 123456_ both spoil it, and eight digits are not cut down to
    // six.
    for (const char* none : {"0x123456", "ABCDEF12", "123456_", "a123456", "12345", "", "zomaar tekst"})
        EXPECT_FALSE(import(bytes_of(none))) << none;
    EXPECT_EQ(colours_of(import(bytes_of("123456"))), Colours{0x123456});
    // The literal is split because the \xff escape would otherwise take the hex letters after it
    // as its own digits.
    EXPECT_EQ(colours_of(import(bytes_of("\xff"
                                         "ABCDEF"))),
              Colours{0xABCDEF}); // U+FFFD is no word character

    // Blanks and leading # signs, even two, are stripped from each colour. Items that are too
    // short, not hex or not a string are skipped without losing the rest.
    const auto own = import(bytes_of(R"(  {"colors":[" #ff0000 ","##00FF00","12345","#GGGGGG",5,"0000ff"],)"
                                     R"("format":"Brimlet-palet","name":"Eigen","version":1}  )"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name, "Eigen");
    EXPECT_EQ(own->colors, (Colours{0xFF0000, 0x00FF00, 0x0000FF}));
    // An own file without colours is not searched for hex words.
    EXPECT_FALSE(import(bytes_of(R"({"colors":[],"format":"Brimlet-palet","name":"#FF0000"})")));
    // Broken JSON mentioning the format falls through to the word search.
    EXPECT_EQ(colours_of(import(bytes_of(R"({"format":"Brimlet-palet", "colors": ["#AABBCC"])"))),
              Colours{0xAABBCC});
    // Repeats are dropped, at most 60 colours stay.
    std::string many;
    // The two digits are i in hexadecimal, so 69 gives #000045. Black follows each word, and
    // repeats must go before the limit is applied: the first 60 words alone hold only 30 different
    // colours.
    for (int i = 0; i < 70; ++i)
        many += "#0000" + std::string(1, "0123456789ABCDEF"[i / 16]) +
                std::string(1, "0123456789ABCDEF"[i % 16]) + " #000000 ";
    const auto sixty = colours_of(import(bytes_of(many)));
    ASSERT_EQ(sixty.size(), 60u);
    EXPECT_EQ(sixty[0], 0u);
    EXPECT_EQ(sixty[59], 59u);
}

// ---- Procreate swatches, zipped by Python

Bytes python_zip(const TempDir& dir, const std::string& entries_code) {
    // Each call in the same folder replaces the archive of the one before; the bytes are read back
    // before returning, so earlier results stay valid.
    const fs::path out = dir.path / "test.swatches";
    // The entries are pasted in as Python lines between opening and closing. They have to end with
    // a line break, or z.close() would join the last of them and break the script.
    const std::string script = "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n" +
                               entries_code + "z.close()\n";
    const auto run = run_tool(BRIMLET_PYTHON, {"-c", script, out.string()});
    // A failed run is recorded but doesn't stop here: ASSERT needs a function that returns void.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return bytes_of(read_file(out));
}

TEST(PaletteImport, ProcreateSwatches) {
    TempDir dir;
    const auto p = import(
        python_zip(dir,
                   R"(z.writestr('notes.txt','x')
z.writestr('Swatches.json','[{"name":"","swatches":[{"hue":0,"saturation":1,"brightness":1,"alpha":1},null,)"
                   R"(7,{"saturation":1},{"hue":0.5,"saturation":"x","brightness":1}]},)"
                   R"({"name":"Procreate","swatches":[{"hue":0.6666667,"saturation":1,"brightness":1}]}]')
z.writestr('other.json','{"name":"later","swatches":[{"hue":0.3333,"saturation":1,"brightness":1}]}')
)"),
        "p.swatches");
    ASSERT_TRUE(p);
    // The first name that isn't empty is taken, here from the second palette in the same entry.
    EXPECT_EQ(p->name, "Procreate");
    // Swatches of both palettes are joined. The null and the number are passed over, and a
    // saturation that is text counts as 0, which gives white at full brightness. The green of
    // other.json is absent: the entries after Swatches.json are not added.
    EXPECT_EQ(p->colors, (Colours{0xFF0000, 0xFFFFFF, 0x0000FF}));
    // One palette object at the top.
    EXPECT_EQ(colours_of(import(python_zip(
                  dir, R"(z.writestr('a.json','{"swatches":[{"hue":0.5,"saturation":1,"brightness":1}]}')
)"))),
              Colours{0x00FFFF});
    // Each archive is well formed and fails on its contents. The doubled backslash leaves \xff for
    // Python to read, so that a raw byte ends up in the entry.
    for (const char* nothing : {
             "z.writestr('Swatches.JSON','[]')\nz.writestr('x.txt','#FF0000')\n", // no ".json" entry
             "z.writestr('a.json','niet json')\n",
             "z.writestr('a.json',b'[{\"name\":\"\\xff\",\"swatches\":[{\"hue\":0}]}]')\n", // not UTF-8
             "z.writestr('a.json','{\"swatches\":[]}')\n",
         })
        EXPECT_FALSE(import(python_zip(dir, nothing))) << nothing;
    // A bomb: 40 MB of blanks that inflate from a few kilobytes.
    const Bytes bomb = python_zip(dir, "z.writestr('a.json','[' + ' '*40000000 + ']')\n");
    // The bound shows that the text of 40,000,002 characters shrank more than two hundredfold, so
    // the archive's own size says nothing about what it unpacks to.
    EXPECT_LT(bomb.size(), 200000u);
    EXPECT_FALSE(import(bomb));
    // The zip signature with no archive behind it must end in a refusal too.
    EXPECT_FALSE(import(bytes_of("PK\3\4 kapot")));
}

// Every prefix of every kind of file is read without reading beyond it, and gives either
// nothing or colours of the whole file (a GIMP line cut inside a number is another colour).
TEST(PaletteImport, TruncatedFilesNeverReadPastTheirEnd) {
    const Colours colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    for (std::string_view format : palettes::SHARE_FORMATS) {
        const Bytes whole = palettes::export_palette(format, "Afgekapt", colours);
        // The whole file has to read back first; otherwise the checks on its prefixes would prove
        // nothing.
        ASSERT_EQ(colours_of(import(whole)), colours) << format;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            // Each prefix is a vector of its own with n bytes, so a read past the end leaves the
            // vector instead of quietly finding the rest of the file.
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            const Colours got = colours_of(import(part));
            EXPECT_LE(got.size(), colours.size());
            // A cut can leave a valid but different line: 0x123456 is written as 18 52 86, and
            // without its last digit it reads as 18 52 8, or 0x123408. Only the number of colours
            // is checked for this format.
            if (format == "gpl") continue;
            for (std::uint32_t c : got)
                EXPECT_NE(std::find(colours.begin(), colours.end(), c), colours.end())
                    << format << " at " << n;
        }
    }
}

TEST(PaletteImport, FromAPathWithTheSizeAskedFirst) {
    TempDir dir;
    const std::string refused = "Dit bestand kan ik niet als palet lezen";
    write_file(dir.path / "lijst.txt", "#102030");
    const auto ok = palettes::import_palette_path(dir.path / "lijst.txt");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->name, "lijst");
    EXPECT_EQ(ok->colors, Colours{0x102030});
    write_file(dir.path / "groot.txt", "#102030");
    fs::resize_file(dir.path / "groot.txt", palettes::MAX_FILE_BYTES + 1); // sparse: nothing to read
    EXPECT_EQ(palettes::import_palette_path(dir.path / "groot.txt").error(), refused);
    // Shrinking to the limit makes the same file acceptable. The colour is still found with only
    // zero bytes behind it.
    fs::resize_file(dir.path / "groot.txt", palettes::MAX_FILE_BYTES);
    EXPECT_TRUE(palettes::import_palette_path(dir.path / "groot.txt"));
    EXPECT_EQ(palettes::import_palette_path(dir.path / "ontbreekt.gpl").error(), refused);
    // A folder gets the same message as a missing, empty or oversized file, so callers have one
    // error text to show.
    EXPECT_EQ(palettes::import_palette_path(dir.path).error(), refused);
    write_file(dir.path / "leeg.gpl", "");
    EXPECT_EQ(palettes::import_palette_path(dir.path / "leeg.gpl").error(), refused);
    // Extensions are given without a dot and compared without regard to case. "json" is not among
    // them, although the own format is JSON inside.
    for (const char* ext : {"blpalet", "SWATCHES", "Ase", "aco", "gpl", "txt", "hex"})
        EXPECT_TRUE(palettes::is_palette_extension(ext)) << ext;
    for (const char* ext : {"", "json", "png", "gplx"})
        EXPECT_FALSE(palettes::is_palette_extension(ext)) << ext;
}

TEST(PaletteImport, ConversionHelpers) {
    EXPECT_EQ(palettes::lab_to_rgb(100, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(palettes::lab_to_rgb(0, 0, 0), 0x000000u);
    EXPECT_EQ(palettes::lab_to_rgb(50, 0, 0) >> 16, palettes::lab_to_rgb(50, 0, 0) & 0xFF); // grey stays grey
    EXPECT_EQ(palettes::hsb_to_rgb(0, 1, 1), 0xFF0000u);
    EXPECT_EQ(palettes::hsb_to_rgb(1, 1, 1), 0xFF0000u);
    // Hues wrap around in both directions: -1/3 is the same as 2/3, blue, and 2.5 the same as 0.5,
    // cyan.
    EXPECT_EQ(palettes::hsb_to_rgb(-1.0f / 3.0f, 1, 1), 0x0000FFu);
    EXPECT_EQ(palettes::hsb_to_rgb(2.5f, 1, 1), 0x00FFFFu);
    // Brightness 0.5 gives the highest channel, 0x80, and saturation 0.5 halves it to 0x40 for the
    // lowest. The hue is halfway through its sixth of the circle, so red is 0.5 × 0.75 = 0.375, or
    // 0x60.
    EXPECT_EQ(palettes::hsb_to_rgb(0.25f, 0.5f, 0.5f), 0x608040u);
    // Brightness above 1 is clamped, and without saturation the hue has no effect.
    EXPECT_EQ(palettes::hsb_to_rgb(0.1f, 0, 2), 0xFFFFFFu);
}

// Lab values of sRGB colours worked out by Python with the published D50 (Bradford) matrix
// come back as the same colours.
TEST(PaletteImport, LabAgreesWithAnIndependentConversion) {
    const Colours colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x808080, 0x3C6E9A, 0xF4E2C8, 0x1E1C1A};
    // lin undoes the sRGB curve and f is the Lab curve; both are defined once, ahead of the lines
    // for each colour.
    std::string script =
        "def lin(c):\n    c/=255\n    return c/12.92 if c<=0.04045 else ((c+0.055)/1.055)**2.4\n"
        "def f(t):\n    return t**(1/3) if t>216/24389 else (24389/27*t+16)/116\n";
    for (std::uint32_t c : colours) {
        // Each colour adds its own block that prints one line, so the output comes in the order of
        // the list and the loop below can pair them up.
        script += "r,g,b=lin(" + std::to_string(c >> 16 & 255) + "),lin(" + std::to_string(c >> 8 & 255) +
                  "),lin(" + std::to_string(c & 255) + ")\n";
        script += "X=0.4360747*r+0.3850649*g+0.1430804*b\nY=0.2225045*r+0.7168786*g+0.0606169*b\n"
                  "Z=0.0139322*r+0.0971045*g+0.7141733*b\n"
                  "fx,fy,fz=f(X/0.9642),f(Y),f(Z/0.8249)\nprint(116*fy-16,500*(fx-fy),200*(fy-fz))\n";
    }
    const auto run = run_tool(BRIMLET_PYTHON, {"-c", script});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    for (std::uint32_t c : colours) {
        float l = 0, a = 0, b = 0;
        // Stops at a missing or unreadable line, so that no colour is compared with leftover
        // values.
        ASSERT_TRUE(lines >> l >> a >> b);
        const std::uint32_t back = palettes::lab_to_rgb(l, a, b);
        // Each channel may be off by two steps, which leaves room for rounding in the two
        // conversions.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(back >> shift & 255), int(c >> shift & 255), 2)
                << std::hex << c << " got " << back;
    }
}

// ---- Export

TEST(PaletteExport, GimpBytes) {
    // Each channel is padded to three places, and the hex code after the tab serves as the
    // colour's name.
    EXPECT_EQ(as_string(palettes::export_palette("gpl", "Zee", Colours{0xFF0000, 0xFFFFFF, 0x0A00FF})),
              "GIMP Palette\nName: Zee\nColumns: 8\n#\n"
              "255   0   0\t#FF0000\n255 255 255\t#FFFFFF\n 10   0 255\t#0A00FF\n");
    // A name with a line break stays one line.
    const auto back = import(palettes::export_palette("gpl", "a\r\n1 2 3", Colours{0xFF0000}));
    EXPECT_EQ(back->colors, Colours{0xFF0000});
    EXPECT_EQ(back->name, "a  1 2 3");
}

TEST(PaletteExport, AcoBytes) {
    const Bytes b = palettes::export_palette("aco", "Zee", Colours{0xFF0000, 0xFFFFFF});
    // Version 1 takes 4 + 2 × 10 = 24 bytes. Version 2 takes 4 + 2 × (10 + 4 + 16) = 64, as each
    // name is seven characters and a zero in two bytes each.
    ASSERT_EQ(b.size(), 88u);
    Bytes want;
    u16(want, 1);
    u16(want, 2);
    // Two entries of five numbers: the space, three channels and an unused zero. A channel of 255
    // is stretched to the full 65535.
    for (std::uint32_t v : {0u, 65535u, 0u, 0u, 0u, 0u, 65535u, 65535u, 65535u, 0u})
        u16(want, v);
    u16(want, 2);
    u16(want, 2);
    for (const auto& [rgb, code] :
         {std::pair{std::array<std::uint32_t, 3>{65535, 0, 0}, "#FF0000"},
          std::pair{std::array<std::uint32_t, 3>{65535, 65535, 65535}, "#FFFFFF"}}) {
        u16(want, 0);
        for (std::uint32_t v : rgb)
            u16(want, v);
        u16(want, 0);
        u32(want, 8);
        for (const char* c = code; *c; ++c)
            u16(want, static_cast<unsigned char>(*c));
        u16(want, 0);
    }
    EXPECT_EQ(b, want);
    // Without colours both sections are still written, each with its version and a count of 0.
    EXPECT_EQ(palettes::export_palette("aco", "leeg", Colours{}), (Bytes{0, 1, 0, 0, 0, 2, 0, 0}));
}

TEST(PaletteExport, AseBytes) {
    const Bytes b = palettes::export_palette("ase", "Zee", Colours{0xFF0000, 0xFFFFFF});
    Bytes want;
    text(want, "ASEF");
    u16(want, 1);
    u16(want, 0);
    // The count includes the group's start and end as well as the two colours.
    u32(want, 4);
    u16(want, 0xC001);
    // The group's body is its name alone: a count of 2 bytes and four units, "Zee" with its zero.
    u32(want, 10);
    // Adding 0u turns the letters into unsigned numbers, since a braced list must hold a single
    // type.
    for (std::uint32_t v : {4u, 'Z' + 0u, 'e' + 0u, 'e' + 0u, 0u})
        u16(want, v);
    for (const auto& [code, channels] : {std::pair{u"#FF0000", std::array<float, 3>{1, 0, 0}},
                                         std::pair{u"#FFFFFF", std::array<float, 3>{1, 1, 1}}}) {
        u16(want, 1);
        // The name takes 2 + 8 × 2 = 18 bytes, the model 4, the three floats 12 and the closing
        // number 2, together 36.
        u32(want, 36);
        const Bytes name = ase_str(code);
        want.insert(want.end(), name.begin(), name.end());
        text(want, "RGB ");
        for (float v : channels)
            f32(want, v);
        u16(want, 2);
    }
    u16(want, 0xC002);
    u32(want, 0);
    EXPECT_EQ(b, want);
    // Characters beyond U+FFFF are surrogate pairs, counted as two units.
    EXPECT_EQ(palettes::ase_string("a🎨"), (Bytes{0, 4, 0, 'a', 0xD8, 0x3C, 0xDF, 0xA8, 0, 0}));
    EXPECT_EQ(palettes::ase_string(""), (Bytes{0, 1, 0, 0}));
}

TEST(PaletteExport, OwnFileBytes) {
    // The keys are in alphabetical order and no line break follows the last brace; the comparison
    // is exact, so a change in layout fails here.
    EXPECT_EQ(
        as_string(palettes::export_palette("blpalet", "Zee", Colours{0xFF0000, 0x0A00FF})),
        "{\n  \"colors\": [\n    \"#FF0000\",\n    \"#0A00FF\"\n  ],\n  \"format\": \"Brimlet-palet\",\n"
        "  \"name\": \"Zee\",\n  \"version\": 1\n}");
    // An unknown format name gives the own format instead of an error, and the empty name stays
    // empty.
    EXPECT_EQ(
        as_string(palettes::export_palette("iets", "", Colours{})),
        "{\n  \"colors\": [],\n  \"format\": \"Brimlet-palet\",\n  \"name\": \"\",\n  \"version\": 1\n}");
}

TEST(PaletteExport, ProcreateArchiveAsUnzipAndPythonSeeIt) {
    TempDir dir;
    const fs::path file = dir.path / "Zee.swatches";
    write_file(file, as_string(palettes::export_palette("swatches", "Zee",
                                                        Colours{0xFF0000, 0x00FF00, 0x808080, 0x000000})));
    // With -p unzip writes only the entry's contents to its output, so the text can be compared
    // whole.
    const auto listing = run_tool("/usr/bin/unzip", {"-p", file.string(), "Swatches.json"});
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    // The long fractions are floats widened to double: 1/3 for green's hue and 128/255 for the
    // grey's brightness. The order of keys is part of the check.
    EXPECT_EQ(listing.out,
              R"([{"name":"Zee","swatches":[)"
              R"({"alpha":1,"brightness":1.0,"colorSpace":0,"hue":0.0,"saturation":1.0},)"
              R"({"alpha":1,"brightness":1.0,"colorSpace":0,"hue":0.3333333432674408,"saturation":1.0},)"
              R"({"alpha":1,"brightness":0.501960813999176,"colorSpace":0,"hue":0.0,"saturation":0.0},)"
              R"({"alpha":1,"brightness":0.0,"colorSpace":0,"hue":0.0,"saturation":0.0}]}])");
    const auto info =
        run_tool(BRIMLET_PYTHON, {"-c",
                                  "import zipfile,sys\n"
                                  "z=zipfile.ZipFile(sys.argv[1])\n"
                                  "print([(i.filename,i.compress_type,i.date_time) for i in z.infolist()])",
                                  file.string()});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    // Method 8 is deflate. The date is fixed at the earliest one a zip entry can hold, so the
    // clock has no part in the bytes, which the comparison below needs.
    EXPECT_EQ(info.out, "[('Swatches.json', 8, (1980, 1, 1, 0, 0, 0))]\n");
    // The same palette gives the same bytes.
    EXPECT_EQ(palettes::export_palette("swatches", "Zee", Colours{0xFF0000}),
              palettes::export_palette("swatches", "Zee", Colours{0xFF0000}));
}

TEST(PaletteExport, EveryFormatRoundTrips) {
    Colours colours;
    // The multiplier is odd, so no two of these values are equal after the mask to 24 bits. That
    // matters because repeats would be dropped; 60 is also the most that an import keeps.
    for (std::uint32_t i = 0; i < 60; ++i)
        colours.push_back((i * 0x2F1B7D + 0x010203) & 0xFFFFFF);
    const std::string name = "Zomer — ‘strand’ 🏖 ★";
    for (std::string_view format : palettes::SHARE_FORMATS) {
        const auto back =
            import(palettes::export_palette(format, name, colours), "bestand." + std::string(format));
        ASSERT_TRUE(back) << format;
        EXPECT_EQ(back->colors, colours) << format;
        // The colour names in an aco file are kept, but there is no place for the palette's own
        // name, so the file's name returns.
        EXPECT_EQ(back->name, format == "aco" ? "bestand" : name) << format;
    }
}

TEST(PaletteExport, SavingNeverOverwritesAndReportsTheFolder) {
    TempDir dir;
    FakeSystem system;
    // HOME must point into the temporary folder before downloads_folder() is asked; otherwise the
    // test would look for the real user's folder.
    system.set("HOME", dir.path.string());
    fs::create_directories(dir.path / "Downloads");
    const fs::path downloads = docs::downloads_folder();
    const palettes::Palette zee{"Zee!", {0xFF0000}};
    const auto first = palettes::save_palette_file(downloads, "gpl", zee);
    ASSERT_TRUE(first) << first.error();
    // The exclamation mark doesn't reach the file name, while the palette itself keeps it.
    EXPECT_EQ(*first, dir.path / "Downloads" / "Zee.gpl");
    EXPECT_EQ(palettes::saved_message(*first), "Bewaard in Downloads: Zee.gpl");
    // With Zee.gpl and this one both taken, the next free number is 3. The user's text must be
    // intact afterwards.
    write_file(dir.path / "Downloads" / "Zee (2).gpl", "van de gebruiker");
    const auto third = palettes::save_palette_file(downloads, "gpl", zee);
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, dir.path / "Downloads" / "Zee (3).gpl");
    EXPECT_EQ(read_file(dir.path / "Downloads" / "Zee (2).gpl"), "van de gebruiker");
    EXPECT_EQ(colours_of(import(bytes_of(read_file(*third)))), Colours{0xFF0000});
    // A dangling link counts as taken too.
    fs::create_symlink(dir.path / "nergens", dir.path / "Downloads" / "palet.ase");
    // A name of only dots and slashes leaves nothing usable and becomes "palet", so it can't lead
    // out of the folder.
    EXPECT_EQ(*palettes::save_palette_file(downloads, "ase", {"../..", {1}}),
              dir.path / "Downloads" / "palet (2).ase");
    EXPECT_FALSE(fs::exists(dir.path / "nergens"));

    // Elsewhere the message names the whole path.
    const auto home_file = palettes::save_palette_file(dir.path, "aco", zee);
    ASSERT_TRUE(home_file);
    EXPECT_EQ(palettes::saved_message(*home_file), "Bewaard als " + (dir.path / "Zee.aco").string());
    // A missing folder is not created; saving fails with one fixed message.
    EXPECT_EQ(palettes::save_palette_file(dir.path / "ontbreekt", "gpl", zee).error(), "Bewaren lukte niet");
}

} // namespace
