/*
 * Shows a picture beside the canvas, either an imported photo or a live copy of the drawing, from
 * which colours can be picked. The window is open exactly while app.reference holds a value. Each
 * frame show_window first renews the live copy if it is due, then uploads a missing texture, draws
 * the window and finally acts on what the user did in it. New pixels go through set_image, which
 * drops the old texture so that the next upload matches them. The pixels are kept with straight
 * alpha, because picking reads them directly.
 */
#include "reference.h"

#include <algorithm>
#include <cmath>

#include "docs.h"
#include "files.h"
#include "i18n.h"
#include "image.h"
#include "kit.h"
#include "main.h"

namespace reference {

namespace fs = std::filesystem;

namespace {

// The shortest time between two live copies, and the wait before trying again while a stroke is
// being drawn.
constexpr auto REFRESH_GAP = std::chrono::milliseconds(900);
constexpr auto STROKE_RETRY = std::chrono::milliseconds(300);
// The toolkit counts the wheel in notches; the zoom rule is written for scrolled points.
constexpr float POINTS_PER_NOTCH = 50.0f;

// GL textures exist only with the window's context; without one (tests, before the window)
// the texture simply stays absent.
bool have_gl(const main_::App& app) {
    return app.shell.window && app.shell.window->gl_context;
}

void free_texture(ReferenceImage& ref) {
    if (!ref.texture) return;
    // close_window can run when this frame's draw list already holds the texture's id, so it is
    // handed to the toolkit and not deleted on the spot.
    ui::retire_texture(*ref.texture);
    ref.texture.reset();
}

void upload_texture(ReferenceImage& ref) {
    // An existing texture is never replaced here; free it first to show other pixels. Refusing
    // zero sizes also protects window_contents, which divides by both sides once there is a
    // texture.
    if (ref.texture || !ref.pixels || ref.width == 0 || ref.height == 0) return;
    ref.texture = ui::new_rgba_texture(ref.width, ref.height, ref.pixels->data());
}

bool stroke_in_progress(const main_::App& app) {
    return app.stroke.pending || (app.engine && app.engine->drawing.stroke);
}

// The live copy: the whole drawing (not the animation view), private layers hidden.
void refresh_live(main_::App& app, ReferenceImage& ref, uint64_t stamp) {
    // The caller has checked that a drawing is open. The time and stamp are set only after
    // success, so a failed copy remains due.
    auto thumb = app.engine->thumbnail_all_frames(LIVE_SIDE);
    if (!thumb) return; // the next frame tries again
    io::unpremultiply_rgba(thumb->pixels);
    set_image(ref, thumb->width, thumb->height, std::move(thumb->pixels));
    ref.last_refresh = app.now();
    ref.stamp = stamp;
}

void live_step(main_::App& app, ui::GuiContext& gui, ReferenceImage& ref) {
    if (!ref.live || !app.open_doc()) return;
    const uint64_t stamp = revision_sum(*app.engine);
    const auto now = app.now();
    // Without a last refresh, as after opening or choosing the live view, the copy is due whatever
    // the stamp or gap; only a stroke still holds it back.
    if (ref.last_refresh) {
        if (stamp == ref.stamp) return;
        const auto since = now - *ref.last_refresh;
        // A gap of exactly 900 ms still waits, hence the extra millisecond: a change seen after
        // 400 ms asks for a frame 501 ms later.
        if (since <= REFRESH_GAP) {
            // Without a frame then, the change would wait for the next input.
            gui.repaint.request_after(REFRESH_GAP - since + std::chrono::milliseconds(1));
            return;
        }
    }
    if (stroke_in_progress(app)) {
        gui.repaint.request_after(STROKE_RETRY);
        return;
    }
    refresh_live(app, ref, stamp);
}

float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

// Decoding, scaling and encoding all come before the write, so a failure in them leaves a stored
// photo as it was. The picture returned is the scaled one, not the JPEG read back.
std::expected<RgbaImage, std::string> import_reference(const fs::path& drawing_folder,
                                                       const fs::path& photo) {
    auto img = image::load_image_file(photo);
    if (!img) return std::unexpected(img.error());
    // Capped at 1, so a small photo is never enlarged.
    const float f = std::min(1.0f, static_cast<float>(PHOTO_SIDE) /
                                       static_cast<float>(std::max(img->width, img->height)));
    if (f < 1.0f) {
        const auto side = [&](uint32_t s) {
            // A narrow side must not vanish: 3 pixels at a factor of 0.1 round to 0 and become 1.
            return std::max<uint32_t>(1, static_cast<uint32_t>(std::round(static_cast<float>(s) * f)));
        };
        const uint32_t w = side(img->width), h = side(img->height);
        std::vector<uint8_t> scaled = image::fit_into(img->width, img->height, img->pixels, w, h);
        // The downscaler weights colour by alpha; the picture is kept straight.
        io::unpremultiply_rgba(scaled);
        *img = RgbaImage{w, h, std::move(scaled)};
    }
    auto jpeg = image::encode_jpeg(img->width, img->height, img->pixels, PHOTO_QUALITY);
    if (!jpeg) return std::unexpected(jpeg.error());
    // A drawing not saved yet has no folder on disk.
    std::error_code ec;
    fs::create_directories(drawing_folder, ec);
    if (ec) return std::unexpected(ec.message());
    if (auto written = files::replace(drawing_folder / PHOTO_FILE, *jpeg); !written)
        return std::unexpected(files::system_text(written.error().error));
    return std::move(*img);
}

// Expects four bytes per pixel, row by row. Zoom, pan and the live flag are left to the caller.
void set_image(ReferenceImage& ref, uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    ref.pixels = std::move(pixels);
    ref.width = width;
    ref.height = height;
    free_texture(ref);
}

std::optional<Rgb> pick_color(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, float x,
                              float y) {
    // x and y are fractions of the picture, with 1 itself outside. Written as a negation, the test
    // also refuses NaN.
    if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f) || width == 0 || height == 0) return std::nullopt;
    const auto col = std::min(width - 1, static_cast<uint32_t>(std::floor(x * static_cast<float>(width))));
    const auto row = std::min(height - 1, static_cast<uint32_t>(std::floor(y * static_cast<float>(height))));
    // In a picture of 200 × 100, x 0.5 and y 0.25 give column 100 and row 25, so byte (25 × 200 +
    // 100) × 4 = 20400. The size_t keeps large pictures from overflowing 32 bits.
    const std::size_t at = (std::size_t{row} * width + col) * 4;
    // The length is tested before the alpha is read. Nearly transparent pixels, with alpha below
    // 9, give no colour.
    if (at + 4 > pixels.size() || pixels[at + 3] < 9) return std::nullopt;
    return Rgb{pixels[at] / 255.0f, pixels[at + 1] / 255.0f, pixels[at + 2] / 255.0f};
}

