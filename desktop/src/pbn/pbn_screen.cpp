// The paint-by-numbers screen: top bar, the plate with its numbers, the colour chips and the
// buttons, and the per-frame step that turns what the user did into fills.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "geom.h"
#include "i18n.h"
#include "kit.h"
#include "logging.h"
#include "main.h"
#include "pbn.h"

namespace pbn {

namespace {

// The bar heights are shared by plate_area, the chip positions and the buttons, so a change here
// moves them together.
constexpr float TOP_BAR = 64.0f;
constexpr float BOTTOM_BAR = 96.0f;
constexpr float PULSE_SECONDS = 1.2f;
constexpr float REPLAY_SECONDS = 4.0f;
// Slightly longer than the replay, so the finished picture stands for 0.3 seconds before
// show_finish is called.
constexpr float FINISH_DELAY = 4.3f;

ImU32 rgb(std::uint32_t c) {
    return ui::straight(ui::opaque(c));
}

float seconds(Clock::duration d) {
    return std::chrono::duration<float>(d).count();
}

// Measures the text in the form kit::drawable gives it, on one line: FLT_MAX as the widest width
// turns wrapping off.
float text_width(ui::Family family, float size, std::string_view text) {
    const std::string shown = ui::kit::drawable(text);
    return ui::font(family, size)
        .first->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.c_str(), shown.c_str() + shown.size())
        .x;
}

// The first two fingers on a touch screen, in points of the window; none while fewer touch.
// The screen reads the fingers itself: the window's input hands touches to the canvas, and
// the toolkit sees only the first finger, as a mouse.
std::optional<std::pair<ImVec2, ImVec2>> touching_fingers() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    for (int d = 0, devices = SDL_GetNumTouchDevices(); d < devices; ++d) {
        const SDL_TouchID device = SDL_GetTouchDevice(d);
        // The first device with two or more fingers decides; further fingers on it are ignored.
        if (SDL_GetNumTouchFingers(device) < 2) continue;
        const SDL_Finger* a = SDL_GetTouchFinger(device, 0);
        const SDL_Finger* b = SDL_GetTouchFinger(device, 1);
        if (!a || !b) continue;
        // SDL reports finger positions as fractions from 0 to 1, hence the scaling by the window
        // size.
        return std::pair{ImVec2(a->x * size.x, a->y * size.y), ImVec2(b->x * size.x, b->y * size.y)};
    }
    return std::nullopt;
}

// On a window too short for both bars the bottom is held at the top edge, so the height becomes 0
// and not negative: from 0 to 120 the area runs from 64 to 64.
ui::Rect plate_area(ui::Rect s) {
    return {ImVec2(s.min.x, s.min.y + TOP_BAR),
            ImVec2(s.max.x, std::max(s.min.y + TOP_BAR, s.max.y - BOTTOM_BAR))};
}

bool inside(ui::Rect r, ImVec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

void free_texture(PbnGame& game) {
    // The frame being built may still show it.
    if (game.texture) ui::retire_texture(*game.texture);
    // With the name gone, the next upload takes the path that makes a new texture.
    game.texture.reset();
}

// The texture follows the picture: made once per plate size, then updated in place.
void upload(PbnGame& game, const std::vector<std::uint8_t>& image) {
    const PbnPlate& p = *game.plate;
    if (game.texture && (game.texture_width != p.width || game.texture_height != p.height))
        free_texture(game);
    if (!ui::gl_current()) return;
    if (!game.texture) {
        const std::uint32_t name = ui::new_rgba_texture(p.width, p.height, image.data());
        // The name 0 stands for failure and is not stored, so a later upload tries to create the
        // texture again.
        if (name != 0) {
            game.texture = name;
            game.texture_width = p.width;
            game.texture_height = p.height;
        }
        // The new texture was already given the pixels when it was made.
        return;
    }
    glTextureSubImage2D(*game.texture, 0, 0, 0, static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height),
                        GL_RGBA, GL_UNSIGNED_BYTE, image.data());
}

