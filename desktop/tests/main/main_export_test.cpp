/*
 * Runs the export and pick actions with the file dialog replaced by one that notes each request
 * and returns a prepared answer. A test sets the answer, runs one action, and compares the
 * request, the messages and the written file, which outside tools such as pngcheck and qpdf also
 * read. Cancelled dialogs, missing folders and a write cut off midway must leave the drawing and
 * existing files as they were. Picked pictures are queued for the next frame, while a picked
 * drawing folder opens in the same run.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <mutex>

#include "app_fixture.h"
#include "docs.h"
#include "image.h"
#include "io.h"
#include "logging.h"
#include "main.h"
#include "main_test_support.h"
#include "psd.h"
#include "tool_run.h" // the outside checkers

namespace {

using main_::Action;

// A file that cannot be opened gives an empty vector rather than an error, so callers compare
// contents or check the size before indexing.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ExportTest : AppFixture {
    std::vector<docs::FileDialogRequest> asked;
    // Left empty, it plays a user who cancels the dialog. It keeps its value between actions, so a
    // test that wants a cancel later has to reset it.
    std::optional<fs::path> answer;
    // Declared after the two members its callback uses, so it is destroyed before them and cannot
    // be left pointing at a dead list or answer.
    docs::ScopedFileDialog dialog{[this](const docs::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    }};

    ExportTest() {
        log_lines.clear();
        logging::set_sink({keep_record, nullptr});
    }
    ~ExportTest() override { logging::set_sink({}); }

    // Drawing and viewport get the same side, so fit_view shows the whole canvas and strokes land
    // on it.
    void start(std::uint32_t side = 256) {
        AppFixture::start(side);
        app->engine->set_viewport(side, side);
        app->engine->fit_view();
    }
    void run(Action a) {
        app->pending_actions.push_back(std::move(a));
        app->run_actions();
    }
    CanvasDoc& doc() { return *app->engine->drawing.doc; }
    std::size_t log_count(logging::Level level) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(log_lines, [&](const LogLine& l) { return l.level == level; }));
    }
};

TEST_F(ExportTest, PngAndPsdGoWhereTheUserSaysWithAllLayersShown) {
    start();
    draw_stroke();
    app->engine->add_layer();
    // With the frame view on frame 1, the new empty layer, the stroke below would be missing from
    // an export that followed the display.
    engine::FrameView fv = app->engine->display.frame_view;
    fv.mode = engine::FrameViewMode::On;
    fv.current = 1;
    app->engine->set_frame_view(fv);

    answer = dir.path / "uit.png";
    run(Action::ExportPng{});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].start_folder, root / "Export");
    EXPECT_EQ(run_tool("/usr/bin/pngcheck", {"-q", answer->string()}).exit_code, 0);
    EXPECT_EQ(status(), "Geëxporteerd: " + answer->string());
    EXPECT_EQ(log_lines.back().message, "geëxporteerd: " + answer->string());
    // The stroke on the bottom layer is in the file although the frame view shows frame 1.
    const auto png = io::decode_png_rgba(read_file(*answer));
    ASSERT_TRUE(png);
    EXPECT_TRUE(std::ranges::any_of(png->pixels, [](std::uint8_t v) { return v != 0; }));
    // The export shows all layers for its own use only; afterwards mode and frame must be back as
    // the user had them.
    EXPECT_EQ(app->engine->display.frame_view.mode, engine::FrameViewMode::On);
    EXPECT_EQ(app->engine->display.frame_view.current, 1u);

    answer = dir.path / "uit.psd";
    run(Action::ExportPsd{});
    EXPECT_EQ(status(), "PSD (met lagen) geëxporteerd: " + answer->string());
    EXPECT_EQ(log_lines.back().message, "PSD geëxporteerd: " + answer->string());
    // Written as it is made, the file is the one made whole in memory.
    psd::BytesSink whole;
    // The action writes to the file piece by piece, this call into memory; equal bytes show that
    // both ways make the same PSD.
    ASSERT_TRUE(app->engine->export_psd_all_layers(whole));
    EXPECT_EQ(read_file(*answer), whole.bytes);
    EXPECT_EQ(app->engine->display.frame_view.mode, engine::FrameViewMode::On);
}

TEST_F(ExportTest, ACancelledDialogSaysNothingAndAFailedWriteSaysWhere) {
    start();
    const auto logged = log_lines.size();
    // No answer has been set yet, so all four dialogs are cancelled: each is asked once, and
    // nothing is logged or reported.
    for (Action a : {Action(Action::ExportPng{}), Action(Action::ExportJpg{}),
                     Action(Action::ExportPdf{true}), Action(Action::ExportPsd{})})
        run(a);
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(log_lines.size(), logged);
    EXPECT_TRUE(status().empty());
    EXPECT_FALSE(app->tool.notice);

    // The parent folder is missing and a single-file export does not create it, so the write fails
    // and the notice has to name the full path.
    answer = dir.path / "geen-map" / "uit.png";
    run(Action::ExportPng{});
    ASSERT_TRUE(app->tool.notice);
    EXPECT_TRUE(app->tool.notice->starts_with("Schrijven naar " + answer->string() + " mislukt: "));
    EXPECT_TRUE(status().empty());

    // A PSD whose writing fails midway, past its first bytes, says where and leaves the file
    // that was there, with nothing beside it.
    const fs::path folder = dir.path / "uit";
    fs::create_directories(folder);
    answer = folder / "oud.psd";
    std::ofstream(*answer) << "oud";
    app->tool.notice.reset();
    {
        // Files stop at 4 KiB: the layers' first bytes fit, the whole drawing does not.
        struct Limit {
            rlimit was{};
            // By default this signal would end the process when a file passes the limit. Ignored,
            // the write fails with an error instead, which becomes "File too large". As a member
            // initialiser it runs before the constructor lowers the limit.
            void (*signal_was)(int) = std::signal(SIGXFSZ, SIG_IGN);
            Limit() {
                ::getrlimit(RLIMIT_FSIZE, &was);
                // Only the soft limit drops to 4096 bytes. The hard limit stays, so the destructor
                // may raise the soft one again without special rights.
                const rlimit four_k{4096, was.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &four_k);
            }
            // Undone in reverse: the limit goes back first, so the signal's former handling never
            // meets the small limit.
            ~Limit() {
                ::setrlimit(RLIMIT_FSIZE, &was);
                std::signal(SIGXFSZ, signal_was);
            }
        } limit;
        run(Action::ExportPsd{});
    }
    ASSERT_TRUE(app->tool.notice);
    EXPECT_EQ(*app->tool.notice, "Schrijven naar " + answer->string() + " mislukt: File too large");
    // The old three bytes are still there, so the failed export did not write straight over the
    // file.
    EXPECT_EQ(read_file(*answer), std::vector<std::uint8_t>({'o', 'u', 'd'}));
    // One entry in the folder means that no half-written file stayed beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(status().empty());
}

TEST_F(ExportTest, JpgAndPdfPagesForTheVisibleLayers) {
    start();
    draw_stroke();
    doc().meta.name = "Boom";
    const auto hidden = *app->engine->add_layer();
    // The third argument hides the layer. Together with the mask below it makes two layers that
    // get no PDF page: of four layers, two remain, plus the page of the whole drawing.
    app->engine->set_layer_props(hidden, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
    const auto top = *app->engine->add_layer();
    app->engine->add_mask_layer(top);

    answer = dir.path / "boom.jpg";
    run(Action::ExportJpg{});
    EXPECT_EQ(asked.back().proposed_name, "Boom.jpg");
    EXPECT_EQ(status(), "JPG bewaard: " + answer->string());
    EXPECT_EQ(log_lines.back().target, "Dabo::export");
    const auto jpg = read_file(*answer);
    ASSERT_GE(jpg.size(), 2u);
    // FF D8 is the marker that opens a JPEG file.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);

    answer = dir.path / "boom.pdf";
    run(Action::ExportPdf{true});
    EXPECT_EQ(asked.back().proposed_name, "Boom-lagen.pdf");
    // The whole drawing and the two visible layers that are no mask.
    EXPECT_EQ(status(), "PDF bewaard (3 pagina's): " + answer->string());
    EXPECT_EQ(run_tool("/usr/bin/qpdf", {"--check", answer->string()}).exit_code, 0);
    const auto info = run_tool("/usr/bin/pdfinfo", {answer->string()});
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
}

TEST_F(ExportTest, LayerPngsAreNamedAfterDrawingAndLayer) {
    start();
    // Slashes would split the file name into folders and a dot would look like an extension, so
    // they become underscores: "a/b.c" turns into "a_b_c". The number in the name counts layers
    // from 1.
    doc().meta.name = "Mijn/tekening";
    doc().meta.layers[0].name = "a/b.c";
    const auto second = *app->engine->add_layer();
    app->engine->set_layer_props(second, std::string(40, 'x'), std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, true);
    // Neither folder of this path exists yet; unlike the single-file exports, this action creates
    // them.
    answer = dir.path / "lagen" / "diep";
    run(Action::ExportLayerPngs{});
    EXPECT_TRUE(asked.back().folder);
    EXPECT_EQ(asked.back().title, "Map voor de lagen kiezen");
    EXPECT_EQ(asked.back().start_folder, root / "Export");
    EXPECT_TRUE(fs::exists(*answer / "Mijn_tekening-1-a_b_c.png"));
    // The layer name of 40 letters is cut to 30 in the file name.
    EXPECT_TRUE(fs::exists(*answer / ("Mijn_tekening-2-" + std::string(30, 'x') + ".png")));
    EXPECT_EQ(status(), "2 lagen bewaard in " + answer->string());

    for (auto& l : doc().meta.layers)
        l.visible = false;
    answer = dir.path / "leeg";
    run(Action::ExportLayerPngs{});
    // The folder is made before it turns out that no layer is visible, so it exists although the
    // notice reports a failure.
    EXPECT_TRUE(fs::is_directory(*answer));
    EXPECT_EQ(app->tool.notice, "Geen zichtbare lagen");
}

TEST_F(ExportTest, TheCutterOutlineNeedsAFinishedStrokeAndSomethingToCut) {
    start();
    answer = dir.path / "snij.svg";
    // Nothing has been drawn, so there is no outline to cut and the action ends in a notice.
    run(Action::ExportCutterSvg{});
    EXPECT_EQ(app->tool.notice, "Er staat niets op deze laag");
    app->tool.notice.reset(); // dismissed: a notice keeps strokes off the canvas
    app->begin_stroke(20, 20, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->continue_stroke(120, 120, 1.0f, 0.0f, 0.0f);
    // The stroke is still open between continue_stroke and finish_stroke, so the layer is not
    // final and the export asks the user to wait.
    run(Action::ExportCutterSvg{});
    EXPECT_EQ(app->tool.notice, "Even wachten tot je klaar bent met tekenen");
    app->finish_stroke(false);
    app->tool.notice.reset();
    run(Action::ExportCutterSvg{});
    EXPECT_FALSE(app->tool.notice);
    EXPECT_EQ(asked.back().proposed_name, "Tekening 1-snijden.svg");
    // Rendering the SVG with an outside program proves that it is well formed, which a check of
    // the file's existence would not.
    EXPECT_EQ(run_tool("/usr/bin/rsvg-convert", {"-o", (dir.path / "snij.png").string(), answer->string()})
                  .exit_code,
              0);
}

TEST_F(ExportTest, PickedFilesAreTakenInTheNextFrame) {
    start();
    answer = picture_file(dir.path / "foto.png", 200, 100);
    run(Action::PickImage{});
    EXPECT_EQ(asked.back().title, "Afbeelding invoegen als laag");
    EXPECT_EQ(doc().meta.layers.size(), 1u);
    // Picking only queues the insertion, so the layer count stays at 1 until run_actions is called
    // again.
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(app->pending_actions[0].name(), "InsertImageFile");
    app->run_actions();
    EXPECT_EQ(doc().meta.layers.size(), 2u);

    // A cancelled dialog queues nothing.
    app->pending_actions.clear();
    answer.reset();
    run(Action::PickFont{});
    EXPECT_TRUE(app->pending_actions.empty());
}

TEST_F(ExportTest, APickedDrawingFolderOpensAtOnce) {
    start();
    draw_stroke();
    const fs::path first = folder();
    // Making this drawing saves the first one, so its folder is complete and can be opened again
    // below.
    run(Action::NewDrawing{"Tweede", 64, 64});
    answer = first;
    run(Action::PickDrawingFolder{});
    EXPECT_TRUE(asked.back().folder);
    EXPECT_EQ(asked.back().title, "Kies een .dabo-map");
    EXPECT_EQ(asked.back().start_folder, root);
    EXPECT_EQ(folder(), first);
    EXPECT_EQ(status(), "Tekening geopend");

    // With the dialog cancelled, the open drawing stays and no notice appears.
    answer.reset();
    run(Action::PickDrawingFolder{});
    EXPECT_EQ(folder(), first);
    EXPECT_FALSE(app->tool.notice);
}

} // namespace