uint64_t revision_sum(const Engine& engine) {
    if (!engine.drawing.doc) return 0;
    const DocMeta& m = engine.drawing.doc->meta;
    // live_step only asks whether the sum differs: a document at 5 with layers at 3 and 4 gives
    // 12, and one layer going up to 5 makes it 13. This relies on revisions only growing, since a
    // fall and an equal rise would cancel out.
    uint64_t sum = m.rev;
    for (const LayerMeta& l : m.layers)
        sum += l.rev;
    return sum;
}

bool window_buttons(ReferenceImage& ref) {
    const bool photo = ImGui::Button(i18n::tr("Foto kiezen…").c_str());
    const std::string live = i18n::tr("De tekening zelf (live)");
    const float live_width = ImGui::CalcTextSize(live.c_str()).x;
    ui::same_line_or_wrap(live_width);
    if (ImGui::Selectable(live.c_str(), ref.live, 0, ImVec2(live_width, 0.0f))) {
        ref.live = true;
        // Makes the next live_step copy at once; until then the previous picture stays visible.
        ref.last_refresh.reset();
        ref.zoom = 1.0f;
        ref.pan = ImVec2(0.0f, 0.0f);
    }
    ui::same_line_or_wrap(ui::button_width("⟲"));
    if (ImGui::Button("⟲")) {
        ref.zoom = 1.0f;
        ref.pan = ImVec2(0.0f, 0.0f);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Passend").c_str());
    return photo;
}

// Zoom and pan are changed in ref directly, while the photo request and picked colour go back to
// show_window.
WindowAnswers window_contents(ReferenceImage& ref) {
    WindowAnswers answers;
    answers.choose_photo = window_buttons(ref);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The minimum keeps the button and the scale below from getting a zero size in a tiny window.
    const ImVec2 size(std::max(avail.x, 120.0f), std::max(avail.y, 90.0f));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImGui::InvisibleButton("referentie_vlak", size);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, IM_COL32(0x28, 0x28, 0x28, 255), 4.0f);
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    if (!ref.texture) {
        const std::string text = i18n::tr("Kies een foto");
        ImFont* font = ImGui::GetFont();
        const ImVec2 ts = font->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, text.c_str());
        draw->AddText(font, 14.0f, ImVec2(centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f),
                      IM_COL32(0xA0, 0xA0, 0xA0, 255), text.c_str());
        return answers;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
    if (hovered && io.MouseWheel != 0.0f) {
        // One notch multiplies the zoom by exp(0.2), about 1.22. At 1 the picture just fits.
        const float zoom =
            std::clamp(ref.zoom * std::exp(0.004f * io.MouseWheel * POINTS_PER_NOTCH), 1.0f, 12.0f);
        if (pointer_known) {
            // Keeps the spot under the pointer in place. Going from zoom 1 to 2 with the pointer
            // 100 right of the picture's centre, k is -1 and the picture moves 100 left, so the
            // spot is now 200 from the centre. This needs the old zoom, which is therefore
            // replaced only afterwards.
            const float k = 1.0f - zoom / ref.zoom;
            ref.pan.x += k * (io.MousePos.x - (centre.x + ref.pan.x));
            ref.pan.y += k * (io.MousePos.y - (centre.y + ref.pan.y));
        }
        ref.zoom = zoom;
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        ref.pan.x += io.MouseDelta.x;
        ref.pan.y += io.MouseDelta.y;
    }
    const float tw = static_cast<float>(ref.width), th = static_cast<float>(ref.height);
    // The smaller ratio shows the whole picture: 400 × 200 in an area of 200 × 150 gives 0.5, so
    // 200 × 100.
    const float fit = std::min(size.x / tw, size.y / th);
    const ImVec2 shown(tw * fit * ref.zoom, th * fit * ref.zoom);
    const ImVec2 pmin(centre.x + ref.pan.x - shown.x * 0.5f, centre.y + ref.pan.y - shown.y * 0.5f);
    const ImVec2 pmax(pmin.x + shown.x, pmin.y + shown.y);
    draw->PushClipRect(min, max, true);
    draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*ref.texture)), pmin, pmax);
    draw->PopClipRect();
    // A click is a press and release without a drag, so that moving the picture picks nothing.
    const bool clicked =
        ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold;
    if (clicked && hovered && pointer_known && ref.pixels)
        answers.picked = pick_color(*ref.pixels, ref.width, ref.height, (io.MousePos.x - pmin.x) / shown.x,
                                    (io.MousePos.y - pmin.y) / shown.y);
    if (hovered)
        ImGui::SetTooltip("%s",
                          i18n::tr("Klik = kleur pakken · muiswiel = zoomen · slepen = schuiven").c_str());
    return answers;
}

