/*
 * Tests a brush engine from the outside in: JSON text, the brush record read from it, the preset
 * catalogue, the stroker that turns pen points into dabs, and the guides that mirror or snap them.
 * Text goes through parse to BrushParams, a record goes into StrokeSettings, and a Stroker takes
 * points in time order, hands out dabs through take_dabs and releases held ones at finish. The
 * small builders in the unnamed namespaces feed the tests after them. Early tests check
 * hand-worked numbers; the last ones chain dab bytes into one hash and so pin the output bit for
 * bit.
 */
#include "brush.h"
#include "hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <set>

using brush::Json;

namespace {

// The message is streamed only when the check fails, so j.error() is not touched after a good
// parse, where there is no error to read. A failed parse marks the test as failed without stopping
// it: the caller goes on with an empty Json{}, so one bad text may show up as several failures.
Json parse(std::string_view text) {
    auto j = brush::parse_json(text);
    EXPECT_TRUE(j) << j.error() << " in " << text;
    return j ? *j : Json{};
}

// The 17 keys stand in field-number order, from key as 0 to default_opacity as 16. SequenceForm
// uses these values as array elements, so moving a key here breaks it. Whole numbers such as
// "flow":1 also show that a float field takes a JSON integer.
constexpr std::string_view REQUIRED =
    R"("key":"k","name":"n","category":"c","hardness":0.5,"spacing":0.1,"flow":1,"size_min":0.2,)"
    R"("flow_min":0.3,"grain":0,"grain_scale":1,"tilt_size":0,"tilt_flow":0,"roundness":1,)"
    R"("streamline":0,"default_size":10,"max_size":100,"default_opacity":1)";

// Adds the comma and braces itself, so callers pass bare members. A required key repeated in
// extra, such as "hardness":0.7, makes a real duplicate in the object, which DuplicateKeyFails
// counts on.
std::string with_required(std::string_view extra) {
    std::string s = "{" + std::string(REQUIRED);
    if (!extra.empty()) s += "," + std::string(extra);
    return s + "}";
}

std::expected<BrushParams, std::string> read_brush(std::string_view text) {
    return BrushParams::deserialize(parse(text));
}

// The record that REQUIRED must read as, so change both together. Fields not set here keep the
// defaults of BrushParams, and comparing with this record shows that absent optional keys stay at
// them.
BrushParams required_only() {
    BrushParams p;
    p.key = "k", p.name = "n", p.category = "c";
    p.hardness = 0.5f, p.spacing = 0.1f, p.flow = 1, p.size_min = 0.2f, p.flow_min = 0.3f, p.grain = 0;
    p.grain_scale = 1, p.tilt_size = 0, p.tilt_flow = 0, p.roundness = 1, p.streamline = 0;
    p.default_size = 10, p.max_size = 100, p.default_opacity = 1;
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// JSON text

TEST(Json, ParsesNumbersKeepingIntegersApart) {
    // The type is picked from the spelling: a point or an exponent makes a Float, a minus sign an
    // Int, plain digits a UInt. 18446744073709551616 is 2^64, one more than 64 unsigned bits can
    // hold, so it becomes a Float instead of wrapping to 0.
    const Json j = parse(
        R"([0, 2, -1, 2.0, 1e2, 18446744073709551616, -0, "\u00e9\ud83d\ude00\n", 1e-999, 0.000e99999])");
    ASSERT_EQ(j.items.size(), 10u);
    EXPECT_EQ(j.items[8].number, 0.0); // too small rounds to zero
    EXPECT_EQ(j.items[9].number, 0.0);
    EXPECT_EQ(j.items[0].type, Json::Type::UInt);
    EXPECT_EQ(j.items[1].uint, 2u);
    EXPECT_EQ(j.items[2].type, Json::Type::Int);
    EXPECT_EQ(j.items[2].int_, -1);
    EXPECT_EQ(j.items[3].type, Json::Type::Float);
    EXPECT_EQ(j.items[4].type, Json::Type::Float);
    EXPECT_EQ(j.items[5].type, Json::Type::Float); // beyond 64 bits
    EXPECT_EQ(j.items[6].type, Json::Type::Int);
    // U+00E9 becomes two bytes. The surrogates d83d and de00 join into one code point, 0x10000 +
    // 0x3d × 0x400 + 0x200 = 0x1f600, which takes the four bytes f0 9f 98 80.
    EXPECT_EQ(j.items[7].string, "\xc3\xa9\xf0\x9f\x98\x80\n");
}

// The parser keeps repeats so that its callers can decide: deserialize reports a duplicate field,
// read_brush_record lets the later value win. find gives the first match, here 1 and not 3, so it
// is no way to get the later value.
TEST(Json, KeepsDuplicateMembersInOrder) {
    const Json j = parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_EQ(j.members.size(), 3u);
    EXPECT_EQ(j.members[2].key, "b");
    EXPECT_EQ(j.find("b")->uint, 1u);
}

TEST(Json, RejectsMalformedText) {
    // Numbers out of range differ by direction: 1e999 and the long digit run with e9 are errors,
    // while 1e-999 in the test above becomes zero. Strings must be well-formed too: a lone
    // surrogate half, a raw line break, the byte ff and the overlong pair c0 80 are refused.
    for (std::string_view bad :
         {"",
          "[1,]",
          "{\"a\":1,}",
          "[1] x",
          "{'a':1}",
          "[01]",
          "[1.]",
          "[-]",
          "\"\\x\"",
          "\"\\ud800\"",
          "\"\\udc00\"",
          "\"a\nb\"",
          "\"\xff\"",
          "\"\xc0\x80\"",
          "1e999",
          "-1e400",
          "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000e9",
          "tru",
          "[1 2]",
          "{\"a\" 1}",
          "{1:2}",
          "NaN"}) {
        EXPECT_FALSE(brush::parse_json(bad)) << bad;
    }
    const auto e = brush::parse_json("{\n  \"a\": tru }");
    ASSERT_FALSE(e);
    EXPECT_NE(e.error().find("line 2"), std::string::npos) << e.error();
}

TEST(Json, NestingIsBounded) {
    // These two sizes bracket the limit without fixing it: 100 levels must parse, 100000 must fail
    // as an ordinary error. A parser that recursed without a bound could use up the call stack on
    // the second text.
    EXPECT_TRUE(brush::parse_json(std::string(100, '[') + std::string(100, ']')));
    EXPECT_FALSE(brush::parse_json(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(Json, WriterEscapesAndRepairsBytes) {
    // The length 8 counts a, quote, backslash, 01, line break, c3, a9 and ff. The byte ff cannot
    // occur in UTF-8, so the writer puts U+FFFD in its place, bytes ef bf bd. One byte becomes
    // three, which is why the text reads back as 10 bytes.
    Json s = Json::from_string(std::string("a\"\\\x01\n\xc3\xa9\xff", 8));
    EXPECT_EQ(brush::write_json(s), "\"a\\\"\\\\\\u0001\\n\xc3\xa9\xef\xbf\xbd\"");
    // A whole float keeps its .0, so it reads back as a Float and not a UInt. NaN has no JSON
    // spelling and comes out as null, the same text as a real null, so the difference is lost.
    EXPECT_EQ(brush::write_json(Json::array({Json::from_float(1.0), Json::from_float(0.5), Json::from_uint(7),
                                             Json::from_float(NAN), Json::null(), Json::from_bool(false)})),
              "[1.0,0.5,7,null,null,false]");
    // What is written reads back.
    EXPECT_EQ(parse(brush::write_json(s)).string, std::string("a\"\\\x01\n\xc3\xa9\xef\xbf\xbd", 10));
}

TEST(Json, PrettyWriterIndentsTwoSpacesPerLevel) {
    // Empty arrays and objects stay on one line. 0.05f is not exactly 0.05: widened to double it
    // prints as 0.05000000074505806, and reading that text gives the same value again, which the
    // last check depends on.
    const Json v = Json::object({{"a", Json::array({})},
                                 {"b", Json::array({Json::from_uint(1), Json::object({})})},
                                 {"c", Json::object({{"d", Json::from_float(0.05f)}})}});
    EXPECT_EQ(brush::write_json_pretty(v), "{\n  \"a\": [],\n  \"b\": [\n    1,\n    {}\n  ],\n"
                                           "  \"c\": {\n    \"d\": 0.05000000074505806\n  }\n}");
    EXPECT_EQ(parse(brush::write_json_pretty(v)), v);
}

// ---------------------------------------------------------------------------------------------
// Brush record

TEST(BrushRecord, RequiredKeysOnlyGiveDefaults) {
    auto p = read_brush(with_required(""));
    ASSERT_TRUE(p) << p.error();
    // required_only() takes its defaults from the same struct, so a changed default would shift
    // both sides and still pass here. The checks that follow name the values outright and catch
    // that.
    EXPECT_EQ(*p, required_only());
    EXPECT_EQ(p->dilution, 1.0f);
    EXPECT_EQ(p->shape_count, 1u);
    EXPECT_EQ(p->grain_contrast, 1.0f);
    EXPECT_EQ(p->tip, "");
    EXPECT_FALSE(p->dual);
    EXPECT_EQ(p->follow, 0.0f);
}

TEST(BrushRecord, EveryRequiredKeyIsNamedWhenMissing) {
    const Json full = parse(with_required(""));
    for (std::size_t i = 0; i < full.members.size(); ++i) {
        // Starts each round from a fresh copy and drops one member, so a single key is missing and
        // the error must name it. A key that stopped being required would read well and fail the
        // assertion.
        Json j = full;
        const std::string key = j.members[i].key;
        j.members.erase(j.members.begin() + static_cast<std::ptrdiff_t>(i));
        auto p = BrushParams::deserialize(j);
        ASSERT_FALSE(p) << key;
        EXPECT_EQ(p.error(), "missing field `" + key + "`");
    }
}

TEST(BrushRecord, UnknownAndCaseChangedKeysAreSkipped) {
    auto p = read_brush(with_required(R"("Key":"other","KEY":5,"extra":{"deep":[1,2]},"dual ":7)"));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*p, required_only());
    EXPECT_EQ(BrushParams::field_index("key"), 0u);
    EXPECT_EQ(BrushParams::field_index("default_opacity"), 16u);
    EXPECT_EQ(BrushParams::field_index("dual"), 62u);
    // One past the last field number stands for an unknown key: the brush has fields 0 to 62, so
    // 63, and the second tip has 0 to 11, so 12. Code that uses the number as an index has to
    // allow for that value.
    EXPECT_EQ(BrushParams::field_index("Key"), 63u);
    EXPECT_EQ(DualBrush::field_index("mode"), 11u);
    EXPECT_EQ(DualBrush::field_index("key"), 12u);
}

TEST(BrushRecord, DuplicateKeyFails) {
    auto p = read_brush(with_required(R"("hardness":0.7)"));
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "duplicate field `hardness`");
    auto q = read_brush(with_required(R"("dual":{"mode":1,"mode":2})"));
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error(), "duplicate field `mode`");
    // Unknown keys may repeat: they are skipped, not read.
    EXPECT_TRUE(read_brush(with_required(R"("x":1,"x":2)")));
}

TEST(BrushRecord, ValueKinds) {
    struct Case {
        const char* extra;
        const char* error; // empty: reads
    };
    // A u32 goes by spelling, not by value: 2.0 and 2e0 are whole yet refused as floats, and both
    // print as 2.0. -1 and 4294967296 are of the right kind but miss the range 0 to 2^32 - 1,
    // hence "invalid value". 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38. An array for dual is read by position, so [1] fails at the tip, and 13 values are
    // one more than the 12 fields.
    const Case cases[] = {
        {R"("shape_count":2)", ""},
        {R"("shape_count":4294967295)", ""},
        {R"("shape_count":-0)", ""},
        {R"("shape_count":2.0)", "invalid type: floating point `2.0`, expected u32"},
        {R"("shape_count":-1)", "invalid value: integer `-1`, expected u32"},
        {R"("shape_count":4294967296)", "invalid value: integer `4294967296`, expected u32"},
        {R"("shape_count":2e0)", "invalid type: floating point `2.0`, expected u32"},
        {R"("follow":1)", ""},
        {R"("follow":-3)", ""},
        {R"("follow":"1")", "invalid type: string \"1\", expected f32"},
        {R"("follow":null)", "invalid type: null, expected f32"},
        {R"("follow":true)", "invalid type: boolean `true`, expected f32"},
        {R"("follow":1e39)", "invalid value: floating point `1e+39`, expected a finite f32"},
        {R"("flip_x":1)", "invalid type: integer `1`, expected a boolean"},
        {R"("flip_x":true)", ""},
        {R"("tip":null)", "invalid type: null, expected a string"},
        {R"("tip":["a"])", "invalid type: sequence, expected a string"},
        {R"("grain_tip":{})", "invalid type: map, expected a string"},
        {R"("dual":null)", ""},
        {R"("dual":5)", "invalid type: integer `5`, expected struct DualBrush"},
        {R"("dual":[1])", "invalid type: integer `1`, expected a string"},
        {R"("dual":["","",0,0,0,0,0,0,0,0,0,0,0])", "invalid length 13, expected fewer elements in array"},
        {R"("dual":{"mode":1.5})", "invalid type: floating point `1.5`, expected u32"},
    };
    for (const Case& c : cases) {
        auto p = read_brush(with_required(c.extra));
        if (*c.error == 0) {
            EXPECT_TRUE(p) << c.extra << ": " << p.error();
        } else {
            ASSERT_FALSE(p) << c.extra;
            EXPECT_EQ(p.error(), c.error) << c.extra;
        }
    }
    EXPECT_EQ(read_brush(with_required(R"("spacing":1)")).error(), "duplicate field `spacing`");
    auto p = read_brush(with_required(R"("follow":1,"shape_count":2,"angle_offset":0.1)"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->follow, 1.0f);
    EXPECT_EQ(p->shape_count, 2u);
    EXPECT_EQ(p->angle_offset, 0.1f); // nearest float
    auto wrong = BrushParams::deserialize(Json::from_string("x"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "invalid type: string \"x\", expected struct BrushParams");
}

TEST(BrushRecord, DualForms) {
    // An empty object means a second tip with defaults, unlike null or an absent key, which give
    // none. The spacing 0.15 is DualBrush's own default and not the parent's 0.1.
    auto empty = read_brush(with_required(R"("dual":{})"));
    ASSERT_TRUE(empty && empty->dual);
    EXPECT_EQ(*empty->dual, DualBrush{});
    EXPECT_EQ(empty->dual->hardness, 0.5f);
    EXPECT_EQ(empty->dual->spacing, 0.15f);
    EXPECT_EQ(empty->dual->size_ratio, 1.0f);
    EXPECT_EQ(empty->dual->shape_count, 1u);
    EXPECT_EQ(empty->dual->mode, 0u);

    // A short array is enough for the second tip: element 0 is the tip and the 11 fields after it
    // keep their defaults. The brush record is stricter and needs its first 17 elements, as
    // SequenceForm shows.
    auto seq = read_brush(with_required(R"("dual":["builtin:ster"])"));
    ASSERT_TRUE(seq && seq->dual);
    DualBrush want;
    want.tip = "builtin:ster";
    EXPECT_EQ(*seq->dual, want);

    auto none = read_brush(with_required(R"("dual":null)"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->dual);
    auto map = read_brush(with_required(R"("dual":{"tip":"t","mode":3,"size_ratio":2,"other":1})"));
    ASSERT_TRUE(map && map->dual);
    EXPECT_EQ(map->dual->tip, "t");
    EXPECT_EQ(map->dual->mode, 3u);
    EXPECT_EQ(map->dual->size_ratio, 2.0f);

    // The record keeps the number it read; how the tips combine is read from it.
    EXPECT_EQ(brush::dual_mode(*none), std::nullopt);
    EXPECT_EQ(brush::dual_mode(*empty), brush::DualMode::Multiply);
    EXPECT_EQ(brush::dual_mode(*map), brush::DualMode::Threshold);
    // 9 reads as Threshold just as 3 does, but the record is not corrected: the number written
    // back is still 9, so loading and saving leaves it untouched.
    auto past = read_brush(with_required(R"("dual":{"mode":9})"));
    ASSERT_TRUE(past && past->dual);
    EXPECT_EQ(brush::dual_mode(*past), brush::DualMode::Threshold);
    auto again = BrushParams::deserialize(*past->serialize());
    ASSERT_TRUE(again && again->dual);
    EXPECT_EQ(again->dual->mode, 9u);
}

TEST(BrushRecord, SequenceForm) {
    // Member order equals field order in REQUIRED, so the bare values can serve as the sequence.
    // 17 elements are enough and the other 46 fields keep their defaults. With 16 the last
    // required one is missing, and the message then speaks of 63, the full count.
    const Json obj = parse(with_required(""));
    std::vector<Json> items;
    for (const auto& m : obj.members)
        items.push_back(m.value);
    ASSERT_EQ(items.size(), 17u);
    auto p = BrushParams::deserialize(Json::array(items));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*p, required_only());

    std::vector<Json> short_ = items;
    short_.pop_back();
    EXPECT_EQ(BrushParams::deserialize(Json::array(short_)).error(),
              "invalid length 16, expected struct BrushParams with 63 elements");

    // Element i is field i: lay a record's written members out by their field numbers.
    BrushParams rec = *brush::preset_by_key("sketch_pencil");
    rec.dual = DualBrush{};
    rec.dual->mode = 2;
    const Json written = *rec.serialize();
    // The written members come sorted by key, not by field number, so each is put where
    // field_index says. at() throws if a written key is not a field, since 63 lies outside the
    // vector. The second tip is filled in so that element 62 is an object and not null.
    std::vector<Json> all(63);
    for (const auto& m : written.members)
        all.at(BrushParams::field_index(m.key)) = m.value;
    auto back = BrushParams::visit_seq(all);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, rec);
    all.push_back(Json::null());
    EXPECT_EQ(BrushParams::visit_seq(all).error(), "invalid length 64, expected fewer elements in array");
}

TEST(BrushRecord, WriterListsAllKeysSorted) {
    BrushParams p = *brush::preset_by_key("pencil_hb");
    const Json j = *p.serialize();
    ASSERT_EQ(j.type, Json::Type::Object);
    ASSERT_EQ(j.members.size(), 63u);
    for (std::size_t i = 1; i < j.members.size(); ++i)
        EXPECT_LT(j.members[i - 1].key, j.members[i].key);
    const std::string text = brush::write_json(j);
    EXPECT_TRUE(
        text.starts_with(R"({"angle_offset":0.0,"blur":0.0,"category":"Schetsen","count_jitter":0.0,)"))
        << text;
    EXPECT_NE(text.find(R"("streamline":0.10000000149011612,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("shape_count":1,)"), std::string::npos);
    EXPECT_NE(text.find(R"("dual":null,)"), std::string::npos);
    EXPECT_NE(text.find(R"("dye":false,)"), std::string::npos);

    p.dual = DualBrush{};
    // JSON cannot spell NaN or infinity, so both are written as null, and float fields refuse
    // null. Saving such a record raises no error; the loss shows when it is read.
    p.hardness = NAN;
    p.flow = INFINITY;
    const Json k = *p.serialize();
    EXPECT_EQ(k.find("hardness")->type, Json::Type::Null);
    EXPECT_EQ(k.find("flow")->type, Json::Type::Null);
    const Json* d = k.find("dual");
    ASSERT_EQ(d->members.size(), 12u);
    for (std::size_t i = 1; i < d->members.size(); ++i)
        EXPECT_LT(d->members[i - 1].key, d->members[i].key);
    EXPECT_EQ(brush::write_json(*d),
              R"({"grain":0.0,"grain_scale":1.0,"grain_tip":"","hardness":0.5,"jitter_angle":0.0,)"
              R"("jitter_size":0.0,"mode":0,"scatter":0.0,"shape_count":1,"size_ratio":1.0,)"
              R"("spacing":0.15000000596046448,"tip":""})");
    // A non-finite value cannot come back.
    EXPECT_FALSE(BrushParams::deserialize(k));
}

TEST(BrushRecord, EveryPresetRoundTripsThroughText) {
    std::vector<BrushParams> all = brush::builtin_presets();
    // And one record that sets every field away from its default.
    BrushParams odd = all[45];
    odd.key = "odd \"\\ \xe2\x9c\x8f";
    odd.grain_tip = "g";
    odd.pigment = odd.dye = odd.grain_moving = odd.flip_x = odd.flip_y = odd.flip_random = odd.grain_invert =
        true;
    odd.shape_count = 4000000000u;
    odd.speed_size = -0.3f, odd.speed_flow = 1e-30f, odd.count_jitter = 3.4e38f, odd.grain_rotation = -0.0f;
    odd.stamp_hue = 0.1f, odd.tilt_secondary = 1.0f / 3.0f;
    odd.dual = DualBrush{"a", "b", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    all.push_back(odd);
    for (const BrushParams& p : all) {
        const std::string text = brush::write_json(*p.serialize());
        auto back = BrushParams::deserialize(parse(text));
        ASSERT_TRUE(back) << p.key << ": " << back.error();
        EXPECT_EQ(*back, p) << p.key;
        // Comparing records is not enough, as 0.0 == -0.0 holds for floats. Writing again and
        // comparing the text also catches a sign lost while reading.
        EXPECT_EQ(brush::write_json(*back->serialize()), text);
    }
}

TEST(DualBrush, SecondTipRecord) {
    BrushParams parent = *brush::preset_by_key("confetti");
    // Sets up two groups of parent values. size_min, follow, speed_flow and grain_contrast must
    // pass to the second tip's record, while the stamp and tilt colour, random flip, count jitter
    // and end taper must be reset there.
    parent.size_min = 0.3f, parent.follow = 0.7f, parent.speed_flow = 0.5f, parent.grain_contrast = 2;
    parent.stamp_dark = 1, parent.tilt_hue = 1, parent.flip_random = true, parent.count_jitter = 1;
    parent.taper_end = 1;
    // Spacing 0.001 and shape_count 0 are raised to 0.02 and 1; further down 5 and 40 are lowered
    // to 2 and 16. DualBrush has no flow field, so flow and flow_min come out as 1. The parent's
    // dual is dropped, so a second tip cannot ask for a third.
    DualBrush d{"builtin:ster", "g", 0.4f, 3, 0.9f, 0.001f, 0.2f, 0.3f, 0.4f, 2, 0, 2};
    parent.dual = d;
    const BrushParams c = d.to_params(parent);
    EXPECT_EQ(c.key, "confetti#2");
    EXPECT_EQ(c.tip, "builtin:ster");
    EXPECT_EQ(c.grain_tip, "g");
    EXPECT_EQ(c.grain, 0.4f);
    EXPECT_EQ(c.hardness, 0.9f);
    EXPECT_EQ(c.spacing, 0.02f);
    EXPECT_EQ(c.shape_count, 1u);
    EXPECT_EQ(c.scatter, 0.2f);
    EXPECT_EQ(c.flow, 1.0f);
    EXPECT_EQ(c.flow_min, 1.0f);
    EXPECT_EQ(c.jitter_flow, 0.0f);
    EXPECT_EQ(c.count_jitter, 0.0f);
    EXPECT_FALSE(c.flip_random);
    EXPECT_EQ(c.taper_end, 0.0f);
    EXPECT_FALSE(c.has_color_dynamics());
    EXPECT_FALSE(c.dual);
    // The rest is the parent's.
    EXPECT_EQ(c.size_min, 0.3f);
    EXPECT_EQ(c.follow, 0.7f);
    EXPECT_EQ(c.speed_flow, 0.5f);
    EXPECT_EQ(c.grain_contrast, 2.0f);
    EXPECT_EQ(c.jitter_hue, parent.jitter_hue);
    EXPECT_EQ(c.name, parent.name);

    d.spacing = 5, d.shape_count = 40;
    EXPECT_EQ(d.to_params(parent).spacing, 2.0f);
    EXPECT_EQ(d.to_params(parent).shape_count, 16u);
    EXPECT_EQ(d.to_params(BrushParams{}).key, "#2");
}

// ---------------------------------------------------------------------------------------------
// Presets

TEST(Presets, Catalogue) {
    const std::vector<BrushParams> all = brush::builtin_presets();
    ASSERT_EQ(all.size(), 122u);
    EXPECT_EQ(all.front().key, "pencil_hb");
    EXPECT_EQ(all.front().name, "HB-potlood");
    EXPECT_EQ(all.back().key, "pixel");
    EXPECT_EQ(all.back().category, "Basis");
    // The sets drop repeats, so their sizes prove that keys and names are unique among the 122
    // presets. 91 presets name no tip; the other 31 share the 22 names in want_tips.
    std::set<std::string> keys, names, tips;
    int empty_tips = 0;
    for (const BrushParams& p : all) {
        keys.insert(p.key);
        names.insert(p.name);
        if (p.tip.empty())
            ++empty_tips;
        else
            tips.insert(p.tip);
        EXPECT_FALSE(p.dual) << p.key;
        EXPECT_EQ(p.grain_tip, "") << p.key;
        // The tail of the record holds its defaults throughout.
        BrushParams tail = p;
        // Puts the fields that presets set back to their defaults and compares the rest in one go.
        // A field missing from this list must be at its default in the whole catalogue, so a
        // preset that starts to use a late field, such as grain_rotation, fails here until the
        // list is extended. The literals also fix those defaults, for instance 0 for hardness and
        // 1 for dilution.
        BrushParams def;
        tail.key = def.key, tail.name = def.name, tail.category = def.category, tail.tip = def.tip;
        tail.hardness = 0, tail.spacing = 0, tail.flow = 0, tail.size_min = 0, tail.flow_min = 0,
        tail.grain = 0;
        tail.grain_scale = 0, tail.tilt_size = 0, tail.tilt_flow = 0, tail.roundness = 0, tail.streamline = 0;
        tail.default_size = 0, tail.max_size = 0, tail.default_opacity = 0, tail.follow = 0,
        tail.jitter_angle = 0;
        tail.jitter_size = 0, tail.scatter = 0, tail.jitter_flow = 0, tail.wet_edge = 0, tail.wet_mix = 0;
        tail.dilution = 1, tail.angle_offset = 0, tail.taper_start = 0, tail.taper_end = 0,
        tail.jitter_hue = 0;
        tail.jitter_sat = 0, tail.jitter_val = 0, tail.smudge = 0, tail.blur = 0, tail.pigment = false;
        tail.dye = false;
        EXPECT_EQ(tail, def) << p.key;
        if (p.grain == 0) {
            EXPECT_EQ(p.grain_scale, 1.0f) << p.key;
        }
        EXPECT_TRUE(p.roundness >= 0.18f && p.roundness <= 1) << p.key;
    }
    EXPECT_EQ(keys.size(), 122u);
    EXPECT_EQ(names.size(), 122u);
    EXPECT_EQ(empty_tips, 91);
    const std::set<std::string> want_tips{
        "builtin:arcering", "builtin:blad",  "builtin:bloem",  "builtin:borstel", "builtin:glinster",
        "builtin:gras",     "builtin:haar",  "builtin:hart",   "builtin:korrel",  "builtin:krijt",
        "builtin:pastel",   "builtin:plat",  "builtin:raster", "builtin:sneeuw",  "builtin:spetters",
        "builtin:spons",    "builtin:steen", "builtin:ster",   "builtin:vacht",   "builtin:vlek",
        "builtin:waaier",   "builtin:wolk"};
    EXPECT_EQ(tips, want_tips);

    int pigment = 0, dye = 0, wet_edge = 0, tilted = 0;
    for (const BrushParams& p : all) {
        pigment += p.pigment;
        dye += p.dye;
        wet_edge += p.wet_edge > 0;
        tilted += p.tilt_size > 0;
    }
    EXPECT_EQ(pigment, 6);
    EXPECT_EQ(dye, 5);
    EXPECT_EQ(wet_edge, 9);
    EXPECT_EQ(tilted, 19);
}

TEST(Presets, WorkedRecordOfPencilHb) {
    BrushParams want;
    want.key = "pencil_hb", want.name = "HB-potlood", want.category = "Schetsen";
    want.hardness = 0.7f, want.spacing = 0.07f, want.flow = 0.4f, want.size_min = 0.75f,
    want.flow_min = 0.08f;
    want.grain = 0.8f, want.grain_scale = 1, want.tilt_size = 1.2f, want.tilt_flow = 0.4f, want.roundness = 1;
    want.streamline = 0.1f, want.default_size = 3.5f, want.max_size = 24, want.default_opacity = 0.85f;
    EXPECT_EQ(*brush::preset_by_key("pencil_hb"), want);
}

TEST(Presets, ValuesThatFewPresetsSet) {
    const auto get = [](const char* k) { return *brush::preset_by_key(k); };
    EXPECT_EQ(get("highlighter").angle_offset, -1.3089969f);
    EXPECT_EQ(get("marker_chisel").angle_offset, -0.61086524f);
    EXPECT_EQ(get("broad_nib").roundness, 0.18f);
    EXPECT_EQ(get("shade_pencil").tilt_size, 3.0f);
    EXPECT_EQ(get("starry").scatter, 1.5f);
    EXPECT_EQ(get("watercolor_wet").dilution, 0.35f);
    EXPECT_EQ(get("watercolor_wet").wet_mix, 0.45f);
    EXPECT_FALSE(get("watercolor_wet").pigment);
    EXPECT_TRUE(get("palette_knife").pigment);
    EXPECT_TRUE(get("marker_ohuhu_blender").dye);
    EXPECT_EQ(get("sharpen_brush").blur, -1.0f);
    EXPECT_EQ(get("finger_smear").smudge, 0.85f);
    EXPECT_EQ(get("round_pressure").taper_start, 0.3f);
    EXPECT_EQ(get("dabo_ink").taper_end, 0.3f);
    EXPECT_EQ(get("flowers").jitter_hue, 1.0f);
    EXPECT_EQ(get("hair").follow, 1.0f);
    EXPECT_EQ(get("stars").spacing, 1.4f);
    EXPECT_EQ(get("mist").default_size, 300.0f);
    EXPECT_EQ(get("mist").grain_scale, 8.0f);

    // Families that differ in a few values only.
    BrushParams e = get("eraser_hard"), r = get("round_hard");
    EXPECT_EQ(e.default_size, 30.0f);
    e.key = r.key, e.name = r.name, e.default_size = r.default_size;
    EXPECT_EQ(e, r);
    BrushParams es = get("eraser_soft"), rs = get("round_soft");
    EXPECT_EQ(es.hardness, 0.15f);
    EXPECT_EQ(es.flow, 0.4f);
    es.key = rs.key, es.name = rs.name, es.hardness = rs.hardness, es.flow = rs.flow;
    EXPECT_EQ(es, rs);
    BrushParams px = get("pixel");
    px.key = r.key, px.name = r.name, px.spacing = r.spacing, px.default_size = r.default_size;
    px.max_size = r.max_size;
    EXPECT_EQ(px, r);
    BrushParams f1 = get("marker_fine_01"), f5 = get("marker_fine_05");
    f5.key = f1.key, f5.name = f1.name, f5.default_size = f1.default_size, f5.max_size = f1.max_size;
    EXPECT_EQ(f5, f1);
}

TEST(Presets, EveryValueOfEveryPresetIsPinned) {
    // One fingerprint per preset over all of its written keys and values, taken after every
    // value was compared with the catalogue table. A changed number names its preset here.
    struct Pin {
        const char* key;
        uint64_t fingerprint;
    };
    // clang-format off
    const Pin pins[] = {
        {"pencil_hb", 0xbc4883b4443682fcull}, {"pencil_2h", 0xad7672e3b19691f0ull},
        {"pencil_6b", 0xee2f32e4df5ff05cull}, {"sketch_pencil", 0x1db6d8a5b88570acull},
        {"graphite", 0x4ac02d88cc3f1f31ull}, {"shade_pencil", 0xedf3bc6a5033fc18ull},
        {"tech_pencil", 0x7e34cfabdc223ed1ull}, {"hatch_pencil", 0x19ac99ed6e47d4c2ull},
        {"color_pencil", 0x4559a01dcca71f0dull}, {"dabo_ink", 0xf77b06f42dfe99baull},
        {"fineliner", 0x14d1c2c47aab9146ull}, {"tech_pen", 0xf15448bd8ffedd29ull},
        {"studio_pen", 0xa5bf12c8f00334eaull}, {"brush_pen", 0x8617077f92e399a4ull},
        {"dip_pen", 0x493f3b2ee722b543ull}, {"gel_pen", 0x253ac1c7ad852473ull},
        {"fountain_pen", 0xf157e7149d1f7b9aull}, {"dry_ink", 0x87ff4d7d5a08c728ull},
        {"ink_bleed", 0x5d42f41c89c37e94ull}, {"ballpoint", 0x51d797a13ef754a5ull},
        {"felt_tip", 0x1914715df28a72ffull}, {"marker", 0x512cec201e1668afull},
        {"highlighter", 0xebdbc2975e8d1171ull}, {"crayon", 0x574bf2478f429556ull},
        {"oil_pastel", 0x547af8ec79f820dbull}, {"soft_pastel", 0x3727a942286326a3ull},
        {"conte", 0x58b70b7a77d74a5aull}, {"gouache", 0x5a2a6b2adca0e512ull},
        {"oil", 0x186e7703b744c94aull}, {"acrylic", 0x4e23a9fad47ab948ull},
        {"blend_paint", 0x42490b1d01f30c42ull}, {"flat_brush", 0x4ad8387e87c76689ull},
        {"fan_brush", 0x85da3f5fdd11d184ull}, {"bristle", 0x15fac64cfd5d2e90ull},
        {"dry_brush", 0x2ffbbab231f7ec01ull}, {"palette_knife", 0xcd61a754abd42519ull},
        {"tempera", 0x990b0877858064c0ull}, {"watercolor", 0x05a73873be44c0b6ull},
        {"watercolor_wet", 0x22c7a449ca879746ull}, {"water_brush", 0x3f533a5409a9e665ull},
        {"wash", 0xcd45f2573d4808d7ull}, {"wet_blot", 0xd34f4e7db8e7ca89ull},
        {"bloom", 0xc450aba5756822cfull}, {"glaze", 0xe387b5d894fd26c9ull},
        {"wc_pencil", 0x2da98ff318918a64ull}, {"wc_spatter", 0xfb307fee32e4568full},
        {"ink_wash", 0xaee3e35219871e30ull}, {"air_soft", 0x8bca825de405d518ull},
        {"air_medium", 0x1d7d325e451e6cffull}, {"air_hard", 0x31cf53265ba21b27ull},
        {"spray_fine", 0xa94b3bd12167ae2bull}, {"spray_coarse", 0xbc7d535477330efaull},
        {"mist", 0xcc7209565c30fa9aull}, {"charcoal", 0x63e299012c8a0f9full},
        {"willow", 0x295073ae042f1b2bull}, {"compressed", 0x2df62bf7806d3d0eull},
        {"charcoal_block", 0xdc040aae518dd6acull}, {"chalk", 0xb21c0f8966886695ull},
        {"sidewalk_chalk", 0x57fe6d9b44062c8cull}, {"broad_nib", 0xc11f5fd594492e95ull},
        {"script", 0xb5553ec1afbf8692ull}, {"monoline", 0xb1fe9e6d2c0431cbull},
        {"lettering_brush", 0xda9a7565c6d37380ull}, {"chalk_lettering", 0xbf6c8d6563278ecbull},
        {"sponge", 0x2125bcda717273a4ull}, {"spatter", 0xf2aeeac0a6efa477ull},
        {"stone", 0xdbfba021e9eefa4cull}, {"halftone", 0xd5f8974fecf91d1dull},
        {"noise", 0x94044255b4f65450ull}, {"canvas_tex", 0x7b2b9392ce134762ull},
        {"crosshatch", 0x9d2b9787b146fd19ull}, {"leaves", 0x64e08b804cde1afaull},
        {"grass", 0x81c09616f99a5159ull}, {"clouds", 0xf0b63414013d9551ull},
        {"snow", 0xc873d99b063f3218ull}, {"fur", 0x6f7f160560c42ef7ull},
        {"hair", 0xcfc5b6bb702f5a6aull}, {"starry", 0x22dfa7bcfa90ac21ull},
        {"bark", 0xd5656fcc9245d86full}, {"stars", 0xc0002815b7e7b641ull},
        {"hearts", 0x23a98a77b3a5eb48ull}, {"flowers", 0x24f4577c2bdb55b0ull},
        {"glitter", 0x5ed3e6f0dd98fbf9ull}, {"confetti", 0xb465b854f07a8e35ull},
        {"chalk_kids", 0x525da61038c4a153ull}, {"marker_fine_01", 0x7bd384253f00ab86ull},
        {"marker_fine_03", 0xbacdae7b53ee3226ull}, {"marker_fine_05", 0xf2d3f97505fd6c87ull},
        {"marker_felt_fine", 0xeaaa08bf45015d48ull}, {"marker_felt_round", 0x150f4a75354be641ull},
        {"marker_felt_broad", 0xcb2ac1d7c39781c7ull}, {"marker_brush", 0x2c9805f609c44783ull},
        {"marker_brush_soft", 0x91784657d4a08e6aull}, {"marker_chisel", 0x9c8d480f0f1c5e3dull},
        {"marker_chisel_broad", 0xf1770b0dabac5adaull}, {"marker_alcohol", 0x70e0c41564ff4c1bull},
        {"marker_alcohol_light", 0x2f8c61ba41cf0c7eull}, {"marker_ohuhu", 0x2fbbb58e9f6d20d9ull},
        {"marker_ohuhu_brush", 0xf5a34661426c42c5ull}, {"marker_ohuhu_blender", 0xc8818dfd9e603c04ull},
        {"marker_highlight_chisel", 0x0c71e50e4d0e2a59ull}, {"marker_paint", 0x8cdd5e08fba0d280ull},
        {"marker_dry", 0x1906ce5e710213afull}, {"marker_glitter", 0x131f8b7b44ed4600ull},
        {"round_hard", 0xcb4a4687fbdae881ull}, {"round_soft", 0x1e038ebfdfa737e0ull},
        {"round_pressure", 0xb03c29f56f15a053ull}, {"smudge_pen", 0xc302e3b22276eed8ull},
        {"smear", 0x4f23cafb62301c38ull}, {"smudge_fine", 0xbcdbfbc53bc3a86dull},
        {"smudge_soft", 0xe443ac648bc169bcull}, {"smudge_bristle", 0xc883e4f02e091a76ull},
        {"blender", 0x9bd0de951ad57ed8ull}, {"finger_paint", 0x6353859def000378ull},
        {"finger_paint_thick", 0x76c271db49bd98a1ull}, {"finger_smear", 0xacedd03cbca061bcull},
        {"blur_brush", 0x2ab7e0939f845a9cull}, {"sharpen_brush", 0xf4cc300acff49fc4ull},
        {"airbrush_hard", 0x9e040c1a57aa13faull}, {"eraser_hard", 0x58d25f423358d92eull},
        {"eraser_soft", 0xed63eae2232623dcull}, {"pixel", 0x2122239ced454347ull}
    };
    // clang-format on
    const std::vector<BrushParams> all = brush::builtin_presets();
    // Equal lengths keep pins[i] in range. The rows follow catalogue order and the key is checked
    // at each index, so a preset inserted in the middle needs its row at the same place.
    ASSERT_EQ(all.size(), std::size(pins));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Json j = *all[i].serialize();
        // The hash runs on through h, key bytes first and then the value's JSON text, in sorted
        // key order. A pin therefore depends on the set of keys and on how floats are printed as
        // well as on the values: adding a field to the record changes all 122 pins though no
        // preset changed.
        uint64_t h = hash::FNV64_OFFSET;
        for (const auto& m : j.members) {
            h = hash::fnv1a64(m.key, h);
            h = hash::fnv1a64(brush::write_json(m.value), h);
        }
        EXPECT_EQ(all[i].key, pins[i].key) << i;
        EXPECT_EQ(h, pins[i].fingerprint) << pins[i].key;
    }
}

TEST(Presets, Categories) {
    const std::vector<std::string> want{"Schetsen", "Inkt",           "Tekenen",   "Schilderen",
                                        "Aquarel",  "Airbrush",       "Houtskool", "Kalligrafie",
                                        "Textuur",  "Natuur",         "Pret",      "Markers",
                                        "Basis",    "Vegen & mengen", "Vingerverf"};
    EXPECT_EQ(brush::preset_categories(), want);
    std::vector<int> counts(want.size());
    for (const BrushParams& p : brush::builtin_presets())
        counts[std::find(want.begin(), want.end(), p.category) - want.begin()]++;
    EXPECT_EQ(counts, (std::vector<int>{9, 10, 8, 10, 10, 6, 6, 5, 7, 8, 6, 19, 7, 8, 3}));
    EXPECT_EQ(brush::builtin_presets()[116].key, "blur_brush");
    EXPECT_EQ(brush::builtin_presets()[116].category, "Vegen & mengen");
}

TEST(Presets, LookupIsExact) {
    auto ink = brush::preset_by_key("dabo_ink");
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->name, "Dabo-inkt");
    EXPECT_EQ(ink->category, "Inkt");
    for (const char* k : {"PENCIL_HB", " pencil_hb", "pencil", "", "pencil_hb "})
        EXPECT_FALSE(brush::preset_by_key(k)) << k;
    auto a = brush::preset_by_key("round_hard");
    a->hardness = 0;
    a->name = "x";
    EXPECT_EQ(brush::preset_by_key("round_hard")->hardness, 1.0f);
    EXPECT_EQ(brush::preset_by_key("round_hard")->name, "Rond hard");
}

// ---------------------------------------------------------------------------------------------
// Stroker

namespace {

BrushParams round_hard() {
    return *brush::preset_by_key("round_hard");
}

// Does not take over the brush's streamline: the settings have their own, and tests that want the
// preset's smoothing assign it themselves. Radius is half of size, so size 40 gives dabs of radius
// 20 at full pressure. The seed is fixed so that runs repeat.
StrokeSettings settings_for(const BrushParams& b, float size, uint32_t seed = 42) {
    StrokeSettings s;
    s.brush = b;
    s.size = size;
    s.seed = seed;
    return s;
}

// t is in milliseconds. The last two values are tilt and azimuth, both zero here; the hash tests
// build their points directly to vary them.
StrokePoint pt(float x, float y, double t, float pressure = 1.0f) {
    return {x, y, t, pressure, 0.0f, 0.0f};
}

std::vector<Dab> stroke(Stroker& s, std::initializer_list<StrokePoint> pts, bool finish = true) {
    for (const StrokePoint& p : pts)
        s.add_point(p);
    if (finish) s.finish();
    return s.take_dabs();
}

// Compares bits, which is stricter than ==: 0.0 and -0.0 count as different. It needs a Dab
// without padding, as padding bytes would have no fixed value.
bool same_bytes(const std::vector<Dab>& a, const std::vector<Dab>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Dab)) == 0;
}

} // namespace

