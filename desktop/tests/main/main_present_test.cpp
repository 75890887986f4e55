// The kept picture of the window: every frame drawn only where it changed equals the same frame
// drawn whole, pixel for pixel, through the action games' frames of play (a road driven to its
// end, the rescue's balls, a figure traced, the cleaners wiping), and most of those frames are
// drawn in part. A picture that keeps its pixels is not drawn again until its commands change,
// nor taken for another made later under its name.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_fixture.h"
#include "demo.h"
#include "dice.h"
#include "games.h"
#include "imgui_impl_opengl3.h"
#include "kit.h"

namespace {

constexpr std::uint32_t W = 1200, H = 800;

// A texture with its framebuffer, read back as rows.
struct Target {
    gpu::TextureRecord texture;
    GLuint fbo = 0;
    Target() {
        texture = gpu::render_texture(context().device, "test", W, H, gpu::TextureFormat::Rgba8Unorm, 0);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, texture.texture.gl_name(), 0);
    }
    ~Target() { glDeleteFramebuffers(1, &fbo); }
    std::vector<std::uint8_t> pixels() const {
        std::vector<std::uint8_t> out(std::size_t{W} * H * 4);
        glGetTextureImage(texture.texture.gl_name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(out.size()),
                          out.data());
        return out;
    }
};

struct KeptFrames : AppFixture {
    std::unique_ptr<demo::OffscreenFrames> frames;
    std::optional<Target> kept_target, whole_target;
    std::optional<main_::KeptInterface> kept;
    double time = 0.0;
    int partial = 0, compared = 0;
    std::int64_t drawn = 0; // pixels the kept picture drew in the last frame

    void SetUp() override {
        start(256);
        app->tool.screens.language_dialog_shown = true;
        app->tool.screens.level_prompt_shown = true;
        auto made = demo::OffscreenFrames::create(*app, context(), W, H, 1.0f, "test", "test-uitlezen");
        ASSERT_TRUE(made) << made.error();
        frames = std::move(*made);
        kept_target.emplace();
        whole_target.emplace();
    }
    void TearDown() override {
        {
            ui::CurrentGui current(app->shell.gui.imgui);
            kept.reset();
        }
        kept_target.reset();
        whole_target.reset();
        frames.reset();
    }

    // One frame of the window, kept and whole; false (with a failure) when they differ.
    bool frame() {
        time += 1.0 / 60.0;
        const bool resized = frames->run_ui(time, 1.0f / 60.0f, {});
        return draw(resized);
    }
    // The frame built last, kept and whole.
    bool draw(bool resized = false) {
        const bool canvas = resized || main_::canvas_view_due(*app->engine);
        if (canvas) frames->render_canvas();
        const main_::WindowState& ws = *app->shell.window;
        ui::CurrentGui current(app->shell.gui.imgui);
        const ImVec4 background(0.08f, 0.08f, 0.09f, 1.0f);
        main_::CanvasShown shown{
            reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ws.canvas_view.texture.gl_name())), {}};
        if (canvas)
            shown.redrawn =
                main_::canvas_redrawn_on_frame(*app->engine, app->shell.canvas_origin_x, app->shell.canvas_origin_y);
        if (!kept) kept.emplace();
        const main_::PresentStats& stats =
            kept->draw(*ImGui::GetDrawData(), kept_target->fbo, W, H, background, shown);
        partial += stats.whole ? 0 : 1;
        drawn = stats.pixels;
        glBindFramebuffer(GL_FRAMEBUFFER, whole_target->fbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, W, H);
        glClearColor(background.x, background.y, background.z, background.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::vector<std::uint8_t> a = kept_target->pixels(), b = whole_target->pixels();
        ++compared;
        for (std::size_t i = 0; i < a.size(); i += 4)
            if (std::memcmp(&a[i], &b[i], 4) != 0) {
                const std::size_t p = i / 4;
                ADD_FAILURE() << "frame " << compared << " differs at (" << p % W << ", " << H - 1 - p / W
                              << " from the top)";
                return false;
            }
        return true;
    }
    bool frames_while(int most, const std::function<bool()>& go_on, const std::function<void()>& before = {}) {
        for (int i = 0; i < most && go_on(); ++i) {
            if (before) before();
            if (!frame()) return false;
        }
        return true;
    }
    action::ActionGame& a() { return *app->games.action; }
};

