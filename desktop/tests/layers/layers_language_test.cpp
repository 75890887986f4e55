// What the layer lists show in another language than Dutch: the blend modes as blend modes,
// the names the program gives layers, which it gives in the user's language and knows in
// every language.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "bars.h"
#include "brush.h"
#include "gui_test_context.h"
#include "layers.h"

namespace {

struct InEnglish : AppFixture {
    void SetUp() override {
        sys.set("DABO_LANG", "en");
        i18n::reset_for_test();
        start();
    }
    const LayerMeta& layer(std::uint32_t id) const {
        const DocMeta& meta = app->engine->drawing.doc->meta;
        return meta.layers.at(*meta.layer_index(id));
    }
};

TEST_F(InEnglish, BlendModesAreNamedAsBlendModes) {
    EXPECT_EQ(layers::blend_name(static_cast<std::uint32_t>(BlendMode::Divide)), "Divide");
    EXPECT_EQ(layers::blend_name(static_cast<std::uint32_t>(BlendMode::Luminosity)), "Luminosity");
    EXPECT_EQ(layers::blend_name(static_cast<std::uint32_t>(BlendMode::Multiply)), "Multiply");
    // The same Dutch words elsewhere keep their own meaning.
    EXPECT_EQ(i18n::tr("Delen"), "Share");
    EXPECT_EQ(i18n::tr("Helderheid"), "Brightness");
    EXPECT_EQ(i18n::tr_in("aanpassing", "Licht"), "Highlights");
    EXPECT_EQ(i18n::tr_in("sterkte", "Licht"), "Light");
    EXPECT_EQ(i18n::tr_in("tekenhulp", "Raster"), "Grid");
    EXPECT_EQ(i18n::tr("Raster"), "Halftone"); // the brush and its tip
    // A context without an entry of its own falls back on the plain translation.
    EXPECT_EQ(i18n::tr_in("nergens", "Opslaan"), "Save");
}

TEST_F(InEnglish, NewLayersAreNamedInEnglishAndShownInTheLanguageOfTheDay) {
    const std::uint32_t first = app->engine->drawing.doc->meta.layers.at(0).id;
    EXPECT_EQ(layer(first).name, "Layer 1");
    const auto added = app->engine->add_layer();
    ASSERT_TRUE(added);
    const std::string stored = layer(*added).name;
    EXPECT_EQ(stored, "Layer " + std::to_string(*added));
    EXPECT_EQ(layers::shown_layer_name(stored), stored);
    EXPECT_EQ(layers::card_name(layer(*added)), stored);

    const auto copy = app->engine->duplicate_layer(*added);
    ASSERT_TRUE(copy);
    EXPECT_EQ(layer(*copy).name, stored + " copy");
    const auto mask = app->engine->add_mask_layer(*added);
    ASSERT_TRUE(mask);
    EXPECT_EQ(layer(*mask).name, "Mask " + stored);
    EXPECT_EQ(bars::layer_pill_text(1, 3, "Layer 1", false, false), "Layer 1 of 3");

    // The given names are known in every language: a drawing made in Dutch or in French shows
    // them in English, and the pill hides them as default names.
    const std::pair<const char*, const char*> given[] = {
        {"Laag 3", "Layer 3"},           {"Calque 3", "Layer 3"},      {"Ebene 3 Kopie", "Layer 3 copy"},
        {"Masker Laag 2", "Mask Layer 2"}, {"Masque Calque 2 copie", "Mask Layer 2 copy"}};
    for (const auto& [name, shown] : given) {
        EXPECT_EQ(layers::shown_layer_name(name), shown);
    }
    for (const char* name : {"Laag 2", "Ebene 12", " Calque 4 ", "Layer"})
        EXPECT_TRUE(layers::default_layer_name(name)) << name;
    for (const char* name : {"Laag 2b", "Layers", "Lucht"})
        EXPECT_FALSE(layers::default_layer_name(name)) << name;

    // What the user typed is shown as written, also when it starts like a given name.
    for (const std::string typed : {"Laag met bomen", "Laag 2b", "Mijn lucht", "Laag "})
        EXPECT_EQ(layers::shown_layer_name(typed), typed);

    const std::string subtitle = layers::card_subtitle(layer(*added), true, false);
    EXPECT_EQ(subtitle, "Normal  ·  tap for options ▾");
}

TEST_F(InEnglish, TheNameFieldStartsWithTheShownNameAndLeftAloneRenamesNothing) {
    use_app_gui(ImVec2(900, 1200));
    app->tool.classic_ui = true;
    const auto frame = [this] {
        ImGui::NewFrame();
        ui::begin_layout();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, 1200));
        ImGui::Begin("lagen", nullptr, ImGuiWindowFlags_NoDecoration);
        layers::side_panel(*app, app->shell.gui);
        ImGui::End();
        ui::finish_layers();
        ImGui::Render();
    };
    frame();
    frame();
    const std::uint32_t id = app->engine->drawing.doc->meta.active_layer;
    ASSERT_TRUE(app->tool.layer_panel.settings_name);
    EXPECT_EQ(*app->tool.layer_panel.settings_name, "Layer 1");
    EXPECT_EQ(layer(id).name, "Layer 1");
    // A rename from elsewhere (a new drawing whose layer has the same id, a peer's session)
    // shows in the field while nobody types in it.
    app->engine->set_layer_props(id, "👤 Anna", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    frame();
    EXPECT_EQ(*app->tool.layer_panel.settings_name, "👤 Anna");
    EXPECT_EQ(layer(id).name, "👤 Anna");
}

TEST_F(InEnglish, BrushNamesAndCategoriesAreTranslatedWhereShown) {
    const std::vector<BrushParams> presets = brush::builtin_presets();
    const auto find = [&](std::string_view key) {
        for (const BrushParams& b : presets)
            if (b.key == key) return b;
        ADD_FAILURE() << key;
        return BrushParams{};
    };
    const BrushParams hb = find("pencil_hb");
    EXPECT_EQ(hb.name, "HB-potlood"); // stored in Dutch
    EXPECT_EQ(i18n::tr(hb.name), "HB pencil");
    EXPECT_EQ(i18n::tr(hb.category), "Sketching");
    EXPECT_EQ(i18n::tr(find("dabo_ink").category), "Ink");
    // Every built-in name and category has an entry of its own (a missing one comes back as
    // the text itself).
    for (const BrushParams& b : presets) {
        EXPECT_NE(i18n::lookup("en", b.name).data(), b.name.data()) << b.key;
        EXPECT_NE(i18n::lookup("de", b.category).data(), b.category.data()) << b.key;
    }
}

} // namespace
