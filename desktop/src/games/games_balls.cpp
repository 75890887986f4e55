// The ball machine "ballen": a glass globe of bouncing balls; turning the knob rolls one out,
// and it opens into a drawing task. "Tekenen!" opens a fresh drawing and leaves the task in the
// task pill.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace games {

namespace {

using Seconds = std::chrono::duration<float>;

float since(Clock::time_point now, Clock::time_point then) {
    return std::chrono::duration_cast<Seconds>(now - then).count();
}

// True when no turn or roll is under way. Both places that start the knob check this, so a second
// click cannot restart a turn or overlap a roll.
bool knob_idle(const BallMachine& m) { return !m.knob_started && !m.drop_started; }

ImU32 colour_of(std::uint32_t c, std::uint8_t alpha = 255) {
    // Colours are packed as 0xRRGGBB, with alpha given separately.
    return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha);
}

// Places balls by random angle and distance. The factor 0.856 stays within the 0.88 of the radius
// open to a ball's centre (1 - 0.12), and overlapping balls are pushed apart later by physics().
void fill_globe(BallMachine& m, const BallGeometry& geo) {
    const auto accents = logic::accent_colours();
    for (std::size_t i = 0; i < BALL_COUNT; ++i) {
        const float a = m.rng.next_f32() * 6.283f;
        const float rho = m.rng.next_f32() * 0.856f * geo.radius;
        m.balls.push_back(Ball{geo.cx + rho * std::cos(a), geo.cy + rho * std::sin(a), 0.0f, 0.0f,
                               accents[i % accents.size()]});
    }
}

void physics(BallMachine& m, const BallGeometry& geo, Clock::time_point now) {
    // The first step has no earlier tick and assumes 16 ms. Later steps are capped at 33 ms, so
    // after a 0.5 s stall the balls advance only 0.033 s instead of leaping through each other.
    const float dt = m.last_tick ? std::min(since(now, *m.last_tick), 0.033f) : 0.016f;
    m.last_tick = now;
    if (m.balls.empty() || !(dt > 0.0f)) return;
    // Three substeps per frame keep each move small, so contacts are resolved before balls sink
    // deep into each other or the wall.
    const float h = dt / 3.0f;
    const float r = geo.ball, room = geo.radius - r;
    for (int step = 0; step < 3; ++step) {
        for (Ball& b : m.balls) {
            b.vy += 1600.0f * h;
            b.x += b.vx * h;
            b.y += b.vy * h;
            const float dx = b.x - geo.cx, dy = b.y - geo.cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A ball's centre may go no further than room from the globe's centre. Beyond it, d is
            // above zero, so the division is sound.
            if (d > room) {
                const float nx = dx / d, ny = dy / d;
                b.x = geo.cx + nx * room;
                b.y = geo.cy + ny * room;
                const float vn = b.vx * nx + b.vy * ny;
                // Only outward speed is reflected; a ball already returning keeps its direction.
                // Factor 1.6 cancels the outward part and returns 60% of it: 100 outward becomes
                // 60 inward, before the drag below.
                if (vn > 0.0f) {
                    b.vx -= 1.6f * vn * nx;
                    b.vy -= 1.6f * vn * ny;
                }
                b.vx *= 0.985f;
                b.vy *= 0.985f;
            }
        }
        // Visits each pair once. A push here can move a ball past the wall; the wall check of the
        // next substep brings it back.
        for (std::size_t i = 0; i < m.balls.size(); ++i)
            for (std::size_t j = i + 1; j < m.balls.size(); ++j) {
                Ball& a = m.balls[i];
                Ball& b = m.balls[j];
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Skips pairs that do not touch, and pairs so close that dividing by d would give
                // no usable direction.
                if (!(d > 0.001f && d < 2.0f * r)) continue;
                const float nx = dx / d, ny = dy / d;
                // Each ball takes half the overlap: with r = 18.72, centres 30 apart overlap by
                // 7.44 and both move 3.72.
                const float push = (2.0f * r - d) / 2.0f;
                a.x -= push * nx;
                a.y -= push * ny;
                b.x += push * nx;
                b.y += push * ny;
                const float vn = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
                // Negative vn means the balls are approaching. Each takes 0.9 of it in opposite
                // directions, so a closing speed of 100 becomes a parting speed of 80; balls
                // already parting are left alone.
                if (vn < 0.0f) {
                    a.vx += 0.9f * vn * nx;
                    a.vy += 0.9f * vn * ny;
                    b.vx -= 0.9f * vn * nx;
                    b.vy -= 0.9f * vn * ny;
                }
            }
    }
}