// The bars' icons are pictures that never change once uploaded: a screen at rest draws nothing
// again, icons and all.
TEST_F(KeptFrames, AScreenAtRestDrawsNothing) {
    ASSERT_TRUE(frames_while(30, [] { return true; }));
    {
        ui::CurrentGui current(app->shell.gui.imgui);
        const std::vector<main_::KeptInterface::Item> items = main_::frame_items(*ImGui::GetDrawData());
        ASSERT_TRUE(std::ranges::any_of(items, [](const main_::KeptInterface::Item& i) { return i.fixed; }));
    }
    ASSERT_TRUE(frame());
    EXPECT_EQ(drawn, 0);
}

TEST_F(KeptFrames, ARoadDrivenToItsDialog) {
    games::start_game(*app, "teken_je_weg");
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    action::level_choice(*app, 1);
    const action::RoadLevel l = action::road_levels()[1];
    const auto [w, h] = action::canvas_size(*app);
    std::vector<float> road;
    for (int k = 0; k <= 60; ++k) {
        const float f = static_cast<float>(k) / 60.0f;
        road.insert(road.end(), {(l.start_b.x + (l.finish_a.x + 0.01f - l.start_b.x) * f) * w,
                                 (l.start_b.y + (l.finish_a.y - l.start_b.y) * f) * h});
    }
    action::on_stroke_end(*app, road);
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    action::drive(*app);
    ASSERT_TRUE(frames_while(1200, [&] { return a().playing; }));
    // The dialog comes in and settles.
    ASSERT_TRUE(frames_while(10, [] { return true; }));
    EXPECT_GT(partial, compared / 2);
}

TEST_F(KeptFrames, TheRescueBallsFall) {
    games::start_game(*app, "teken_je_redding");
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    action::level_choice(*app, 2);
    const std::vector<float> roof{400, 700, 800, 650, 1200, 700};
    action::on_stroke_end(*app, roof);
    ASSERT_TRUE(frames_while(240, [] { return true; }));
    EXPECT_GT(partial, compared / 2);
}

TEST_F(KeptFrames, AFigureTraced) {
    games::start_game(*app, "een_lijn");
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    action::level_choice(*app, 0);
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    const float cx = static_cast<float>(app->shell.window->canvas_view_width) * 0.5f;
    const float cy = static_cast<float>(app->shell.window->canvas_view_height) * 0.5f;
    app->begin_stroke(cx + 200.0f, cy, 1.0f, 0.0f, 0.0f, main_::MOUSE, false, false);
    ASSERT_TRUE(app->stroke.pending);
    float angle = 0.0f;
    ASSERT_TRUE(frames_while(150, [] { return true; }, [&] {
        angle += 0.05f;
        app->continue_stroke(cx + 200.0f * std::cos(angle), cy + 160.0f * std::sin(angle), 1.0f, 0.0f, 0.0f);
    }));
    app->finish_stroke(false);
    ASSERT_TRUE(frames_while(10, [] { return true; }));
    EXPECT_GT(partial, compared / 2);
}

TEST_F(KeptFrames, TheCleanersWipe) {
    games::start_game(*app, "glazenwasser");
    ASSERT_TRUE(frames_while(3, [] { return true; }));
    std::get<cleaner::phase::Setup>(app->games.cleaner->phase).level = 3;
    cleaner::setup_answer(*app, true);
    ASSERT_TRUE(frames_while(240, [] { return true; }));
    EXPECT_GT(partial, compared / 2);
}

