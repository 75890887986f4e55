// "🌐 Internetfoto" in the palette list, as the program wires it: the pill opens the link dialog
// and the picture comes from the web (the loopback test service) into a new palette.
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "colorpanel.h"
#include "gui_test_context.h"
#include "service/service_fixture.h"

namespace {

using namespace std::chrono_literals;

struct InternetPalette : AppFixture {
    void SetUp() override {
        service::test_service();
        start();
        use_app_gui(ImVec2(1000, 1400));
    }
    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(50, 20));
        ImGui::SetNextWindowSize(ImVec2(360, 1360));
        ImGui::Begin("paneel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (st().palette_list_open) colorpanel::color_sheet_body(*app, 360);
        colorpanel::palette_dialogs(*app);
        ImGui::End();
        ImGui::EndFrame();
    }
    colorpanel::ColourState& st() { return app->tool.colour_panel; }
};

TEST_F(InternetPalette, ThePillsLinkBringsAPaletteFromTheWeb) {
    st().palette_list_open = true;
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    frame();
    ui::set_anchor_sink({});
    ASSERT_TRUE(anchors.contains("palet-nieuw:1"));
    click_at(anchors["palet-nieuw:1"].centre(), [this] { frame(); });
    ASSERT_TRUE(st().dialogs.internet); // the link dialog is open

    // The link as typed, then "Kleuren halen".
    palettes::PaletteDialogs& d = st().dialogs;
    d.internet = " https://plaatjes.example/plaatje?kind=png&w=40&h=30 ";
    EXPECT_EQ(palettes::answer_internet(d, palettes::DialogAnswer{1}, st().fetch_image, [] {}),
              "Afbeelding ophalen…");
    const std::size_t before = st().palettes.palettes.size();
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (d.job && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
        frame();
    }
    ASSERT_FALSE(d.job);
    ASSERT_EQ(st().palettes.palettes.size(), before + 1);
    EXPECT_TRUE(st().palettes.palettes.front().name.starts_with("Uit internetfoto ")) << st().palettes.palettes.front().name;
    EXPECT_FALSE(st().palettes.palettes.front().colors.empty());

    // A link to what is no picture says so and adds nothing.
    d.internet = "https://plaatjes.example/plaatje?kind=gif";
    palettes::answer_internet(d, palettes::DialogAnswer{1}, st().fetch_image, [] {});
    while (d.job && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
        frame();
    }
    EXPECT_EQ(status(), "Dit is geen PNG- of JPG-afbeelding");
    EXPECT_EQ(st().palettes.palettes.size(), before + 1);
}

} // namespace