TEST(Stroker, FirstPointMakesOneDabUnlessTheBrushFollows) {
    Stroker s(settings_for(round_hard(), 40));
    s.add_point(pt(5, 6, 0));
    ASSERT_EQ(s.dabs.size(), 1u);
    EXPECT_EQ(s.dabs[0], (Dab{5, 6, 20, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    // Radius 20 plus a margin of one pixel at the low edges and two at the high ones: 5 - 20 - 1 =
    // -16 and 5 + 20 + 2 = 27 in x, 6 - 20 - 1 = -15 and 6 + 20 + 2 = 28 in y.
    EXPECT_EQ(s.dirty, (IRect{-16, -15, 27, 28}));
    for (float follow : {0.5f, 1.0f}) {
        BrushParams b = round_hard();
        b.follow = follow;
        Stroker f(settings_for(b, 40));
        f.add_point(pt(5, 6, 0));
        EXPECT_TRUE(f.dabs.empty()) << follow;
    }
}

// A dab's rectangle saturates at the i32 range: one beyond 2^31 and a broken one touch no
// pixel, and the next dab's rectangle takes the place of theirs.
TEST(Stroker, FarOffAndBrokenDabsBoundWhatTheyTouch) {
    // At 1.5e9 neighbouring floats are 128 apart, so adding or taking away the radius 20 rounds
    // back to 1.5e9 and just the integer margins remain: 1500000000 - 1 and 1500000000 + 2. At 3e9
    // both edges land on the i32 limit, which leaves nothing between them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const IRect near{-16, -15, 27, 28};
    const struct {
        float x, y;
        std::optional<IRect> dirty; // none: an empty rectangle
    } cases[] = {
        {1.5e9f, 6, IRect{1499999999, -15, 1500000002, 28}},
        {-1.5e9f, 6, IRect{-1500000001, -15, -1499999998, 28}},
        {3e9f, 6, std::nullopt},
        {6, -3e9f, std::nullopt},
        {nan, 6, std::nullopt},
    };
    for (const auto& c : cases) {
        Stroker s(settings_for(round_hard(), 40));
        s.add_point(pt(c.x, c.y, 0));
        ASSERT_EQ(s.dabs.size(), 1u);
        if (c.dirty)
            EXPECT_EQ(s.dirty, *c.dirty) << c.x << " " << c.y;
        else
            EXPECT_TRUE(s.dirty.is_empty()) << c.x << " " << c.y;
        s.emit_dab({5, 6, 1, 0, 0});
        EXPECT_EQ(s.dirty, c.dirty ? IRect::union_(*c.dirty, near) : near) << c.x << " " << c.y;
    }
}

TEST(Stroker, SpacingFollowsTheDabSize) {
    struct Case {
        float spacing, size, pressure, size_min, end, step;
    };
    const Case cases[] = {
        {0.05f, 40, 1, 1, 21, 2.0f},    // 2 × 20 × 0.05
        {0.5f, 10, 0.5f, 0, 31, 2.5f},  // radius 2.5 at half pressure
        {0.0f, 40, 1, 1, 3.1f, 0.3f},   // the floor of the step
        {1.0f, 0.1f, 1, 1, 3.1f, 0.7f}, // sizes below 0.5 count as 0.5
    };
    // The step is twice the dab radius times spacing, but at least 0.3. Size 40 with spacing 0.05
    // gives 2, so a line of 21 has floor(21 / 2) + 1 = 11 dabs, counting the one at 0. In the last
    // case size counts as 0.5, the radius 0.25 is raised to its floor of 0.35, and 2 × 0.35 × 1 =
    // 0.7.
    for (const Case& c : cases) {
        BrushParams b = round_hard();
        b.spacing = c.spacing;
        b.size_min = c.size_min;
        Stroker s(settings_for(b, c.size));
        // The point in the middle splits the line, so the distance left over from the first
        // segment must carry into the second. The ends are not multiples of the step, which keeps
        // the expected count clear of rounding.
        const auto d = stroke(
            s, {pt(0, 0, 0, c.pressure), pt(c.end / 2, 0, 8, c.pressure), pt(c.end, 0, 16, c.pressure)},
            false);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d[0].x, 0.0f);
        EXPECT_EQ(d.size(), static_cast<std::size_t>(std::floor(c.end / c.step)) + 1) << c.spacing;
        for (std::size_t i = 1; i < d.size(); ++i)
            EXPECT_NEAR(d[i].x - d[i - 1].x, c.step, 1e-4) << c.spacing;
        EXPECT_NEAR(s.spacing_carry, c.end - d.back().x, 1e-4);
    }
}

TEST(Stroker, RepeatedPointLeavesTheCarry) {
    Stroker s(settings_for(round_hard(), 40));
    // With a step of 2, dabs fall at 0 and 2 and leave 1 of the 3 pixels as carry. A repeated
    // point has length 0 and must neither place a dab nor clear that carry.
    stroke(s, {pt(0, 0, 0), pt(3, 0, 10)}, false);
    const float carry = s.spacing_carry;
    EXPECT_EQ(carry, 1.0f);
    s.add_point(pt(3, 0, 20));
    EXPECT_TRUE(s.dabs.empty());
    EXPECT_EQ(s.spacing_carry, carry);

    // A lagging smoothed point still moves toward a repeated point.
    StrokeSettings st = settings_for(round_hard(), 40);
    st.streamline = 1;
    Stroker m(st);
    stroke(m, {pt(0, 0, 0), pt(50, 0, 16)}, false);
    const float before = m.smoothed.x;
    m.add_point(pt(50, 0, 32));
    EXPECT_GT(m.smoothed.x, before);
    EXPECT_FALSE(m.dabs.empty());
}

TEST(Stroker, PressureSources) {
    BrushParams b = round_hard();
    // With size_min 0 the radius is proportional to pressure, so the radii below read as 20 times
    // the pressure in use. no_pressure has to give full size although the pen reports 0 and 0.1.
    b.size_min = 0;
    StrokeSettings mouse = settings_for(b, 40);
    mouse.no_pressure = true;
    Stroker m(mouse);
    for (const Dab& d : stroke(m, {pt(0, 0, 0, 0.0f), pt(50, 0, 500, 0.1f)}))
        EXPECT_EQ(d.radius, 20.0f);

    // Pressure made from speed starts at 0.85, giving 0.85 × 20 = 17 for the first dab. After that
    // the pen goes 2000 pixels in 40 ms, 50 per ms, and the value falls toward 0.06 without
    // passing it, hence the pair of checks.
    mouse.pressure_from_speed = true;
    Stroker sp(mouse);
    sp.add_point(pt(0, 0, 0, 0.0f));
    EXPECT_FLOAT_EQ(sp.dabs[0].radius, 0.85f * 20.0f);
    for (int i = 1; i <= 20; ++i)
        sp.add_point(pt(static_cast<float>(i) * 2000.0f, 0, i * 40.0, 0.0f));
    EXPECT_NEAR(sp.sim_pressure, 0.06f, 1e-4); // fast movement: down to the floor
    EXPECT_GE(sp.sim_pressure, 0.06f);

    // Gamma is an exponent: 0.5 squared is 0.25, so the radius is 5. With the curve on and flat at
    // 1, pressure 0.1 maps to 1, and gamma leaves 1 as it is, so the dab has full size.
    StrokeSettings gamma = settings_for(b, 40);
    gamma.pressure_gamma = 2;
    Stroker g(gamma);
    g.add_point(pt(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(g.dabs[0].radius, 0.25f * 20.0f);
    gamma.curve_enabled = true;
    gamma.curve.y = {1, 1, 1, 1, 1};
    Stroker c(gamma);
    c.add_point(pt(0, 0, 0, 0.1f));
    EXPECT_EQ(c.dabs[0].radius, 20.0f);
}

TEST(PressureCurve, Interpolation) {
    PressureCurve id;
    PressureCurve ones{{1, 1, 1, 1, 1}};
    PressureCurve steep{{0, 0.05f, 0.9f, 0.95f, 1}};
    PressureCurve wild{{-1, 2, 0.2f, 0.3f, 5}}; // clamped to 0..1 first
    float prev = 0;
    for (int i = 0; i <= 100; ++i) {
        const float x = static_cast<float>(i) / 100.0f;
        EXPECT_NEAR(id.apply(x), x, 1e-6) << x;
        EXPECT_EQ(ones.apply(x), 1.0f);
        const float s = steep.apply(x);
        EXPECT_GE(s, prev - 1e-6f) << x; // monotone: no overshoot between the points
        prev = s;
        EXPECT_GE(wild.apply(x), 0.0f);
        EXPECT_LE(wild.apply(x), 1.0f);
    }
    EXPECT_EQ(steep.apply(0.5f), 0.9f);
    EXPECT_EQ(id.apply(-3), 0.0f);
    EXPECT_EQ(id.apply(7), 1.0f);
    EXPECT_EQ(id.apply(NAN), 0.0f);
}

TEST(Stroker, SmoothingLagsAndFinishCatchesUp) {
    StrokeSettings st = settings_for(round_hard(), 10);
    st.streamline = 1;
    Stroker s(st);
    s.add_point(pt(0, 0, 0, 1.0f));
    s.add_point(pt(100, 0, 16, 0.2f));
    // At streamline 1 the smoothed point closes in with a time constant of 70 ms. After 16 ms it
    // has covered 1 - exp(-16 / 70) = 0.204 of the way to 100, so it is at 20.4 and lags by almost
    // 80 pixels.
    EXPECT_NEAR(s.smoothed.x, 100.0f * (1.0f - std::exp(-16.0f / 70.0f)), 1e-3);
    EXPECT_NEAR(s.smoothed.x, 20.4f, 0.05);
    // finish moves the position to the last raw point but keeps the smoothed pressure. Raw
    // pressure had already dropped to 0.2, and taking it over would end the stroke with a sudden
    // change.
    const float p = s.smoothed.pressure;
    s.take_dabs();
    s.finish();
    ASSERT_FALSE(s.dabs.empty());
    EXPECT_EQ(s.smoothed.x, 100.0f);
    EXPECT_EQ(s.smoothed.pressure, p);
    EXPECT_NEAR(s.dabs.back().x, 100.0f, 0.5f);
    const std::size_t n = s.dabs.size();
    s.finish();
    EXPECT_EQ(s.dabs.size(), n);

    StrokeSettings none = settings_for(round_hard(), 10);
    Stroker z(none);
    z.add_point(pt(0, 0, 0));
    z.add_point(pt(7, 3, 16));
    EXPECT_EQ(z.smoothed.x, 7.0f);
    EXPECT_EQ(z.smoothed.y, 3.0f);
}

TEST(Stroker, DabSteps) {
    BrushParams b = round_hard();
    // Roundness 0.01 is raised to 0.08. The 3 shapes of a step are 3 separate dabs on the same
    // spot, alike because no jitter is set, and dab_counter goes up by one for each of them.
    b.roundness = 0.01f;
    b.shape_count = 3;
    Stroker s(settings_for(b, 40));
    s.add_point(pt(1, 2, 0));
    ASSERT_EQ(s.dabs.size(), 3u);
    EXPECT_EQ(s.dab_counter, 3u);
    EXPECT_EQ(s.dabs[0], s.dabs[1]);
    EXPECT_EQ(s.dabs[1], s.dabs[2]);
    EXPECT_EQ(s.dabs[0].roundness, 0.08f);
    EXPECT_EQ(s.dabs[0].weight, 0.0f);
    EXPECT_EQ(s.dabs[0].flip, 0.0f);
    for (auto [count, want] : {std::pair{0u, 1u}, {1u, 1u}, {16u, 16u}, {100u, 16u}}) {
        b.shape_count = count;
        Stroker c(settings_for(b, 40));
        c.add_point(pt(0, 0, 0));
        EXPECT_EQ(c.dabs.size(), want) << count;
    }
    // Count jitter takes away up to the whole count but leaves one.
    b.shape_count = 8;
    b.count_jitter = 1;
    Stroker j(settings_for(b, 40, 7));
    j.add_point(pt(0, 0, 0));
    // Repeats the stroker's own draw: seed 7, counter 0 for the first step, the COUNT key. A draw
    // of 0.5 would take 4 of the 8 away and leave 4; max keeps at least one.
    const float u = brush::dab_random(7, 0, brush::draw_key::COUNT);
    EXPECT_EQ(j.dabs.size(), std::max<std::size_t>(8 - static_cast<std::size_t>(std::floor(u * 8)), 1));
}

TEST(Stroker, FastStrokeShrinksSmallDabsToTheFloor) {
    BrushParams b = round_hard();
    b.speed_size = 1;
    b.speed_flow = -0.5f;
    // Size 2.6667 starts at radius 1.33, and 1000 pixels in 1 ms is fast enough to bring it down
    // to the 0.35 floor. The negative speed_flow raises flow to 1.5, and the small-dab factor then
    // gives 0.525. Capping flow at 1 before that factor would give 0.35 instead.
    Stroker s(settings_for(b, 2.6667f));
    s.add_point(pt(0, 0, 0));
    s.add_point(pt(1000, 0, 1));
    ASSERT_GT(s.speed, 3.0f);
    const Dab& d = s.dabs.back();
    EXPECT_EQ(d.radius, 0.35f);
    // 1.5 from the speed, then small dabs are fainter: × max(0.2, 0.35).
    EXPECT_FLOAT_EQ(d.flow, 0.35f * 1.5f);
}

TEST(Stroker, EndTaperHoldsTheLastThirtyPixels) {
    BrushParams b = round_hard();
    // The taper reaches 60 pixels times taper_end, here 30. A dab is held while it lies within
    // that distance of the current end, since its final size depends on where the stroke stops. So
    // the very first dab is held too, and at length 100 the dabs before 70 are released.
    b.taper_end = 0.5f;
    Stroker s(settings_for(b, 10));
    s.add_point(pt(0, 0, 0));
    EXPECT_TRUE(s.dabs.empty());
    s.add_point(pt(100, 0, 100));
    ASSERT_FALSE(s.dabs.empty());
    EXPECT_EQ(s.path_length, 100.0f);
    for (const Dab& d : s.dabs)
        EXPECT_LT(d.x, 70.0f);
    EXPECT_GE(s.dabs.back().x, 69.5f);
    for (const HeldDab& h : s.held)
        EXPECT_GE(h.path_length, 70.0f);
    const std::size_t released = s.dabs.size();
    // Must give exactly the dabs that finish would release if the stroke ended now, so the preview
    // is taken first and compared with the tail of the real output.
    const std::vector<Dab> preview = s.preview_end();
    s.finish();
    const std::vector<Dab> all = s.take_dabs();
    ASSERT_EQ(all.size(), released + preview.size());
    EXPECT_TRUE(
        std::equal(preview.begin(), preview.end(), all.begin() + static_cast<std::ptrdiff_t>(released)));
    const Dab& end = all.back();
    EXPECT_EQ(end.x, 100.0f);
    // At the end itself the fade factor is 0.15: radius 5 × 0.15 = 0.75, and flow 0.5 × 0.15 + 0.5
    // = 0.575. Flow drops by half as much as size.
    EXPECT_FLOAT_EQ(end.radius, 5.0f * 0.15f);
    EXPECT_FLOAT_EQ(end.flow, 0.575f);
    EXPECT_EQ(all[released].radius, 5.0f); // 30 px or more behind the end
    for (std::size_t i = released + 1; i < all.size(); ++i)
        EXPECT_LE(all[i].radius, all[i - 1].radius);

    // A tiny brush never shrinks below the floor.
    Stroker t(settings_for(b, 0.5f));
    for (const Dab& d : stroke(t, {pt(0, 0, 0), pt(10, 0, 10)}))
        EXPECT_GE(d.radius, 0.35f);
}

TEST(Stroker, EndTaperCurveIsExactInFloat) {
    // The fade squares g before scaling by (3 - 2g); multiplying by g twice rounds differently
    // for many of these dabs.
    BrushParams b = round_hard();
    b.taper_end = 1;
    Stroker s(settings_for(b, 10));
    stroke(s, {pt(0, 0, 0), pt(100, 0, 100)}, false);
    // Copied before finish, which releases these dabs with the fade applied. A held dab carries
    // its unfaded radius and flow and its place along the path, which the formula below starts
    // from. take_dabs then clears the dabs already released, so out lines up with held index by
    // index.
    const std::vector<HeldDab> held(s.held.begin(), s.held.end());
    ASSERT_GT(held.size(), 100u);
    const float end = s.path_length;
    s.take_dabs();
    s.finish();
    const std::vector<Dab> out = s.take_dabs();
    ASSERT_EQ(out.size(), held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        // For a dab 30 pixels before the end: g = 0.5, gg = 0.25, f = 2 × 0.25 × 0.85 + 0.15 =
        // 0.575, so radius 5 becomes 2.875 and flow is multiplied by 0.7875. Keep the order of the
        // operations, as the results are compared exactly.
        const float g = std::clamp((end - held[i].path_length) / 60.0f, 0.0f, 1.0f);
        const float gg = g * g;
        const float f = (3.0f - 2.0f * g) * gg * 0.85f + 0.15f;
        EXPECT_EQ(out[i].radius, std::max(held[i].dab.radius * f, 0.35f)) << i;
        EXPECT_EQ(out[i].flow, held[i].dab.flow * (0.5f * f + 0.5f)) << i;
    }
}

TEST(Stroker, StartTaperFadesIn) {
    BrushParams b = round_hard();
    b.taper_start = 1;
    Stroker s(settings_for(b, 10));
    const auto d = stroke(s, {pt(0, 0, 0), pt(100, 0, 100)});
    // The start uses the same factors as the end: 0.15 at the first dab, and full size from 60
    // pixels on. Here the distance already walked is known when a dab is drawn, so nothing has to
    // wait for the end of the stroke.
    EXPECT_FLOAT_EQ(d[0].radius, 0.75f);
    EXPECT_FLOAT_EQ(d[0].flow, 0.575f);
    for (const Dab& x : d) {
        if (x.x >= 60.0f) {
            EXPECT_EQ(x.radius, 5.0f);
            EXPECT_EQ(x.flow, 1.0f);
        } else if (x.x > 0.0f) {
            EXPECT_LT(x.radius, 5.0f);
        }
    }
}

TEST(Stroker, PreviewLeavesTheStrokerAlone) {
    Stroker plain(settings_for(round_hard(), 10));
    const StrokePoint early[] = {pt(1, 1, 1)};
    EXPECT_TRUE(plain.preview_end(early).empty()); // nothing drawn yet
    stroke(plain, {pt(0, 0, 0), pt(10, 0, 10)}, false);
    EXPECT_TRUE(plain.preview_end().empty());
    const StrokePoint extra[] = {pt(20, 0, 20)};
    EXPECT_FALSE(plain.preview_end(extra).empty());

    BrushParams b = round_hard();
    b.taper_end = 1;
    b.dual = DualBrush{};
    Stroker s(settings_for(b, 10));
    s.add_point(pt(0, 0, 0));
    s.add_point(pt(40, 5, 30));
    // A full copy to compare with, second tip included. If clone shared the second tip with s, the
    // last check would compare it with itself and prove nothing. The end taper keeps dabs held, so
    // the preview has real work to do.
    const Stroker before = s.clone();
    const auto first = s.preview_end();
    const auto second = s.preview_end();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(same_bytes(first, second));
    EXPECT_TRUE(same_bytes(s.dabs, before.dabs));
    EXPECT_EQ(s.held.size(), before.held.size());
    EXPECT_EQ(s.dab_counter, before.dab_counter);
    EXPECT_EQ(s.path_length, before.path_length);
    EXPECT_EQ(s.spacing_carry, before.spacing_carry);
    EXPECT_TRUE(same_bytes(s.second_tip->dabs, before.second_tip->dabs));
}

TEST(Stroker, SecondTip) {
    BrushParams b = round_hard();
    DualBrush d;
    // The size ratio is held within 0.1 to 4: size 10 × 4 = 40 here, and 10 × 0.1 = 1 for the
    // ratio 0.01 at the end.
    d.size_ratio = 10;
    d.jitter_size = 0.5f;
    d.spacing = 0.3f;
    b.dual = d;
    b.jitter_size = 0.5f;
    Stroker s(settings_for(b, 10, 1234));
    ASSERT_TRUE(s.second_tip);
    EXPECT_EQ(s.second_tip->settings.size, 40.0f);
    // The second tip gets its own seed, made from the stroke's by XOR. With one seed both tips
    // would draw the same jitter in step, so large dabs of one would go with large dabs of the
    // other.
    EXPECT_EQ(s.second_tip->settings.seed, 1234u ^ 0x5bd1e995u);
    EXPECT_EQ(s.second_tip->settings.brush.key, "round_hard#2");
    EXPECT_FALSE(s.second_tip->second_tip);
    s.add_point(pt(0, 0, 0));
    ASSERT_EQ(s.dabs.size(), 1u);
    ASSERT_EQ(s.second_tip->dabs.size(), 1u);
    // Same jitter share would give the same proportion: the sequences differ.
    EXPECT_NE(s.dabs[0].radius / 5.0f, s.second_tip->dabs[0].radius / 20.0f);
    s.add_point(pt(100, 0, 50));
    s.finish();
    EXPECT_GT(s.second_tip->dabs.size(), 5u);
    // The second tip walks the same path at its own spacing. One step is 2 × 20 × 0.3 = 12, so its
    // last dab may stay up to 12 short of the end.
    EXPECT_NEAR(s.second_tip->dabs.back().x, 100.0f, 12.0f);

    d.size_ratio = 0.01f;
    b.dual = d;
    EXPECT_FLOAT_EQ(Stroker(settings_for(b, 10)).second_tip->settings.size, 1.0f);
}

TEST(Stroker, RandomDraws) {
    struct Case {
        uint32_t seed;
        uint64_t counter;
        uint32_t key;
        float want;
    };
    // Hex floats name exact bits; the first value is about 0.56. The number comes from seed,
    // counter and key, so a dab can get the same draw in a preview as in the stroke itself. In the
    // third case the counter is past 2^32 and counts as 3.
    const Case cases[] = {
        {0, 0, brush::draw_key::COUNT, 0x1.1ea4fcp-1f},
        {12345, 7, brush::draw_key::ANGLE, 0x1.734ae6p-4f},
        {0xdeadbeef, (uint64_t{1} << 32) + 3, brush::draw_key::SCATTER_DIR, 0x1.23c6e2p-6f},
        {1, 3, brush::draw_key::FLIP_V, 0x1.c281dp-2f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brush::dab_random(c.seed, c.counter, c.key), c.want) << c.seed;
    // The counter only counts modulo 2^32.
    EXPECT_EQ(brush::dab_random(9, 5, brush::draw_key::HUE),
              brush::dab_random(9, (uint64_t{1} << 32) + 5, brush::draw_key::HUE));
}

namespace {

BrushParams everything() {
    BrushParams b = *brush::preset_by_key("confetti");
    b.shape_count = 4;
    b.count_jitter = 0.5f;
    b.flip_random = true;
    b.follow = 0.3f;
    b.taper_start = 0.2f;
    b.taper_end = 0.2f;
    b.speed_size = 0.5f;
    b.stamp_hue = 1, b.stamp_sat = 0.5f, b.stamp_light = 0.3f, b.stamp_dark = 0.3f, b.stamp_secondary = 0.5f;
    b.tilt_bright = 0.2f, b.pressure_sat = 0.1f;
    DualBrush d;
    d.scatter = 0.5f;
    d.jitter_angle = 1;
    d.shape_count = 2;
    b.dual = d;
    return b;
}

std::pair<std::vector<Dab>, std::vector<Dab>> run_everything(uint32_t seed) {
    StrokeSettings st = settings_for(everything(), 30, seed);
    st.streamline = 0.4f;
    st.color = {0.8f, 0.3f, 0.1f};
    st.secondary_color = {0.1f, 0.2f, 0.9f};
    Stroker s(st);
    std::vector<Dab> out, second;
    // The pen goes around an ellipse centred at (200, 200) with radii 150 and 90, one point every
    // 7 ms, while pressure, tilt and azimuth change. Previews are collected between the real dabs,
    // so they too must repeat exactly.
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(i) * 0.05f;
        s.add_point({200 + 150 * std::cos(a), 200 + 90 * std::sin(a), i * 7.0, 0.5f + 0.5f * std::sin(a * 3),
                     0.3f + 0.2f * std::cos(a), a});
        auto d = s.take_dabs();
        out.insert(out.end(), d.begin(), d.end());
        auto p = s.preview_end();
        out.insert(out.end(), p.begin(), p.end());
    }
    s.finish();
    auto d = s.take_dabs();
    out.insert(out.end(), d.begin(), d.end());
    second = s.second_tip->take_dabs();
    return {out, second};
}

} // namespace

TEST(Stroker, SameSeedSameDabsBitForBit) {
    const auto a = run_everything(99);
    const auto b = run_everything(99);
    ASSERT_GT(a.first.size(), 100u);
    ASSERT_GT(a.second.size(), 100u);
    EXPECT_TRUE(same_bytes(a.first, b.first));
    EXPECT_TRUE(same_bytes(a.second, b.second));
    const auto c = run_everything(100);
    EXPECT_FALSE(same_bytes(a.first, c.first));
    // These flags make sure that the equal runs contained flipped dabs and dabs with a changed
    // colour of their own, which weight 1 marks. If those features were silently off, the bits
    // would still match but say little.
    bool flips = false, colours = false;
    for (const Dab& d : a.first) {
        flips |= d.flip != 0;
        colours |= d.weight == 1.0f && d.r != 0.8f;
        EXPECT_TRUE(d.flow >= 0 && d.flow <= 1);
        EXPECT_GE(d.radius, 0.35f);
        EXPECT_TRUE(d.r >= 0 && d.r <= 1 && d.g >= 0 && d.g <= 1 && d.b >= 0 && d.b <= 1);
    }
    EXPECT_TRUE(flips);
    EXPECT_TRUE(colours);
}

TEST(Stroker, ColourDynamics) {
    BrushParams b = round_hard();
    b.pressure_hue = 1;
    StrokeSettings grey = settings_for(b, 10);
    grey.color = {0.5f, 0.5f, 0.5f};
    Stroker g(grey);
    g.add_point(pt(0, 0, 0, 0.7f));
    EXPECT_EQ(g.dabs[0].weight, 1.0f);
    EXPECT_EQ(g.dabs[0].r, 0.5f);
    EXPECT_EQ(g.dabs[0].g, 0.5f);
    EXPECT_EQ(g.dabs[0].b, 0.5f);

    b.pressure_hue = 0;
    b.pressure_secondary = 1;
    StrokeSettings st = settings_for(b, 10);
    st.color = {1, 0, 0};
    st.secondary_color = {0, 0, 1};
    for (auto [pressure, want] : {std::pair{1.0f, std::array<float, 3>{0, 0, 1}}, {0.0f, {1, 0, 0}}}) {
        Stroker s(st);
        s.add_point(pt(0, 0, 0, pressure));
        EXPECT_EQ((std::array<float, 3>{s.dabs[0].r, s.dabs[0].g, s.dabs[0].b}), want) << pressure;
    }

    // Half a turn of hue from pressure: red becomes cyan.
    b.pressure_secondary = 0;
    b.pressure_hue = 1;
    st.brush = b;
    Stroker h(st);
    h.add_point(pt(0, 0, 0, 1));
    EXPECT_NEAR(h.dabs[0].r, 0.0f, 1e-6);
    EXPECT_NEAR(h.dabs[0].g, 1.0f, 1e-6);
    EXPECT_NEAR(h.dabs[0].b, 1.0f, 1e-6);

    // Amounts this close to zero count as off, and the sign does not matter: 0.00005 is below the
    // threshold, -0.001 is beyond it. The test fixes the threshold no closer than between those
    // two sizes.
    b.pressure_hue = 0.00005f;
    EXPECT_FALSE(b.has_color_dynamics());
    b.tilt_sat = -0.001f;
    EXPECT_TRUE(b.has_color_dynamics());
}

TEST(Stroker, RunawayInputIsBounded) {
    BrushParams b = round_hard();
    b.spacing = 0;
    Stroker s(settings_for(b, 40));
    s.add_point(pt(0, 0, 0));
    s.add_point(pt(100000, 0, 1));
    // Spacing 0 falls back to the 0.3 step, which over 100000 pixels would give about 333333 dabs.
    // The stroker stops at 200000 for the segment, plus the dab of the first point.
    EXPECT_EQ(s.dabs.size(), 200001u);

    Stroker n(settings_for(round_hard(), 40));
    n.add_point(pt(0, 0, 0));
    n.add_point(pt(NAN, 0, 1, NAN));
    n.add_point(pt(INFINITY, 0, 2));
    n.finish();
    EXPECT_LT(n.dabs.size(), 10u);
}

// ---------------------------------------------------------------------------------------------
// Drawing guides

namespace {

Guide guide(GuideKind k, float cx = 100, float cy = 50) {
    Guide g;
    g.kind = k;
    g.center = {cx, cy};
    return g;
}

} // namespace

TEST(Guide, MirrorImages) {
    const auto v = brush::mirror_points(guide(GuideKind::Vertical), 130, 40);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 130.0f);
    EXPECT_FALSE(v[0].mirrored);
    EXPECT_EQ(v[1].x, 70.0f);
    EXPECT_EQ(v[1].y, 40.0f);
    EXPECT_TRUE(v[1].mirrored);

    const auto h = brush::mirror_points(guide(GuideKind::Horizontal), 130, 40);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].y, 60.0f);

    const auto q = brush::mirror_points(guide(GuideKind::Quadrant), 130, 40);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ((std::array<float, 2>{q[3].x, q[3].y}), (std::array<float, 2>{70, 60}));
    // Two reflections add up to a half turn, so the fourth image is reported as rotated by pi and
    // not as mirrored. The two before it are single reflections.
    EXPECT_FLOAT_EQ(q[3].rotation, 3.14159265f);
    EXPECT_FALSE(q[3].mirrored);
    EXPECT_TRUE(q[1].mirrored && q[2].mirrored);

    for (GuideKind k : {GuideKind::None, GuideKind::Grid, GuideKind::Ruler, GuideKind::Isometric})
        EXPECT_EQ(brush::mirror_points(guide(k), 1, 2).size(), 1u);
}

TEST(Guide, RadialImageCounts) {
    struct Case {
        uint32_t segments;
        bool mirror;
        std::size_t want;
    };
    for (const Case& c : {Case{0, false, 2},
                          {1, false, 2},
                          {2, false, 2},
                          {6, false, 6},
                          {100, false, 32},
                          {6, true, 12},
                          {100, true, 64},
                          {0, true, 4}}) {
        // Segments are held within 2 to 32 and mirror doubles the count: 0 gives 2, 100 gives 32,
        // and 100 with mirror 64. The upper limit bounds how many copies a single dab can turn
        // into.
        Guide g = guide(GuideKind::Radial);
        g.segments = c.segments;
        g.mirror = c.mirror;
        EXPECT_EQ(brush::mirror_points(g, 110, 50).size(), c.want) << c.segments << c.mirror;
    }
    Guide g = guide(GuideKind::Radial);
    g.segments = 2;
    const auto two = brush::mirror_points(g, 110, 50);
    EXPECT_EQ(two[0].rotation, 0.0f);
    EXPECT_FLOAT_EQ(two[1].rotation, 3.14159265f);
    EXPECT_NEAR(two[1].x, 90.0f, 1e-4);
    EXPECT_NEAR(two[1].y, 50.0f, 1e-4);
    g.segments = 4;
    g.mirror = true;
    // Images come in pairs, a rotation and then its reflection. The offset (10, 5) gives (10, -5)
    // reflected, (-5, 10) after the quarter turn and (5, 10) for that turn's reflection; adding
    // the centre (100, 50) gives the points checked below.
    const auto m = brush::mirror_points(g, 110, 55); // (10, 5) from the centre
    ASSERT_EQ(m.size(), 8u);
    EXPECT_TRUE(m[1].mirrored);
    EXPECT_NEAR(m[1].x, 110.0f, 1e-4); // reflected across the horizontal
    EXPECT_NEAR(m[1].y, 45.0f, 1e-4);
    EXPECT_NEAR(m[2].x, 95.0f, 1e-4); // a quarter turn
    EXPECT_NEAR(m[2].y, 60.0f, 1e-4);
    EXPECT_NEAR(m[3].x, 105.0f, 1e-4); // reflected across the diagonal
    EXPECT_NEAR(m[3].y, 60.0f, 1e-4);
}

TEST(Guide, MirrorDabs) {
    Dab a{130, 40, 5, 1, 0.3f, 1, 0, 0, 0.1f, 0.2f, 0.3f, 1};
    Dab b = a;
    // A mirrored image toggles the lowest bit of flip: 0 becomes 1 and 3 becomes 2. Starting from
    // 3 shows that the bit is toggled and not just set.
    b.flip = 3;
    const Dab in[] = {a, b};
    const auto out = brush::mirror_dabs(guide(GuideKind::Vertical), in);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], a);
    Dab want = a;
    want.x = 70, want.angle = -0.3f, want.flip = 1;
    EXPECT_EQ(out[1], want);
    EXPECT_EQ(out[2], b);
    EXPECT_EQ(out[3].flip, 2.0f);

    const auto q = brush::mirror_dabs(guide(GuideKind::Quadrant), in);
    ASSERT_EQ(q.size(), 8u);
    EXPECT_FLOAT_EQ(q[3].angle, 3.14159265f + 0.3f);
    EXPECT_EQ(q[3].flip, 0.0f);
    EXPECT_EQ(brush::mirror_dabs(guide(GuideKind::Grid), in).size(), 2u);
}

