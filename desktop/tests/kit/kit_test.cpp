#include "kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "gui_test_context.h"
#include "probe.h"

namespace {

std::vector<std::string> family(const ui::FontDefinitions& d, ui::Family f) {
    return d.families.at(f);
}

TEST(Fonts, FamiliesFallBackInTheirOrder) {
    const auto d = ui::program_fonts();
    const std::vector<std::string> proportional = {"roboto",        "Ubuntu-Light", "twemoji",   "noto-emoji",
                                                   "noto-symbols2", "noto-symbols", "noto-math", "Hack"};
    EXPECT_EQ(family(d, ui::Family::Proportional), proportional);
    auto medium = proportional;
    medium.insert(medium.begin(), "roboto-medium");
    EXPECT_EQ(family(d, ui::Family::Medium), medium);
    auto serif = proportional;
    serif.insert(serif.begin(), "noto-serif");
    EXPECT_EQ(family(d, ui::Family::Serif), serif);
    EXPECT_EQ(family(d, ui::Family::Monospace),
              (std::vector<std::string>{"Hack", "Ubuntu-Light", "twemoji", "noto-emoji"}));
    for (const auto& [name, files] : d.data)
        EXPECT_FALSE(files.empty()) << name;
    // The monochrome emoji font ships in parts by Unicode range; all of them stay.
    EXPECT_GT(d.data.at("noto-emoji").size(), 1u);
}

TEST(Fonts, AddFontReplacesAFontOfTheSameName) {
    auto d = ui::default_fonts();
    static const unsigned char bytes[] = {1, 2, 3};
    ui::add_font(d, "Hack", bytes);
    ASSERT_EQ(d.data.at("Hack").size(), 1u);
    EXPECT_EQ(d.data.at("Hack").front().data(), bytes);
}

// Runs one font installation in a context of its own.
struct GuiFixture : GuiTestContext {};

TEST_F(GuiFixture, EmojiAndSymbolsRenderFromTheFallbackFonts) {
    ui::set_dark(false);
    ui::install_fonts(ctx);
    ASSERT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    const ImWchar palette_emoji = 0x1F3A8, sum = 0x2211, arrow = 0x2B05;
    for (ui::Family f : {ui::Family::Proportional, ui::Family::Medium, ui::Family::Serif}) {
        ImFont* font = ui::font(f, 20.0f).first;
        const ImFontGlyph* g = font->FindGlyphNoFallback(palette_emoji);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->Colored) << "emoji in colour";
        EXPECT_NE(font->FindGlyphNoFallback(sum), nullptr);
        EXPECT_NE(font->FindGlyphNoFallback(arrow), nullptr);
        EXPECT_NE(font->FindGlyphNoFallback(U'é'), nullptr);
    }
    ImFont* mono = ui::font(ui::Family::Monospace, 14.0f).first;
    EXPECT_NE(mono->FindGlyphNoFallback(palette_emoji), nullptr);
    // The nearest size built stands in for others.
    EXPECT_EQ(ui::font(ui::Family::Medium, 18.0f).second, 17.0f);
    EXPECT_EQ(ui::font(ui::Family::Proportional, 13.0f).second, 14.0f);
    EXPECT_EQ(ImGui::GetIO().FontDefault, ui::font(ui::Family::Proportional, 14.0f).first);
}

// A press taken in the frame in which a control first shows lands on nothing: the layout changed
// under the pointer (a host that changed brings another button to the place pressed), and the
// release clicks nothing. A click on a control that was there before its press counts.
TEST_F(GuiFixture, AControlThatAppearsUnderThePointerTakesNoPressMadeBeforeIt) {
    bool other = false, clicked_first = false, clicked_other = false;
    const auto frame = [&] {
        panel_frame("proef", [&] {
            ImGui::SetCursorPos(ImVec2(20, 20));
            if (!other)
                clicked_first |= ui::kit::sense("##eerste", ImVec2(100, 40), true).clicked;
            else
                clicked_other |= ui::kit::sense("##andere", ImVec2(100, 40), true).clicked;
        });
    };
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(60, 40);
    frame();
    frame();
    io.AddMouseButtonEvent(0, true);
    other = true;
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    frame();
    EXPECT_FALSE(clicked_first);
    EXPECT_FALSE(clicked_other) << "the control that appeared took the press made before it";
    click_at(ImVec2(60, 40), frame);
    EXPECT_TRUE(clicked_other);
}

