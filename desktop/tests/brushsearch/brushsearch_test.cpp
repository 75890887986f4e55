// The brush search: the normal form, the distance, the score of one brush and the ranking over
// the built-in catalogue.
#include <gtest/gtest.h>

#include "brush.h"
#include "brushsearch.h"

namespace {

using brushsearch::brush_score;

TEST(BrushSearch, NormalFormKeepsPlainLettersAndDigits) {
    // Case and common accents are folded, while spaces, underscores and punctuation vanish.
    // Letters that are not folded are dropped whole: "Æsop øre Straße ÿ" leaves "sop", "re" and
    // "strae". Text without any letter or digit becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Waterverf!", "waterverf"},
        {"Crème Brûlée 2", "cremebrulee2"},
        {"hb pencil", "hbpencil"},
        {"AQUAREL", "aquarel"},
        {"aquarél", "aquarel"},
        {"pencil_hb", "pencilhb"},
        {"Æsop øre Straße ÿ", "soprestrae"},
        {"  ,.;!  ", ""},
        {"ÀÉÎÕÜÇÑ", "aeioucn"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(brushsearch::normalize(in), want) << in;
}

TEST(BrushSearch, EditDistanceIsLevenshtein) {
    EXPECT_EQ(brushsearch::edit_distance("", ""), 0u);
    EXPECT_EQ(brushsearch::edit_distance("abc", ""), 3u);
    EXPECT_EQ(brushsearch::edit_distance("kitten", "sitting"), 3u);
    EXPECT_EQ(brushsearch::edit_distance("wattercolor", "watercolor"), 1u);
    // Swapped neighbours count as two edits, not one, as the distance has no step for a swap. The
    // score table below relies on this for "pnec".
    EXPECT_EQ(brushsearch::edit_distance("pnec", "penc"), 2u);
}

TEST(BrushSearch, ScoreOfOneBrush) {
    struct Case {
        const char* query;
        const char* key;
        const char* name;
        const char* category;
        std::uint32_t want;
    };
    // The scores form a ladder: 100 for a full match with the name, the key or an extra word, 80
    // for a beginning, 60 for a part inside, 35 for one typing error, 30 for two, and 30 for a
    // match with the category alone. Typing errors count only in longer queries: one is accepted
    // at 9 bytes and two at 11, but "gun" with 3 bytes gets nothing.
    const Case cases[] = {
        {"Potlood", "pencil_hb", "HB-potlood", "Schetsen", 100},    // extra word
        {"hb-potlood", "pencil_hb", "HB-potlood", "Schetsen", 100}, // name
        {"pencil hb", "pencil_hb", "HB-potlood", "Schetsen", 100},  // key without its underscore
        {"wattercolor", "watercolor", "Aquarel", "Aquarel", 35},    // one error, 11 bytes
        {"AQUAREL", "watercolor", "Aquarel", "Aquarel", 100},
        {"aquarél", "watercolor", "Aquarel", "Aquarel", 100},
        {"penc", "pencil_2h", "2H-potlood", "Schetsen", 80},
        {"enci", "pencil_2h", "2H-potlood", "Schetsen", 60},
        {"pnec", "pencil_2h", "2H-potlood", "Schetsen", 0},    // two edits under 8 bytes
        {"watercolr", "watercolor", "Aquarel", "Aquarel", 35}, // one error at 9 bytes
        {"schet", "graphite", "Grafiet", "Schetsen", 30},      // category only
        {"gum", "eraser_soft", "Gum zacht", "Basis", 100},
        {"gun", "eraser_soft", "Gum zacht", "Basis", 0}, // 3 bytes: no distance rule
        {"?!", "pencil_hb", "HB-potlood", "Schetsen", 0},
        {"sterrenhemell", "starry", "Sterrenhemel", "Natuur", 35},
        {"strrenhemel", "starry", "Sterrenhemel", "Natuur", 35},
        {"sterenhemal", "starry", "Sterrenhemel", "Natuur", 30}, // two errors at 11 bytes
        {"strenhemal", "starry", "Sterrenhemel", "Natuur", 0},   // three errors
        {"zz", "custom_1", "Mijn penseel", "Mijn penselen", 0},
    };
    // The query is printed on failure because the rows share this one line.
    for (const Case& c : cases)
        EXPECT_EQ(brush_score(c.query, c.key, c.name, c.category), c.want) << c.query;
}

// Cuts the result to the first n keys, so a case can name the leading hits without listing every
// weaker one behind them.
std::vector<std::string> ranked(std::string_view query, std::span<const BrushParams> brushes,
                                std::size_t n = 99) {
    std::vector<std::string> keys;
    for (const BrushParams& b : brushsearch::search_brushes(query, brushes))
        if (keys.size() < n) keys.push_back(b.key);
    return keys;
}

// The expected lists depend on the catalogue: equal scores keep the order of builtin_presets, so
// moving or adding a preset can change them.
TEST(BrushSearch, RanksTheCatalogueBestFirstAndKeepsItsOrderOnTies) {
    const std::vector<BrushParams> all = brush::builtin_presets();
    struct Case {
        const char* query;
        std::vector<std::string> want; // the first results in order
    };
    const Case cases[] = {
        {"gum", {"eraser_hard", "eraser_soft"}},
        {"airbrush", {"air_soft", "air_medium", "air_hard", "airbrush_hard"}},
        {"spuitbus", {"spray_fine", "spray_coarse"}},
        {"vinger", {"smear", "finger_paint", "finger_smear", "finger_paint_thick"}},
        {"aquarel", {"watercolor", "watercolor_wet", "wash", "wc_pencil", "wc_spatter"}},
        {"wattercolor", {"watercolor"}},
        {"krijt", {"crayon", "soft_pastel", "chalk", "sidewalk_chalk"}},
        {"pixel", {"pixel"}},
        {"  ", {}},
    };
    // The length of the expected list is also the cut, so a row such as "wattercolor" checks which
    // brush comes first and says nothing about what follows.
    for (const Case& c : cases)
        EXPECT_EQ(ranked(c.query, all, c.want.size()), c.want) << c.query;
    // Category-only matches come last, in catalogue order.
    const auto sketches = brushsearch::search_brushes("schetsen", all);
    // An assert, because front() on an empty vector is undefined and the test must stop before it.
    ASSERT_FALSE(sketches.empty());
    EXPECT_EQ(sketches.front().key, "pencil_hb");
    for (const BrushParams& b : sketches)
        EXPECT_EQ(b.category, "Schetsen");
}

TEST(BrushSearch, CustomBrushesHaveNoExtraWordsUnlessTheirKeyHasARow) {
    // The settings copied from the preset play no part here; the score is computed from the key,
    // name and category alone.
    BrushParams own = brush::builtin_presets().front();
    own.key = "custom_17";
    own.name = "Mijn potje";
    own.category = "Mijn penselen";
    // The same word gives pencil_hb 100 through its extra words. This key has no such row, and
    // neither the name nor the category resembles it.
    EXPECT_EQ(brush_score("potlood", own.key, own.name, own.category), 0u);
    EXPECT_EQ(brush_score("Mijn potje", own.key, own.name, own.category), 100u);
    // The name is compared as one run, "mijnpotje". So "potje" counts as a part inside it (60)
    // although it begins a word, while "mijn" is a true beginning (80) and beats the match with
    // the category, which starts with the same word.
    EXPECT_EQ(brush_score("potje", own.key, own.name, own.category), 60u);
    EXPECT_EQ(brush_score("mijn", own.key, own.name, own.category), 80u);
}

} // namespace
