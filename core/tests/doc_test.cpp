/*
 * Checks how a drawing's record travels between the DocMeta structure and its JSON text, in both
 * directions. Small builders make a plain and an awkward record, and the tests write them, read
 * them back and compare both fields and text. A table of broken texts fixes the wording and
 * position of the reader's errors. The repair tests feed in values that parse but make no sense
 * together, and a shared soundness check states what a successful read must guarantee. Random
 * damage then puts reader, repair and writer through the same check, and a Python script reads one
 * written file on its own.
 */
#include "doc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// A drawing of 800 by 600 after its first stroke and first save.
const std::string EXAMPLE = R"({
  "format": "dabo/1",
  "name": "Naamloos",
  "width": 800,
  "height": 600,
  "background": [
    0.976,
    0.965,
    0.941
  ],
  "background_visible": true,
  "paper": "glad",
  "guide": null,
  "layers": [
    {
      "id": 1,
      "name": "Laag 1",
      "visible": true,
      "opacity": 1.0,
      "blend": "normal",
      "alpha_lock": false,
      "clip": false,
      "mask": false,
      "reference": false,
      "rev": 1,
      "tiles": [
        [
          1,
          0,
          1
        ]
      ],
      "locked": false
    }
  ],
  "active_layer": 1,
  "next_layer_id": 2,
  "rev": 1,
  "created_ms": 1765700000000,
  "modified_ms": 1765700062000,
  "tile_size": 256,
  "strokes": 1,
  "draw_ms": 0
})";

// The record whose written form must equal EXAMPLE. Paper, guide, background visibility, tile size
// and several layer flags are left at their defaults, so a changed default in DocMeta or LayerMeta
// shows up as a byte difference in the first test.
DocMeta example_meta() {
    DocMeta m;
    m.format = "dabo/1";
    m.name = "Naamloos";
    m.width = 800;
    m.height = 600;
    m.background = {0.976f, 0.965f, 0.941f};
    LayerMeta l;
    l.id = 1;
    l.name = "Laag 1";
    l.rev = 1;
    // A tile entry starts with its column and row. Here that is column 1 of row 0, inside the 4 by
    // 3 grid that 800 by 600 gives with tiles of 256.
    l.tiles = {{1, 0, 1}};
    m.layers = {l};
    m.active_layer = 1;
    m.next_layer_id = 2;
    m.rev = 1;
    m.created_ms = 1765700000000;
    m.modified_ms = 1765700062000;
    m.strokes = 1;
    return m;
}

// Everything optional set, awkward texts, several layers.
DocMeta rich_meta() {
    DocMeta m = example_meta();
    // Leaves the lower layer with an empty list, so the one-line `[]` form is written as well as
    // the nested form.
    m.layers[0].tiles.clear();
    m.format = "dabo/7";
    m.name = "a\"b\\c\x01\x1f\x7f\b\f\n\r\t/\u00e9\U0001F600";
    m.paper = PaperKind::Kraft;
    Guide g;
    g.kind = GuideKind::Perspective3;
    // Negative zero equals zero under ==, so comparing guides cannot notice a lost sign. The
    // comparison of the written texts in RichRecordRoundTrips does.
    g.center = {400.5f, -0.0f};
    g.segments = 8;
    g.spacing = 1e-7f;
    g.vp1 = {1.5e13f, -3.25f};
    g.vp2 = {FLT_MAX, -FLT_MIN};
    g.mirror = true;
    g.assist = true;
    // 1e-45f ends up as the smallest positive float, and 123456.789f has more digits than a float
    // holds, so it is written in its shorter form, 123456.79.
    g.vp3 = {1e-45f, 123456.789f};
    g.angle = 3.14159265f;
    g.rx = 0.000001f;
    g.ry = 1e12f;
    m.guide = g;
    LayerMeta top;
    top.id = 7;
    top.name = "Tekst";
    top.visible = false;
    top.opacity = 0.5f;
    top.blend = BlendMode::Luminosity;
    top.alpha_lock = top.clip = top.mask = top.reference = true;
    // The largest 64-bit value. A double would round it up to 2^64, so a reader or writer that
    // passes integers through floating point fails here.
    top.rev = 18446744073709551615ull;
    top.tiles = {{3, 2, 9}, {0, 0, 4}};
    top.text = std::string("{\"t\":\"hallo\\n\"}\x01");
    top.locked = true;
    top.group = "Groep \u00e9";
    top.hold = 60;
    top.guide_off = true;
    top.private_ = true;
    m.layers.push_back(top);
    m.active_layer = 7;
    m.next_layer_id = 4294967295u;
    m.strokes = 42;
    m.draw_ms = 3600000;
    return m;
}