// A notice lies in front of everything drawn after it: a side sheet (the foreground) and a
// dialog card (the tooltip layer), whichever the frame drew first.
TEST_F(GuiFixture, ANoticeLiesInFrontOfSheetsAndCards) {
    const auto area = [](const char* id, ui::Layer layer) {
        ui::Area a;
        a.id = id;
        a.layer = layer;
        a.pos = ImVec2(100, 100);
        ui::begin_area(a);
        ImGui::Dummy(ImVec2(200, 100));
        (void)ui::end_area();
    };
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        ui::begin_layout();
        area("melding", ui::Layer::Notice);
        area("vel", ui::Layer::Foreground);
        area("kaart", ui::Layer::Tooltip);
        ui::finish_layers();
        ImGui::Render();
    }
    const auto windows = ui::probe::windows();
    const auto place = [&](std::string_view name) {
        return std::ranges::find(windows, name, &ui::probe::Window::name) - windows.begin();
    };
    EXPECT_GT(place("melding"), place("vel"));
    EXPECT_GT(place("melding"), place("kaart"));
}

// A control that starts something takes no click in the second after it appeared or moved
// where it stands, on the toolkit's clock (frames of 1/60 s here): a host that changed brings
// "Start!" where "Weggaan" was, and a click meant for that must start nothing.
TEST_F(GuiFixture, AStartingControlTakesNoClickInItsFirstSecond) {
    float y = 20.0f;
    int clicks = 0;
    const auto frame = [&] {
        panel_frame("proef", [&] {
            ImGui::SetCursorPos(ImVec2(20, y));
            if (ImGui::Button("Start!", ImVec2(100, 40))) ++clicks;
            ui::kit::refuse_press_of_new_item(true, 1.0);
        });
    };
    frame();
    for (int i = 0; i < 20; ++i)
        frame();
    click_at(ImVec2(60, y + 20), frame);
    EXPECT_EQ(clicks, 0) << "a click 0.4 s after it appeared";
    for (int i = 0; i < 40; ++i)
        frame();
    click_at(ImVec2(60, y + 20), frame);
    EXPECT_EQ(clicks, 1) << "a click after its first second";
    // Moved, it waits its second again.
    y = 80.0f;
    frame();
    click_at(ImVec2(60, y + 20), frame);
    EXPECT_EQ(clicks, 1) << "a click just after it moved";
}

// A window that fits what it holds takes its new size one frame after its contents grew: the
// frame says so once, and not while nothing changes.
TEST_F(GuiFixture, AWindowThatFitsItsContentsSaysWhenItTakesAnotherSize) {
    int lines = 2;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::Begin("past", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
        for (int i = 0; i < lines; ++i)
            ImGui::TextUnformatted("Code voor je vrienden:");
        ImGui::End();
        ImGui::Render();
        return ui::kit::window_still_fitting(*ImGui::GetCurrentContext());
    };
    for (int i = 0; i < 4; ++i)
        (void)frame();
    EXPECT_FALSE(frame());
    lines = 6;
    EXPECT_TRUE(frame()) << "the window shows its new lines cut off until the next frame";
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
}

// Escape closes the open popups and says so, which leaves that Escape to them alone; without a
// popup, or while a field in it takes text, it closes nothing.
TEST_F(GuiFixture, EscapeClosesTheOpenPopupsUnlessAFieldTakesText) {
    ImGuiIO& io = ImGui::GetIO();
    bool open_it = false, focus_field = false, shown = false, closed = false;
    char text[16] = "";
    const auto frame = [&] {
        ImGui::NewFrame();
        closed = ui::close_popups_on_escape() || closed;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("proef", nullptr, ImGuiWindowFlags_NoDecoration);
        if (std::exchange(open_it, false)) ImGui::OpenPopup("menu");
        shown = ImGui::BeginPopup("menu");
        if (shown) {
            if (std::exchange(focus_field, false)) ImGui::SetKeyboardFocusHere();
            ImGui::InputText("##veld", text, sizeof text);
            ImGui::EndPopup();
        }
        ImGui::End();
        ImGui::Render();
    };
    const auto escape = [&] {
        closed = false;
        io.AddKeyEvent(ImGuiKey_Escape, true);
        frame();
        io.AddKeyEvent(ImGuiKey_Escape, false);
        frame();
    };
    frame();
    escape();
    EXPECT_FALSE(closed) << "no popup to close";

    open_it = true;
    frame();
    frame();
    ASSERT_TRUE(shown);
    escape();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(shown);

    open_it = focus_field = true;
    for (int i = 0; i < 3; ++i)
        frame();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(io.WantTextInput);
    escape();
    EXPECT_FALSE(closed) << "the Escape was the field's";
    EXPECT_TRUE(shown);
}

TEST_F(GuiFixture, SwitchingTheDarkFlagSwapsThePalette) {
    ui::set_dark(false);
    ui::install_fonts(ctx);
    const ImU32 light = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
    EXPECT_EQ(light, IM_COL32(0xFF, 0xFF, 0xFF, 255));
    ui::set_dark(true);
    ui::install_fonts(ctx);
    const ImU32 dark = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
    EXPECT_EQ(dark, IM_COL32(0x25, 0x22, 0x1E, 255));
    EXPECT_EQ(ImGui::GetStyle().FrameRounding, 8.0f);
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 8.0f);
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 6.0f);
    ui::set_dark(false);
}