// Only the rectangle a tap changed goes to the texture.
void upload_box(PbnGame& game, const PbnGame::Box& box) {
    const PbnPlate& p = *game.plate;
    // A partial update needs a texture of the right size that already holds the rest of the
    // picture. Without one, or when the box covers the whole plate, everything is sent.
    if (!game.texture || game.texture_width != p.width || game.texture_height != p.height ||
        box == PbnGame::Box{0, 0, p.width, p.height}) {
        upload(game, game.picture);
        return;
    }
    if (!ui::gl_current()) return;
    // The source rows are as wide as the plate while the box may be narrower, so GL must be told
    // the full row length to find the start of the next row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(p.width));
    // The source pointer starts at the box's first pixel: on a plate 100 wide, a box at x 10, y 2
    // starts at byte (2 * 100 + 10) * 4 = 840.
    glTextureSubImage2D(*game.texture, 0, static_cast<GLint>(box.x0), static_cast<GLint>(box.y0),
                        static_cast<GLsizei>(box.x1 - box.x0), static_cast<GLsizei>(box.y1 - box.y0), GL_RGBA,
                        GL_UNSIGNED_BYTE, game.picture.data() + (std::size_t{box.y0} * p.width + box.x0) * 4);
    // The row length is state of the GL context. Left set, it would skew later uploads from
    // tightly packed images.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Writes the number of each open region at its label and at its extra spots. The caller must have
// a plate. Filled and skipped regions get none, so numbers vanish as the plate is coloured.
void draw_numbers(ImDrawList* dl, const PbnGame& game, ui::Rect area, const ScreenColours& c) {
    const PbnPlate& p = *game.plate;
    for (std::size_t i = 0; i < p.regions.size(); ++i) {
        const PbnRegion& r = p.regions[i];
        if (r.skip || (i < game.filled.size() && game.filled[i])) continue;
        // Colours count from 0 in the data and from 1 on the screen; the chips and the
        // wrong-colour message add the same 1.
        const std::string number = std::to_string(r.colour + 1);
        const ImU32 colour = r.colour == game.colour ? c.accent : c.other_number;
        const auto spot = [&](const LabelSpot& s) {
            const float size = s.size * game.zoom;
            // Spots smaller than 5 points on screen are left out until the user zooms in. Written
            // as a negated test, so a NaN size is dropped too.
            if (!(size >= 5.0f)) return;
            const ImVec2 at(game.pan[0] + game.zoom * s.x, game.pan[1] + game.zoom * s.y);
            if (!inside(area, at)) return;
            // The text grows with the zoom but stays between 8 and 30 points: a spot of size 10 at
            // zoom 2 gives 20 and is drawn at 22, while one of size 5 at zoom 1 is raised from 5.5
            // to 8.
            ui::aligned_text(dl, ui::Family::Proportional, std::min(std::max(8.0f, 1.1f * size), 30.0f), at,
                             ImVec2(0.5f, 0.5f), colour, number);
        };
        spot(r.label);
        for (const LabelSpot& s : r.spots)
            spot(s);
    }
}

// Draws the fading ring round the region of the last hint or wrong tap. It follows pan and zoom
// because its place is worked out from the label in each frame.
void draw_pulse(ImDrawList* dl, PbnGame& game, Clock::time_point now, const ScreenColours& c,
                const ui::Repaint& repaint) {
    if (!game.pulse || game.pulse->region >= game.plate->regions.size()) return;
    const float e = seconds(now - game.pulse->start);
    if (!(e < PULSE_SECONDS)) return;
    // Fades evenly from 1 to 0: after 0.6 of the 1.2 seconds it is 0.5.
    const float a = std::clamp(1.0f - e / PULSE_SECONDS, 0.0f, 1.0f);
    const LabelSpot& label = game.plate->regions[game.pulse->region].label;
    const ImVec2 at(game.pan[0] + game.zoom * label.x, game.pan[1] + game.zoom * label.y);
    // A tiny label still gets a ring with a radius of 20 points.
    const float radius = std::max(label.size * game.zoom, 14.0f) + 6.0f;
    const ui::Premul base = game.pulse->wrong ? (ui::is_dark() ? ui::opaque(0xEC6F57) : ui::opaque(0xC23A22))
                                              : ui::Premul{46, 139, 87, 255};
    // The colour is premultiplied, so red, green and blue must shrink along with alpha; fading
    // alpha alone would leave the ring too bright.
    const auto scaled = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * a)); };
    dl->AddCircle(at, radius,
                  ui::from_premultiplied(scaled(base.r), scaled(base.g), scaled(base.b),
                                         static_cast<std::uint8_t>(std::lround(a * 255.0f))),
                  64, 3.0f);
    (void)c;
    // Asks for the next frame as long as the ring shows. Once the time is up the function returns
    // earlier and the requests stop.
    repaint.request();
}

