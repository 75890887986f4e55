// The master variant's catalogue (techniques, scenes, dice themes) read leniently from the built-in
// document, the scene painter, and the technique points and scene choice of the copy game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "dice.h"
#include "games.h"
#include "logic.h"
#include "master.h"
#include "pictures.h"

namespace {

using master::Scene;
using master::SceneItem;

// Keeps the list's order, so a comparison with the result checks the order of the techniques as
// well as which ones are there.
std::vector<std::string> ids_of(const std::vector<master::Technique>& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.id);
    return out;
}

// The image is stored row by row with four bytes per pixel. In a picture 100 wide, pixel (5, 5)
// starts at (5 * 100 + 5) * 4 = 2020. y is widened first so that the product is computed as
// size_t. Alpha is left out, and x and y must lie inside the image because nothing checks them.
std::array<std::uint8_t, 3> pixel(const master::SceneImage& img, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * img.width + x) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

// Corners are in scene units, where 1000 spans the picture, and the first corner is repeated to
// close the outline. The stroke is off here unless asked for, while a parsed item is outlined by
// default, so colour checks are not disturbed by an outline.
SceneItem square(float x0, float y0, float x1, float y1, std::optional<std::uint32_t> fill, bool stroke = false) {
    SceneItem it;
    it.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    it.fill = fill;
    it.stroke = stroke;
    return it;
}

} // namespace

TEST(MasterCatalogue, HoldsTheBuiltInTechniquesScenesAndDiceThemes) {
    const master::Catalogue& cat = master::catalogue();
    EXPECT_EQ(ids_of(cat.techniques), (std::vector<std::string>{"lagen", "verloop", "spiegel", "vullen", "vegen",
                                                                 "dekking", "mengmodus", "textuur", "binnen", "aquarel"}));
    EXPECT_EQ(cat.techniques[6].icon, "✖️");
    EXPECT_EQ(cat.techniques[0].tip, "Lagen › ＋ voor een nieuwe laag");
    ASSERT_EQ(cat.scenes.size(), 12u);
    std::size_t items = 0;
    for (const Scene& s : cat.scenes) {
        items += s.items.size();
        // A scene may name only techniques the catalogue knows, since the scoring ignores unknown
        // ids and such a technique could not be earned.
        for (const std::string& id : s.techs) EXPECT_TRUE(master::find_technique(id)) << s.t << ": " << id;
    }
    EXPECT_EQ(items, 96u);
    const Scene& sun = cat.scenes[0];
    EXPECT_EQ(sun.t, "zonsondergang");
    EXPECT_EQ(sun.lv, 1);
    EXPECT_EQ(sun.techs, (std::vector<std::string>{"verloop", "vullen", "lagen"}));
    ASSERT_EQ(sun.items.size(), 3u);
    // These are the colours that ReadsLeniently feeds in as the signed numbers -19876 and
    // -7709738: the same 32 bits, read as unsigned.
    EXPECT_EQ(sun.items[0].grad, (std::pair<std::uint32_t, std::uint32_t>{0xFFFFB25C, 0xFF8A5BD6}));
    EXPECT_FALSE(sun.items[0].stroke);
    // Sixty steps round the ellipse and then the starting point again.
    EXPECT_EQ(sun.items[1].points.size(), 61u);
    EXPECT_EQ(sun.items[1].points.front(), sun.items[1].points.back()) << "an ellipse is closed";
    EXPECT_EQ(cat.scenes[7].t, "bakstenen muur");
    EXPECT_EQ(cat.scenes[7].items.size(), 34u);
    EXPECT_TRUE(cat.scenes[7].items[1].tex);
    EXPECT_EQ(cat.scenes[11].items[3].op, 0.5f);
    // Compares addresses, not contents. The tests hold references into this object across later
    // calls, which relies on it staying the same one.
    EXPECT_EQ(&master::catalogue(), &cat) << "built once";

    const auto themes = dice::themes();
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes[1].id, "monster");
    EXPECT_EQ(themes[2].name, "🐱 Dier");
    for (const dice::DiceTheme& t : themes) {
        ASSERT_EQ(t.parts.size(), 6u);
        for (const auto& part : t.parts) {
            ASSERT_EQ(part.size(), 6u);
            for (const dice::DiceOption& o : part) {
                // The picture's title repeats the option's name. The dice game shows this picture
                // as the example, and its tests recognise it by that title.
                EXPECT_EQ(o.pic.t, o.n);
                EXPECT_EQ(o.pic.lv, 0);
                EXPECT_FALSE(o.pic.lines.empty()) << o.n;
            }
        }
    }
    EXPECT_EQ(dice::option_name(themes[0], 1, 2), "sterretjes");
    EXPECT_EQ(dice::option_name(themes[1], 4, 0), "vleugeltjes");
    // Parts count from 0 to 5, so 6 is the first index past the end and gives an empty name
    // instead of reading outside the list.
    EXPECT_EQ(dice::option_name(themes[0], 6, 0), "") << "no such part";
}

