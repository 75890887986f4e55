// Window events: the pointer, the pen, fingers, keys, the wheel and dropped files, routed to
// strokes, tool gestures, the view and the action queue.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <cctype>
#include <cmath>
#include <numbers>

#include "docs.h"
#include "kit.h"
#include "logger.h"
#include "main.h"
#include "main_flow.h"

namespace main_ {

namespace {

using std::chrono::milliseconds;

bool draws_with_colour_pick(tools::Tool t) {
    return t == tools::Tool::Draw || t == tools::Tool::Fill || t == tools::Tool::Gradient ||
           t == tools::Tool::Shape;
}

// The pressure a tool gesture gets from the pen.
float gesture_pressure(const pen::PenSample& s) {
    if (!s.pressure_reported) return 1.0f;
    return std::isfinite(s.pressure) ? std::max(s.pressure, 0.05f) : 0.5f;
}

} // namespace

// ---- Pure parts

std::uint32_t modifier_bits(std::uint16_t mod) {
    std::uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= MOD_SHIFT;
    if (mod & KMOD_CTRL) bits |= MOD_CONTROL;
    if (mod & KMOD_ALT) bits |= MOD_ALT;
    return bits;
}

ViewChange wheel_view_change(bool pixels, float dx, float dy, std::uint32_t modifiers) {
    ViewChange c;
    if (!std::isfinite(dx)) dx = 0.0f;
    if (!std::isfinite(dy)) dy = 0.0f;
    if (pixels) {
        if (modifiers & MOD_CONTROL) {
            c.factor = std::exp(dy * 0.0025f);
        } else {
            c.dx = dx;
            c.dy = dy;
        }
    } else if (modifiers & MOD_SHIFT) {
        c.rotation = (dy != 0.0f ? dy : dx) * 0.0872664626f;
    } else {
        c.factor = std::pow(1.15f, dy);
    }
    return c;
}

TouchFrame touch_frame(const std::map<std::int64_t, Vec2>& fingers) {
    TouchFrame f;
    f.n = fingers.size();
    for (const auto& [id, p] : fingers) {
        f.centroid.x += p.x;
        f.centroid.y += p.y;
    }
    const float n = static_cast<float>(std::max<std::size_t>(f.n, 1));
    f.centroid = {f.centroid.x / n, f.centroid.y / n};
    if (f.n >= 2) {
        auto it = fingers.begin();
        const Vec2 a = it->second, b = std::next(it)->second;
        f.span = std::max(std::hypot(b.x - a.x, b.y - a.y), 1.0f);
        f.angle = std::atan2(b.y - a.y, b.x - a.x);
    }
    return f;
}

FingerStep multi_finger_move(MultiFinger& g, const TouchFrame& f, float ppp) {
    FingerStep step;
    if (f.n != g.last_count) {
        g.last_count = f.n;
        g.most = std::max(g.most, f.n);
        g.last_centroid = f.centroid;
        g.last_span = f.span;
        g.last_angle = f.angle;
        // Four fingers that land at once measure their swipe from where they landed too.
        if (f.n >= 3) {
            g.start_height = f.centroid.y;
            g.last_x = f.centroid.x;
            g.scrub = 0.0f;
            g.direction = 0;
        }
        return step;
    }
    if (f.n == 1 || f.n == 2) {
        const float scale = f.n == 2 ? f.span / g.last_span : 1.0f;
        const float rotation = f.n == 2 ? wrap_angle(f.angle - g.last_angle) : 0.0f;
        const Vec2 pan{f.centroid.x - g.last_centroid.x, f.centroid.y - g.last_centroid.y};
        g.travel += std::fabs(f.span - g.last_span) + length(pan);
        g.zoom_product *= scale;
        step.kind = FingerStep::View;
        step.view = ViewChange{scale, rotation, pan.x, pan.y};
        step.about = g.last_centroid;
        g.last_span = f.span;
        g.last_angle = f.angle;
        g.last_centroid = f.centroid;
        return step;
    }
    if (f.n >= 3 && !g.consumed) {
        const float dx = f.centroid.x - g.last_x;
        const float dy = f.centroid.y - g.last_centroid.y;
        if (std::fabs(dx) > 0.5f) {
            const int previous = g.direction;
            g.scrub += std::fabs(dx);
            g.direction = dx > 0.0f ? 1 : -1;
            if (g.scrub > 25.0f * ppp && previous != 0 && g.direction != previous) {
                ++g.reversals;
                g.scrub = 0.0f;
            }
        }
        g.travel += std::fabs(dx) + std::fabs(dy);
        g.last_x = f.centroid.x;
        g.last_centroid = f.centroid;
        if (g.reversals >= 3) {
            g.consumed = true;
            step.kind = FingerStep::ClearLayer;
        } else if (g.reversals == 0 && f.centroid.y - g.start_height > 90.0f * ppp) {
            g.consumed = true;
            step.kind = FingerStep::EditMenu;
            step.about = f.centroid;
        }
    }
    return step;
}

FingerEnd judge_multi_finger(const MultiFinger& g, Clock::time_point end) {
    FingerEnd r;
    if (g.consumed) return r;
    const auto t = end - g.started;
    if (t < milliseconds(300) && g.travel < 24.0f && !g.long_press) {
        if (g.most == 2) r.kind = FingerEnd::Undo;
        if (g.most == 3) r.kind = FingerEnd::Redo;
        if (g.most >= 4) r.kind = FingerEnd::FocusMode;
        return r;
    }
    if (!g.long_press && g.most >= 2) {
        r.kind = FingerEnd::Settle;
        r.fit = g.zoom_product < 0.7f && t < milliseconds(400);
    }
    return r;
}

bool resting_hand(std::optional<Clock::time_point> last_pen_activity, Clock::time_point now) {
    return last_pen_activity && now - *last_pen_activity < milliseconds(350);
}

Clock::time_point event_moment(std::uint32_t timestamp, std::uint32_t ticks_now, Clock::time_point now) {
    const auto ago = static_cast<std::int32_t>(ticks_now - timestamp);
    return now - milliseconds(std::max(ago, 0));
}

std::optional<Action> drop_action(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
    auto any = [&](std::initializer_list<std::string_view> list) {
        return std::find(list.begin(), list.end(), ext) != list.end();
    };
    if (any({"ttf", "otf"})) return Action::InstallFont{path};
    if (any({"png", "jpg", "jpeg"})) return Action::InsertImageFile{path};
    if (any({"blpalet", "swatches", "ase", "aco", "gpl", "txt", "hex"})) return Action::ImportPalette{path};
    if (any({"abr", "blpenseel"})) return Action::ImportBrushes{path};
    if (docs::is_doc_dir(path)) return Action::OpenDrawing{path};
    return std::nullopt;
}

std::optional<Action> control_key_action(char key, bool shift) {
    switch (key) {
    case 'x':
        if (shift) return Action::Tool{tools::ToolAction::SetTool{tools::Tool::Liquify}};
        return Action::Cut{};
    case 'c':
        if (shift) return std::nullopt;
        return Action::Copy{};
    case 'v':
        if (shift) return std::nullopt;
        return Action::Paste{};
    default:
        return std::nullopt;
    }
}

// ---- The App's side

bool App::canvas_free() const {
    return !tool.screens.language_dialog_open && !tool.notice;
}

bool App::over_gui() const {
    const float x = input.mouse_x / shell.pixels_per_point, y = input.mouse_y / shell.pixels_per_point;
    for (const auto& [a, b] : shell.gui_areas)
        if (x >= a.x && x < b.x && y >= a.y && y < b.y) return true;
    return false;
}

bool App::canvas_hit(float x, float y) const {
    if (!canvas_free()) return false;
    if (!(x >= shell.canvas_min.x && x <= shell.canvas_max.x && y >= shell.canvas_min.y &&
          y <= shell.canvas_max.y))
        return false;
    for (const auto& [a, b] : shell.gui_areas)
        if (x >= a.x && x < b.x && y >= a.y && y < b.y) return false;
    return true;
}

App& App::queue_action(Action action) {
    pending_actions.push_back(std::move(action));
    request_redraw();
    return *this;
}

Clock::time_point App::event_moment(std::uint32_t timestamp) const {
    return main_::event_moment(timestamp, SDL_GetTicks(), now());
}

TouchFrame App::touch_frame() const {
    return main_::touch_frame(input.fingers);
}

static_assert(sizeof(SDL_Event) == std::tuple_size_v<decltype(FrameFlow::HeldInput::event)>);

namespace {

// Whether the last press went to a control, a popup or a modal dialog rather than to the
// window it lies on.
bool press_taken_by_gui() {
    if (ui::kit::modal_open()) return true;
    if (ui::pointer_over_foreground()) return true;
    // A press on a bare window only makes the toolkit remember that window; a control that
    // took it is active now.
    return ui::kit::control_active();
}

void keep(FrameFlow& flow, FrameFlow::HeldInput item) {
    if (flow.held_input.empty()) flow.held_frames = 0;
    flow.held_input.push_back(std::move(item));
}

} // namespace

bool hold_pointer_event(App& app, const SDL_Event& event) {
    FrameFlow& flow = app.shell.flow;
    const bool mouse_press = event.type == SDL_MOUSEBUTTONDOWN && event.button.which != SDL_TOUCH_MOUSEID &&
                             (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_MIDDLE);
    // Only the first finger is the GUI's pointer; the ones after it join a gesture.
    const bool finger_press =
        event.type == SDL_FINGERDOWN && app.input.fingers.empty() && !app.input.candidate;
    if (flow.held_input.empty() && !mouse_press && !finger_press) return false;
    FrameFlow::HeldInput item;
    std::memcpy(item.event.data(), &event, sizeof event);
    keep(flow, std::move(item));
    return true;
}

bool hold_pen_samples(App& app, std::uint32_t device, const std::vector<pen::PenSample>& samples) {
    FrameFlow& flow = app.shell.flow;
    if (flow.held_input.empty()) {
        const PointerId owner = pointer(device);
        const bool busy = (app.stroke.pending && app.stroke.pending->owner == owner) ||
                          (app.gesture.kind != GestureKind::None && app.gesture.owner == owner) ||
                          (app.input.pen_pan && *app.input.pen_pan == device);
        const bool touches = std::ranges::any_of(samples, [](const pen::PenSample& s) { return s.in_contact; });
        if (busy || !touches) return false;
    }
    keep(flow, FrameFlow::HeldInput{{}, device, samples});
    return true;
}

void release_held_input(App& app, std::uint64_t overlay_before) {
    FrameFlow& flow = app.shell.flow;
    if (flow.held_input.empty()) return;
    ui::CurrentGui current(app.shell.gui.imgui);
    // The toolkit takes one press per frame: while one still waits in its queue, the frame
    // that answers it is still to come.
    const bool waiting = ui::kit::press_waiting(*ImGui::GetCurrentContext());
    if (waiting && ++flow.held_frames < 10) return;
    // The GUI learns of a pen or a finger through the pointer the window system moves for it,
    // which may come a batch later: a few frames for it to arrive.
    const FrameFlow::HeldInput& first = flow.held_input.front();
    SDL_Event first_event;
    std::memcpy(&first_event, first.event.data(), sizeof first_event);
    const bool not_mouse = first.pen_device || first_event.type == SDL_FINGERDOWN;
    if (!waiting && not_mouse && !ImGui::GetIO().MouseDown[0] && ++flow.held_frames < 3) return;
    const std::vector<FrameFlow::HeldInput> items = std::move(flow.held_input);
    flow.held_input.clear();
    const bool taken = press_taken_by_gui() || flow.overlay_signature != overlay_before;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FrameFlow::HeldInput& item = items[i];
        // The rest of a press the canvas never had ends nothing there either.
        if (i == 0 && taken) continue;
        if (item.pen_device) {
            // A later touch-down waits for a frame of its own.
            if (i > 0 && hold_pen_samples(app, *item.pen_device, item.pen_samples)) continue;
            app.pen_event(*item.pen_device, item.pen_samples, false);
            continue;
        }
        SDL_Event e;
        std::memcpy(&e, item.event.data(), sizeof e);
        if (i > 0 && hold_pointer_event(app, e)) continue;
        if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION)
            app.finger_event(e);
        else
            app.mouse_event(e);
    }
}

