// The program's own file dialog, frame by frame as its loop draws them: the next frame comes at
// once while the toolkit still holds input, so input that came in one batch is all taken
// without waiting for another event, and a dialog at rest waits.
#include <gtest/gtest.h>

#include <functional>

#include "docs.h"
#include "gui_test_context.h"
#include "imgui_internal.h"
#include "main.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct DialogFrames : GuiTestContext {
    TempDir dir;
    docs::FileBrowser browser;
    std::optional<std::optional<fs::path>> answer;
    DialogFrames() {
        docs::FileDialogRequest request;
        request.save = true;
        request.title = "Exporteren als PNG";
        request.start_folder = dir.path;
        request.proposed_name = "Tekening 1.png";
        browser = docs::file_browser(request);
    }
    // One frame of the dialog; whether the loop draws the next one at once.
    bool frame() {
        ImGui::NewFrame();
        answer = docs::file_browser_body(browser);
        ImGui::Render();
        return main_::dialog_frame_due(*ImGui::GetCurrentContext());
    }
    // The frames the loop draws at once from here, up to the answer (at most 20).
    int frames_at_once() {
        int n = 1;
        while (frame() && !answer && n < 20)
            ++n;
        return n;
    }
    // The middle of the dialog's last row's first button, the answer's, as last drawn.
    ImVec2 answer_button() const {
        const ImGuiWindow* w = ImGui::FindWindowByName("###bestandsvenster");
        return {w->DC.CursorStartPos.x + 10.0f, w->DC.CursorPosPrevLine.y + w->DC.PrevLineSize.y * 0.5f};
    }
    // Where the name field is, as last drawn.
    ImVec2 name_field() const {
        const ImVec2 button = answer_button();
        return {ImGui::GetIO().DisplaySize.x * 0.5f, button.y - ImGui::GetFrameHeightWithSpacing()};
    }
    // A move there, a press and a release, queued before the next frame.
    static void click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        io.AddMouseButtonEvent(0, true);
        io.AddMouseButtonEvent(0, false);
    }
};

TEST_F(DialogFrames, InputOfOneBatchIsAllTakenInFramesDrawnAtOnce) {
    EXPECT_FALSE(frame()) << "a dialog at rest waits for input";

    struct Case {
        const char* what;
        std::function<void(DialogFrames&)> batch;
        std::string name;
        std::optional<fs::path> answer;
    };
    const Case cases[] = {
        {"a click into the name field, Ctrl+A and a new name",
         [](DialogFrames& d) {
             click(d.name_field());
             ImGuiIO& io = ImGui::GetIO();
             io.AddKeyEvent(ImGuiMod_Ctrl, true);
             io.AddKeyEvent(ImGuiKey_A, true);
             io.AddKeyEvent(ImGuiKey_A, false);
             io.AddKeyEvent(ImGuiMod_Ctrl, false);
             io.AddInputCharactersUTF8("Boom");
         },
         "Boom", std::nullopt},
        {"a move onto the answer's button, a press and a release",
         [](DialogFrames& d) { click(d.answer_button()); },
         "Boom", std::optional<fs::path>(dir.path / "Boom")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.batch(*this);
        // The toolkit takes one press or release a frame: one frame alone would not do.
        EXPECT_GT(frames_at_once(), 1);
        EXPECT_EQ(std::string(browser.name.data()), c.name);
        if (!c.answer) {
            EXPECT_FALSE(answer);
            EXPECT_FALSE(frame()) << "a dialog at rest waits for input";
        } else {
            ASSERT_TRUE(answer);
            EXPECT_EQ(*answer, c.answer);
        }
    }
}

} // namespace