// Each option is drawn as what its name says, so no two options of one part may look alike: rendered
// small in the shared face box they differ clearly in some pixels (a copy, or the same shape nudged by
// a few units, differs in none).
TEST(MasterCatalogue, TheOptionsOfAPartDrawApart) {
    constexpr std::uint32_t side = 80;
    const auto render = [](const pictures::Picture& pic) {
        std::vector<std::uint8_t> rgba(side * side * 4, 255);
        // The scale is 80 / 1000 = 0.08 with no offset, so the 1000-unit picture space exactly
        // covers the 80-pixel canvas. The buffer starts opaque white, as does the blank one it is
        // compared with.
        pictures::rasterize(rgba, side, side, pic, pictures::Fit{side / 1000.0f, 0.0f, 0.0f}, 1.5f, true);
        return rgba;
    };
    // Counts the pixels in which at least one of red, green and blue differs by more than 96.
    // Small differences in the smoothing along a line's edge therefore do not count. Both buffers
    // must have the same size, because a's length drives the loop.
    const auto differing = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            int d = 0;
            for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
            // The comparison adds 1 or 0, so a pixel counts once however many of its channels
            // differ.
            n += d > 96;
        }
        return n;
    };
    const std::vector<std::uint8_t> blank(side * side * 4, 255);
    for (const dice::DiceTheme& t : dice::themes()) {
        for (std::size_t part = 0; part < t.parts.size(); ++part) {
            std::vector<std::vector<std::uint8_t>> drawn;
            for (const dice::DiceOption& o : t.parts[part]) drawn.push_back(render(o.pic));
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                EXPECT_GT(differing(drawn[i], blank), 2) << t.id << " " << t.parts[part][i].n << " draws nothing";
                // Starting at i + 1 compares each pair once and never an option with itself: six
                // options give 15 pairs.
                for (std::size_t j = i + 1; j < drawn.size(); ++j)
                    EXPECT_GT(differing(drawn[i], drawn[j]), 8)
                        << t.id << ": " << t.parts[part][i].n << " draws like " << t.parts[part][j].n;
            }
        }
    }
}