TEST(Guide, MirrorRect) {
    const IRect r{10, 10, 20, 20};
    EXPECT_EQ(brush::mirror_rect(guide(GuideKind::Vertical), IRect::EMPTY), IRect::EMPTY);
    EXPECT_EQ(brush::mirror_rect(guide(GuideKind::Grid), r), r);
    // The mirror at 100 sends 10..20 to 180..190. The box around both is 10..190, and one pixel
    // more on each side gives 9..191; in y it stays 10..20 and grows to 9..21. An empty rectangle,
    // or a guide without images, comes back without that growth.
    EXPECT_EQ(brush::mirror_rect(guide(GuideKind::Vertical, 100, 0), r), (IRect{9, 9, 191, 21}));
    EXPECT_EQ(brush::mirror_rect(guide(GuideKind::Quadrant, 100, 100), r), (IRect{9, 9, 191, 191}));
    Guide g = guide(GuideKind::Radial, 0, 0);
    g.segments = 2;
    // Images span -21..21 (-22 where the float sine of pi tips a corner over), grown by 5.
    EXPECT_EQ(brush::mirror_rect(g, r), (IRect{-26, -27, 26, 26}));
    // Images beyond the integer range saturate to empty boxes and add nothing.
    EXPECT_EQ(brush::mirror_rect(guide(GuideKind::Vertical, 2e9f, 0), r), (IRect{9, 9, 21, 21}));
}

