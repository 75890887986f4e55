// Small punctuation must reach the screen: a full stop, comma or colon is only a few texels in
// the font atlas, and drawn at a size between the baked ones or at a fraction of a pixel it can
// fall between the pixel centres that the rasteriser samples. Each such glyph is drawn for real
// (the GUI's own GL renderer, off screen) at every text size the interface uses, at several
// sub-pixel positions, and its ink is read back.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "gpu.h"
#include "gui_test_context.h"
#include "imgui_impl_opengl3.h"

namespace {

constexpr int WIDTH = 64, HEIGHT = 64;

// The GUI renderer drawing into an off-screen colour buffer of the test's own GL context.
struct Punctuation : GuiTestContext {
    std::optional<gpu::GpuContext> gpu;
    GLuint texture = 0, framebuffer = 0;
    bool renderer = false;

    void SetUp() override {
        auto g = gpu::GpuContext::new_(gpu::create_instance());
        if (!g) GTEST_SKIP() << "geen GPU: " << g.error();
        gpu.emplace(std::move(*g));
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGBA8, WIDTH, HEIGHT);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
        ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 450"));
        renderer = true;
        ImGui::GetIO().DisplaySize = ImVec2(WIDTH, HEIGHT);
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
    }
    void TearDown() override {
        if (renderer) ImGui_ImplOpenGL3_Shutdown();
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (texture) glDeleteTextures(1, &texture);
    }

    // The brightest pixel of `c` drawn white on black with `font` at `size`, its pen at `at`.
    int ink(ImFont* font, float size, ImVec2 at, ImWchar c) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        // Placed as the text renderer places a glyph that follows others in a line: the pen at a
        // fraction of a pixel, the glyph's box scaled from the baked size.
        const ImFontGlyph* g = font->FindGlyphNoFallback(c);
        EXPECT_NE(g, nullptr);
        if (!g) return 0;
        const float scale = size / font->FontSize;
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        dl->PushTextureID(ImGui::GetIO().Fonts->TexID);
        dl->PrimReserve(6, 4);
        dl->PrimRectUV(ImVec2(at.x + g->X0 * scale, at.y + g->Y0 * scale),
                       ImVec2(at.x + g->X1 * scale, at.y + g->Y1 * scale), ImVec2(g->U0, g->V0),
                       ImVec2(g->U1, g->V1), IM_COL32_WHITE);
        dl->PopTextureID();
        ImGui::Render();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        std::vector<std::uint8_t> px(std::size_t{WIDTH} * HEIGHT * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int best = 0;
        for (std::size_t i = 0; i < px.size(); i += 4)
            best = std::max<int>(best, px[i]);
        return best;
    }
};

TEST_F(Punctuation, EveryPunctuationMarkShowsAtEveryTextSize) {
    // Each family at every size the interface draws it at.
    const std::pair<ui::Family, std::vector<float>> uses[] = {
        {ui::Family::Proportional, {10.0f, 10.5f, 11.0f, 12.0f, 12.5f, 13.0f, 14.0f, 15.0f, 16.0f, 18.0f, 20.0f, 22.0f}},
        {ui::Family::Medium, {10.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 20.0f}},
        {ui::Family::Serif, {18.0f, 20.0f, 28.0f}},
        {ui::Family::Monospace, {14.0f}}};
    const ImWchar marks[] = {'.', ',', ':', ';', '\'', '"', '!', '?', '-', '_', '`', '/', '|',
                             0x2026 /* … */, 0x00B7 /* · */, 0x2013 /* – */, 0x2019 /* ’ */};
    std::ostringstream faint;
    for (const auto& [family, sizes] : uses)
        for (float size : sizes) {
            ImFont* font = ui::font(family, size).first;
            for (ImWchar c : marks) {
                // A line starts on a whole pixel; drawn at another size than baked, the glyphs
                // after the first land at fractions of one.
                const bool scaled = size != font->FontSize;
                const std::vector<float> fractions =
                    scaled ? std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f} : std::vector<float>{0.0f};
                int weakest = 255;
                for (float fx : fractions)
                    for (float fy : fractions)
                        weakest = std::min(weakest, ink(font, size, ImVec2(20.0f + fx, 20.0f + fy), c));
                if (weakest < 32)
                    faint << font->ConfigData->Name << " drawn at " << size << ": U+" << std::hex
                          << static_cast<unsigned>(c) << std::dec << " peaks at " << weakest << "\n";
            }
        }
    EXPECT_TRUE(faint.str().empty()) << faint.str();
}

} // namespace