TEST(MasterCatalogue, ReadsLeniently) {
    const auto cat = master::parse_catalogue(R"({
      "techs": [{"id": "lagen", "name": "Lagen", "icon": 7}, 5],
      "scenes": [
        {"t": "a", "lv": -1, "techs": ["lagen", 3], "items": [
          {"p": [0, 0, 1000, 0, 1000], "fill": 4294967295},
          {"p": [0, "x", 10, 10], "fill": 1.5, "grad": [-19876, -7709738, 5], "op": 0.5, "stroke": "no"},
          {"fill": null, "grad": [-19876], "op": 1, "blur": 6, "mul": 1, "tex": true},
          {"grad": [1.0, 2.0]},
          "not an item"]},
        {"t": "b", "lv": 1.5}, {"lv": 2}, 7]
    })");
    // An entry that is no object still takes its place as a default value, so the entries after it
    // keep their index. The same holds for scenes and items below.
    ASSERT_EQ(cat.techniques.size(), 2u);
    // The icon 7 is no string and reads as empty, as the absent tip does. One bad field does not
    // cost the rest of the entry.
    EXPECT_EQ(cat.techniques[0], (master::Technique{"lagen", "Lagen", "", ""}));
    EXPECT_EQ(cat.techniques[1], master::Technique{});
    ASSERT_EQ(cat.scenes.size(), 4u);
    const Scene& a = cat.scenes[0];
    // Neither a negative level nor a fraction is accepted: -1 here and 1.5 in the second scene
    // both become 0.
    EXPECT_EQ(a.lv, 0);
    EXPECT_EQ(a.techs, (std::vector<std::string>{"lagen", ""}));
    ASSERT_EQ(a.items.size(), 5u);
    // Coordinates are read in pairs. Five numbers make two points, and the lone 1000 at the end is
    // dropped.
    EXPECT_EQ(a.items[0].points, (std::vector<pictures::Point>{{0, 0}, {1000, 0}}));
    // 4294967295 is too large for a signed 32-bit number but is a valid unsigned colour, so both
    // notations have to be read.
    EXPECT_EQ(a.items[0].fill, 0xFFFFFFFFu);
    EXPECT_TRUE(a.items[0].stroke) << "outlined unless told otherwise";
    EXPECT_EQ(a.items[0].op, 1.0f);
    // A bad coordinate costs its whole pair: (0, "x") goes and (10, 10) stays. Skipping only the
    // "x" would shift the later numbers and pair 0 with 10.
    EXPECT_EQ(a.items[1].points, (std::vector<pictures::Point>{{0, 0}, {10, 10}}));
    EXPECT_FALSE(a.items[1].fill) << "a fraction is no colour";
    // The first two numbers count, and the extra 5 is ignored.
    EXPECT_EQ(a.items[1].grad, (std::pair<std::uint32_t, std::uint32_t>{0xFFFFB25C, 0xFF8A5BD6}));
    EXPECT_EQ(a.items[1].op, 0.5f);
    EXPECT_TRUE(a.items[1].stroke) << "a flag takes booleans only";
    EXPECT_FALSE(a.items[2].fill);
    // One colour is not enough for a gradient, so the item has none.
    EXPECT_FALSE(a.items[2].grad);
    EXPECT_EQ(a.items[2].op, 1.0f);
    EXPECT_EQ(a.items[2].blur, 6.0f);
    // The number 1 is not taken for true, so the item does not multiply.
    EXPECT_FALSE(a.items[2].mul);
    EXPECT_TRUE(a.items[2].tex);
    // 1.0 and 2.0 are whole in value but written as floating-point numbers, and those are not read
    // as colours.
    EXPECT_FALSE(a.items[3].grad);
    EXPECT_EQ(a.items[4], SceneItem{});
    EXPECT_EQ(cat.scenes[1].lv, 0);
    EXPECT_EQ(cat.scenes[2].lv, 2);
    EXPECT_EQ(cat.scenes[3], Scene{});

    // Text that breaks off halfway gives an empty catalogue and no exception, and nothing read
    // before the break is kept.
    const auto broken = master::parse_catalogue("{\"techs\": [");
    EXPECT_TRUE(broken.techniques.empty());
    EXPECT_TRUE(broken.scenes.empty());
    EXPECT_TRUE(dice::parse_themes(nlohmann::json()).empty());
    // With a list as first argument the search runs in that list; with an id alone, as on the next
    // line, it runs in the built-in catalogue.
    EXPECT_FALSE(master::find_technique(broken.techniques, "lagen"));
    EXPECT_FALSE(master::find_technique("Lagen")) << "ids match exactly, and that is the name";
    EXPECT_EQ(master::find_technique("lagen")->name, "Lagen");

    const auto themes = dice::parse_themes(nlohmann::json::parse(
        R"({"dice": [{"id": "x", "parts": [[{"n": "rond", "pic": {"t": "rond", "lv": 0}}, 3], "geen deel"]}, 1]})"));
    ASSERT_EQ(themes.size(), 2u);
    ASSERT_EQ(themes[0].parts.size(), 2u);
    EXPECT_EQ(themes[0].parts[0][0].n, "rond");
    EXPECT_EQ(themes[0].parts[0][0].pic.lv, 0);
    // The 3 among the options becomes a default option in its own place, so a die's face number
    // still points at the right entry.
    EXPECT_EQ(themes[0].parts[0][1], dice::DiceOption{});
    EXPECT_TRUE(themes[0].parts[1].empty()) << "a part that is no list has no options";
    EXPECT_EQ(dice::option_name(themes[0], 1, 0), "");
    EXPECT_EQ(themes[1], dice::DiceTheme{});
}