// A game ended by a control of the frame that shows its pictures (a click in its dialog, the
// menu): the frame is drawn after that, still naming the pictures' textures, and they are
// still there when it is; the next frame has let them go.
TEST_F(KeptFrames, AGameEndedWhileItsPicturesShowDrawsItsLastFrameWhole) {
    std::vector<std::string> errors;
    context().device.set_uncaptured_error_handler([&](const gpu::Error& e) { errors.push_back(e.message); });
    const auto shown = [&](std::uint32_t name) {
        ui::CurrentGui current(app->shell.gui.imgui);
        const auto items = main_::frame_items(*ImGui::GetDrawData());
        return name != 0 && std::ranges::any_of(items, [&](const main_::KeptInterface::Item& i) {
                   return reinterpret_cast<std::uintptr_t>(i.texture) == name;
               });
    };
    const auto ends = [&](const char* what, std::uint32_t name) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(shown(name)) << "the picture is not in the frame";
        games::stop_game(*app);
        EXPECT_TRUE(glIsTexture(name)) << "deleted before the frame that shows it was drawn";
        ASSERT_TRUE(draw());
        ASSERT_TRUE(frame());
        EXPECT_FALSE(glIsTexture(name)) << "kept after its last frame";
    };
    {
        // The copy game's example card beside the drawing.
        games::start_game(*app, "natekenen");
        app->games.copy.setup.reset();
        games::begin_copy_game(*app, {"Anna"}, 60, 1);
        games::copy_turn_start(*app);
        ASSERT_TRUE(frames_while(3, [] { return true; }));
        ends("copy", app->games.copy.example_texture.name());
    }
    {
        // Dice a face: the gallery of the finished faces.
        games::start_game(*app, "dobbel");
        dice::DiceGame& d = *app->games.dice;
        d.players = {{"Anna", {1, 2, 3, 4, 5, 6}}};
        d.votes = {0};
        d.faces[0] = party::RgbaImage{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)};
        d.screen = dice::screen::Gallery{};
        ASSERT_TRUE(frames_while(3, [] { return true; }));
        ASSERT_FALSE(d.face_textures.empty());
        ends("dice", d.face_textures.begin()->second.name());
    }
    context().device.set_uncaptured_error_handler(gpu::on_device_error);
    for (const std::string& e : errors) ADD_FAILURE() << e;
}

// One frame of 100 × 100 pixels: a square of the texture over (10, 10) – (50, 50).
struct SquareFrame {
    ImDrawList list{nullptr};
    ImDrawData data;
    explicit SquareFrame(std::uint32_t texture) {
        const ImVec2 corners[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
        for (const ImVec2& p : corners) list.VtxBuffer.push_back({p, {0, 0}, IM_COL32_WHITE});
        for (const ImDrawIdx i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(i);
        ImDrawCmd cmd;
        cmd.ClipRect = {0, 0, 100, 100};
        cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
        cmd.ElemCount = 6;
        list.CmdBuffer.push_back(cmd);
        data.Valid = true;
        data.DisplaySize = {100, 100};
        data.FramebufferScale = {1, 1};
        data.CmdLists.push_back(&list);
        data.CmdListsCount = 1;
    }
    std::vector<main_::KeptInterface::Item> items() const { return main_::frame_items(data); }
};

TEST(KeptTextures, AFixedPictureIsDrawnAgainOnlyWhenItIsMadeAgain) {
    constexpr std::uint32_t NAME = 4711;
    const SquareFrame frame(NAME);
    const auto changed = [](const auto& before, const auto& after) {
        return !main_::changed_rects(before, after, nullptr, std::nullopt, 100, 100).empty();
    };
    // Any texture may have changed under the same commands.
    const auto plain = frame.items();
    EXPECT_TRUE(changed(plain, frame.items()));
    ui::fixed_texture_made(NAME);
    const auto fixed = frame.items();
    EXPECT_TRUE(changed(plain, fixed));
    EXPECT_FALSE(changed(fixed, frame.items()));
    // Deleted, and another made under its name: fixed or not, it is drawn again.
    ui::fixed_texture_deleted(NAME);
    EXPECT_TRUE(changed(fixed, frame.items()));
    ui::fixed_texture_made(NAME);
    const auto again = frame.items();
    EXPECT_TRUE(changed(fixed, again));
    EXPECT_FALSE(changed(again, frame.items()));
    ui::fixed_texture_deleted(NAME);
}

// Draws of one texture and one clip in a changed rectangle become one, and every rectangle is
// drawn after the others: a hand-made frame whose commands share a texture but not their clips,
// change the blending for one rectangle's square and without resetting it at the end, and span
// two lists, drawn kept after a frame in
// which two of its squares moved far apart, equals the same frame drawn whole.
void additive_blend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE); }