void App::focus_lost() {
    input.space_pan = false;
    input.modifiers = 0;
    finish_stroke(false);
    gesture_end(true);
    input.panning = false;
    input.pen_pan.reset();
}

void App::window_event(EventLoop& loop, const SDL_Event& event) {
    if (!shell.window) return;
    WindowState& ws = *shell.window;
    if (ws.gui_backends) {
        ui::CurrentGui current(shell.gui.imgui);
        gui_event(event);
    }
    // The pen's own samples arrive beside the window layer's events.
    if (input.tablets)
        for (const auto& [device, samples] : input.tablets->take())
            if (!ws.gui_backends || !hold_pen_samples(*this, device, samples)) pen_event(device, samples, false);

    const Uint32 id = ws.window ? SDL_GetWindowID(ws.window) : 0;
    switch (event.type) {
    case SDL_QUIT:
        request_quit();
        if (shell.quit) loop.exit();
        return;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id) return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            request_quit();
            if (shell.quit) loop.exit();
            return;
        case SDL_WINDOWEVENT_ENTER:
            shell.mouse_inside = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (!stroke.pending) update_brush_cursor(std::nullopt);
            shell.mouse_inside = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focus_lost();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (event.window.data1 > 0 && event.window.data2 > 0 && ws.window) {
                int dw = 1, dh = 1;
                SDL_GL_GetDrawableSize(ws.window, &dw, &dh);
                ws.surface_width = static_cast<std::uint32_t>(std::max(dw, 1));
                ws.surface_height = static_cast<std::uint32_t>(std::max(dh, 1));
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // What the X server lost of the window is still in the back buffer.
            ws.present_whole = true;
            break;
        default:
            break;
        }
        shell.gui_input = true;
        request_redraw();
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        if (!ws.gui_backends || !hold_pointer_event(*this, event)) mouse_event(event);
        break;
    case SDL_MOUSEWHEEL:
        wheel_event(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        if (!ws.gui_backends || !hold_pointer_event(*this, event)) finger_event(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_event(event);
        break;
    case SDL_TEXTINPUT:
        break;
    case SDL_DROPFILE:
        if (event.drop.file) {
            const std::filesystem::path path(event.drop.file);
            SDL_free(event.drop.file);
            drop_event(path);
        }
        break;
    default:
        return;
    }
    shell.gui_input = true;
    request_redraw();
}

void App::key_event(const SDL_Event& event) {
    // The modifiers as they were when the key went down: under load the window layer may
    // already have seen Ctrl go up again by the time this event is taken from the queue.
    input.modifiers = modifier_bits(event.key.keysym.mod);
    const bool wants_keyboard = [&] {
        ui::CurrentGui current(shell.gui.imgui);
        return ImGui::GetIO().WantCaptureKeyboard;
    }();
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_SPACE) {
        if (event.type == SDL_KEYDOWN) {
            input.space_pan = !wants_keyboard;
            if (!input.space_pan && !input.pen_pan && !stroke.pending) input.panning = false;
        } else {
            input.space_pan = false;
            if (!input.pen_pan && !stroke.pending) input.panning = false;
        }
        return;
    }
    if (event.type != SDL_KEYDOWN || event.key.repeat || !(input.modifiers & MOD_CONTROL) || wants_keyboard ||
        !canvas_free())
        return;
    if (key < 'a' || key > 'z') return;
    if (auto action = control_key_action(static_cast<char>(key), input.modifiers & MOD_SHIFT))
        queue_action(std::move(*action));
}