// Runs the timeline from knob to card: the knob turns for 0.9 s, a ball leaves at 0.95 s, the task
// appears 0.9 s into the roll, and the roll ends after 1.2 s.
void knob_and_drop(BallMachine& m, const BallGeometry& geo, Clock::time_point now) {
    if (m.knob_started) {
        const float t = since(now, *m.knob_started);
        m.knob_angle = std::min(t / 0.9f, 1.0f) * 360.0f;
        if (t >= 0.95f && !m.drop_started && !m.balls.empty()) {
            const auto index = m.rng.below(static_cast<std::int32_t>(m.balls.size()));
            // The colour is copied before the erase, because it is needed for the rolling ball and
            // the card's accent after the ball itself is gone.
            m.drop_colour = m.balls[index].colour;
            m.balls.erase(m.balls.begin() + index);
            m.drop_started = now;
            m.drop_refilled = false;
            m.knob_started.reset();
        }
    }
    if (m.drop_started) {
        const float s = since(now, *m.drop_started);
        // The roll outlasts this moment, so the check on m.task keeps later frames from replacing
        // the task. If the card is dismissed before the roll ends, the next step makes a new one
        // here.
        if (std::min(s / 0.9f, 1.0f) >= 1.0f && !m.task) {
            logic::Challenge task = logic::make_challenge(m.rng, m.used_subjects);
            task.accent = m.drop_colour;
            // The subject must be recorded before the task is moved into m.task on the next line.
            m.used_subjects.push_back(task.subject);
            m.task = std::move(task);
            // One ball out, one ball in: a task made again from the same rolling ball (after
            // "Nog een bal" during the roll) does not add another.
            if (!m.drop_refilled) {
                const auto accents = logic::accent_colours();
                // The shift keeps the top three bits, an index from 0 to 7, so accents must hold
                // at least eight colours. The new ball falls from rest above the centre.
                m.balls.push_back(Ball{geo.cx, geo.cy - 0.6f * geo.radius, 0.0f, 0.0f, accents[m.rng.next_u32() >> 29]});
                m.drop_refilled = true;
            }
        }
        // Comes after the task is made, so a long frame that jumps from 0.5 s to 2 s still yields
        // a task before the roll is cleared.
        if (s > 1.2f) m.drop_started.reset();
    }
}

void paint_ball(ImDrawList* dl, ImVec2 b, float r, std::uint32_t colour) {
    dl->AddCircleFilled(b, r, colour_of(colour, 153));
    dl->AddCircleFilled(ImVec2(b.x - 0.08f * r, b.y - 0.08f * r), 0.88f * r, colour_of(colour));
    dl->AddCircleFilled(ImVec2(b.x - 0.35f * r, b.y - 0.4f * r), 0.28f * r, IM_COL32(255, 255, 255, 170));
}

// The card's content; 1 "Nog een bal", 2 "Tekenen!", else 0.
int task_card(const logic::Challenge& task) {
    int result = 0;
    const float w = 360.0f;
    // Centres a column of width w. The clamp keeps it from starting left of the cursor when less
    // space is available.
    const float x = ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) * 0.5f);
    auto line = [&](const std::string& text, ui::Family family, float size, ImU32 colour) {
        // ImGui returns the cursor to the left edge after each item, so the column position is set
        // again for every line.
        ImGui::SetCursorPosX(x);
        ImGui::PushFont(ui::font(family, size).first);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::PushTextWrapPos(x + w);
        ImGui::TextWrapped("%s", text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::PopFont();
    };
    const ImU32 grey = IM_COL32(0x64, 0x64, 0x64, 255);
    line(i18n::tr("Jouw opdracht"), ui::Family::Medium, 15.0f, grey);
    line(i18n::trf("Teken %1$s!", i18n::tr(task.subject)), ui::Family::Medium, 22.0f, IM_COL32(0x1E, 0x1C, 0x1A, 255));
    line(i18n::tr("Met deze kleuren (in je palet):"), ui::Family::Proportional, 15.0f, grey);
    ImGui::SetCursorPosX(x);
    task_card_swatches(task.colours);
    // The minutes are passed twice: once to choose singular or plural, once to fill in the text.
    line(i18n::trn(task.minutes, "⏱ Ongeveer %1$s minuut", "⏱ Ongeveer %1$s minuten", task.minutes), ui::Family::Proportional, 15.0f, grey);
    ImGui::SetCursorPosX(x);
    ball_task_buttons(result);
    return result;
}