struct HandFrame {
    std::vector<std::unique_ptr<ImDrawList>> lists;
    ImDrawData data;
    ImTextureID texture;
    explicit HandFrame(GLuint white) : texture(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(white))) {
        data.Valid = true;
        data.DisplaySize = {static_cast<float>(W), static_cast<float>(H)};
        data.FramebufferScale = {1, 1};
    }
    ImDrawList& list() {
        lists.push_back(std::make_unique<ImDrawList>(nullptr));
        data.CmdLists.push_back(lists.back().get());
        data.CmdListsCount = data.CmdLists.Size;
        return *lists.back();
    }
    // A square of colour `c` over [x0, x1) × [y0, y1), clipped to `clip`.
    void square(ImDrawList& l, float x0, float y0, float x1, float y1, ImU32 c, ImVec4 clip) {
        const auto base = static_cast<ImDrawIdx>(l.VtxBuffer.Size);
        for (const ImVec2& p : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)})
            l.VtxBuffer.push_back({p, {0, 0}, c});
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.TextureId = texture;
        cmd.IdxOffset = static_cast<unsigned>(l.IdxBuffer.Size);
        cmd.ElemCount = 6;
        for (const int i : {0, 1, 2, 0, 2, 3}) l.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
        l.CmdBuffer.push_back(cmd);
    }
    void call(ImDrawList& l, ImDrawCallback f) {
        ImDrawCmd cmd;
        cmd.UserCallback = f;
        l.CmdBuffer.push_back(cmd);
    }
    // The frame with the moving squares at `x` and `x + 500`.
    static void make(HandFrame& h, float x) {
        const ImVec4 all(0, 0, static_cast<float>(W), static_cast<float>(H));
        ImDrawList& a = h.list();
        h.square(a, 0, 0, 1200, 800, IM_COL32(30, 60, 90, 255), all);
        for (const float at : {x, x + 500.0f}) h.square(a, at, 100, at + 60, 160, IM_COL32(200, 40, 40, 160), all);
        // A wide band under a clip narrower than the squares' rectangles: joined with them under
        // their clip it would spill.
        h.square(a, 0, 110, 1200, 150, IM_COL32(40, 200, 40, 120), ImVec4(0, 0, 1200, 130));
        h.square(a, 0, 120, 1200, 140, IM_COL32(40, 40, 200, 120), all);
        ImDrawList& b = h.list();
        h.square(b, 0, 90, 1200, 170, IM_COL32(90, 90, 20, 100), all);
        // Blending changed and reset around a square in only one of the rectangles.
        h.call(b, additive_blend);
        h.square(b, x, 95, x + 30, 165, IM_COL32(50, 50, 50, 50), all);
        h.call(b, ImDrawCallback_ResetRenderState);
        h.call(b, additive_blend);
        // Left in force at the end of the frame: the next rectangle starts from the renderer's own
        // state, as the whole frame does.
        h.square(b, 0, 125, 1200, 135, IM_COL32(60, 0, 60, 60), all);
    }
};