// A rounded button of the bottom bar; true on a click.
bool bar_button(const char* id, ui::Rect r, std::string_view label, const ScreenColours& c) {
    ImGui::SetCursorScreenPos(r.min);
    const ui::Response response = ui::kit::sense(id, ImVec2(r.width(), r.height()), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.min, r.max, c.button, 16.0f);
    ui::aligned_text(dl, ui::Family::Medium, 14.0f, r.centre(), ImVec2(0.5f, 0.5f), c.text, label);
    return response.clicked;
}

} // namespace

ScreenColours screen_colours() {
    const bool dark = ui::is_dark();
    ScreenColours c;
    c.background = rgb(0x2A2826);
    c.bar = rgb(dark ? 0x1C1A17 : 0xF7F3EC);
    c.text = rgb(dark ? 0xF1EBE0 : 0x1E1C1A);
    c.grey = rgb(dark ? 0xB5AB9D : 0x5F5953);
    c.accent = rgb(dark ? 0xEC6F57 : 0xC23A22);
    c.button = rgb(dark ? 0x322E29 : 0xE9E3D8);
    c.other_number = rgb(0x6B655E);
    c.thin_border = dark ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(4, 3, 3, 31);
    return c;
}

// The percentage is rounded down, so 199 of 200 reads 99 and 100 appears only when the last region
// is filled. A total of 0 reads as 100, which also avoids dividing by zero.
std::string progress_text(const PbnGame& game) {
    const std::size_t done = game.order.size();
    const std::uint32_t total = game.numbered_regions();
    const std::uint64_t percent = total == 0 ? 100 : std::uint64_t{done} * 100 / total;
    return i18n::trf("%1$s van %2$s · %3$s%%", done, total, percent);
}

void fit_view(PbnGame& game, ui::Rect area) {
    if (!game.plate || game.plate->width == 0 || game.plate->height == 0) return;
    const float w = static_cast<float>(game.plate->width), h = static_cast<float>(game.plate->height);
    const float zx = (area.width() - 32.0f) / w, zy = (area.height() - 32.0f) / h;
    float z = std::min(zx, zy);
    if (std::isnan(z)) z = zx;
    game.zoom = z;
    const ImVec2 c = area.centre();
    game.pan[0] = c.x - z * w / 2.0f;
    game.pan[1] = c.y - z * h / 2.0f;
    game.fit_pending = false;
}