void App::drop_event(const std::filesystem::path& path) {
    if (auto action = drop_action(path))
        queue_action(std::move(*action));
    else
        toast("Sleep een PNG- of JPG-bestand (afbeelding), een lettertype of een .dabo-map");
}

void App::wheel_event(const SDL_Event& event) {
    const auto& w = event.wheel;
    const float ppp = shell.pixels_per_point;
    input.mouse_x = static_cast<float>(w.mouseX) * ppp;
    input.mouse_y = static_cast<float>(w.mouseY) * ppp;
    if (!shell.mouse_inside || !engine ||
        !canvas_hit(static_cast<float>(w.mouseX), static_cast<float>(w.mouseY)))
        return;
    const float flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    input.modifiers = modifier_bits(static_cast<std::uint16_t>(SDL_GetModState()));
    // The window layer gives line steps (fractional on touchpads).
    const ViewChange c = wheel_view_change(false, w.preciseX * flip, w.preciseY * flip, input.modifiers);
    engine->view_pinch(input.mouse_x - shell.canvas_origin_x, input.mouse_y - shell.canvas_origin_y, c.dx,
                       c.dy, c.factor, c.rotation);
}

void App::mouse_event(const SDL_Event& event) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN, up = event.type == SDL_MOUSEBUTTONUP;
    const auto t = now();
    const float ppp = shell.pixels_per_point;
    const float lx = static_cast<float>(down || up ? event.button.x : event.motion.x);
    const float ly = static_cast<float>(down || up ? event.button.y : event.motion.y);
    const float px = lx * ppp, py = ly * ppp;
    const float x = px - shell.canvas_origin_x, y = py - shell.canvas_origin_y;
    const Uint8 button = down || up ? event.button.button : 0;
    const Clock::time_point at = event_moment(event.common.timestamp);

    // What the window layer makes of touches: only the releases count.
    if ((down || up ? event.button.which : event.motion.which) == SDL_TOUCH_MOUSEID) {
        if (!up || !shell.mouse_inside) return;
        if (button == SDL_BUTTON_LEFT) {
            if (gesture.kind != GestureKind::None && gesture.owner == MOUSE) gesture_end(false);
            if (stroke.pending && stroke.pending->owner == MOUSE) finish_stroke(false);
            if (!input.pen_pan) input.panning = false;
        } else if (button == SDL_BUTTON_MIDDLE) {
            input.panning = false;
        }
        return;
    }

    if (!down && !up) {
        shell.mouse_inside = true;
        input.mouse_x = px;
        input.mouse_y = py;
        if (gesture.kind != GestureKind::None && gesture.owner == MOUSE) {
            gesture_move(x, y, 1.0f, at);
            return;
        }
        if (stroke.pending && stroke.pending->owner == MOUSE) {
            continue_stroke(x, y, 1.0f, 0.0f, 0.0f, at);
            return;
        }
        if (input.panning && !input.pen_pan) {
            if (engine) engine->view_pinch(0.0f, 0.0f, px - input.pan_x, py - input.pan_y, 1.0f, 0.0f);
            input.pan_x = px;
            input.pan_y = py;
            request_redraw();
            return;
        }
        // A hovering pen moves the pointer too.
        if (shell.last_pen_activity && t - *shell.last_pen_activity < milliseconds(400)) return;
        if (canvas_free() && canvas_hit(lx, ly))
            update_brush_cursor(Vec2{x, y});
        else
            update_brush_cursor(std::nullopt);
        return;
    }

    if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_MIDDLE) return;
    if (!shell.mouse_inside) return;
    if (down && input.last_touch && t - *input.last_touch < milliseconds(500)) return;
    input.modifiers = modifier_bits(static_cast<std::uint16_t>(SDL_GetModState()));
    if (button == SDL_BUTTON_LEFT && up) {
        if (gesture.kind != GestureKind::None && gesture.owner == MOUSE) gesture_end(false);
        if (stroke.pending && stroke.pending->owner == MOUSE) finish_stroke(false);
        if (!input.pen_pan) input.panning = false;
        return;
    }
    if (button == SDL_BUTTON_LEFT) {
        if (stroke.pending) return;
        if (shell.last_pen_activity && t - *shell.last_pen_activity < milliseconds(250)) return;
        if (!canvas_hit(lx, ly)) return;
        if (input.eyedropper_armed) {
            input.eyedropper_armed = false;
            pick_color_at(x, y);
            return;
        }
        if (input.space_pan) {
            input.panning = true;
            input.pan_x = px;
            input.pan_y = py;
            return;
        }
        if ((input.modifiers & MOD_ALT) && draws_with_colour_pick(tool.active_tool)) {
            pick_color_at(x, y);
            return;
        }
        if (tool_press(x, y, MOUSE, 1.0f, at)) return;
        begin_stroke(x, y, 1.0f, 0.0f, 0.0f, MOUSE, true, false, at);
        return;
    }
    // The middle button pans.
    if (down) {
        if (canvas_hit(lx, ly)) {
            input.panning = true;
            input.pan_x = px;
            input.pan_y = py;
        }
    } else {
        input.panning = false;
    }
}