// Swaps the first match only, so callers depend on the order of the text: "800" hits the width
// because no earlier line holds those digits. A missing match is reported as a test failure and
// the text comes back unchanged, which keeps a case from passing on input that was never altered.
std::string replace(std::string s, std::string_view from, std::string_view to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Turns success into the marker "<read>", so one table can hold accepted and refused texts side by
// side.
std::string read_error(std::string_view text) {
    auto r = doc::read_document_json(text);
    return r ? std::string("<read>") : r.error();
}

// What the engine relies on in every record it is handed.
void expect_meta_sound(const DocMeta& m) {
    // A failing ASSERT leaves this function but not its caller. Later lines lean on earlier ones:
    // the grid sums below assume sides already known to be within bounds.
    ASSERT_GE(m.width, 1u);
    ASSERT_LE(m.width, doc::MAX_SIDE);
    ASSERT_GE(m.height, 1u);
    ASSERT_LE(m.height, doc::MAX_SIDE);
    ASSERT_FALSE(m.layers.empty());
    ASSERT_LE(m.layers.size(), doc::MAX_LAYERS);
    ASSERT_TRUE(m.layer_index(m.active_layer));
    ASSERT_EQ(m.tile_size, 256u);
    // Rounds up, so a partly covered last column or row counts: 800 gives (800 + 255) / 256 = 4
    // columns, and 600 gives 3 rows.
    const uint64_t cols = (m.width + 255) / 256, rows = (m.height + 255) / 256;
    for (std::size_t k = 0; k < m.layers.size(); ++k) {
        const LayerMeta& l = m.layers[k];
        // Since the next id must lie above each id in use, a layer can never carry 4294967295, the
        // largest 32-bit value.
        ASSERT_LT(l.id, m.next_layer_id);
        // Looking up a layer's own id must lead back to its own position. If two layers shared an
        // id, the lookup could give just one of the two positions and the other layer would fail.
        ASSERT_EQ(m.layer_index(l.id), k) << "repeated id " << l.id;
        // Written as two comparisons joined by "and" so that NaN, for which both are false, fails
        // too.
        ASSERT_TRUE(l.opacity >= 0.0f && l.opacity <= 1.0f);
        ASSERT_LE(l.hold, doc::MAX_HOLD);
        for (std::size_t a = 0; a < l.tiles.size(); ++a) {
            ASSERT_LT(l.tiles[a][0], cols);
            ASSERT_LT(l.tiles[a][1], rows);
            // Compares column and row but not the third number, because two entries for one place
            // are a duplicate even when that number differs.
            for (std::size_t b = 0; b < a; ++b)
                ASSERT_FALSE(l.tiles[a][0] == l.tiles[b][0] && l.tiles[a][1] == l.tiles[b][1]);
        }
    }
    // JSON can spell numbers beyond the float range, such as 1e39, and these would become infinity
    // in a plain conversion. The reader has to bring them back to a finite value first.
    for (float f : m.background)
        ASSERT_TRUE(std::isfinite(f));
    if (m.guide) {
        for (float f : {m.guide->center.x, m.guide->center.y, m.guide->spacing, m.guide->vp1.x,
                        m.guide->vp1.y, m.guide->vp2.x, m.guide->vp2.y, m.guide->vp3.x, m.guide->vp3.y,
                        m.guide->angle, m.guide->rx, m.guide->ry})
            ASSERT_TRUE(std::isfinite(f));
    }
}

// The text of the first background value in the written file.
std::string written_float(float v) {
    // Borrows the first background value as a probe for the number format. It depends on the
    // layout of EXAMPLE, where that value stands on its own line, indented by four spaces, and
    // ends at a comma.
    DocMeta m = example_meta();
    m.background[0] = v;
    const std::string s = doc::write_document_json(m);
    constexpr std::string_view MARK = "\"background\": [\n    ";
    const auto from = s.find(MARK) + MARK.size();
    return s.substr(from, s.find(',', from) - from);
}

} // namespace

// Tests the writer alone, then the reader alone against the builder's layers, then both in a
// chain, so a failure points to the side that changed.
TEST(DocJson, WritesTheExampleByteForByte) {
    EXPECT_EQ(doc::write_document_json(example_meta()), EXAMPLE);
    auto read = doc::read_document_json(EXAMPLE);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->layers, example_meta().layers);
    EXPECT_EQ(doc::write_document_json(*read), EXAMPLE);
}