// Turns a point of the window into a region by undoing pan and zoom: with pan 100 and zoom 2, a
// tap at 107 falls on pixel 3. A finished plate answers nothing, so it takes no more taps.
std::optional<std::uint32_t> region_at(const PbnGame& game, ImVec2 tap) {
    if (!game.plate || game.finished) return std::nullopt;
    const PbnPlate& p = *game.plate;
    // Floor and not truncation: a tap half a pixel left of the plate must become -1 and be
    // refused, not 0.
    const std::int64_t x = geom::sat_cast<std::int64_t>(std::floor((tap.x - game.pan[0]) / game.zoom));
    const std::int64_t y = geom::sat_cast<std::int64_t>(std::floor((tap.y - game.pan[1]) / game.zoom));
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return std::nullopt;
    const auto at = [&](std::int64_t px, std::int64_t py) -> std::int32_t {
        if (px < 0 || py < 0 || px >= p.width || py >= p.height) return -1;
        const std::size_t i = static_cast<std::size_t>(py) * p.width + static_cast<std::size_t>(px);
        return i < p.pixels.size() ? p.pixels[i] : -1;
    };
    // A tap on a line looks for a region one pixel away and then two, in the order right, left,
    // down, up. The offsets are plate pixels, so their reach on screen grows with the zoom.
    static constexpr int STEPS[9][2] = {{0, 0}, {1, 0},  {-1, 0}, {0, 1}, {0, -1},
                                        {2, 0}, {-2, 0}, {0, 2},  {0, -2}};
    for (const auto& d : STEPS) {
        const std::int32_t v = at(x + d[0], y + d[1]);
        if (v >= 0 && static_cast<std::size_t>(v) < p.regions.size()) return static_cast<std::uint32_t>(v);
    }
    return std::nullopt;
}

// Wheel and pinch are brought to one scale and added. A wheel amount of 50 multiplies the zoom by
// exp(50 / 300), about 1.18. At rest the wheel is 0 and the pinch 1, which gives 0 and changes
// nothing. The zoom stays between 0.05 and 40.
void zoom_about(PbnGame& game, ui::Rect area, ImVec2 p, float wheel, float pinch) {
    const float amount = wheel + (pinch - 1.0f) * 200.0f;
    if (!(std::fabs(amount) > 0.1f) || !inside(area, p) || !(game.zoom > 0.0f)) return;
    const float z = std::clamp(game.zoom * std::exp(amount / 300.0f), 0.05f, 40.0f);
    // Taken from the clamped zoom, so at either limit k is 1 and the plate does not slide while
    // the user keeps zooming.
    const float k = z / game.zoom;
    // Keeps the plate point under p where it is: with p.x 200, pan 100 and k 2 the new pan is 0,
    // and the distance from pan to p has doubled just as the zoom has.
    game.pan[0] = p.x - k * (p.x - game.pan[0]);
    game.pan[1] = p.y - k * (p.y - game.pan[1]);
    game.zoom = z;
}