TEST(SceneRenderer, PaintsItemsByTheirAttributes) {
    // A side of 0 gives an image without bytes.
    EXPECT_TRUE(master::render_scene(master::catalogue().scenes[0], 0).rgba.empty());
    const auto white = [](const Scene& s) {
        const auto img = master::render_scene(s, 64);
        // The width is checked too, because all_of is true for an empty range and a picture that
        // was not rendered would pass as white. Alpha is among the bytes, so white also means
        // opaque.
        return img.width == 64 && std::ranges::all_of(img.rgba, [](std::uint8_t b) { return b == 255; });
    };
    EXPECT_TRUE(white(Scene{}));
    Scene bare;
    bare.items = {square(100, 100, 900, 900, std::nullopt, true)};
    EXPECT_TRUE(white(bare)) << "no fill and no gradient: nothing, not even the outline";
    Scene two;
    SceneItem line;
    line.points = {{0, 0}, {1000, 1000}};
    line.fill = 0xFF000000;
    two.items = {line};
    EXPECT_TRUE(white(two)) << "two points are no shape";

    Scene s;
    SceneItem tri;
    // At 100 px one pixel covers 10 units. Pixel (5, 5) lies near (55, 55), inside the triangle,
    // and (90, 90) lies far beyond its slanted side.
    tri.points = {{0, 0}, {500, 0}, {0, 500}};
    tri.fill = 0xFF0000FF;
    tri.stroke = false;
    s.items = {tri};
    auto img = master::render_scene(s, 100);
    EXPECT_EQ(pixel(img, 5, 5), (std::array<std::uint8_t, 3>{0, 0, 255})) << "three points paint";
    EXPECT_EQ(pixel(img, 90, 90), (std::array<std::uint8_t, 3>{255, 255, 255}));

    // Multiplying: over white its own colour, over another item the product.
    Scene mul;
    mul.items = {square(0, 0, 600, 1000, 0xFFFFFF00), square(400, 0, 1000, 1000, 0xFF00FFFF)};
    // The squares overlap from x = 400 to 600, pixels 40 to 60. There yellow (255, 255, 0) times
    // cyan (0, 255, 255) leaves green. The samples at 20, 50 and 80 hit yellow alone, the overlap
    // and cyan alone.
    mul.items[1].mul = true;
    img = master::render_scene(mul, 100);
    EXPECT_EQ(pixel(img, 20, 50), (std::array<std::uint8_t, 3>{255, 255, 0}));
    EXPECT_EQ(pixel(img, 50, 50), (std::array<std::uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(img, 80, 50), (std::array<std::uint8_t, 3>{0, 255, 255}));

    // A gradient wins over a fill, running from the top of the shape to its bottom.
    Scene grad;
    grad.items = {square(0, 0, 1000, 1000, 0xFF00FF00)};
    grad.items[0].grad = std::pair<std::uint32_t, std::uint32_t>{0xFF000000, 0xFFFFFFFF};
    img = master::render_scene(grad, 100);
    // A pixel's centre lies half a pixel from the edge, so the end rows need not be pure black and
    // white: 0.5 / 100 * 255 is about 1.3, hence the margin of 2.
    EXPECT_LE(pixel(img, 50, 0)[0], 2);
    EXPECT_GE(pixel(img, 50, 99)[0], 253);
    // Black to white has equal channels throughout, so any green showing through from the fill
    // would make them differ.
    EXPECT_EQ(pixel(img, 50, 50)[0], pixel(img, 50, 50)[1]) << "no green of the fill";

    // The outline: full strength when opaque, 160/255 below full opacity, even at opacity 0.
    const auto outline_red = [](float op) {
        Scene o;
        o.items = {square(250, 250, 750, 750, 0xFF000000, true)};
        o.items[0].op = op;
        const auto im = master::render_scene(o, 640);
        return pixel(im, 320, 160); // on the top edge, 4 px wide
    };
    EXPECT_EQ(outline_red(1.0f), (std::array<std::uint8_t, 3>{43, 38, 34}));
    // The outline is laid over what the fill left. At opacity 0 that is white: 43 * 160/255 + 255
    // * 95/255 is about 122. At 0.5 the black fill has halved the white, which gives about 74.5.
    const float f = 160.0f / 255.0f, ink = 43.0f / 255.0f;
    EXPECT_NEAR(outline_red(0.0f)[0], (ink * f + (1.0f - f)) * 255.0f, 1.0f) << "over white";
    EXPECT_NEAR(outline_red(0.5f)[0], (ink * f + 0.5f * (1.0f - f)) * 255.0f, 1.0f) << "over half black";
    Scene zero;
    zero.items = {square(250, 250, 750, 750, 0xFF000000, true)};
    zero.items[0].op = 0.0f;
    EXPECT_EQ(pixel(master::render_scene(zero, 640), 320, 320), (std::array<std::uint8_t, 3>{255, 255, 255}))
        << "opacity 0 shows no colour";

    // A blur fades the edge and leaves the middle.
    Scene soft;
    soft.items = {square(300, 300, 700, 700, 0xFF000000)};
    soft.items[0].blur = 40;
    // The square covers pixels 192 to 448. Its centre is 128 px from the nearest edge, beyond the
    // blur's reach, and stays black. Pixel 192 sits on the edge itself and comes out roughly half
    // grey. The 46 px reach ends at 146, so 150 is still touched and 140 is not.
    img = master::render_scene(soft, 640);
    EXPECT_EQ(pixel(img, 320, 320)[0], 0);
    const std::uint8_t edge = pixel(img, 192, 320)[0];
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    EXPECT_LT(pixel(img, 150, 320)[0], 255) << "r = 23 at 640: two passes reach 46 px out";
    EXPECT_EQ(pixel(img, 140, 320)[0], 255);
}

TEST(SceneRenderer, IsDeterministicAndSeedsSpecklesFromTheTitle) {
    const Scene& wall = master::catalogue().scenes[7];
    const auto once = master::render_scene(wall, 640);
    ASSERT_EQ(once.rgba.size(), 640u * 640u * 4u);
    EXPECT_EQ(master::render_scene(wall, 640).rgba, once.rgba);
    // Sized before the threads start, because each of them writes through a reference to its own
    // element and growing the vector would move the elements.
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&r, &wall] { r = master::render_scene(wall, 640).rgba; });
    // The results may be read only after the joins.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, once.rgba);
    Scene renamed = wall;
    // The copy differs from the wall in its title alone, so a changed picture can come only from
    // the title.
    renamed.t = "andere muur";
    EXPECT_NE(master::render_scene(renamed, 640).rgba, once.rgba) << "other speckles";
    // Every scene paints something on its white.
    for (const Scene& s : master::catalogue().scenes) {
        const auto img = master::render_scene(s, 160);
        EXPECT_TRUE(std::ranges::any_of(img.rgba, [](std::uint8_t b) { return b != 255; })) << s.t;
    }
    // Each unit is added to 31 times the hash so far: 97, then 97 * 31 + 98 = 3105.
    EXPECT_EQ(master::title_hash("ab"), 97 * 31 + 98);
    // The character is hashed as its surrogate pair, 55357 * 31 + 56832 = 1772899, and not as its
    // UTF-8 bytes.
    EXPECT_EQ(master::title_hash("😀"), static_cast<std::int32_t>(0xD83Du * 31u + 0xDE00u)) << "two UTF-16 units";
}