TEST(DocJson, FloatNotation) {
    // The expected texts are the shortest digits that read back to the same float. Plain notation
    // holds from 0.000001 up to 1000000000000.0, while 1e-7 and 1e+13 switch to an exponent, with
    // a plus sign when it is positive. Whole numbers in plain notation keep ".0", which marks them
    // as floating point.
    const std::pair<float, std::string_view> cases[] = {
        {1e-7f, "1e-7"},
        {1.5e13f, "1.5e+13"},
        {256.0f, "256.0"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {1.0f, "1.0"},
        {0.976f, "0.976"},
        {0.000001f, "0.000001"},
        {1.25e-6f, "0.00000125"},
        {FLT_MAX, "3.4028235e+38"},
        {-FLT_MAX, "-3.4028235e+38"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {123456.79f, "123456.79"},
        {-2.5f, "-2.5"},
        {1e-45f, "1e-45"},
        {0.1f, "0.1"},
        // Never in a sound record; written so that the file still reads back.
        {NAN, "0.0"},
        {INFINITY, "3.4028235e+38"},
        {-INFINITY, "-3.4028235e+38"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(written_float(v), text) << v;
}

// Draws 3000 random bit patterns from a fixed seed, so very small and very large numbers come up
// as often as ordinary ones. Patterns that mean NaN or infinity are skipped, since the writer
// replaces those.
TEST(DocJson, EveryFiniteFloatPatternSurvivesTheRoundTrip) {
    std::mt19937 rng(7);
    DocMeta m = rich_meta();
    for (int k = 0; k < 3000; ++k) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (!std::isfinite(f)) continue;
        m.guide->spacing = f;
        const std::string text = doc::write_document_json(m);
        auto back = doc::read_document_json(text);
        ASSERT_TRUE(back) << back.error();
        // Compares bits rather than values, so a zero that loses its sign counts as a failure.
        ASSERT_EQ(std::bit_cast<uint32_t>(back->guide->spacing), std::bit_cast<uint32_t>(f)) << text;
    }
}

TEST(DocJson, RichRecordRoundTrips) {
    const DocMeta m = rich_meta();
    const std::string text = doc::write_document_json(m);
    auto back = doc::read_document_json(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->name, m.name);
    // The number after the slash is not checked against a known list: "dabo/7" is accepted and
    // kept as it stands, so saving does not turn it into "dabo/1".
    EXPECT_EQ(back->format, "dabo/7");
    EXPECT_EQ(back->guide, m.guide);
    EXPECT_EQ(back->layers, m.layers);
    EXPECT_EQ(back->next_layer_id, 4294967295u);
    // The second writing must give the same text, which also covers the fields not compared above
    // and the sign of the guide's negative zero.
    EXPECT_EQ(doc::write_document_json(*back), text);
    // Optional layer keys sit in their declaration places, and only when set.
    EXPECT_NE(text.find("\"tiles\": [\n        [\n          3"), std::string::npos);
    EXPECT_NE(
        text.find("\"text\": \"{\\\"t\\\":\\\"hallo\\\\n\\\"}\\u0001\",\n      \"locked\": true,\n"
                  "      \"group\": \"Groep \u00e9\",\n      \"hold\": 60,\n      \"guide_off\": true,\n"
                  "      \"private\": true\n    }"),
        std::string::npos);
    // Control characters below 0x20 are escaped, with the short form where JSON has one. The byte
    // 0x7f, the slash and characters outside ASCII are written as they are.
    EXPECT_NE(text.find("\"name\": \"a\\\"b\\\\c\\u0001\\u001f\x7f\\b\\f\\n\\r\\t/\u00e9\U0001F600\""),
              std::string::npos);
    EXPECT_NE(text.find("\"tiles\": [],"), std::string::npos) << "empty list on the key's line";
}

TEST(DocJson, ReadsWhatTheFileMayLeaveOutOrAdd) {
    // Optional document keys missing; integer opacity; unknown keys anywhere; enum object form.
    const std::string sparse =
        R"({"format":"dabo/1","name":"Naamloos","width":800,"height":600,"background":[0.976,0.965,0.941],)"
        R"("background_visible":true,"later":{"x":[1,{"y":null},"z",-2.5e-3,true]},"layers":[{"id":1,)"
        R"("name":"Laag 1","visible":true,"opacity":1,"blend":{"normal":null},"alpha_lock":false,"rev":1,)"
        R"("tiles":[[1,0,1]],"sparkle":[],"sparkle":{}}],"active_layer":1,"next_layer_id":2})";
    // Unknown keys are skipped with their whole value, and even the repeated "sparkle" passes,
    // whereas repeating a known key is an error in ErrorTexts.
    auto m = doc::read_document_json(sparse);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->paper, PaperKind::Glad);
    EXPECT_FALSE(m->guide);
    EXPECT_EQ(m->tile_size, 256u);
    EXPECT_EQ(m->layers[0].opacity, 1.0f);
    DocMeta expected = example_meta();
    // Counters and times missing from the text read as 0, so the expected record has to drop the
    // values that example_meta gives them.
    expected.rev = expected.created_ms = expected.modified_ms = expected.strokes = 0;
    EXPECT_EQ(doc::write_document_json(*m), doc::write_document_json(expected));

    // Keys in another order, a guide of required keys only, and records given as arrays.
    const std::string arrays =
        R"({"next_layer_id":3,"guide":{"spacing":8,"kind":"grid","vp2":[0,0],"center":{"y":2,"x":1},)"
        R"("segments":6,"vp1":[5,6]},"layers":[[1,"A",true,0.25,"screen",false],)"
        R"([2,"B",false,1,"add",true,true,false,true,4,[[0,0,3]],null,true,"G",2,true,false]],)"
        R"("active_layer":2,"height":10,"width":10,"background_visible":false,"background":[0,0,1],)"
        R"("name":"n","format":"dabo/"})";
    // A record given as an array is matched by position, in the order in which the keys are
    // written. The first layer stops after 6 values and takes defaults for the rest; the second
    // gives all 17, with null for its text.
    auto a = doc::read_document_json(arrays);
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(a->guide);
    EXPECT_EQ(a->guide->center, (Vec2{1, 2}));
    EXPECT_EQ(a->guide->vp3, (Vec2{0, 0}));
    EXPECT_FALSE(a->guide->mirror || a->guide->assist);
    EXPECT_EQ(a->guide->angle + a->guide->rx + a->guide->ry, 0.0f);
    ASSERT_EQ(a->layers.size(), 2u);
    EXPECT_EQ(a->layers[0].blend, BlendMode::Screen);
    EXPECT_EQ(a->layers[1].group, "G");
    EXPECT_EQ(a->layers[1].hold, 2u);
    EXPECT_EQ(a->layers[1].tiles, (std::vector<TileEntry>{{0, 0, 3}}));
    EXPECT_EQ(a->format, "dabo/");
    EXPECT_EQ(read_error(replace(EXAMPLE, "\"guide\": null", "\"guide\": null, \"x\": 0")), "<read>");
}

TEST(DocJson, ErrorTexts) {
    const std::string BLEND_LIST =
        "one of `normal`, `multiply`, `screen`, `overlay`, `darken`, `lighten`, `color_dodge`, `color_burn`, "
        "`hard_light`, `soft_light`, `difference`, `add`, `linear_burn`, `darker_color`, `lighter_color`, "
        "`vivid_light`, `linear_light`, `pin_light`, `hard_mix`, `exclusion`, `subtract`, `divide`, `hue`, "
        "`saturation`, `color`, `luminosity`";
    std::string no_layers = EXAMPLE;
    no_layers.erase(no_layers.find("  \"layers\""),
                    no_layers.find("  \"active_layer\"") - no_layers.find("  \"layers\""));
    // The limit counts open containers, including the document's own object. One more bracket in
    // front makes 1 + 1 + 126 = 128, which is refused at column 11 + 126 = 137. Without that
    // bracket the depth is 127 and the text is read.
    const std::string deep_open(126, '['), deep_close(126, ']');
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF" + EXAMPLE, "expected value at line 1 column 1"},
        {" \n\t\r", "EOF while parsing a value at line 2 column 2"},
        {"null", "invalid type: null, expected struct DocMeta at line 1 column 4"},
        {EXAMPLE + " x", "trailing characters at line 44 column 3"},
        {EXAMPLE + " \n\r\t", "<read>"},
        // Records
        {replace(EXAMPLE, "\"normal\"", "\"Multiply\""),
         "unknown variant `Multiply`, expected " + BLEND_LIST + " at line 20 column 25"},
        {replace(EXAMPLE, "\"glad\"", "\"Glad\""), "unknown variant `Glad`, expected one of `glad`, `washi`, "
                                                   "`aquarel`, `linnen`, `kraft` at line 12 column 17"},
        {replace(EXAMPLE, "800", "800.0"),
         "invalid type: floating point `800.0`, expected u32 at line 4 column 16"},
        {replace(EXAMPLE, "800", "-1"), "invalid value: integer `-1`, expected u32 at line 4 column 13"},
        {no_layers, "missing field `layers` at line 22 column 1"},
        {replace(EXAMPLE, "  \"height\"", "  \"width\": 5,\n  \"height\""),
         "duplicate field `width` at line 5 column 9"},
        {replace(EXAMPLE, "\"name\": \"Naamloos\"", "\"name\": null"),
         "invalid type: null, expected a string at line 3 column 14"},
        {replace(EXAMPLE, "[\n        [\n          1,\n          0,\n          1\n        ]\n      ]",
                 "[[1, 0]]"),
         "invalid length 2, expected an array of length 3 at line 26 column 22"},
        {replace(EXAMPLE, "[\n        [\n          1,\n          0,\n          1\n        ]\n      ]",
                 "[[1, 0, 1, 2]]"),
         "trailing characters at line 26 column 27"},
        // A fixed-length array or a record given as an array says so for anything after its values.
        {R"({"background": [1, 2, 3 4]})", "trailing characters at line 1 column 25"},
        {R"({"guide": {"kind": "grid", "center": [1, 2 3]}})", "trailing characters at line 1 column 44"},
        {replace(EXAMPLE, "[\n    0.976,\n    0.965,\n    0.941\n  ]", "[0.976, 0.965]"),
         "invalid length 2, expected an array of length 3 at line 6 column 30"},
        {replace(EXAMPLE, "\"guide\": null", "\"guide\": 5"),
         "invalid type: integer `5`, expected struct Guide at line 13 column 12"},
        {R"({"layers": [[]]})",
         "invalid length 0, expected struct LayerMeta with 17 elements at line 1 column 14"},
        {R"({"layers": {}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {R"({"guide": {"kind": "grid", "center": [1]}})",
         "invalid length 1, expected struct Vec2 with 2 elements at line 1 column 40"},
        {R"({"guide": {"kind": "grid", "center": [1, 2]}})", "missing field `segments` at line 1 column 44"},
        {R"({"guide": {"vp3": null}})", "invalid type: null, expected struct Vec2 at line 1 column 22"},
        {R"(["dabo/1", "n", 8, 6, [1, 1, 1], true])",
         "invalid length 6, expected struct DocMeta with 17 elements at line 1 column 38"},
        {R"({"width": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
        {R"({"rev": 18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 28"},
        {R"({"rev": -0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 10"},
        {R"({"rev": 1.5e-7})", "invalid type: floating point `1.5e-7`, expected u64 at line 1 column 14"},
        {R"({"width": "8"})", "invalid type: string \"8\", expected u32 at line 1 column 13"},
        {R"({"width": "a\"\\\n\u0001"})",
         R"(invalid type: string "a\"\\\n\u{1}", expected u32 at line 1 column 25)"},
        {R"({"width": 1, "width" : 2})", "duplicate field `width` at line 1 column 21"},
        {R"({"width": true})", "invalid type: boolean `true`, expected u32 at line 1 column 14"},
        {R"({"background": [true]})", "invalid type: boolean `true`, expected f32 at line 1 column 20"},
        {R"({"background_visible": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 24"},
        {R"({"background": {}})", "invalid type: map, expected an array of length 3 at line 1 column 15"},
        {R"({"paper": 5})", "expected value at line 1 column 11"},
        {R"({"paper": null})", "expected value at line 1 column 11"},
        {R"({"paper": {}})", "expected value at line 1 column 12"},
        {R"({"paper": {1: null}})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 12"},
        {R"({"paper": {"washi": 1}})", "invalid type: integer `1`, expected unit at line 1 column 21"},
        {R"({"paper": {"washi": null, "x": 1}})", "expected value at line 1 column 24"},
        // Syntax
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {R"({"format": "dab)", "EOF while parsing a string at line 1 column 15"},
        {R"({"format" "x"})", "expected `:` at line 1 column 11"},
        {R"({"format": "x" "name": "y"})", "expected `,` or `}` at line 1 column 16"},
        {R"({"format": "x",})", "trailing comma at line 1 column 16"},
        {R"({1: 2})", "key must be a string at line 1 column 2"},
        {R"({"background": [1, 2, 3,]})", "trailing comma at line 1 column 25"},
        {R"({"layers": [1 2]})", "invalid type: integer `1`, expected struct LayerMeta at line 1 column 13"},
        {R"({"background": [1 2]})", "expected `,` or `]` at line 1 column 19"},
        {R"({"name": "a\qb"})", "invalid escape at line 1 column 13"},
        {"{\"name\": \"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {R"({"name": "\uDC00"})", "lone leading surrogate in hex escape at line 1 column 16"},
        {R"({"name": "\uD800x"})", "unexpected end of hex escape at line 1 column 17"},
        {R"({"name": "\uD800\u0041"})", "lone leading surrogate in hex escape at line 1 column 22"},
        {R"({"name": "\u00G1"})", "invalid escape at line 1 column 16"},
        {R"({"name": "\u00)", "EOF while parsing a string at line 1 column 14"},
        {R"({"width": 01})", "invalid number at line 1 column 12"},
        {R"({"width": -})", "invalid number at line 1 column 12"},
        {R"({"width": 1.})", "invalid number at line 1 column 13"},
        {R"({"width": 1.)", "EOF while parsing a value at line 1 column 12"},
        {R"({"width": 1e400})", "number out of range at line 1 column 15"},
        {R"({"width": 1e99999999999})", "number out of range at line 1 column 22"},
        {R"({"background_visible": tru})", "expected ident at line 1 column 27"},
        {R"({"guide": nul)", "EOF while parsing a value at line 1 column 13"},
        // Skipped values keep their own messages.
        {R"({"x": [1,]})", "expected value at line 1 column 10"},
        {R"({"x": {"a": 1,}})", "key must be a string at line 1 column 15"},
        {R"({"x": [1 2]})", "expected `,` or `]` at line 1 column 10"},
        {R"({"x": [1, -])", "invalid number at line 1 column 12"},
        {R"({"x": {"a" 1}})", "expected `:` at line 1 column 12"},
        {R"({"x": "\u12"})", "invalid escape at line 1 column 13"},
        {R"({"x": 1e400, "name": 5})", "invalid type: integer `5`, expected a string at line 1 column 22"},
        // The 128th nested container is refused, also inside a skipped value.
        {replace(EXAMPLE, "{\n", "{\n  \"deep\": [" + deep_open + deep_close + "],\n"),
         "recursion limit exceeded at line 2 column 137"},
        {replace(EXAMPLE, "{\n", "{\n  \"deep\": " + deep_open + deep_close + ",\n"), "<read>"},
        // Format and size, after a complete read.
        {replace(EXAMPLE, "dabo/1", "Dabo"), "onbekend formaat Dabo"},
        {replace(EXAMPLE, "dabo/1", "dabo"), "onbekend formaat dabo"},
        {replace(EXAMPLE, "dabo/1", "xdabo/1"), "onbekend formaat xdabo/1"},
        {replace(EXAMPLE, "dabo/1", "dabo/"), "<read>"},
        {replace(EXAMPLE, "\"width\": 800", "\"width\": 0"), "ongeldige afmetingen"},
        {replace(EXAMPLE, "\"height\": 600", "\"height\": 16385"), "ongeldige afmetingen"},
        {replace(EXAMPLE, "\"width\": 800", "\"width\": 16384"), "<read>"},
        {replace(replace(EXAMPLE, "dabo/1", "x"), "800", "0"), "onbekend formaat x"},
        {replace(replace(EXAMPLE, "dabo/1", "x"), "800", "800.5"),
         "invalid type: floating point `800.5`, expected u32 at line 4 column 16"},
    };
    // The last cases in the table fix the order of the checks. Syntax and types come first, then
    // the format, then the size: format "x" with width 0 reports the format, but with width 800.5
    // it reports the type. EXPECT lets the loop go on, so one run shows all mismatches.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(read_error(text), message) << text;
}

TEST(DocJson, TextsKeepEveryEscape) {
    auto m = doc::read_document_json(
        replace(EXAMPLE, "\"Naamloos\"", R"("\"\\\/\b\f\n\r\t\u0000\u00e9\uD83D\uDE00 é")"));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->name, std::string("\"\\/\b\f\n\r\t") + '\0' + "\u00e9\U0001F600 \u00e9");
}