TEST(Guide, SnapDirection) {
    Guide iso = guide(GuideKind::Isometric);
    // The movement (10, 6) points about 31 degrees off the horizontal, so the 30 degree axis wins,
    // with cos 30 = 0.866 and sin 30 = 0.5. The result has length 1; the length of the movement is
    // dropped.
    const Vec2 d = brush::snap_direction(iso, {0, 0}, {10, 6});
    EXPECT_FLOAT_EQ(d.x, 0.8660254f);
    EXPECT_FLOAT_EQ(d.y, 0.5f);
    for (GuideKind k : {GuideKind::None, GuideKind::Isometric, GuideKind::Perspective3}) {
        const Vec2 z = brush::snap_direction(guide(k), {3, 4}, {0, 0});
        EXPECT_EQ(z.x, 1.0f);
        EXPECT_EQ(z.y, 0.0f);
    }
    const Vec2 plain = brush::snap_direction(guide(GuideKind::Grid), {0, 0}, {-3, 10});
    EXPECT_EQ(plain.x, 0.0f);
    EXPECT_EQ(plain.y, 1.0f);
    // A tie keeps the first candidate.
    const Vec2 tie = brush::snap_direction(guide(GuideKind::None), {0, 0}, {5, 5});
    EXPECT_EQ(tie.x, 1.0f);

    Guide p1 = guide(GuideKind::Perspective1);
    p1.vp1 = {100, 100};
    const Vec2 to_vp = brush::snap_direction(p1, {0, 0}, {9, 10});
    EXPECT_FLOAT_EQ(to_vp.x, 0.70710677f);
    EXPECT_FLOAT_EQ(to_vp.y, 0.70710677f);
    // Vanishing points on the origin are skipped; when all are, the first comes back as it is.
    Guide p3 = guide(GuideKind::Perspective3);
    // vp1 and vp2 sit on the origin of the movement and vp3 is 0.0005 away, which also counts as
    // on it. The result is then (0, 0), so callers must be ready for a vector without a direction.
    p3.vp1 = {1, 1}, p3.vp2 = {1, 1}, p3.vp3 = {1.0005f, 1};
    const Vec2 none = brush::snap_direction(p3, {1, 1}, {0, 4});
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    // Directions are compared as lines, without regard to sign: the movement has y = -4 while the
    // vanishing point lies the other way at y = 50, and the answer still points to the vanishing
    // point, y = 1.
    p3.vp3 = {1, 50};
    const Vec2 down = brush::snap_direction(p3, {1, 1}, {0.1f, -4});
    EXPECT_EQ(down.y, 1.0f);
}