// One frame of the panel: input, state and drawing; the result of the card's buttons.
int ball_machine_panel(main_::App& app, BallMachine& m) {
    const float w = 460.0f, h = 520.0f;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
    ImGui::TextWrapped("%s", i18n::tr("Draai aan de knop! (klik op de bol om te schudden)").c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    // Taken before the button is submitted, since that moves the cursor. All drawing and the click
    // position are relative to this origin.
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("bol", ImVec2(w, h));
    std::optional<std::pair<float, float>> click;
    if (ImGui::IsItemClicked()) {
        const ImVec2 p = ImGui::GetIO().MousePos;
        click = std::pair{p.x - o.x, p.y - o.y};
    }
    // One time value serves both the step and the drawing, so the rolling ball is painted at the
    // moment the state was computed for.
    const Clock::time_point now = app.now();
    ball_machine_step(m, w, h, click, now);
    // The balls move without any input, so each frame has to ask for the next.
    app.shell.gui.repaint.request();

    const BallGeometry geo = ball_geometry(w, h);
    const float R = geo.radius, r = geo.ball, cx = o.x + geo.cx, cy = o.y + geo.cy;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(o, ImVec2(o.x + w, o.y + h), IM_COL32(0xFF, 0xE8, 0xC8, 255), 12.0f);
    dl->AddRectFilled(ImVec2(cx - 0.75f * R, cy + 0.85f * R), ImVec2(cx + 0.75f * R, cy + 2.15f * R),
                      IM_COL32(0xC6, 0x28, 0x28, 255), 30.0f);
    dl->AddRectFilled(ImVec2(cx + 0.15f * R, cy + 1.7f * R), ImVec2(cx + 0.6f * R, cy + 2.03f * R),
                      IM_COL32(0x7F, 0x1D, 0x1D, 255), 12.0f);
    const ImVec2 k(o.x + geo.knob_x, o.y + geo.knob_y);
    dl->AddCircleFilled(k, 0.22f * R, IM_COL32(0xF5, 0xF5, 0xF5, 255));
    const float theta = m.knob_angle * 3.14159265f / 180.0f;
    // At angle 0 the grip stands upright; at 90 degrees it points to (0.2R, 0). With y running
    // down the screen, the knob turns clockwise.
    const ImVec2 grip(0.2f * R * std::sin(theta), -0.2f * R * std::cos(theta));
    dl->AddLine(ImVec2(k.x + grip.x, k.y + grip.y), ImVec2(k.x - grip.x, k.y - grip.y), IM_COL32(0x9E, 0x9E, 0x9E, 255),
                0.1f * R);
    for (const Ball& b : m.balls) paint_ball(dl, ImVec2(o.x + b.x, o.y + b.y), r, b.colour);
    // The glass is painted after the balls so that its sheen lies over them.
    dl->AddCircleFilled(ImVec2(cx, cy), R, IM_COL32(255, 255, 255, 28));
    dl->AddCircle(ImVec2(cx, cy), R, IM_COL32(255, 255, 255, 140), 0, 4.0f);
    dl->AddRectFilled(ImVec2(cx - 0.3f * R, cy - R - 18.0f), ImVec2(cx + 0.3f * R, cy - R + 8.0f),
                      IM_COL32(0xC6, 0x28, 0x28, 255), 10.0f);
    if (m.drop_started) {
        // The 0.9 s matches the moment knob_and_drop() makes the task, so the ball reaches the
        // panel's middle as the card opens. Halfway, at t = 0.5, it has covered half the way
        // across, a quarter of the height, and grown to 1.875 r.
        const float t = std::min(since(now, *m.drop_started) / 0.9f, 1.0f);
        const float x0 = cx + 0.38f * R, y0 = cy + 1.85f * R;
        const ImVec2 b(x0 + (cx - x0) * t, y0 + (o.y + 0.5f * h - y0) * t * t);
        paint_ball(dl, b, r * (1.0f + 3.5f * t * t), m.drop_colour);
    }
    int result = 0;
    if (m.task) {
        const ImVec2 size(400.0f, 260.0f);
        const ImVec2 at(o.x + (w - size.x) * 0.5f, o.y + (h - size.y) * 0.5f);
        const float rounding = ImGui::GetStyle().WindowRounding;
        dl->AddRectFilled(ImVec2(at.x + 2.0f, at.y + 6.0f), ImVec2(at.x + size.x + 2.0f, at.y + size.y + 6.0f),
                          IM_COL32(0, 0, 0, 40), rounding + 4.0f);
        dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), IM_COL32(255, 255, 255, 255), rounding);
        dl->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), colour_of(m.task->accent), rounding, 0, 3.0f);
        ImGui::SetCursorScreenPos(ImVec2(at.x + 16.0f, at.y + 16.0f));
        // A transparent child background lets the white card drawn beneath show through.
        ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
        ImGui::BeginChild("kaart", ImVec2(size.x - 32.0f, size.y - 32.0f), false, ImGuiWindowFlags_NoScrollbar);
        result = task_card(*m.task);
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    return result;
}

} // namespace

