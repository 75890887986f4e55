// Off-screen frames: the whole user interface rendered into a texture of the run's own GPU
// context, read back and written to the video encoder.
#include <epoxy/gl.h>

#include <cstdio>
#include <system_error>

#include "demo.h"
#include "files.h"
#include "imgui_impl_opengl3.h"
#include "kit.h"
#include "lessons.h"
#include "logging.h"
#include "main.h"
#include "tablet.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// Both branches of read_back start from this colour, so a frame without draw data is a plain
// picture in the same shade.
constexpr gpu::Color BACKGROUND{0.08, 0.08, 0.09, 1.0};

// Only queues the events, in the order given; ImGui applies them at its next NewFrame, so run_ui
// calls this first.
void add_events(ImGuiIO& io, std::span<const InputEvent> events) {
    for (const InputEvent& e : events) {
        if (const auto* m = std::get_if<PointerMoved>(&e)) {
            io.AddMousePosEvent(m->x, m->y);
        } else if (const auto* b = std::get_if<PrimaryButton>(&e)) {
            io.AddMouseButtonEvent(ImGuiMouseButton_Left, b->pressed);
        } else if (const auto* k = std::get_if<KeyChanged>(&e)) {
            // The modifiers are queued ahead of the key, so that a shortcut such as Ctrl+Z finds
            // Ctrl already held when Z goes down.
            io.AddKeyEvent(ImGuiMod_Ctrl, k->ctrl);
            io.AddKeyEvent(ImGuiMod_Shift, k->shift);
            io.AddKeyEvent(ImGuiMod_Alt, k->alt);
            io.AddKeyEvent(k->key, k->pressed);
        } else if (const auto* t = std::get_if<TextTyped>(&e)) {
            io.AddInputCharactersUTF8(t->text.c_str());
        }
    }
}

} // namespace

// Row 0 is the top of the picture, which lies last in memory: with a height of 1080 it starts at
// 1079 * stride. r must be below height, because the unsigned subtraction would wrap.
std::span<const std::uint8_t> FramePixels::row(std::uint32_t r) const {
    // The GUI renderer draws for a window, whose bottom row comes first in memory.
    const std::size_t from = static_cast<std::size_t>(height - 1 - r) * stride;
    // Four bytes for each pixel and nothing beyond: when stride is larger than width * 4, the
    // padding stays out and the encoder gets tightly packed rows.
    return {data + from, std::size_t{width} * 4};
}