// An area's shadow steps are translucent layers under the card: where an opaque card covers
// them no pixel shows them, so they are left out there and kept around the card, where they
// show. Under a translucent card they are drawn whole. The shadow follows where the card was
// in the last frame, the part left out is where the card is in this one: a card that moved
// leaves its shadow drawn where it no longer covers it.
TEST_F(GuiFixture, AShadowIsLeftOutOnlyWhereAnOpaqueCardCoversIt) {
    ui::install_fonts(ctx);
    struct Case {
        std::uint8_t alpha;
        bool moved;
    };
    const Case cases[] = {{255, false}, {200, false}, {255, true}};
    for (const Case& c : cases) {
        ui::Rect card;
        const auto frame = [&](ImVec2 at) {
            ImGui::NewFrame();
            ui::begin_layout();
            ui::Area a;
            a.id = "kaart-" + std::to_string(c.alpha) + (c.moved ? "-verplaatst" : "");
            a.pos = at;
            ui::FrameStyle f;
            f.fill = {static_cast<std::uint8_t>(c.alpha * 0.9), 0, 0, c.alpha};
            f.rounding = 12.0f;
            f.margin_side = f.margin_top = f.margin_bottom = 10.0f;
            f.shadow = {ImVec2(0.0f, 10.0f), 32.0f, 90};
            a.frame = f;
            ui::begin_area(a);
            ImGui::Dummy(ImVec2(300, 200));
            card = ui::end_area();
            ui::finish_layers();
            ImGui::Render();
        };
        const ImVec2 first(200, 150);
        frame(first);
        frame(first);
        const ui::Rect before = card;
        frame(c.moved ? ImVec2(260, 190) : first);
        const ImDrawList* shadow = nullptr;
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            if (std::string_view(list->_OwnerName).ends_with("/schaduw")) shadow = list;
        ASSERT_NE(shadow, nullptr);
        const auto drawn_at = [&](ImVec2 p) {
            return std::any_of(shadow->CmdBuffer.begin(), shadow->CmdBuffer.end(), [&](const ImDrawCmd& cmd) {
                return cmd.ElemCount > 0 && p.x >= cmd.ClipRect.x && p.x < cmd.ClipRect.z && p.y >= cmd.ClipRect.y &&
                       p.y < cmd.ClipRect.w;
            });
        };
        const std::string which = "alpha " + std::to_string(c.alpha) + (c.moved ? ", moved" : "");
        const ImVec2 centre = card.centre();
        EXPECT_EQ(drawn_at(centre), c.alpha < 255) << which;
        // Around the card it follows, the last frame's (below it, a card that moved covers it now).
        if (!c.moved)
            EXPECT_TRUE(drawn_at(ImVec2(before.centre().x, before.max.y + 12.0f))) << which << ": below the card";
        EXPECT_TRUE(drawn_at(ImVec2(before.min.x - 6.0f, before.centre().y))) << which << ": left of it";
        if (c.moved) EXPECT_TRUE(drawn_at(ImVec2(first.x + 30.0f, first.y + 30.0f))) << "where the card was";
    }
}

TEST(Theme, TranslucentLinesAreGivenPremultiplied) {
    EXPECT_EQ(ui::from_premultiplied(46, 46, 46, 46), IM_COL32(255, 255, 255, 46));
    EXPECT_EQ(ui::from_premultiplied(4, 3, 3, 31), IM_COL32(33, 25, 25, 31));
    ui::set_dark(true);
    EXPECT_EQ(ui::straight(ui::hover_wash()), IM_COL32(255, 255, 255, 46));
    ui::set_dark(false);
}

TEST(Repaint, WakesTheLoopFromAnyThreadAndKeepsTheEarliestDeadline) {
    ui::Repaint repaint;
    std::atomic<int> woken{0};
    repaint.set_waker([&] { woken.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { repaint.request(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_EQ(repaint.requests(), 4u);
    const auto now = ui::Repaint::Clock::now();
    ASSERT_TRUE(repaint.take_request(now));
    EXPECT_FALSE(repaint.take_request(now));
    // The earlier of two delayed requests, timed by the clock around the calls that made them.
    const auto before = ui::Repaint::Clock::now();
    repaint.request_after(std::chrono::seconds(5));
    repaint.request_after(std::chrono::seconds(1));
    const auto after = ui::Repaint::Clock::now();
    const auto wanted = repaint.take_request(now);
    ASSERT_TRUE(wanted);
    EXPECT_GE(*wanted, before + std::chrono::seconds(1));
    EXPECT_LE(*wanted, after + std::chrono::seconds(1));
    EXPECT_EQ(woken.load(), 4); // a delayed request does not wake the loop
}

} // namespace