TEST(DocRepair, HostileFilesComeBackSound) {
    // Layers: id 1, id 1 again, id 4294967295, id 5; next_layer_id too low; active names none.
    std::string layers;
    // The repeated 1 and the unusable 4294967295 both need a new id, while the first 1 and the 5
    // must keep theirs.
    const char* ids[] = {"1", "1", "4294967295", "5"};
    for (const char* id : ids)
        layers +=
            std::string(R"({"id":)") + id +
            R"(,"name":"L","visible":true,"opacity":1.5,"blend":"normal","alpha_lock":false,"hold":1000,)"
            R"("tiles":[[1,0,1],[4,0,1],[0,3,1],[3,2,1],[1,0,5],[18446744073709551615,0,1]]},)";
    // Drops the comma after the last layer, which the reader would refuse as a trailing comma.
    layers.pop_back();
    const std::string text =
        R"({"format":"dabo/1","name":"x","width":800,"height":600,"background":[2,-1,1e39],)"
        R"("background_visible":true,"layers":[)" +
        layers +
        R"(],"active_layer":9,"next_layer_id":2,"tile_size":512,)"
        R"("guide":{"kind":"radial","center":[1e39,-1e39],"segments":4294967295,"spacing":1e-50,)"
        R"("vp1":[0,0],"vp2":[0,0]}})";
    // The read succeeds although many values are out of bounds: each is well formed and of a
    // readable type, so it is left to the repair step instead of ending in an error.
    auto m = doc::read_document_json(text);
    ASSERT_TRUE(m) << m.error();
    expect_meta_sound(*m);
    ASSERT_EQ(m->layers.size(), 4u);
    EXPECT_EQ(m->layers[0].id, 1u);
    // New ids are handed out from the bottom layer upwards: 6, then 7, which leaves 8 as the next
    // id. The stored value of 2 is overruled because it lies below ids in use.
    EXPECT_EQ(m->layers[1].id, 6u); // after the highest usable id, 5
    EXPECT_EQ(m->layers[2].id, 7u);
    EXPECT_EQ(m->layers[3].id, 5u);
    EXPECT_EQ(m->next_layer_id, 8u);
    // No layer has id 9, so the choice falls back to the last one in the list.
    EXPECT_EQ(m->active_layer, 5u); // the top layer
    // With 4 columns and 3 rows, column 4, row 3 and the huge column fall outside. Of the two
    // entries for column 1, row 0, the later one stays, with 5 instead of 1.
    EXPECT_EQ(m->layers[0].tiles, (std::vector<TileEntry>{{3, 2, 1}, {1, 0, 5}}));
    EXPECT_TRUE(m->layers[1].tiles.empty()) << "its files belong to the first layer 1";
    EXPECT_EQ(m->layers[3].tiles, m->layers[0].tiles);
    EXPECT_EQ(m->layers[0].opacity, 1.0f);
    EXPECT_EQ(m->layers[0].hold, doc::MAX_HOLD);
    EXPECT_EQ(m->tile_size, 256u);
    // 1e39 is beyond the float range and is clamped to its edge, while 1e-50 below is too small
    // for a float and becomes 0.
    EXPECT_EQ(m->background[2], FLT_MAX);
    EXPECT_EQ(m->guide->center, (Vec2{FLT_MAX, -FLT_MAX}));
    EXPECT_EQ(m->guide->spacing, 0.0f);
    EXPECT_EQ(m->guide->segments, 4294967295u) << "used clamped, kept as stored";

    // No usable id follows: new ids are taken from the unused ones below.
    auto full = doc::read_document_json(
        replace(replace(replace(EXAMPLE, "\"next_layer_id\": 2", "\"next_layer_id\": 4294967295"),
                        "\"id\": 1", "\"id\": 4294967294"),
                "\"layers\": [\n",
                "\"layers\": [{\"id\": 4294967294, \"name\": \"b\", \"visible\": true, \"opacity\": -3, "
                "\"blend\": \"add\", \"alpha_lock\": true},\n"));
    // Both layers carry 4294967294. The first in the list keeps it, and one higher would be the
    // reserved value, so the other gets the lowest unused id, 1.
    ASSERT_TRUE(full) << full.error();
    expect_meta_sound(*full);
    EXPECT_EQ(full->layers[1].id, 1u);
    EXPECT_EQ(full->layers[0].opacity, 0.0f);
    EXPECT_EQ(full->next_layer_id, 4294967295u);
    EXPECT_FALSE(full->layer_id_left()) << "4294967295 is never handed out";
    EXPECT_FALSE(full->take_layer_id());
}