// Keeps a pointer to the App, which must outlive the result. On an early return the half-built
// object is destroyed, and its destructor undoes only the steps that were reached.
std::expected<std::unique_ptr<OffscreenFrames>, std::string>
OffscreenFrames::create(main_::App& app, const gpu::GpuContext& gpu, std::uint32_t width,
                        std::uint32_t height, float scale, std::string label, std::string readback_label) {
    std::unique_ptr<OffscreenFrames> f(new OffscreenFrames);
    f->app_ = &app;
    f->gpu_ = gpu;
    // A size of zero becomes 1, so that the texture and the read-back buffer have contents.
    // Callers must therefore ask the object for its size instead of using their own arguments.
    f->width_ = std::max<std::uint32_t>(width, 1);
    f->height_ = std::max<std::uint32_t>(height, 1);
    // run_ui divides by the scale, so zero, negative, infinite and NaN values fall back to 1.
    f->scale_ = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
    f->row_bytes_ = demo::row_bytes(f->width_);
    f->label_ = std::move(label);

    // The stand-in window: no window of the system, only the canvas view the frame paints.
    auto& ws = app.shell.window.emplace();
    ws.gpu = gpu;
    // A placeholder of 1 by 1 whose recorded size is 0 by 0. render_canvas skips it, and the first
    // run_ui with a canvas area that is not empty sees a different size and makes the real
    // texture.
    ws.canvas_view =
        gpu::render_texture(gpu.device, "canvasweergave", 1, 1, gpu::TextureFormat::Rgba8Unorm, 0);
    ws.canvas_view_width = 0;
    ws.canvas_view_height = 0;
    ws.surface_width = f->width_;
    ws.surface_height = f->height_;

    gpu::TextureDescriptor d;
    d.label = f->label_;
    d.width = f->width_;
    d.height = f->height_;
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::TEXTURE_BINDING |
              gpu::TextureUsage::RENDER_ATTACHMENT;
    f->frame_ = gpu::make_texture(gpu.device, d);
    // The multiplication is done in 64 bits, so that a large frame does not overflow the 32-bit
    // row size and height.
    f->readback_ =
        gpu.device.create_buffer({std::move(readback_label), std::uint64_t{f->row_bytes_} * f->height_,
                                  gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    if (!f->frame_.texture.valid() || !f->readback_.valid())
        return std::unexpected("beeldbuffer maken mislukt");

    // The framebuffer wraps the same texture that read_back copies from, so what is drawn through
    // OpenGL directly ends up in the picture that is read.
    glCreateFramebuffers(1, &f->framebuffer_);
    glNamedFramebufferTexture(f->framebuffer_, GL_COLOR_ATTACHMENT0, f->frame_.texture.gl_name(), 0);
    if (glCheckNamedFramebufferStatus(f->framebuffer_, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return std::unexpected("beeldbuffer maken mislukt");

    ui::CurrentGui current(app.shell.gui.imgui);
    if (!ImGui_ImplOpenGL3_Init("#version 450")) return std::unexpected("renderer van de interface mislukt");
    // Set only after the renderer has started; the destructor shuts it down on this flag alone.
    f->renderer_ = true;
    ui::set_offscreen_gl(true);

    // The App's timers run on the video clock.
    f->start_ = main_::Clock::now();
    // The App's clock function holds its own share of this time point, so it can still be called
    // after this object is gone. run_ui moves the time by writing to it.
    f->clock_ = std::make_shared<main_::Clock::time_point>(f->start_);
    app.clock = [c = f->clock_] { return *c; };
    return f;
}

OffscreenFrames::~OffscreenFrames() {
    if (renderer_) {
        ui::CurrentGui current(app_->shell.gui.imgui);
        // kept_ goes while the renderer still exists and the App's ImGui context is current,
        // because the shutdown below works on the current context.
        kept_.reset();
        ImGui_ImplOpenGL3_Shutdown();
        ui::set_offscreen_gl(false);
    }
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    // These run even when creation stopped halfway, so that no sink or scroll target set during
    // the recording stays behind.
    ui::set_anchor_sink(nullptr);
    ui::set_range_sink(nullptr);
    ui::set_scroll_target(std::nullopt);
}

// Lays out one frame at the given video time in seconds. Returns true only when the canvas got a
// new texture, which has no picture yet: the caller must then call render_canvas before read_back.
bool OffscreenFrames::run_ui(double time, float delta, std::span<const InputEvent> events) {
    main_::App& app = *app_;
    auto& ws = *app.shell.window;
    retired_ = {};
    *clock_ =
        start_ + std::chrono::duration_cast<main_::Clock::duration>(std::chrono::duration<double>(time));

    ui::CurrentGui current(app.shell.gui.imgui);
    tablet::apply_theme_request(app);
    ImGuiIO& io = ImGui::GetIO();
    // ImGui lays out in points while the frame is in pixels: 1920 by 1080 at scale 1.5 gives 1280
    // by 720 points, and the framebuffer scale turns them back into pixels.
    io.DisplaySize = ImVec2(static_cast<float>(width_) / scale_, static_cast<float>(height_) / scale_);
    io.DisplayFramebufferScale = ImVec2(scale_, scale_);
    io.DeltaTime = delta;
    // The toolkit adds the frame time itself.
    ui::kit::set_time(time - static_cast<double>(delta));
    add_events(io, events);

    ImGui_ImplOpenGL3_NewFrame();
    ui::delete_retired_textures();
    ImGui::NewFrame();
    ui::draw_frame(app, app.shell.gui);
    ImGui::Render();
    // The draw data is complete by now, so changes that an action makes to the interface show in
    // the next frame.
    app.run_actions();

    app.shell.pixels_per_point = scale_;
    const PixelArea area = canvas_pixels(app.shell.canvas_min, app.shell.canvas_max, scale_);
    app.shell.canvas_origin_x = static_cast<float>(area.left);
    app.shell.canvas_origin_y = static_cast<float>(area.top);
    if (!app.engine) logging::panic("off-screen beeld zonder canvas");
    // An empty area keeps the old texture, and an unchanged size needs no new one. In both cases
    // the engine's view stays as it is.
    if (area.width == 0 || area.height == 0 ||
        (area.width == ws.canvas_view_width && area.height == ws.canvas_view_height))
        return false;
    // The texture it replaces stays until the interface that still names it has been drawn.
    retired_ =
        std::exchange(ws.canvas_view, gpu::render_texture(gpu_.device, "canvasweergave", area.width,
                                                          area.height, gpu::TextureFormat::Rgba8Unorm, 0));
    const GLuint name = ws.canvas_view.texture.gl_name();
    // The texture has exactly one texel for each pixel of the area, so nearest sampling shows the
    // canvas without blurring it.
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ws.canvas_view_width = area.width;
    ws.canvas_view_height = area.height;
    // The viewport comes first, so that the fit works with the new size.
    app.engine->set_viewport(area.width, area.height);
    app.engine->fit_view();
    return true;
}

// Redraws the canvas texture and adds what changed to canvas_redrawn_, which keeps growing until
// read_back has used it.
void OffscreenFrames::render_canvas() {
    main_::App& app = *app_;
    auto& ws = *app.shell.window;
    if (!app.engine || ws.canvas_view_width == 0 || ws.canvas_view_height == 0) return;
    app.engine->render(ws.canvas_view.view, gpu::TextureFormat::Rgba8Unorm, ws.canvas_view_width,
                       ws.canvas_view_height);
    const main_::PixelRect r =
        main_::canvas_redrawn_on_frame(*app.engine, app.shell.canvas_origin_x, app.shell.canvas_origin_y);
    // The union of both rectangles: (0, 0)-(10, 10) and (20, 5)-(30, 15) become (0, 0)-(30, 15).
    // An empty rectangle is left out, because its coordinates would stretch the result.
    if (canvas_redrawn_.empty())
        canvas_redrawn_ = r;
    else if (!r.empty())
        canvas_redrawn_ = {std::min(canvas_redrawn_.x0, r.x0), std::min(canvas_redrawn_.y0, r.y0),
                           std::max(canvas_redrawn_.x1, r.x1), std::max(canvas_redrawn_.y1, r.y1)};
}

// Finishes the frame that run_ui laid out: draws it, copies it to the buffer and passes the pixels
// to use. They belong to the mapping, which ends with this call, so use must not keep the pointer.
// An error from use is returned as it is.
std::expected<void, std::string>
OffscreenFrames::read_back(const std::function<std::expected<void, std::string>(const FramePixels&)>& use) {
    {
        ui::CurrentGui current(app_->shell.gui.imgui);
        const auto& ws = *app_->shell.window;
        // ImGui has no draw data until a frame has been rendered; the frame is then only cleared.
        if (ImDrawData* data = ImGui::GetDrawData()) {
            // The texture keeps its name while its contents change, so the redrawn rectangle goes
            // along to tell which part of the canvas is new.
            const main_::CanvasShown shown{
                reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ws.canvas_view.texture.gl_name())),
                canvas_redrawn_};
            if (!kept_) kept_.emplace();
            const ImVec4 background(static_cast<float>(BACKGROUND.r), static_cast<float>(BACKGROUND.g),
                                    static_cast<float>(BACKGROUND.b), static_cast<float>(BACKGROUND.a));
            kept_->draw(*data, framebuffer_, width_, height_, background, shown);
        } else {
            gpu::CommandEncoder enc = gpu_.device.create_command_encoder();
            gpu::RenderPass pass = enc.begin_render_pass({label_, {{frame_.view, 0, 0, BACKGROUND}}});
            pass.end();
            gpu_.queue.submit(enc.finish());
            // The clear has overwritten the frame texture, so anything kept_ remembers about its
            // contents no longer holds.
            if (kept_) kept_->forget();
        }
        canvas_redrawn_ = {};
    }
    {
        gpu::CommandEncoder enc = gpu_.device.create_command_encoder();
        enc.copy_texture_to_buffer({frame_.texture, 0, {}}, readback_, {0, row_bytes_, height_},
                                   {width_, height_, 1});
        gpu_.queue.submit(enc.finish());
    }
    retired_ = {};
    // The copy was only submitted above, so the wait stands between asking for the mapping and
    // using the bytes.
    auto mapped = readback_.map_read();
    if (!mapped) return std::unexpected("uitlezen: " + mapped.error());
    gpu_.device.poll_wait();
    return use(FramePixels{mapped->data(), width_, height_, row_bytes_});
}

// ---- The recording

std::vector<std::string> encoder_arguments(std::uint32_t width, std::uint32_t height,
                                           const fs::path& output) {
    // Raw video has no header, so the size and rate given here must match what is written. The
    // options before -i describe the input on the standard input: RGBA at 30 frames a second, the
    // same step as in DemoRecorder::frame. Those after it describe the film. An existing output is
    // overwritten because of -y.
    return {"-loglevel", "error",        "-y",
            "-f",        "rawvideo",     "-pix_fmt",
            "rgba",      "-s",           std::to_string(width) + "x" + std::to_string(height),
            "-r",        "30",           "-i",
            "-",         "-c:v",         "libx264",
            "-pix_fmt",  "yuv420p",      "-crf",
            "20",        output.string()};
}

std::expected<DemoRecorder, std::string>
DemoRecorder::start(main_::App& app, const gpu::GpuContext& gpu, std::uint32_t width, std::uint32_t height,
                    float scale, const fs::path& output, fs::path work_folder, const std::string& program) {
    DemoRecorder r;
    auto target = OffscreenFrames::create(app, gpu, width, height, scale, "demo", "demo-uitlezen");
    if (!target) return std::unexpected(target.error());
    r.target_ = std::move(*target);
    // The size comes from the target, which may have raised a zero; with any other size ffmpeg
    // would cut the stream into frames at the wrong places.
    auto encoder = video::PipeEncoder::start(
        program, encoder_arguments(r.target_->width(), r.target_->height(), output));
    if (!encoder) return std::unexpected("ffmpeg starten: " + encoder.error());
    r.encoder_ = std::move(*encoder);
    r.app = &app;
    r.width = r.target_->width();
    r.height = r.target_->height();
    r.scale = scale;
    // The App and the recorder share one set of anchors, so an existing one is taken over instead
    // of replaced.
    if (!app.demo.anchors) app.demo.anchors = std::make_shared<DemoAnchors>();
    r.anchors = app.demo.anchors;
    r.work_folder_ = std::move(work_folder);
    // The pen lives in points, with the same fallback to 1 as in create for a scale of zero or
    // less. At 1920 by 1080 and scale 1.5 it starts at (793.6, 518.4).
    const float points_w = static_cast<float>(r.width) / (scale > 0.0f ? scale : 1.0f);
    const float points_h = static_cast<float>(r.height) / (scale > 0.0f ? scale : 1.0f);
    r.pen = ImVec2(0.62f * points_w, 0.72f * points_h);
    return r;
}

DemoRecorder::~DemoRecorder() = default;

// Makes exactly one film frame: places the pen, runs the interface, renders the canvas if needed,
// then reads back and writes. Any failure ends the frame before it is counted.
std::expected<void, std::string> DemoRecorder::frame(std::span<const InputEvent> events) {
    // A move among the events moves the pen.
    for (const InputEvent& e : events)
        if (const auto* m = std::get_if<PointerMoved>(&e)) pen = ImVec2(m->x, m->y);
    // The ring shows for 13.5 frames after a tap.
    DemoOverlay overlay;
    if (tap_marker) {
        // After a tap at frame 30, frame 37 gives about 0.52 and frame 43 about 0.96; frame 44
        // passes 1 and has no ring.
        const double progress = static_cast<double>(frames - tap_marker->frame) / 13.5;
        if (progress < 1.0) {
            overlay.ring = true;
            overlay.ring_center = tap_marker->pos;
            overlay.ring_progress = static_cast<float>(progress);
        }
    }
    overlay.pen_pos = pen;
    overlay.pen_pressed = pen_down;
    // Handed over before run_ui, because the App reaches the overlay for the coming frame through
    // the shared anchors.
    if (anchors) anchors->overlay = overlay;
    clear_anchors(anchors);
    // A running lesson's step panel offers the lesson's film once the list of films is in from
    // its fetch: the frame waits for the list, so that when it comes changes no picture.
    if (app->lesson_state.lesson) lessons::await_lesson_videos();
    // The interface's pointer is where the pen is, as in the window, whatever moved the pen (a
    // stroke, a travel between strokes, a move among the events): it comes last, after a press
    // or release at its place.
    std::vector<InputEvent> input(events.begin(), events.end());
    input.push_back(PointerMoved{pen.x, pen.y});
    // The time is derived from the frame count, not summed, so rounding errors do not pile up:
    // frame 45 is at 1.5 seconds.
    const bool resized = target_->run_ui(static_cast<double>(frames) / 30.0, 1.0f / 30.0f, input);
    // The canvas is costly to redraw, so it is skipped unless its texture is new, the engine has
    // something to show or this is the first frame.
    if (resized || main_::canvas_view_due(*app->engine) || frames == 0) target_->render_canvas();
    auto written = target_->read_back([this](const FramePixels& pixels) -> std::expected<void, std::string> {
        if (!encoder_ || !encoder_->input_open()) return std::unexpected("ffmpeg dicht");
        rows_.resize(pixels.height);
        // The rows are collected from top to bottom as views into the mapped buffer, without
        // copying. They are valid only inside this callback.
        for (std::uint32_t r = 0; r < pixels.height; ++r)
            rows_[r] = pixels.row(r);
        if (const int e = encoder_->write(std::span<const std::span<const std::uint8_t>>(rows_)); e != 0)
            return std::unexpected("ffmpeg: " + files::system_text(e));
        return {};
    });
    if (!written) return written;
    // Counted only once the picture has been written, so the count equals the frames handed to the
    // encoder and the clock stands still on a failure.
    ++frames;
    return {};
}

// Ends the film first and writes the timeline only when ffmpeg reports success. Each earlier
// return leaves the work folder in place.
std::expected<void, std::string> DemoRecorder::finish(const std::optional<fs::path>& timeline) {
    if (!encoder_) return std::unexpected("ffmpeg dicht");
    const auto code = encoder_->finish();
    // Dropped before the result is looked at, so that a second finish or a later frame reports a
    // closed encoder.
    encoder_.reset();
    if (!code) return std::unexpected(code.error());
    if (*code != 0) return std::unexpected("ffmpeg gaf een fout");
    if (timeline) {
        if (auto written = files::replace(*timeline, timeline_text(actions, frames, phase_starts)); !written)
            return std::unexpected(files::system_text(written.error().error));
    }
    if (!work_folder_.empty()) {
        // The film is already complete here, so a folder that cannot be removed does not turn the
        // run into a failure.
        std::error_code ignored;
        fs::remove_all(work_folder_, ignored);
    }
    std::printf("%s\n", summary_line(frames).c_str());
    // Output to a pipe is buffered, so without the flush a reading program might not see the line
    // until exit.
    std::fflush(stdout);
    return {};
}

} // namespace demo