// Compares the finger distance with that of the previous call, so it must run every frame: 100
// points followed by 110 gives a factor of 1.1. The first frame of a pinch has nothing to compare
// with and gives 1.
std::optional<PinchStep> pinch_step(PbnGame& game, std::optional<std::pair<ImVec2, ImVec2>> fingers) {
    if (!fingers) {
        // Forgotten on lifting, or the next pinch would start with a jump measured against the
        // last one.
        game.pinch_distance.reset();
        return std::nullopt;
    }
    const auto [a, b] = *fingers;
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    PinchStep step{ImVec2((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f), 1.0f};
    // Fingers that touch at one point give no measure until they part.
    if (game.pinch_distance && *game.pinch_distance > 1.0f && std::isfinite(d)) step.factor = d / *game.pinch_distance;
    game.pinch_distance = d;
    return step;
}

// Fills the rows from the left: with 10 columns, chip 13 is in column 3 of row 1 and its centre
// lies 42 + 156 = 198 points from the left edge.
ImVec2 ChipLayout::centre(ui::Rect s, std::uint32_t i) const {
    const std::uint32_t column = i % columns, row = i / columns;
    return {s.min.x + 16.0f + 26.0f + 52.0f * static_cast<float>(column),
            s.max.y - BOTTOM_BAR + 4.0f + pitch / 2.0f + pitch * static_cast<float>(row)};
}

// Shrinks the chips until all rows fit in the bottom bar. At width 1000 there are 14 columns, so
// 30 colours take 3 rows with a pitch of 29.3 and a radius of 10.7; the number would be 8.5 high
// and is held at 10.
ChipLayout chip_layout(ui::Rect s, std::size_t n) {
    ChipLayout l;
    // At least one column, however narrow the window, since the rows and the chip centres divide
    // by it.
    l.columns = static_cast<std::uint32_t>(std::max(1.0f, std::floor((s.width() - 220.0f - 24.0f) / 52.0f)));
    l.rows = static_cast<std::uint32_t>((n + l.columns - 1) / l.columns);
    // An empty palette gives 0 rows; counting it as 1 avoids a division by zero.
    l.pitch = std::min(88.0f / static_cast<float>(std::max<std::uint32_t>(l.rows, 1)), 52.0f);
    l.radius = std::min(l.pitch / 2.0f - 4.0f, 22.0f);
    l.number_size = std::max(0.8f * l.radius, 10.0f);
    return l;
}

// Draws one frame and gathers what the user did. Pan, zoom and the chosen colour change right
// here, but a tap on the plate, a button and the way back are only reported in the result;
// screen_frame carries them out after drawing. The bars are drawn after the plate.
ScreenOutput pbn_screen(ui::Rect s, PbnGame& game, Clock::time_point now, const ui::Repaint& repaint) {
    ScreenOutput out;
    const ScreenColours c = screen_colours();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(s.min, s.max, c.background);
    const ui::Rect area = plate_area(s);

    // The plate area takes taps and drags.
    ImGui::SetCursorScreenPos(area.min);
    // The size is kept at one point or more, because plate_area can have no height in a short
    // window.
    const ui::Response plate_input = ui::kit::sense(
        "##pbn-plaat", ImVec2(std::max(1.0f, area.width()), std::max(1.0f, area.height())), true);

    dl->PushClipRect(area.min, area.max, true);
    if (game.job && !game.plate) {
        // The bar colour reads as light letters in the light theme and dark ones in the dark.
        ui::aligned_text(dl, ui::Family::Proportional, 16.0f, area.centre(), ImVec2(0.5f, 0.5f), c.bar,
                         i18n::tr("Plaat maken…"));
    }
    bool replaying = false;
    if (game.plate) {
        // The fit is done here because the area is known here; set_plate and the "passend" button
        // just set the flag.
        if (game.fit_pending) fit_view(game, area);
        std::optional<std::vector<std::uint8_t>> image;
        if (game.finished_at) {
            const float e = seconds(now - *game.finished_at);
            const float t = std::min(e / REPLAY_SECONDS, 1.0f);
            // Eases in and out, so the fills start and end slowly: at a quarter of the time, t
            // 0.25 gives 0.156, which is 31 of 200 fills.
            const float eased = t * t * (3.0f - 2.0f * t);
            const auto k = static_cast<std::size_t>(eased * static_cast<float>(game.order.size()));
            // Once the replay has shown everything the picture no longer changes.
            if (t < 1.0f || game.needs_render || !game.texture) {
                image = game.render_image(k);
                repaint.request();
            }
            replaying = t < 1.0f;
            if (t >= 1.0f) game.needs_render = false;
        } else if (game.needs_render) {
            // Fills and colour changes made since the last frame are painted together, and one
            // rectangle round them is sent.
            if (const auto box = game.update_picture()) upload_box(game, *box);
            game.needs_render = false;
        }
        if (image) {
            upload(game, *image);
            // The texture shows the replay now, not the cached picture.
            game.picture_colour.reset();
            game.needs_render = false;
        }
        // The same pan and zoom are used for the numbers and in region_at, so the picture, its
        // numbers and the taps stay aligned.
        const ImVec2 lo(game.pan[0], game.pan[1]);
        const ImVec2 hi(game.pan[0] + game.zoom * static_cast<float>(game.plate->width),
                        game.pan[1] + game.zoom * static_cast<float>(game.plate->height));
        if (game.texture)
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*game.texture)), lo, hi);
        if (!game.finished_at) {
            draw_numbers(dl, game, area, c);
            draw_pulse(dl, game, now, c, repaint);
        }
    }
    dl->PopClipRect();
    (void)replaying;

    // Two fingers zoom about their centre; the wheel about the pointer.
    const std::optional<PinchStep> pinch = pinch_step(game, touching_fingers());
    if (pinch) game.pinched = true;
    // Dragging pans, once the pointer has travelled past the drag threshold from where it was
    // pressed: below it the press is a tap, and the pointer's jump to the press (a pen, a finger,
    // a click after a move) moves nothing. From then on the plate follows the pointer: the
    // drag's start moves along with each frame's step.
    // The toolkit's pointer is a pinch's first finger: it does not pan while two zoom, and the
    // finger that stays after the pinch pans on from where it is.
    if (plate_input.pressed) {
        const ImVec2 d = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
        if (d.x != 0.0f || d.y != 0.0f) {
            if (!pinch) {
                game.pan[0] += d.x;
                game.pan[1] += d.y;
            }
            // The reset also happens during a pinch, so the distance travelled in it is not added
            // to the pan when one finger lifts.
            ImGui::ResetMouseDragDelta(ImGuiMouseButton_Left);
        }
    }
    if (game.plate)
        zoom_about(game, area, pinch ? pinch->centre : ImGui::GetIO().MousePos, ImGui::GetIO().MouseWheel * 50.0f,
                   pinch ? pinch->factor : 1.0f);
    // A press that did not travel is a tap; the lift after a pinch is none.
    const ImGuiIO& io = ImGui::GetIO();
    // The flag outlives the pinch until the press is over. In the frame of the lift the old value
    // is still true and blocks the tap, while false is stored for the next press.
    const bool was_pinched = std::exchange(game.pinched, game.pinched && (plate_input.pressed || pinch));
    if (plate_input.clicked && !was_pinched &&
        io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold) {
        const ImVec2 p = ImGui::GetIO().MousePos;
        if (inside(area, p)) out.tap = p;
    }

    // Top bar.
    dl->AddRectFilled(s.min, ImVec2(s.max.x, s.min.y + TOP_BAR), c.bar);
    ImGui::SetCursorScreenPos(ImVec2(s.min.x + 6.0f, s.min.y + 10.0f));
    const ui::Response back = ui::kit::sense("pbn-terug", ImVec2(44.0f, 44.0f), true);
    ui::aligned_text(dl, ui::Family::Proportional, 30.0f, ImVec2(s.min.x + 28.0f, s.min.y + 32.0f),
                     ImVec2(0.5f, 0.5f), c.text, "‹");
    out.back = back.clicked;
    ui::aligned_text(dl, ui::Family::Serif, 20.0f, ImVec2(s.min.x + 56.0f, s.min.y + 32.0f),
                     ImVec2(0.0f, 0.5f), c.text,
                     game.title.empty() ? i18n::tr("Kleuren op nummer") : game.title);
    if (game.plate)
        ui::aligned_text(dl, ui::Family::Medium, 14.0f, ImVec2(s.max.x - 16.0f, s.min.y + 32.0f),
                         ImVec2(1.0f, 0.5f), c.grey, progress_text(game));

    // Bottom bar.
    const float bottom = s.max.y - BOTTOM_BAR;
    dl->AddRectFilled(ImVec2(s.min.x, bottom), s.max, c.bar);
    if (game.plate) {
        const std::size_t n = game.plate->palette.size();
        const ChipLayout l = chip_layout(s, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const ImVec2 at = l.centre(s, i);
            const cielab::Rgb8& col = game.plate->palette[i];
            dl->AddCircleFilled(at, l.radius, IM_COL32(col[0], col[1], col[2], 255), 48);
            dl->AddCircle(at, l.radius, c.thin_border, 48, 1.0f);
            if (i == game.colour) dl->AddCircle(at, l.radius + 3.0f, c.accent, 48, 2.5f);
            // A colour of the palette that no region uses has 0 of 0 and shows the tick from the
            // start.
            const bool open = game.filled_of_colour(i) < game.regions_of_colour(i);
            // Weighted brightness from 0 to 255 that picks the number's colour: 255, 220, 0 gives
            // about 205 and a dark number, 30, 60, 160 gives about 62 and a white one.
            const float luma = 0.299f * col[0] + 0.587f * col[1] + 0.114f * col[2];
            ui::aligned_text(dl, ui::Family::Medium, l.number_size, at, ImVec2(0.5f, 0.5f),
                             luma > 150.0f ? rgb(0x2B2622) : IM_COL32(255, 255, 255, 255),
                             open ? std::to_string(i + 1) : std::string("✔"));
            // Works out to the pitch minus 2 points, so the click squares of neighbouring chips do
            // not overlap.
            const float side = 2.0f * l.radius + 6.0f;
            ImGui::SetCursorScreenPos(ImVec2(at.x - side / 2.0f, at.y - side / 2.0f));
            // The chips share one name, and the index makes their ids differ.
            ImGui::PushID(static_cast<int>(i));
            if (ui::kit::sense("pbn-kleur", ImVec2(side, side), true).clicked) {
                game.colour = i;
                // Enough for the highlight to move: update_picture compares the colour with the
                // one it last painted. The plate is already drawn at this point, so the change
                // shows in the next frame.
                game.needs_render = true;
            }
            ImGui::PopID();
        }
    }
    // Placed from the right edge inwards, so the first entry is the rightmost. The key is what
    // apply_button compares; the label is what gets translated and measured, so a button's width
    // follows the language.
    static constexpr std::pair<const char*, std::string_view> BUTTONS[3] = {
        {"menu", "⋯"}, {"hint", "💡 Hint"}, {"passend", "Passend"}};
    float right = s.max.x - 16.0f;
    for (const auto& [key, label] : BUTTONS) {
        const std::string shown = i18n::tr(label);
        const float w = text_width(ui::Family::Medium, 14.0f, shown) + 24.0f;
        const ui::Rect r{ImVec2(right - w, bottom + (BOTTOM_BAR - 44.0f) / 2.0f),
                         ImVec2(right, bottom + (BOTTOM_BAR + 44.0f) / 2.0f)};
        const std::string id = ui::id_pair("pbn-knop", key);
        if (bar_button(id.c_str(), r, shown, c)) out.button = key;
        right = r.min.x - 6.0f;
    }
    return out;
}