TEST(DocRepair, RefusesDrawingsWithNothingOrTooMuchToShow) {
    EXPECT_EQ(read_error(R"({"format":"dabo/1","name":"x","width":8,"height":8,"background":[1,1,1],)"
                         R"("background_visible":true,"layers":[],"active_layer":1,"next_layer_id":2})"),
              "tekening heeft geen lagen");
    DocMeta m = example_meta();
    // Ids 2 to 65 add 64 layers to the one already there, 65 in total. They stay distinct and
    // next_layer_id is raised to 66, so the layer count is the sole reason to refuse the file.
    for (uint32_t id = 2; id <= 65; ++id) {
        m.layers.push_back(m.layers[0]);
        m.layers.back().id = id;
    }
    m.next_layer_id = 66;
    EXPECT_EQ(read_error(doc::write_document_json(m)), "tekening heeft te veel lagen (65, hoogstens 64)");
    // Exactly 64 layers must still be accepted.
    m.layers.pop_back();
    EXPECT_EQ(read_error(doc::write_document_json(m)), "<read>");
}

// Truncated and mutated copies: always a value or an error, and a value is sound and stable.
TEST(DocJson, DamagedCopiesNeverBreakTheReader) {
    const std::string sources[] = {EXAMPLE, doc::write_document_json(rich_meta())};
    std::mt19937 rng(2024);
    const std::string_view alphabet = "{}[]:,\"\\ \n0123456789-+.eEtrufalsn/u\x01\xEF";
    // Hostile values in well-formed places, so that many copies read and reach the repairs.
    const std::string_view numbers[] = {"0",
                                        "1",
                                        "2",
                                        "-1",
                                        "0.5",
                                        "1e39",
                                        "-1e39",
                                        "65",
                                        "16384",
                                        "16385",
                                        "4294967295",
                                        "4294967296",
                                        "18446744073709551615",
                                        "1e-50"};
    int values = 0;
    // Takes one damaged text through the full path. The ASSERT lines leave the lambda but not the
    // loops that call it, so the remaining copies are still tried.
    auto check = [&values](const std::string& text) {
        auto m = doc::read_document_json(text);
        if (!m) {
            ASSERT_FALSE(m.error().empty());
            return;
        }
        ++values;
        expect_meta_sound(*m);
        // The damaged text itself is no use for comparison, because the read may have repaired it.
        // The first writing is the reference: reading and writing once more must change nothing,
        // so a repair may not have more to do on a second pass.
        const std::string once = doc::write_document_json(*m);
        auto again = doc::read_document_json(once);
        ASSERT_TRUE(again) << again.error();
        ASSERT_EQ(doc::write_document_json(*again), once);
    };
    for (const std::string& src : sources) {
        // Tries each cut from the empty text up to one byte short of the end. All of these lack
        // the closing brace, so the readable copies counted below come from the random edits.
        for (std::size_t n = 0; n < src.size(); ++n)
            check(src.substr(0, n));
        for (int k = 0; k < 2500; ++k) {
            std::string t = src;
            const int edits = 1 + static_cast<int>(rng() % 3);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = rng() % t.size();
                // Cases 4 and 5 share the number swap, which gives it two of the six outcomes.
                // Swapping a number often leaves valid JSON, and such copies get past the parser
                // to the repairs.
                switch (rng() % 6) {
                case 0:
                    t[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 4:
                case 5: {
                    // Searches forward from the chosen place, so landing inside a number replaces
                    // just its tail: from the second digit of 800, "16384" makes 816384. When no
                    // digit follows, this edit is skipped.
                    const std::size_t from = t.find_first_of("0123456789", at);
                    if (from == std::string::npos) break;
                    const std::size_t to = t.find_first_not_of("0123456789.", from);
                    // If the number runs to the end of the text, `to` is npos and the length is
                    // far too large, but replace cuts it off at the end of the string.
                    t.replace(from, to - from, numbers[rng() % std::size(numbers)]);
                    break;
                }
                case 1:
                    t.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
                case 2:
                    t.erase(at, 1 + rng() % 8);
                    break;
                default:
                    // Copies a piece of up to 39 bytes to another place, which can repeat keys or
                    // nest containers. substr returns a separate string, so the insertion does not
                    // disturb its own source.
                    t.insert(at, t.substr(rng() % t.size(), rng() % 40));
                    break;
                }
                // An erase can empty a short text, and the next edit would then compute a
                // remainder by zero.
                if (t.empty()) t.assign(1, '{');
            }
            check(t);
        }
    }
    // Without this floor the test could pass while nearly all of the 5000 edited copies were
    // refused, leaving repair and rewriting untested.
    EXPECT_GT(values, 300) << "the mutations should leave many copies readable";
}