TEST_F(KeptFrames, JoinedDrawsKeepEachCommandsClipAndState) {
    // One frame of the window readies the renderer.
    ASSERT_TRUE(frame());
    GLuint white = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &white);
    glTextureStorage2D(white, 1, GL_RGBA8, 1, 1);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glTextureSubImage2D(white, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // Its pixels stay, so only the squares that moved are drawn again.
    ui::fixed_texture_made(white);
    {
        ui::CurrentGui current(app->shell.gui.imgui);
        const ImVec4 background(0.08f, 0.08f, 0.09f, 1.0f);
        kept.emplace();
        HandFrame first(white), second(white);
        HandFrame::make(first, 100.0f);
        HandFrame::make(second, 140.0f);
        kept->draw(first.data, kept_target->fbo, W, H, background, std::nullopt);
        const main_::PresentStats& stats = kept->draw(second.data, kept_target->fbo, W, H, background, std::nullopt);
        EXPECT_FALSE(stats.whole);
        EXPECT_GE(stats.redrawn.size(), 2u);
        glBindFramebuffer(GL_FRAMEBUFFER, whole_target->fbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, W, H);
        glClearColor(background.x, background.y, background.z, background.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(&second.data);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ui::fixed_texture_deleted(white);
    glDeleteTextures(1, &white);
    const std::vector<std::uint8_t> a = kept_target->pixels(), b = whole_target->pixels();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) differing += std::memcmp(&a[i], &b[i], 4) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

} // namespace

namespace {

// The canvas view as the frame shows it: only the frame's draws of the view's texture (with the
// callbacks among them) over a cleared target, and the picture put into the view beforehand (a
// random opaque one, of the view's size).
struct ViewShown : KeptFrames {
    std::vector<std::uint8_t> put_picture_into_view() {
        const main_::WindowState& ws = *app->shell.window;
        std::vector<std::uint8_t> picture(std::size_t{ws.canvas_view_width} * ws.canvas_view_height * 4);
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < picture.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            picture[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
        }
        glTextureSubImage2D(ws.canvas_view.texture.gl_name(), 0, 0, 0, static_cast<GLsizei>(ws.canvas_view_width),
                            static_cast<GLsizei>(ws.canvas_view_height), GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        return picture;
    }
    // Rows from the bottom, as GL reads them.
    std::vector<std::uint8_t> draws_of(std::uint32_t texture) {
        ui::CurrentGui current(app->shell.gui.imgui);
        const ImDrawData& data = *ImGui::GetDrawData();
        ImDrawData only = data;
        only.CmdLists.clear();
        std::vector<ImDrawList*> lists;
        for (const ImDrawList* list : data.CmdLists) {
            ImDrawList* copy = list->CloneOutput();
            copy->CmdBuffer.clear();
            for (const ImDrawCmd& cmd : list->CmdBuffer)
                if (cmd.UserCallback ||
                    cmd.TextureId == reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)))
                    copy->CmdBuffer.push_back(cmd);
            lists.push_back(copy);
            only.CmdLists.push_back(copy);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, whole_target->fbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, W, H);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(&only);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (ImDrawList* l : lists) IM_DELETE(l);
        return whole_target->pixels();
    }
    static const std::uint8_t* at(const std::vector<std::uint8_t>& frame, std::int64_t x, std::int64_t y_top) {
        return &frame[(static_cast<std::size_t>(H - 1 - y_top) * W + static_cast<std::size_t>(x)) * 4];
    }
};

// Shown pixel for pixel, the view's texels reach the frame unchanged.
TEST_F(ViewShown, TheViewShowsEachOfItsTexelsAsItIs) {
    ASSERT_TRUE(frames_while(5, [] { return true; }));
    const main_::WindowState& ws = *app->shell.window;
    const std::uint32_t w = ws.canvas_view_width, h = ws.canvas_view_height;
    ASSERT_GT(w, 100u);
    const std::vector<std::uint8_t> picture = put_picture_into_view();
    const std::vector<std::uint8_t> frame = draws_of(ws.canvas_view.texture.gl_name());
    const auto ox = static_cast<std::int64_t>(app->shell.canvas_origin_x),
               oy = static_cast<std::int64_t>(app->shell.canvas_origin_y);
    std::size_t differ = 0;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            differ += std::memcmp(at(frame, ox + x, oy + y), &picture[(std::size_t{y} * w + x) * 4], 4) != 0;
    EXPECT_EQ(differ, 0u) << "of " << w << " x " << h;
}

// In the frame in which the canvas area changed size the view still has its old size, and is
// shown stretched over the new area: each pixel one texel of it, none a blend of neighbours.
TEST_F(ViewShown, AViewShownStretchedShowsTexelsNotBlends) {
    ASSERT_TRUE(frames_while(5, [] { return true; }));
    const main_::WindowState& ws = *app->shell.window;
    const std::uint32_t w = ws.canvas_view_width, h = ws.canvas_view_height;
    const std::uint32_t old_view = ws.canvas_view.texture.gl_name();
    const std::vector<std::uint8_t> picture = put_picture_into_view();
    app->tool.classic_ui = !app->tool.classic_ui;
    time += 1.0 / 60.0;
    ASSERT_TRUE(frames->run_ui(time, 1.0f / 60.0f, {}));
    const std::uint32_t nw = ws.canvas_view_width, nh = ws.canvas_view_height;
    ASSERT_TRUE(nw != w || nh != h);
    const std::vector<std::uint8_t> frame = draws_of(old_view);
    const auto ox = static_cast<std::int64_t>(app->shell.canvas_origin_x),
               oy = static_cast<std::int64_t>(app->shell.canvas_origin_y);
    std::size_t blends = 0;
    for (std::uint32_t y = 1; y + 1 < nh; ++y)
        for (std::uint32_t x = 1; x + 1 < nw; ++x) {
            // The texel the pixel's centre falls on, or one beside it.
            const auto tx = static_cast<std::int64_t>((x + 0.5) * w / nw), ty = static_cast<std::int64_t>((y + 0.5) * h / nh);
            bool texel = false;
            for (std::int64_t dy = -1; dy <= 1 && !texel; ++dy)
                for (std::int64_t dx = -1; dx <= 1 && !texel; ++dx) {
                    const std::int64_t sx = std::clamp<std::int64_t>(tx + dx, 0, w - 1),
                                       sy = std::clamp<std::int64_t>(ty + dy, 0, h - 1);
                    texel = std::memcmp(at(frame, ox + x, oy + y), &picture[(static_cast<std::size_t>(sy) * w + sx) * 4],
                                        4) == 0;
                }
            blends += !texel;
        }
    EXPECT_EQ(blends, 0u) << "of " << nw << " x " << nh;
}

// The rectangles copied into the window cover every rectangle drawn again; two close ones are
// copied as one, two far apart stay two.
TEST(WindowCopies, NearRectanglesAreCopiedAsOne) {
    using R = main_::PixelRect;
    const struct {
        const char* what;
        std::vector<R> drawn, copied;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{10, 10, 50, 40}}, {{10, 10, 50, 40}}},
        {"side by side", {{0, 0, 16, 16}, {24, 0, 40, 16}}, {{0, 0, 40, 16}}},
        {"opposite corners", {{0, 0, 16, 16}, {1584, 984, 1600, 1000}}, {{0, 0, 16, 16}, {1584, 984, 1600, 1000}}},
        {"a timer far from a moving car",
         {{100, 500, 140, 540}, {140, 500, 180, 560}, {1500, 10, 1580, 40}},
         {{100, 500, 180, 560}, {1500, 10, 1580, 40}}},
        {"a long row of small ones", {{0, 0, 8, 8}, {100, 0, 108, 8}, {200, 0, 208, 8}}, {{0, 0, 208, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<R> copied = main_::window_copy_rects(c.drawn);
        EXPECT_EQ(copied, c.copied);
        for (const R& r : c.drawn)
            EXPECT_TRUE(std::ranges::any_of(copied, [&](const R& o) {
                return o.x0 <= r.x0 && o.y0 <= r.y0 && o.x1 >= r.x1 && o.y1 >= r.y1;
            }));
    }
}

} // namespace