// Takes over a finished plate job and does nothing while it still runs. On failure the chooser
// opens and the present plate, if there is one, is left alone.
void collect_job(main_::App& app) {
    PbnGame& game = app.pbn_game;
    if (!game.job) return;
    auto result = game.job->poll();
    if (!result) return;
    // The result is held in a local by now, so the job can go before the plate is moved out of it.
    game.job.reset();
    if (*result && playable(**result)) {
        game.set_plate(std::move(**result), game.title);
        return;
    }
    // A plate without a single numbered region could never be finished: it counts as none.
    app.toast("Daar konden geen vlakken van gemaakt worden");
    game.chooser = ChooserPage{};
}

// Carries out a tap: fills the region, moves on to another colour when this one is used up, and
// ends the game with the last region. A tap that finds no region returns before anything is saved.
void apply_tap(main_::App& app, ImVec2 tap) {
    PbnGame& game = app.pbn_game;
    if (!game.plate || game.finished) return;
    const auto region = region_at(game, tap);
    if (!region) return;
    const FillOutcome outcome = game.fill_region(*region);
    if (outcome == FillOutcome::Filled) {
        const std::uint32_t colour = game.colour;
        if (game.filled_of_colour(colour) >= game.regions_of_colour(colour))
            if (const auto next = next_open_colour(game, colour)) {
                game.colour = *next;
                game.needs_render = true;
            }
        // order gains one entry per fill, so its length can be set against the number of regions
        // to fill. Setting finished_at starts the replay in pbn_screen.
        if (game.order.size() >= game.numbered_regions()) {
            game.finished = true;
            game.finished_at = app.now();
        }
    } else if (outcome == FillOutcome::WrongColour) {
        game.pulse = Pulse{app.now(), *region, true};
        app.toast(i18n::trf("Dit vlak is nummer %1$s", game.plate->regions[*region].colour + 1));
    }
    // Reached after a refused fill as well as after a successful one.
    save_progress(app);
}

