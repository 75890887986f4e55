// The adjustment table, the gradient-map presets and the value texts.
#include <gtest/gtest.h>

#include "adjust.h"

namespace {

using adjust::Colour;

TEST(AdjustTable, SixteenKindsInOrderWithTheirDefaultsAndExtras) {
    // The kind doubles as the position in the table, and each slider's param must stay below 4
    // because it indexes the four default values.
    for (std::uint32_t k = 0; k < 16; ++k) {
        const adjust::AdjustmentDef* d = adjust::adjustment_def(k);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, k);
        EXPECT_FALSE(d->sliders.empty());
        for (const auto& s : d->sliders)
            EXPECT_LT(s.param, 4u);
    }
    // One past the last kind gives null, so a caller with an unchecked kind has to test the
    // result.
    EXPECT_EQ(adjust::adjustment_def(16), nullptr);
    // A choice is kept as a float holding the option's index: the 1 in the last place means
    // options[1], checked below as "Midden".
    EXPECT_EQ(adjust::adjustment_def(11)->defaults, (std::array<float, 4>{0, 0, 0, 1})); // "Midden"
    EXPECT_EQ(adjust::adjustment_def(12)->defaults[3], 0.0f);                            // "Alles"
    EXPECT_EQ(adjust::adjustment_def(4)->defaults[2], 0.0f); // "Gekleurde ruis" off
    EXPECT_EQ(adjust::adjustment_def(9)->defaults[2], 0.0f); // "In kleur" off
    EXPECT_EQ(adjust::adjustment_def(14)->defaults, (std::array<float, 4>{0.4f, 24, 3, 0}));
    EXPECT_EQ(adjust::adjustment_def(8)->defaults, (std::array<float, 4>{0.8f, 0.5f, 30, 0}));
    // The extra is a variant, and get_if gives null for another alternative, hence the assertion
    // before the pointer is used.
    const auto* noise = std::get_if<adjust::AdjustExtra::Switch>(&adjust::adjustment_def(4)->extra.kind);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->param, 2u);
    EXPECT_EQ(noise->label, "Gekleurde ruis");
    const auto* tones = std::get_if<adjust::AdjustExtra::Choice>(&adjust::adjustment_def(11)->extra.kind);
    ASSERT_NE(tones, nullptr);
    ASSERT_EQ(tones->options.size(), 3u);
    EXPECT_EQ(tones->options[1], "Midden");
    EXPECT_TRUE(
        std::holds_alternative<adjust::AdjustExtra::ColourPick>(adjust::adjustment_def(15)->extra.kind));
    EXPECT_EQ(adjust::adjustment_def(0)->name, "Kleurtoon, verzadiging, helderheid");
}

TEST(AdjustTable, SliderValueTexts) {
    struct Case {
        std::uint32_t kind, slider;
        float value;
        std::string text;
    };
    // The slider is a position in the definition's list, not a param number. Values are rounded
    // for display: 7.6 becomes 8 px and a third becomes 33%. The detail slider shows its label
    // without a number.
    for (const Case& c : {
             Case{6, 2, 1.0f, "Middentonen (donker ↔ licht): 1.00"},
             Case{2, 0, 1.4f, "Detail (grof ↔ fijn)"},
             Case{0, 0, -12.4f, "Kleurtoon: -12°"},
             Case{0, 1, 0.333333343f, "Verzadiging: 33%"},
             Case{1, 0, 7.6f, "Vervagen: 8 px"},
             Case{15, 0, 0.25f, "Hoe ver (tolerantie): 25%"},
         }) {
        const adjust::AdjustmentDef* d = adjust::adjustment_def(c.kind);
        EXPECT_EQ(adjust::slider_label(d->sliders[c.slider], c.value), c.text);
    }
    // The colouring-page detail slider runs from coarse 4 down to fine 0.6.
    EXPECT_EQ(adjust::adjustment_def(2)->sliders[0].min, 4.0f);
    // The minimum is larger than the maximum here, so code using the range must not assume the
    // usual order; std::clamp, for one, requires it.
    EXPECT_EQ(adjust::adjustment_def(2)->sliders[0].max, 0.6f);
}

TEST(AdjustTable, NewSeedAndWholeNumbers) {
    float seed = 3.0f;
    seed = adjust::next_seed(seed);
    EXPECT_NEAR(seed, 4.37f, 1e-5);
    seed = adjust::next_seed(seed);
    EXPECT_NEAR(seed, 5.74f, 1e-5);
    // Each step adds 1.37 and wraps at 100: 99.5 + 1.37 = 100.87, which leaves 0.87.
    EXPECT_NEAR(adjust::next_seed(99.5f), 0.87f, 1e-4);
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. A small negative value
    // gives "0" without a minus sign.
    EXPECT_EQ(adjust::whole_number_format(2.5), "2");
    EXPECT_EQ(adjust::whole_number_format(3.5), "4");
    EXPECT_EQ(adjust::whole_number_format(12.0), "12");
    EXPECT_EQ(adjust::whole_number_format(-0.2), "0");
    EXPECT_EQ(adjust::whole_number_format(150.0), "150");
}

TEST(GradientPresets, ThePaletteAddsOneWhenItHasThreeDistinctColours) {
    EXPECT_EQ(adjust::gradient_map_presets({}).size(), 7u);
    const Colour red{1, 0, 0}, blue{0, 0, 1}, white{1, 1, 1}, black{0, 0, 0};
    EXPECT_EQ(adjust::gradient_map_presets(std::vector<Colour>{red}).size(), 7u);
    // Five entries but only two different colours, so the palette adds no preset to the seven
    // fixed ones.
    EXPECT_EQ(adjust::gradient_map_presets(std::vector<Colour>{red, blue, red, blue, red}).size(), 7u);
    // The colours are sorted from dark to light, whatever their palette order: blue, red, white.
    // With four the order is black, blue, red, white, and the preset takes the first, the third
    // and the last.
    const auto three = adjust::gradient_map_presets(std::vector<Colour>{white, red, blue});
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(three[7].name, "Uit mijn palet");
    EXPECT_EQ(three[7].colours, (std::array<Colour, 3>{blue, red, white}));
    // Four: the middle is the third darkest.
    const auto four = adjust::gradient_map_presets(std::vector<Colour>{white, red, black, blue});
    EXPECT_EQ(four[7].colours, (std::array<Colour, 3>{black, red, white}));
    EXPECT_EQ(three[0].name, "Avondrood");
    // Channels run from 0 to 1, so a byte value is divided by 255.
    EXPECT_NEAR(three[0].colours[0][0], 0x1E / 255.0f, 1e-6);
    EXPECT_EQ(three[6].name, "Inkt en papier");
}

} // namespace