void App::pen_event(std::uint32_t device, const std::vector<pen::PenSample>& samples, bool released) {
    const PointerId owner = pointer(device);
    const float ppp = shell.pixels_per_point;
    for (const pen::PenSample& s : samples) {
        const auto t = now();
        const Clock::time_point at = event_moment(s.ticks);
        input.last_touch = t;
        shell.last_pen_activity = t;
        if (!input.pen_seen) {
            input.pen_seen = true;
            if (tool.finger_draw && !tool.finger_draw_set) {
                tool.finger_draw = false;
                logger::info(TARGET,
                             "pen gezien: vinger = schuiven en zoomen (aan te passen in Instellingen)");
            }
        }
        const float pressure = s.pressure_reported ? s.pressure : 0.0f;
        input.pen =
            PenDiagnostics{t,        s.pressure_reported ? "pen, druk per punt (XInput2)" : "pen (druk 0)",
                           pressure, s.tilt * 180.0f / std::numbers::pi_v<float>,
                           s.eraser, s.in_contact};
        const float x = s.x - shell.canvas_origin_x, y = s.y - shell.canvas_origin_y;
        const bool owns_stroke = stroke.pending && stroke.pending->owner == owner;
        const bool owns_gesture = gesture.kind != GestureKind::None && gesture.owner == owner;
        const bool pans = input.pen_pan && *input.pen_pan == device;
        const bool ended = released || (!s.in_contact && (owns_stroke || owns_gesture || pans));
        if (ended) {
            if (pans) {
                input.pen_pan.reset();
                input.panning = false;
            }
            if (owns_stroke) {
                if (input.pen_stats && input.pen_stats_wanted) {
                    logger::info(TARGET, pen::stroke_summary(*input.pen_stats));
                    input.pen_stats_wanted = false;
                }
                input.pen_stats.reset();
                finish_stroke(false);
            }
            if (owns_gesture) gesture_end(false);
            continue;
        }
        if (!s.in_contact) continue; // hovering
        if (pans) {
            if (engine) engine->view_pinch(0.0f, 0.0f, s.x - input.pan_x, s.y - input.pan_y, 1.0f, 0.0f);
            input.pan_x = s.x;
            input.pan_y = s.y;
            request_redraw();
            continue;
        }
        if (owns_gesture) {
            gesture_move(x, y, gesture_pressure(s), at);
            continue;
        }
        if (owns_stroke) {
            if (input.pen_stats) input.pen_stats->add(pressure, s.pressure_reported);
            continue_stroke(x, y, pressure, s.tilt, s.azimuth, at);
            continue;
        }
        // The pen touched down: a palm does not zoom.
        input.multi.reset();
        input.fingers.clear();
        if (!canvas_free() || !canvas_hit(s.x / ppp, s.y / ppp)) continue;
        const std::string& button = tool.pen_button;
        if (input.space_pan) {
            input.pen_pan = device;
            input.panning = true;
            input.pan_x = s.x;
            input.pan_y = s.y;
            continue;
        }
        if (s.barrel && !s.eraser && button == "menu") {
            tool.quick_menu_at = ImVec2(s.x / ppp, s.y / ppp);
            continue;
        }
        if (input.eyedropper_armed ||
            ((input.modifiers & MOD_ALT) && draws_with_colour_pick(tool.active_tool)) ||
            (s.barrel && button == "pick")) {
            input.eyedropper_armed = false;
            pick_color_at(x, y);
            continue;
        }
        update_brush_cursor(std::nullopt);
        if (tool_press(x, y, owner, gesture_pressure(s), at)) continue;
        begin_stroke(x, y, pressure, s.tilt, s.azimuth, owner, !s.pressure_reported,
                     s.eraser || (s.barrel && button == "erase"), at);
        if (stroke.pending && stroke.pending->owner == owner) {
            input.pen_stats = pen::PenStrokeStats{};
            input.pen_stats->add(pressure, s.pressure_reported);
        }
    }
}