void show_window(main_::App& app, ui::GuiContext& gui) {
    if (!app.reference) return;
    ReferenceImage& ref = *app.reference;
    // Comes before the upload, because a new live copy drops the texture and would otherwise leave
    // this frame without a picture.
    live_step(app, gui, ref);
    if (!ref.texture && ref.pixels && have_gl(app)) upload_texture(ref);

    const ImVec2 canvas_min(finite_or(app.shell.canvas_min.x, 0.0f), finite_or(app.shell.canvas_min.y, 0.0f));
    const float canvas_right = finite_or(app.shell.canvas_max.x, canvas_min.x);
    ImGui::SetNextWindowSize(ImVec2(280.0f, 240.0f), ImGuiCond_FirstUseEver);
    // With the canvas ending at 1000 the window starts at 700 and, being 280 wide, leaves 20 free.
    ImGui::SetNextWindowPos(ImVec2(std::max(canvas_right - 300.0f, 0.0f), canvas_min.y + 8.0f),
                            ImGuiCond_FirstUseEver);
    // One window whichever title it shows.
    const std::string title = i18n::tr(ref.live ? "Referentie: tekening" : "Referentie") + "###referentie";
    bool open = true;
    WindowAnswers answers;
    // A collapsed window skips its contents, but ImGui wants End in either case.
    if (ImGui::Begin(title.c_str(), &open)) answers = window_contents(ref);
    ImGui::End();

    if (!open) {
        // ref is dangling after this, so nothing below may run.
        close_window(app);
        return;
    }
    if (answers.choose_photo) {
        if (auto path = docs::pick_open_file(docs::OpenKind::ReferencePhoto))
            app.pending_actions.push_back(main_::Action::ImportReferencePhoto{*path});
    }
    if (answers.picked) {
        app.tool.colour = *answers.picked;
        app.toast("Kleur gekozen uit de referentie");
    }
}

void open_window(main_::App& app) {
    if (app.reference) return;
    app.reference.emplace();
    ReferenceImage& ref = *app.reference;
    // A photo stored with the drawing is preferred; if there is none or it cannot be read, the
    // window starts with the live copy.
    if (const auto folder = app.drawing_folder()) {
        if (auto photo = image::load_image_file(*folder / PHOTO_FILE)) {
            set_image(ref, photo->width, photo->height, std::move(photo->pixels));
            return;
        }
    }
    ref.live = true;
}

std::expected<void, std::string> load_photo(main_::App& app, const fs::path& photo) {
    const auto folder = app.drawing_folder();
    if (!folder) return std::unexpected("geen tekening");
    // Imported before the reference is touched, so a failure keeps the picture now shown. Success
    // opens the window if it was closed.
    auto img = import_reference(*folder, photo);
    if (!img) return std::unexpected(i18n::trf("Foto laden mislukt: %1$s", img.error()));
    if (!app.reference) app.reference.emplace();
    ReferenceImage& ref = *app.reference;
    ref.live = false;
    ref.zoom = 1.0f;
    ref.pan = ImVec2(0.0f, 0.0f);
    set_image(ref, img->width, img->height, std::move(img->pixels));
    return {};
}

void close_window(main_::App& app) {
    if (!app.reference) return;
    // Must come before the reset, which discards the texture's id.
    free_texture(*app.reference);
    app.reference.reset();
}

} // namespace reference