TEST(MasterTechniques, ScoreHitsMissesAndTheHint) {
    const std::vector<std::string> sun{"verloop", "vullen", "lagen"};
    struct Case {
        std::vector<std::string_view> used;
        bool hint;
        std::vector<std::string> hit, missed, extra;
        std::int32_t score;
    };
    // A hit gives 3 points and the hint costs 2, with 0 as the floor: two hits with the hint give
    // 6 - 2 = 4, no hits with the hint give 0. Hits and misses come in the scene's order, extras
    // in the order used. Extras cost nothing, and the unknown "toveren" is in none of the lists.
    const Case cases[] = {
        {{"lagen", "vullen"}, false, {"vullen", "lagen"}, {"verloop"}, {}, 6},
        {{"lagen", "vullen"}, true, {"vullen", "lagen"}, {"verloop"}, {}, 4},
        {{"lagen", "verloop", "vullen"}, false, {"verloop", "vullen", "lagen"}, {}, {}, 9},
        {{"lagen", "verloop", "vullen"}, true, {"verloop", "vullen", "lagen"}, {}, {}, 7},
        {{}, true, {}, {"verloop", "vullen", "lagen"}, {}, 0},
        {{"aquarel", "toveren", "dekking", "vullen"}, false, {"vullen"}, {"verloop", "lagen"}, {"aquarel", "dekking"}, 3},
    };
    for (const Case& k : cases) {
        const logic::TechniqueCheck t = logic::check_techniques(sun, k.used, k.hint);
        EXPECT_EQ(ids_of(t.hit), k.hit);
        EXPECT_EQ(ids_of(t.missed), k.missed);
        EXPECT_EQ(ids_of(t.extra), k.extra);
        EXPECT_EQ(t.score, k.score);
        EXPECT_EQ(t.hint_used, k.hint);
    }
    // An id the catalogue does not know takes no part anywhere.
    const std::vector<std::string> odd{"vullen", "toveren"};
    const std::vector<std::string_view> none;
    EXPECT_EQ(ids_of(logic::check_techniques(odd, none, false).missed), std::vector<std::string>{"vullen"});
    // The hints give icon and name in the scene's order, and an unknown id yields no line.
    EXPECT_EQ(games::technique_hints(sun), (std::vector<std::string>{"🌈 Verloop", "🪣 Vullen", "📚 Lagen"}));
    EXPECT_EQ(games::technique_hints(odd), std::vector<std::string>{"🪣 Vullen"});
}