TEST(DocJson, WrittenFilesAreWellFormedForAnIndependentParser) {
    // Must be a writable array, because mkstemp fills in the X characters and creates the file.
    // The descriptor is closed at once, since the name is all that is needed to write the file
    // below.
    char path[] = "/tmp/brimlet_doc_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream, so the contents are on disk before Python opens the
        // file.
        std::ofstream f(path, std::ios::binary);
        f << doc::write_document_json(rich_meta());
    }
    const std::string script = std::string(path) + ".py";
    {
        std::ofstream f(script);
        // The raw literal passes backslashes on untouched, so Python decodes the escapes itself.
        // Its dictionaries keep the order of the file, which lets the script check key order, and
        // its integers have no upper limit, so rev is compared exactly. Floats arrive as doubles
        // and are rounded to 32 bits before comparing.
        f << R"PY(import json, struct, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert list(d) == ["format", "name", "width", "height", "background", "background_visible", "paper",
                   "guide", "layers", "active_layer", "next_layer_id", "rev", "created_ms", "modified_ms",
                   "tile_size", "strokes", "draw_ms"], list(d)
assert d["name"] == "a\"b\\c\x01\x1f\x7f\b\f\n\r\t/\u00e9\U0001F600", repr(d["name"])
top = d["layers"][1]
assert list(top)[-6:] == ["text", "locked", "group", "hold", "guide_off", "private"], list(top)
assert top["text"] == '{"t":"hallo\\n"}\x01'
f32 = lambda v: struct.unpack("f", struct.pack("f", v))[0]
g = d["guide"]
assert f32(g["spacing"]) == f32(1e-7) and f32(g["vp2"]["x"]) == f32(3.4028235e38), g
assert d["layers"][1]["rev"] == 18446744073709551615
)PY";
    }
    const std::string cmd = std::string(BRIMLET_PYTHON) + " " + script + " " + path;
    // A failed Python assertion ends the script with a nonzero status. EXPECT is used here so that
    // both temporary files are still removed after a failure.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::remove(script.c_str());
    std::remove(path);
}