TEST(Guide, NearestPoints) {
    Guide ruler = guide(GuideKind::Ruler, 10, 10);
    // An angle of 0 makes the ruler a horizontal line through (10, 10), so (40, 25) drops straight
    // to (40, 10), 15 away. The limit is inclusive: 15 counts as near, 14.9 does not.
    ruler.angle = 0;
    Vec2 p = brush::nearest_point(ruler, 40, 25);
    EXPECT_FLOAT_EQ(p.x, 40.0f);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
    EXPECT_TRUE(brush::is_near(ruler, 40, 25, 15));
    EXPECT_FALSE(brush::is_near(ruler, 40, 25, 14.9f));

    Guide e = guide(GuideKind::Ellipse, 0, 0);
    p = brush::nearest_point(e, 100, 0);
    EXPECT_FLOAT_EQ(p.x, 24.0f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5);
    p = brush::nearest_point(e, 0, -100);
    EXPECT_NEAR(p.x, 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(p.y, -14.4f);
    e.rx = 50, e.ry = 20, e.angle = 1.5707964f; // a quarter turn: the long axis is vertical
    // After the quarter turn the half axis of 50 runs along y, so the point nearest to (0, 80) is
    // (0, 50). (0, 52) is then 2 away and just near enough.
    p = brush::nearest_point(e, 0, 80);
    EXPECT_NEAR(p.x, 0.0f, 1e-4);
    EXPECT_NEAR(p.y, 50.0f, 1e-4);
    EXPECT_TRUE(brush::is_near(e, 0, 52, 2));

    Guide grid = guide(GuideKind::Grid);
    // A grid offers no line to snap to, so the point comes back as it went in. is_near is still
    // false although that distance would be 0, which tells a caller that there is nothing to
    // follow.
    p = brush::nearest_point(grid, 3, 4);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_FALSE(brush::is_near(grid, 3, 4, 1000));
}

TEST(BrushRecord, StoredRecordsLieOverRoundHard) {
    const BrushParams base = *brush::preset_by_key("round_hard");
    // Unlike deserialize, this reader needs just the key. Missing fields come from round_hard,
    // name and category included, not from the defaults of BrushParams.
    const auto only_key = brush::read_brush_record(parse(R"({"key":"mijn"})"));
    ASSERT_TRUE(only_key);
    BrushParams want = base;
    want.key = "mijn";
    EXPECT_EQ(*only_key, want);
    EXPECT_EQ(only_key->name, "Rond hard");
    EXPECT_EQ(only_key->category, "Basis");

    const auto named =
        brush::read_brush_record(parse(R"({"key":"a","name":"Mijn kwast","hardness":0,"zz":[1]})"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "Mijn kwast");
    EXPECT_EQ(named->hardness, 0.0f);
    EXPECT_EQ(named->spacing, base.spacing);

    // Repeats are allowed here and the later value wins, where the strict reader reports a
    // duplicate field. That holds for the key itself as well.
    const auto twice = brush::read_brush_record(parse(R"({"key":"a","flow":0.1,"flow":0.2,"key":"b"})"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->key, "b");
    EXPECT_EQ(twice->flow, 0.2f);

    // The second tip still fills up from DualBrush's defaults: its hardness is 0.5, not the 1.0 of
    // round_hard.
    const auto dual = brush::read_brush_record(parse(R"({"key":"a","dual":["builtin:ster"]})"));
    ASSERT_TRUE(dual && dual->dual);
    EXPECT_EQ(dual->dual->tip, "builtin:ster");
    EXPECT_EQ(dual->dual->hardness, 0.5f);

    // A key given twice inside the second tip's object also keeps its later value.
    const auto dual_twice =
        brush::read_brush_record(parse(R"({"key":"a","dual":{"hardness":0.1,"mode":7,"hardness":0.2}})"));
    ASSERT_TRUE(dual_twice && dual_twice->dual);
    EXPECT_EQ(dual_twice->dual->hardness, 0.2f);
    EXPECT_EQ(dual_twice->dual->mode, 7u);

    // Lenient about what is missing, but not about kinds: these wrong kinds and ranges fail in the
    // strict reader too. {"name":"n"} fails because it has no key. The last array has 13 elements,
    // one more than the 12 fields.
    for (const char* bad :
         {R"([1])", R"("x")", R"({"name":"n"})", R"({"key":5})", R"({"key":"a","hardness":"1"})",
          R"({"key":"a","hardness":null})", R"({"key":"a","flip_x":1})", R"({"key":"a","name":null})",
          R"({"key":"a","shape_count":2.0})", R"({"key":"a","shape_count":-1})",
          R"({"key":"a","shape_count":4294967296})", R"({"key":"a","dual":[1]})", R"({"key":"a","dual":5})",
          R"({"key":"a","dual":[0,0,0,0,0,0,0,0,0,0,0,0,0]})",
          R"({"key":"a","dual":["","",0,0,0,0,0,0,0,0,0,0,0]})"})
        EXPECT_FALSE(brush::read_brush_record(parse(bad))) << bad;
}

TEST(BrushRecord, SequenceElementsFollowTheFieldNumbers) {
    // Every number element carries its own position, so a field read from the wrong place shows.
    const Json written = *BrushParams{}.serialize();
    std::vector<Json> all(63);
    for (const auto& m : written.members) {
        const std::size_t i = BrushParams::field_index(m.key);
        all.at(i) = m.value;
        if (m.value.type == Json::Type::Float) all[i] = Json::from_float(static_cast<double>(i));
        if (m.value.type == Json::Type::UInt) all[i] = Json::from_uint(i);
    }
    all[0] = Json::from_string("k"), all[1] = Json::from_string("n"), all[2] = Json::from_string("c");
    auto p = BrushParams::visit_seq(all);
    ASSERT_TRUE(p) << p.error();
    // Pointers to members let one loop compare each float field with its position. The gaps in the
    // numbers are fields of other types: tip 17, flags 34 to 36, grain_tip 37, shape_count 40,
    // flips 42 to 44, grain_invert 48 and dual 62. A new float field needs a row here.
    const std::pair<float BrushParams::*, int> floats[] = {
        {&BrushParams::hardness, 3},
        {&BrushParams::spacing, 4},
        {&BrushParams::flow, 5},
        {&BrushParams::size_min, 6},
        {&BrushParams::flow_min, 7},
        {&BrushParams::grain, 8},
        {&BrushParams::grain_scale, 9},
        {&BrushParams::tilt_size, 10},
        {&BrushParams::tilt_flow, 11},
        {&BrushParams::roundness, 12},
        {&BrushParams::streamline, 13},
        {&BrushParams::default_size, 14},
        {&BrushParams::max_size, 15},
        {&BrushParams::default_opacity, 16},
        {&BrushParams::follow, 18},
        {&BrushParams::jitter_angle, 19},
        {&BrushParams::jitter_size, 20},
        {&BrushParams::scatter, 21},
        {&BrushParams::jitter_flow, 22},
        {&BrushParams::wet_edge, 23},
        {&BrushParams::wet_mix, 24},
        {&BrushParams::dilution, 25},
        {&BrushParams::angle_offset, 26},
        {&BrushParams::taper_start, 27},
        {&BrushParams::taper_end, 28},
        {&BrushParams::jitter_hue, 29},
        {&BrushParams::jitter_sat, 30},
        {&BrushParams::jitter_val, 31},
        {&BrushParams::smudge, 32},
        {&BrushParams::blur, 33},
        {&BrushParams::speed_size, 38},
        {&BrushParams::speed_flow, 39},
        {&BrushParams::count_jitter, 41},
        {&BrushParams::grain_rotation, 45},
        {&BrushParams::grain_contrast, 46},
        {&BrushParams::grain_bright, 47},
        {&BrushParams::stamp_hue, 49},
        {&BrushParams::stamp_sat, 50},
        {&BrushParams::stamp_light, 51},
        {&BrushParams::stamp_dark, 52},
        {&BrushParams::stamp_secondary, 53},
        {&BrushParams::pressure_hue, 54},
        {&BrushParams::pressure_sat, 55},
        {&BrushParams::pressure_bright, 56},
        {&BrushParams::pressure_secondary, 57},
        {&BrushParams::tilt_hue, 58},
        {&BrushParams::tilt_sat, 59},
        {&BrushParams::tilt_bright, 60},
        {&BrushParams::tilt_secondary, 61},
    };
    for (auto [field, i] : floats)
        EXPECT_EQ((*p).*field, static_cast<float>(i)) << i;
    EXPECT_EQ(p->shape_count, 40u);
    EXPECT_EQ(BrushParams::field_index("tip"), 17u);
    EXPECT_EQ(BrushParams::field_index("pigment"), 34u);
    EXPECT_EQ(BrushParams::field_index("dye"), 35u);
    EXPECT_EQ(BrushParams::field_index("grain_moving"), 36u);
    EXPECT_EQ(BrushParams::field_index("grain_tip"), 37u);
    EXPECT_EQ(BrushParams::field_index("flip_x"), 42u);
    EXPECT_EQ(BrushParams::field_index("flip_y"), 43u);
    EXPECT_EQ(BrushParams::field_index("flip_random"), 44u);
    EXPECT_EQ(BrushParams::field_index("grain_invert"), 48u);

    const Json dual = *DualBrush{}.serialize();
    std::vector<Json> d(12);
    for (const auto& m : dual.members) {
        const std::size_t i = DualBrush::field_index(m.key);
        d.at(i) =
            m.value.type == Json::Type::String ? Json::from_string(std::to_string(i)) : Json::from_uint(i);
    }
    auto q = DualBrush::visit_seq(d);
    ASSERT_TRUE(q) << q.error();
    EXPECT_EQ(*q, (DualBrush{"0", "1", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Every preset through one pen wave, taken in pieces into a kept buffer: the dabs' bytes hash to
// what the stroker made before its buffers and skipped maths changed.
TEST(Stroker, PresetDabsKeepTheirBytes) {
    uint64_t h = hash::FNV64_OFFSET;
    // The buffer starts with three junk dabs. take_dabs(kept) must replace them; if it appended,
    // they would enter the hash and the total.
    std::vector<Dab> kept(3, Dab{1, 2, 3, 4});
    std::size_t total = 0;
    for (const float gamma : {1.0f, 1.7f}) {
        for (const BrushParams& b : brush::builtin_presets()) {
            StrokeSettings st = settings_for(b, b.default_size, 7);
            st.streamline = b.streamline;
            st.pressure_gamma = gamma;
            st.color = {0.8f, 0.2f, 0.1f};
            st.secondary_color = {0.1f, 0.3f, 0.9f};
            Stroker s(st);
            // The hash runs on over raw bytes in drawing order, so where the pieces are cut makes
            // no difference, while one changed bit in one float does. It covers the whole
            // catalogue: adding, moving or editing a preset can change the expected value too.
            const auto add = [&](const std::vector<Dab>& dabs) {
                total += dabs.size();
                h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(dabs.data()), dabs.size() * sizeof(Dab)},
                                  h);
            };
            for (int i = 0; i < 120; ++i) {
                const float t = static_cast<float>(i);
                s.add_point({20.0f + 4.0f * t, 300.0f + 60.0f * std::sin(t * 0.05f), 4.0 * i,
                             0.5f + 0.5f * std::sin(t * 0.11f), 0.3f + 0.3f * std::cos(t * 0.07f),
                             t * 0.02f});
                if (i % 3 == 0) {
                    s.take_dabs(kept);
                    add(kept);
                }
                if (i == 60) add(s.preview_end());
            }
            s.finish();
            s.take_dabs(kept);
            add(kept);
            if (s.second_tip) add(s.second_tip->take_dabs());
        }
    }
    // Guards against a hash over next to nothing: a stroker that drew too little is noticed here
    // as such. When the hash differs, the message prints the new value in hex.
    EXPECT_GT(total, 10000u);
    EXPECT_EQ(h, 0x864edf0c5a692171u) << std::hex << h;
}

// The same with the smoothing and the speed-made pressure on, so that every decay of the
// stroker is taken, at a steady 1,000 Hz pen and at an uneven one (repeated, short, long and
// over-long gaps): the decays kept between points give what working them out anew gave.
TEST(Stroker, PresetDabsKeepTheirBytesAtAnyPace) {
    // One round of the nine gaps adds up to 278.1 ms, and 90 points go through it ten times. The
    // 0.0 repeats a time stamp, where distance over time would divide by zero, and 250 is a long
    // pause.
    static constexpr std::array<double, 9> UNEVEN{1.0, 1.0, 0.0, 0.4, 4.0, 4.0, 16.7, 1.0, 250.0};
    uint64_t h = hash::FNV64_OFFSET;
    std::size_t total = 0;
    const auto add = [&](const std::vector<Dab>& dabs) {
        total += dabs.size();
        h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(dabs.data()), dabs.size() * sizeof(Dab)}, h);
    };
    for (const bool uneven : {false, true}) {
        for (const BrushParams& b : brush::builtin_presets()) {
            StrokeSettings st = settings_for(b, b.default_size, 11);
            st.streamline = 0.45f;
            st.no_pressure = st.pressure_from_speed = true;
            st.color = {0.8f, 0.2f, 0.1f};
            st.secondary_color = {0.1f, 0.3f, 0.9f};
            Stroker s(st);
            double time = 0.0;
            for (std::size_t i = 0; i < 90; ++i) {
                const float t = static_cast<float>(i);
                s.add_point({20.0f + 3.0f * t, 300.0f + 50.0f * std::sin(t * 0.07f), time, 1.0f,
                             0.3f + 0.3f * std::cos(t * 0.05f), t * 0.02f});
                time += uneven ? UNEVEN[i % UNEVEN.size()] : 1.0;
                if (i % 4 == 0) add(s.take_dabs());
            }
            s.finish();
            add(s.take_dabs());
            if (s.second_tip) add(s.second_tip->take_dabs());
        }
    }
    EXPECT_GT(total, 5000u);
    EXPECT_EQ(h, 0xce1657de61fd7fe0u) << std::hex << h;
}

// Every preset drawn with pens whose pressure and tilt do not change, so that each segment's
// dabs share one size and flow, and with one whose pressure goes through the pressure curve:
// the dabs and provisional ends hash to what the stroker made when it worked them out dab by
// dab and the curve's tangents sample by sample.
TEST(Stroker, SteadyPensAndThePressureCurveKeepTheirDabs) {
    // Pens that hold their pressure and tilt (a mouse, a steady hand), zeros of either sign
    // among them, and one that presses harder and softer through the pressure curve.
    const struct Pen {
        float pressure, tilt, azimuth;
        bool curve, varies;
        float gamma;
    } pens[] = {
        {1.0f, 0.0f, 0.0f, false, false, 1.0f},   {0.6f, 0.5f, -0.0f, false, false, 1.0f},
        {0.4f, -0.0f, 0.3f, true, false, 1.0f},   {0.7f, 1.6f, 2.0f, false, false, 2.2f},
        {0.0f, 0.2f, -0.0f, false, false, 1.0f},  {0.5f, 0.4f, 0.1f, true, true, 1.0f},
    };
    uint64_t h = hash::FNV64_OFFSET;
    std::size_t total = 0;
    const auto add = [&](const std::vector<Dab>& dabs) {
        total += dabs.size();
        h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(dabs.data()), dabs.size() * sizeof(Dab)}, h);
    };
    for (const Pen& pen : pens) {
        for (const BrushParams& b : brush::builtin_presets()) {
            StrokeSettings st = settings_for(b, b.default_size, 3);
            st.streamline = b.streamline;
            st.curve_enabled = pen.curve;
            st.curve.y = {0.0f, 0.1f, 0.5f, 0.8f, 1.0f};
            st.pressure_gamma = pen.gamma;
            st.color = {0.8f, 0.2f, 0.1f};
            st.secondary_color = {0.1f, 0.3f, 0.9f};
            Stroker s(st);
            for (int i = 0; i < 80; ++i) {
                const float t = static_cast<float>(i);
                const float pressure = pen.varies ? pen.pressure + 0.5f * std::sin(t * 0.2f) : pen.pressure;
                s.add_point({20.0f + 5.0f * t, 200.0f + 40.0f * std::sin(t * 0.1f), 8.0 * i, pressure, pen.tilt,
                             pen.azimuth});
                if (i % 5 == 4) add(s.take_dabs());
                // i % 10 == 9 implies i % 5 == 4, so the finished dabs are taken first and the
                // preview follows them in the hash. Swapping the two lines would change the
                // expected value.
                if (i % 10 == 9 && !s.held.empty()) add(s.preview_end());
            }
            s.finish();
            add(s.take_dabs());
            if (s.second_tip) add(s.second_tip->take_dabs());
        }
    }
    EXPECT_GT(total, 400000u);
    EXPECT_EQ(h, 0x28b942c4b9a57b2eu) << std::hex << h;
}

// A long stroke of every preset as the canvas engine drives it: points in batches, the dabs
// taken into a kept buffer, the provisional end asked for after every batch while dabs are
// held back, and the dirty rectangle read. Dabs, ends and rectangles hash to what the stroker
// made before its walk, held dabs and preview were made faster. The last strokes add samples
// far off the canvas and broken ones, whose rectangles are the odd cases.
TEST(Stroker, LongStrokesKeepTheirDabsEndsAndBounds) {
    uint64_t h = hash::FNV64_OFFSET;
    std::size_t total = 0, ends = 0;
    const auto add = [&](std::span<const Dab> dabs) {
        h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(dabs.data()), dabs.size() * sizeof(Dab)}, h);
    };
    // Copies the four edges into an array so that the hash covers them in a fixed order, however
    // IRect lays them out.
    const auto add_rect = [&](const IRect& r) {
        const int32_t v[4] = {r.x0, r.y0, r.x1, r.y1};
        h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(v), sizeof v}, h);
    };
    std::vector<Dab> kept;
    std::vector<BrushParams> brushes = brush::builtin_presets();
    // Added after the presets, so it is the last brush and its stroke gets the broken samples. The
    // end taper makes it hold dabs, so such samples meet the hold and the preview as well.
    BrushParams odd = round_hard();
    odd.taper_end = 0.5f;
    odd.scatter = 0.5f;
    brushes.push_back(odd);
    for (std::size_t k = 0; k < brushes.size(); ++k) {
        const BrushParams& b = brushes[k];
        const bool last = k + 1 == brushes.size();
        // The seed changes with the index, so the strokes do not share one sequence of random
        // draws. Inserting a preset shifts the seeds of those after it, odd included.
        StrokeSettings st = settings_for(b, b.default_size, 5 + static_cast<uint32_t>(k));
        st.streamline = b.streamline;
        st.color = {0.8f, 0.2f, 0.1f};
        st.secondary_color = {0.1f, 0.3f, 0.9f};
        Stroker s(st);
        for (int i = 0; i < 1200; ++i) {
            const float t = static_cast<float>(i);
            StrokePoint p{100.0f + 3.0f * t, 800.0f + 300.0f * std::sin(t * 0.004f), 4.0 * i,
                          0.65f + 0.35f * std::sin(t * 0.013f), 0.4f + 0.3f * std::cos(t * 0.005f),
                          0.3f * std::sin(t * 0.002f)};
            if (last && i == 600) p.x = 3e9f;
            if (last && i == 601) p.y = std::numeric_limits<float>::quiet_NaN();
            if (last && i == 602) p.x = -std::numeric_limits<float>::infinity();
            s.add_point(p);
            // A batch is four points and ends at i = 3, 7, 11 and so on, 300 batches for 1200
            // points. The last index 1199 ends one too, so after the loop finish adds just what
            // was still held and the way to the last raw point.
            if (i % 4 != 3) continue;
            s.take_dabs(kept);
            total += kept.size();
            add(kept);
            add_rect(s.dirty);
            if (!s.held.empty()) {
                const std::vector<Dab> end = s.preview_end();
                ends += end.size();
                add(end);
            }
        }
        s.finish();
        s.take_dabs(kept);
        total += kept.size();
        add(kept);
        add_rect(s.dirty);
    }
    EXPECT_GT(total, 500000u);
    EXPECT_GT(ends, 300000u);
    EXPECT_EQ(h, 0x964194a90b9eb366u) << std::hex << h;
}