TEST(MasterScenes, PickAndBecomeThePictureTheLikenessReads) {
    const auto& scenes = master::catalogue().scenes;
    auto g = logic::Xorwow::from_seed(3);
    std::vector<std::string> used;
    for (int i = 0; i < 4; ++i) {
        // Titles chosen so far go in as used, so each draw depends on the ones before it. The
        // fixed seed keeps the sequence the same from run to run.
        const auto s = logic::pick_copy_scene(scenes, 0, 0, g, used);
        ASSERT_TRUE(s);
        if (i < 3) {
            EXPECT_EQ(s->lv, 0) << "three easy scenes before any other";
        }
        EXPECT_EQ(std::ranges::count(used, s->t), 0) << "no repeats while others remain";
        used.push_back(s->t);
    }
    // Level 3 follows the round: the fallback 2 gives a hard one.
    EXPECT_EQ(logic::pick_copy_scene(scenes, 3, 2, g, {})->lv, 2);
    std::vector<std::string> all;
    for (const Scene& s : scenes) all.push_back(s.t);
    EXPECT_TRUE(logic::pick_copy_scene(scenes, 1, 0, g, all)) << "all used: any scene";
    // With no scenes at all there is nothing to fall back on, so the result is empty.
    EXPECT_FALSE(logic::pick_copy_scene({}, 1, 0, g, {}));

    Scene s;
    s.t = "proef";
    s.lv = 2;
    // One item has an outline and no colour, the other a colour and no outline, so the test can
    // tell which attribute decides what becomes of an item.
    s.items = {square(0, 0, 10, 10, std::nullopt, true), square(5, 5, 20, 20, 0xFF112233, false)};
    const pictures::Picture p = logic::scene_to_picture(s);
    EXPECT_EQ(p.t, "proef");
    EXPECT_EQ(p.lv, 2);
    ASSERT_EQ(p.lines.size(), 1u) << "only the outlined items";
    EXPECT_EQ(p.lines[0], s.items[0].points);
    ASSERT_EQ(p.fills.size(), 2u);
    // An item without a colour still becomes a fill, in this grey, so the fills stay in step with
    // the items while the lines do not.
    EXPECT_EQ(p.fills[0].c, 0xFFCCCCCCu);
    EXPECT_EQ(p.fills[1].c, 0xFF112233u);
    EXPECT_EQ(p.fills[1].a, 0u);
}

TEST(TileGrid, ColumnsFitTheWidth) {
    EXPECT_EQ(games::tile_columns(0.0f, 104.0f), 1u);
    EXPECT_EQ(games::tile_columns(104.0f, 104.0f), 1u);
    // The expected values fit a gap of 8 between tiles: two columns need 2 * 104 + 8 = 216, so 215
    // is one short, and four need 4 * 104 + 3 * 8 = 440. A width of 0 still gives one column.
    EXPECT_EQ(games::tile_columns(215.0f, 104.0f), 1u);
    EXPECT_EQ(games::tile_columns(216.0f, 104.0f), 2u);
    EXPECT_EQ(games::tile_columns(440.0f, 104.0f), 4u);
}