// The single source of the layout, in panel coordinates, for physics, clicks and drawing alike.
// For 460 by 520 the height limits the radius to min(174.8, 156) = 156, giving a globe centre of
// (230, 187.2), a ball radius of 18.72 and a knob at (183.2, 429).
BallGeometry ball_geometry(float w, float h) {
    BallGeometry g{};
    g.radius = std::min(0.38f * w, 0.3f * h);
    g.cx = 0.5f * w;
    g.cy = 0.36f * h;
    g.ball = 0.12f * g.radius;
    g.knob_x = g.cx - 0.3f * g.radius;
    g.knob_y = g.cy + 1.55f * g.radius;
    return g;
}

// Adds to the present velocity, so repeated shakes build up. The sideways kick goes either way,
// the vertical one upwards.
void shake_balls(BallMachine& m) {
    for (Ball& b : m.balls) {
        const float u1 = m.rng.next_f32();
        const float u2 = m.rng.next_f32();
        b.vx += (u1 - 0.5f) * 1400.0f;
        b.vy += u2 * -1200.0f;
    }
}

void ball_machine_step(BallMachine& m, float w, float h, std::optional<std::pair<float, float>> click,
                       Clock::time_point now) {
    const BallGeometry geo = ball_geometry(w, h);
    // Clicks are ignored while a task is shown. Otherwise a click in the globe shakes the balls,
    // and one anywhere else in the panel turns the knob if it is idle.
    if (click && !m.task) {
        const auto [px, py] = *click;
        const float dc = std::hypot(px - geo.cx, py - geo.cy);
        const float dk = std::hypot(px - geo.knob_x, py - geo.knob_y);
        if (dc < geo.radius && dk >= 0.45f * geo.radius) {
            shake_balls(m);
        } else if (knob_idle(m)) {
            m.knob_started = now;
            shake_balls(m);
        }
    }
    // The first step with a new size fills an empty globe. On a later resize the balls stay, and
    // the wall check pulls them inside.
    if (w != m.width || h != m.height) {
        m.width = w;
        m.height = h;
        if (m.balls.empty()) fill_globe(m, geo);
    }
    physics(m, geo, now);
    knob_and_drop(m, geo, now);
}

void ball_machine_window(main_::App& app) {
    GamesState& g = app.games;
    if (!g.ball_machine) return;
    bool open = true;
    // ImGui takes the part from ### as the window's identity, so a translated title still refers
    // to the same window.
    const std::string title = i18n::tr("Ballenmachine") + "###Ballenmachine";
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    int result = 0;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ui::register_window(ui::Layer::Middle);
        result = ball_machine_panel(app, *g.ball_machine);
    }
    ImGui::End();
    // Answers are handled after End(), because they may destroy the machine that the panel is
    // still using. Closing the window takes precedence over a button.
    if (!open)
        ball_machine_answer(app, 0);
    else if (result != 0)
        ball_machine_answer(app, result);
}

void ball_machine_answer(main_::App& app, int answer) {
    GamesState& g = app.games;
    if (!g.ball_machine) return;
    if (answer == 0) {
        g.ball_machine.reset();
        return;
    }
    if (answer == 1) {
        BallMachine& m = *g.ball_machine;
        m.task.reset();
        // During a roll the knob is not idle: only the task is cleared, and knob_and_drop() makes
        // another from the same ball.
        if (knob_idle(m)) {
            m.knob_started = app.now();
            shake_balls(m);
        }
        return;
    }
    // The task is moved out first, since the reset on the next line destroys the machine that
    // holds it.
    const std::optional<logic::Challenge> task = std::move(g.ball_machine->task);
    g.ball_machine.reset();
    if (!task) return;
    const std::string text = i18n::trf("Teken %1$s!", i18n::tr(task->subject));
    const std::string name = i18n::trf("Opdracht: %1$s", i18n::tr(task->subject));
    // An ordinary drawing of the user's own: a game drawing would go with the next drawing opened.
    if (!open_game_canvas(app, name, false)) return;
    // The task's first colour becomes the drawing colour, each channel scaled to 0..1: 0xFF8000
    // gives 1.0, 0.502, 0.0. With no colours the tool keeps its own.
    if (!task->colours.empty()) {
        const std::uint32_t c = task->colours.front();
        app.tool.colour = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f};
    }
    // Reached only once the canvas has opened, so a failed opening leaves any earlier pill in
    // place.
    g.task_pill = TaskPill{text, task->colours, std::nullopt};
}

} // namespace games