void App::finger_event(const SDL_Event& event) {
    const auto& f = event.tfinger;
    const auto t = now();
    const Clock::time_point at = event_moment(event.common.timestamp);
    input.last_touch = t;
    const WindowState& ws = *shell.window;
    const float ppp = shell.pixels_per_point;
    const float px =
        std::clamp(std::isfinite(f.x) ? f.x : 0.0f, 0.0f, 1.0f) * static_cast<float>(ws.surface_width);
    const float py =
        std::clamp(std::isfinite(f.y) ? f.y : 0.0f, 0.0f, 1.0f) * static_cast<float>(ws.surface_height);
    const Vec2 p{px - shell.canvas_origin_x, py - shell.canvas_origin_y};
    const std::int64_t id = f.fingerId;
    const PointerId owner = pointer(static_cast<std::uint64_t>(id));
    const bool down = event.type == SDL_FINGERDOWN, up = event.type == SDL_FINGERUP;

    auto join = [&] {
        if (!input.multi) {
            input.multi = MultiFinger{};
            input.multi->started = t;
        }
        input.fingers[id] = p;
    };

    // A second finger soon after the first turns both into a gesture; a later one is ignored.
    if (input.candidate && input.candidate->id != id) {
        if (!down) {
            if (!input.fingers.contains(id)) return;
        } else if (t - input.candidate->started < milliseconds(250)) {
            const FingerCandidate c = *input.candidate;
            input.candidate.reset();
            if (stroke.pending && stroke.pending->owner == pointer(static_cast<std::uint64_t>(c.id)))
                finish_stroke(true);
            if (gesture.kind != GestureKind::None &&
                gesture.owner == pointer(static_cast<std::uint64_t>(c.id)))
                gesture_end(true);
            input.fingers[c.id] = c.start;
            input.multi = MultiFinger{};
            input.multi->started = c.started;
            input.multi->most = 1;
            input.fingers[id] = p;
        } else {
            return;
        }
    }

    // The candidate's own finger draws or drives its tool.
    if (input.candidate && input.candidate->id == id) {
        if (up) {
            input.candidate.reset();
            if (stroke.pending && stroke.pending->owner == owner) finish_stroke(false);
            if (gesture.kind != GestureKind::None && gesture.owner == owner) gesture_end(false);
        } else if (gesture.kind != GestureKind::None && gesture.owner == owner) {
            gesture_move(p.x, p.y, 1.0f, at);
        } else if (stroke.pending && stroke.pending->owner == owner) {
            continue_stroke(p.x, p.y, 1.0f, 0.0f, 0.0f, at);
        }
        return;
    }

    if (down && !input.fingers.contains(id)) {
        if ((stroke.pending && stroke.pending->owner.kind == 1) || resting_hand(shell.last_pen_activity, t))
            return;
        if (!input.fingers.empty()) {
            join();
        } else if (canvas_hit(px / ppp, py / ppp)) {
            const bool fingers_draw = tool.finger_draw;
            if (input.multi || (!fingers_draw) || input.space_pan) {
                join();
            } else {
                input.candidate = FingerCandidate{t, id, p};
                if (input.eyedropper_armed) {
                    input.eyedropper_armed = false;
                    pick_color_at(p.x, p.y);
                } else {
                    update_brush_cursor(std::nullopt);
                    if (!tool_press(p.x, p.y, owner, 1.0f, at))
                        begin_stroke(p.x, p.y, 1.0f, 0.0f, 0.0f, owner, true, false, at);
                }
            }
        }
        if (input.fingers.contains(id) && input.multi)
            (void)multi_finger_move(*input.multi, touch_frame(), ppp);
        return;
    }

    if (!input.fingers.contains(id) || !input.multi) return;
    if (!up) {
        input.fingers[id] = p;
        const FingerStep step = multi_finger_move(*input.multi, touch_frame(), ppp);
        if (!engine) return;
        switch (step.kind) {
        case FingerStep::View:
            if (tool.active_tool == tools::Tool::Transform && engine->drawing.edit &&
                engine->drawing.edit->transform())
                engine->transform_move(step.about.x, step.about.y, step.view.dx, step.view.dy,
                                       step.view.factor, step.view.rotation);
            else
                engine->view_pinch(step.about.x, step.about.y, step.view.dx, step.view.dy, step.view.factor,
                                   step.view.rotation);
            request_redraw();
            break;
        case FingerStep::ClearLayer:
            if (engine->active_layer_locked()) {
                toast("🔒 Deze laag is vergrendeld");
            } else {
                const bool selection =
                    engine->drawing.doc && engine->drawing.doc->selection_bytes.has_value();
                if (engine->drawing.doc) engine->clear_layer(engine->drawing.doc->meta.active_layer);
                request_redraw();
                toast(selection ? "Selectie gewist · twee vingers tikken = terug"
                                : "Laag gewist · twee vingers tikken = terug");
            }
            break;
        case FingerStep::EditMenu:
            tool.edit_menu_at = ImVec2((step.about.x + shell.canvas_origin_x) / ppp,
                                       (step.about.y + shell.canvas_origin_y) / ppp);
            break;
        case FingerStep::Nothing:
            break;
        }
        return;
    }

    input.fingers.erase(id);
    if (!input.fingers.empty()) {
        (void)multi_finger_move(*input.multi, touch_frame(), ppp);
        return;
    }
    const MultiFinger g = *input.multi;
    input.multi.reset();
    const FingerEnd end = judge_multi_finger(g, t);
    switch (end.kind) {
    case FingerEnd::Undo:
        queue_action(Action::Undo{});
        break;
    case FingerEnd::Redo:
        queue_action(Action::Redo{});
        break;
    case FingerEnd::FocusMode:
        set_focus_mode(!tool.focus_mode);
        break;
    case FingerEnd::Settle:
        if (engine)
            engine->settle_view(g.last_centroid.x, g.last_centroid.y,
                                end.fit && tool.active_tool != tools::Tool::Transform);
        break;
    case FingerEnd::Nothing:
        break;
    }
    request_redraw();
}

} // namespace main_