// No built-in brush follows the pen's speed, so the hashes above never take that path: every
// preset with its size or flow following the speed (either way), with the pen's own pressure
// and with pressure made from speed, at a pace and a reach per point that change all the time.
// The dabs, ends and rectangles hash to what the stroker made when it tracked the speed for
// every brush.
TEST(Stroker, SpeedFollowingBrushesKeepTheirDabs) {
    static constexpr std::array<double, 6> GAPS{4.0, 4.0, 1.0, 0.0, 16.7, 60.0};
    const struct Case {
        float size, flow;
        bool from_speed;
    } cases[] = {{0.7f, 0.0f, false}, {0.0f, -0.6f, true}, {-0.5f, 0.4f, false}};
    uint64_t h = hash::FNV64_OFFSET;
    std::size_t total = 0;
    const auto add = [&](std::span<const Dab> dabs) {
        total += dabs.size();
        h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(dabs.data()), dabs.size() * sizeof(Dab)}, h);
    };
    for (const Case& c : cases) {
        for (BrushParams b : brush::builtin_presets()) {
            b.speed_size = c.size;
            b.speed_flow = c.flow;
            StrokeSettings st = settings_for(b, b.default_size, 9);
            st.streamline = b.streamline;
            st.no_pressure = st.pressure_from_speed = c.from_speed;
            Stroker s(st);
            double time = 0.0;
            float x = 20.0f;
            for (int i = 0; i < 100; ++i) {
                const float t = static_cast<float>(i);
                // The reach per point swings between 1 and 11 pixels, 1 + 5 × (1 ± 1), while the
                // time gaps run in a cycle of six. Speed thus keeps changing, and the 0.0 gap
                // gives a step that takes no time.
                x += 1.0f + 5.0f * (1.0f + std::sin(t * 0.15f));
                s.add_point({x, 300.0f + 40.0f * std::sin(t * 0.08f), time, 0.5f + 0.4f * std::sin(t * 0.1f),
                             0.3f + 0.2f * std::cos(t * 0.06f), t * 0.01f});
                time += GAPS[static_cast<std::size_t>(i) % GAPS.size()];
                if (i % 5 != 4) continue;
                add(s.take_dabs());
                if (!s.held.empty()) add(s.preview_end());
            }
            s.finish();
            add(s.take_dabs());
            if (s.second_tip) add(s.second_tip->take_dabs());
            const int32_t r[4] = {s.dirty.x0, s.dirty.y0, s.dirty.x1, s.dirty.y1};
            h = hash::fnv1a64({reinterpret_cast<const uint8_t*>(r), sizeof r}, h);
        }
    }
    EXPECT_GT(total, 100000u);
    EXPECT_EQ(h, 0xe46719d14a0839a8u) << std::hex << h;
}
