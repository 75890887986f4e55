// The action games and the window cleaner as the frame benchmarks play them: each set up in an
// App whose game is started, with what every frame does before it. The frames run the game's
// own update; the benchmarks only restart a run that ended, as "Nog een keer" does.
#pragma once

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "games.h"
#include "main.h"

namespace bench_games {

// A road of many short segments from the start ledge to the goal ledge of "Heuvel op".
inline std::vector<float> long_road(float w, float h) {
    const action::RoadLevel l = action::road_levels()[1];
    std::vector<float> pts;
    const float x0 = l.start_b.x * w, y0 = l.start_b.y * h, x1 = (l.finish_a.x + 0.01f) * w,
                y1 = l.finish_a.y * h;
    for (int k = 0; k <= 300; ++k) {
        const float f = static_cast<float>(k) / 300.0f;
        pts.insert(pts.end(),
                   {x0 + (x1 - x0) * f, y0 + (y1 - y0) * f + 3.0f * std::sin(static_cast<float>(k))});
    }
    return pts;
}

struct Play {
    const char* game = "";
    std::function<void(main_::App&)> setup;
    std::function<void(main_::App&)> frame; // before each frame
    std::function<void(main_::App&)> end = [](main_::App&) {};
};

inline Play road() {
    return {"teken_je_weg",
            [](main_::App& app) {
                action::level_choice(app, 1);
                action::on_stroke_end(app, long_road(1600, 1000));
            },
            [](main_::App& app) {
                action::ActionGame& a = *app.games.action;
                if (!a.playing) {
                    if (a.dialog.kind == action::DialogKind::End) action::end_answer(app, "nog");
                    a.road_world.reset();
                    action::drive(app);
                }
            }};
}

inline const std::vector<float>& rescue_roof() {
    static const std::vector<float> roof{400, 700, 800, 650, 1200, 700};
    return roof;
}

inline Play rescue() {
    return {"teken_je_redding", [](main_::App& app) { action::level_choice(app, 2); },
            [](main_::App& app) {
                action::ActionGame& a = *app.games.action;
                if (!a.rescue_world || (!a.playing && !a.countdown_start)) {
                    action::start_rescue(app, 2);
                    action::on_stroke_end(app, rescue_roof());
                    a.countdown_start = app.now() - std::chrono::seconds(1);
                }
            }};
}

// A figure being traced: the stroke goes round a circle on the canvas, a step each frame.
inline Play one_line() {
    auto angle = std::make_shared<float>(0.0f);
    const auto centre = [](main_::App& app) {
        return std::pair{app.shell.window->canvas_view_width * 0.5f,
                         app.shell.window->canvas_view_height * 0.5f};
    };
    return {"een_lijn",
            [centre](main_::App& app) {
                action::level_choice(app, 0);
                const auto [cx, cy] = centre(app);
                app.begin_stroke(cx + 250.0f, cy, 1.0f, 0.0f, 0.0f, main_::MOUSE, false, false);
            },
            [centre, angle](main_::App& app) {
                const auto [cx, cy] = centre(app);
                *angle += 0.05f;
                app.continue_stroke(cx + 250.0f * std::cos(*angle), cy + 250.0f * std::sin(*angle), 1.0f,
                                    0.0f, 0.0f);
            },
            [](main_::App& app) { app.finish_stroke(true); }};
}

inline Play cleaner() {
    return {"glazenwasser",
            [](main_::App& app) {
                std::get<cleaner::phase::Setup>(app.games.cleaner->phase).level = 3;
                cleaner::setup_answer(app, true);
                app.games.cleaner->scene->duration = 1 << 30;
            },
            [](main_::App&) {}};
}

} // namespace bench_games