void apply_button(main_::App& app, std::string_view button, ui::Rect screen) {
    PbnGame& game = app.pbn_game;
    if (button == "passend") {
        game.fit_pending = true;
    } else if (button == "hint") {
        const auto r = game.hint();
        if (!r) return;
        const PbnRegion& region = game.plate->regions[*r];
        // Choosing the region's own colour means that a tap on it will now be accepted.
        game.colour = region.colour;
        // Zooms in until the label is at least 14 points, and does not zoom out unless the zoom is
        // above 40: a label of size 2 at zoom 3 gives 7. Sizes below 1 count as 1, which avoids
        // dividing by zero.
        game.zoom = std::min(std::max(game.zoom, 14.0f / std::max(region.label.size, 1.0f)), 40.0f);
        const ImVec2 c = screen.centre();
        game.pan[0] = c.x - game.zoom * region.label.x;
        game.pan[1] = c.y - game.zoom * region.label.y;
        game.needs_render = true;
        // With wrong set to false, draw_pulse makes the ring green.
        game.pulse = Pulse{app.now(), *r, false};
    } else if (button == "menu") {
        game.chooser = ChooserPage{};
    }
}

// Runs one frame in a fixed order: a finished job is collected first, so its plate is drawn at
// once, and what the user did is applied after drawing, so it shows in the next frame. Going back
// returns before a tap or button is looked at.
void screen_frame(main_::App& app) {
    PbnGame& game = app.pbn_game;
    if (!game.open) {
        // The closed screen draws the plate no more; it is uploaded anew when it opens again.
        if (game.texture) {
            free_texture(game);
            // Without a picture colour, update_picture renders the whole plate and returns a full
            // box, which is what a new texture needs.
            game.picture_colour.reset();
            game.needs_render = true;
        }
        return;
    }
    collect_job(app);
    if (game.store)
        if (auto error = game.store->take_error()) app.toast(*error);
    const ui::Rect s = ui::screen_rect();
    ui::begin_area(ui::covering_area("pbn-scherm", s));
    const ScreenOutput out = pbn_screen(s, game, app.now(), app.shell.gui.repaint);
    ui::end_area();
    if (out.back) {
        game.open = false;
        return;
    }
    if (out.tap && game.plate) apply_tap(app, *out.tap);
    if (out.button) apply_button(app, *out.button, s);
    if (game.finished && game.finished_at) {
        const float e = seconds(app.now() - *game.finished_at);
        if (e > FINISH_DELAY) {
            show_finish(app);
            return;
        }
        // Wakes the screen for the finish even when nothing else asks for a frame. The wait is
        // rounded up with a millisecond added, because the test above needs more than FINISH_DELAY
        // and waking too early would cost another round.
        app.shell.gui.repaint.request_after(
            std::chrono::milliseconds(static_cast<long>(std::ceil((FINISH_DELAY - e) * 1000.0f)) + 1));
    }
    if (game.chooser) show_chooser(app);
}

} // namespace pbn
