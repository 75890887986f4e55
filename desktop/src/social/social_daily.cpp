// Handing in the daily assignment and the walk through the teacher's learn tips, with the
// per-frame entry that frames the daily windows (tips of a day, result, the daily lesson panel
// and today's assignment) and carries out what their bodies report. The assignment's task
// shows on the games' task pill.
#include <algorithm>

#include "ai.h"
#include "games.h"
#include "i18n.h"
#include "imgui.h"
#include "main.h"
#include "social.h"
#include "teacher.h"
#include "voice.h"

namespace social {

namespace {

// The panel's look in both themes. The 14 px side margins must agree with `daily_dialogs`, which
// takes 28 (twice 14) off the panel's width to get the content width.
ui::FrameStyle lesson_frame() {
    const bool dark = ui::is_dark();
    ui::FrameStyle f;
    f.fill = dark ? ui::Premul{35, 32, 28, 242} : ui::Premul{234, 231, 224, 242};
    f.rounding = 16.0f;
    f.margin_side = 14.0f;
    f.margin_top = 10.0f;
    f.margin_bottom = 12.0f;
    f.outline = 1.0f;
    f.outline_color = dark ? ui::Premul{46, 46, 46, 46} : ui::Premul{4, 3, 3, 31};
    f.shadow = {ImVec2(0.0f, 6.0f), 24.0f, static_cast<std::uint8_t>(dark ? 0x6E : 0x32)};
    return f;
}

bool has_example_layer(const main_::App& app) {
    const CanvasDoc* doc = app.open_doc();
    return doc && !teacher::example_layer_ids(doc->meta.layers).empty();
}

} // namespace

// Depends only on the date from `today()`, so a replaced test date changes the challenge too. A
// text that does not parse falls back to a default `Date`.
logic::Challenge todays_challenge() {
    const Date t = parse_date(today()).value_or(Date{});
    return logic::day_challenge(t.year, t.month, static_cast<std::int32_t>(t.day));
}

// Three gates come before the consent: no hand-in job may be running, a judged drawing needs at
// least one new stroke, and a first hand-in needs at least three. The stroke count comes from
// `stroke_ended`.
void hand_in_daily(main_::App& app, std::string_view date, std::string_view task) {
    DailyState& d = app.account.daily;
    if (d.submit_job) return;
    if (d.handed_in && d.strokes_since == 0) {
        app.toast("Pas eerst iets aan, dan lever je hem opnieuw in 🙂");
        return;
    }
    if (!d.handed_in && d.strokes_since <= 2) {
        app.toast("Teken eerst nog wat meer 🙂");
        return;
    }
    // The closure owns copies of both texts, because the views may point into the daily state and
    // need not outlive this call.
    ai::through_consent(app, [hand_in = DailyHandIn{std::string(date), std::string(task)}](main_::App& a) {
        submit_daily(a, hand_in);
    });
}

// Shows a step either as a demonstration on the canvas or directly as the panel. An index past the
// end does nothing, which is how "volgende" on the last step just ends the lesson.
void show_lesson_step(main_::App& app, std::size_t i) {
    DailyState& d = app.account.daily;
    if (i >= d.lesson_steps.size()) return;
    if (app.engine && app.engine->drawing.edit) app.queue_action(main_::Action::Tool{tools::ToolAction::Apply{}});
    // A copy, since the demonstration below receives the whole App and a reference into the list
    // would depend on the list staying unchanged.
    const teacher::FeedbackTip step = d.lesson_steps[i];
    const auto open_panel = [&] {
        d.lesson_open = true;
        d.lesson_step = i;
    };
    // A tip without a technique has nothing to play, so its panel opens at once and needs no open
    // drawing.
    if (!step.technique) {
        open_panel();
        return;
    }
    const CanvasDoc* doc = app.open_doc();
    if (!doc) return;
    if (app.tool.teacher_voice != "uit") {
        voice::set_voice(app.tool.teacher_voice);
        voice::say(step.text, static_cast<std::uint8_t>(app.tool.teacher_tempo), false);
    }
    // Set before the demonstration starts, so that the playback already finds the step it belongs
    // to. It is cleared again below when nothing started, and the panel then opens right away.
    d.demo_step = i;
    // The tip's position is a fraction of the canvas: 0.25 on a width of 1000 gives 250, and a
    // missing value gives the middle, 500.
    const float x = static_cast<float>(doc->meta.width) * static_cast<float>(step.x.value_or(0.5));
    const float y = static_cast<float>(doc->meta.height) * static_cast<float>(step.y.value_or(0.5));
    const bool started = d.demonstrate && d.demonstrate(app, *step.technique, x, y);
    if (!started) {
        d.demo_step.reset();
        open_panel();
    }
}

void remove_example_layers(main_::App& app) {
    if (!app.engine || !app.open_doc()) return;
    for (const std::uint32_t id : teacher::example_layer_ids(app.open_doc()->meta.layers)) {
        app.engine->set_layer_locked(id, false);
        app.engine->delete_layer(id);
    }
    // The teacher's own record is cleared along with the layers, so it does not keep pointing at a
    // deleted one.
    app.teacher.example_layer.reset();
    app.teacher.example_pending = false;
    app.request_redraw();
}

// "weg" leaves the panel open; the other known words close it first, and `show_lesson_step` may
// open it again. An unknown word changes nothing.
void lesson_action(main_::App& app, std::string_view word) {
    DailyState& d = app.account.daily;
    const std::size_t i = d.lesson_step;
    if (word == "weg") {
        remove_example_layers(app);
    } else if (word == "nog") {
        d.lesson_open = false;
        show_lesson_step(app, i);
    } else if (word == "zelf") {
        d.lesson_open = false;
        app.toast("Doe het nu zelf op je tekening; daarna 📮 opnieuw inleveren");
    } else if (word == "volgende") {
        d.lesson_open = false;
        show_lesson_step(app, i + 1);
    } else if (word == "inleveren") {
        d.lesson_open = false;
        // The teacher's example goes before the hand-in, so that it is not part of the drawing
        // being judged.
        remove_example_layers(app);
        hand_in_daily(app, d.assignment_date, d.assignment_task);
    } else if (word == "sluiten") {
        d.lesson_open = false;
    }
}

// Called on every frame the result window shows, so without an answer it must leave the state
// alone. Any answer closes the window and restarts the stroke count, after which a new hand-in
// needs a changed drawing.
void result_answer(main_::App& app, std::optional<std::size_t> button, std::optional<std::size_t> card) {
    DailyState& d = app.account.daily;
    if (!button && !card) return;
    d.result.reset();
    d.handed_in = true;
    d.strokes_since = 0;
    if (card) {
        // The card's index is used directly as a lesson step, so `lesson_steps` must keep the
        // order of the judgement's `learn` list.
        show_lesson_step(app, *card);
    } else if (button == 1) {
        if (!d.lesson_steps.empty()) show_lesson_step(app, 0);
        else app.toast("Pas je tekening aan en lever hem opnieuw in (📮)");
    }
}

void today_answer(main_::App& app, std::size_t button) {
    DailyState& d = app.account.daily;
    d.today_open = false;
    if (button == 1) {
        // Without a group code the ranking opens on everyone, otherwise on the group.
        open_leaderboard(app, group_code().empty());
        return;
    }
    if (button != 2) return;
    const logic::Challenge challenge = todays_challenge();
    const std::string date = today();
    d.handed_in = false;
    // An assignment drawing is an ordinary drawing of the gallery, never a game drawing that
    // the next drawing would delete.
    if (!games::open_game_canvas(app, i18n::trf("Dagopdracht %1$s", date), false)) return;
    if (!challenge.colours.empty()) {
        // Splits 0xRRGGBB into channels from 0 to 1: 0xFF8000 becomes 1.0, about 0.5 and 0.0.
        const std::uint32_t c = challenge.colours.front();
        app.tool.colour = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f};
    }
    // The task pill and the assignment as a reopened drawing gets them, but fresh: nothing is
    // handed in yet, and no tips of an earlier hand-in show.
    const std::optional<std::string> tips = d.tips_date;
    games::start_daily_challenge(app, date);
    // Puts back the value from before the start call, so a tips window that was already waiting is
    // kept and no new one is added.
    d.tips_date = tips;
    d.handed_in = false;
}

void stroke_ended(main_::App& app) {
    DailyState& d = app.account.daily;
    // Strokes on other drawings do not count. Two empty folders compare equal, so an assignment
    // without a folder matches an open drawing without one.
    if (!d.active || app.drawing_folder() != d.active->folder) return;
    ++d.strokes_since;
    // Tests for exactly eight, so the toast comes once per count and not on the ninth stroke.
    // `result_answer` sets the count back to 0, so it runs from the last answered result.
    if (d.strokes_since == 8 && !done_today()) {
        const std::uint32_t n = mark_day_done(d.active->date);
        app.toast(i18n::trn(n, "🔥 Dagopdracht gedaan! Reeks: %1$s dag", "🔥 Dagopdracht gedaan! Reeks: %1$s dagen", n));
    }
}

void drawing_opened(main_::App& app) {
    if (app.games.current_game) return;
    DailyState& d = app.account.daily;
    // Cleared before the checks below, so an ordinary drawing does not keep the previous drawing's
    // assignment. During a game the early return leaves it in place.
    d.active.reset();
    const CanvasDoc* doc = app.open_doc();
    const auto folder = app.drawing_folder();
    if (!doc || !folder) return;
    if (const auto date = daily_date_of(*folder, doc->meta.name)) games::start_daily_challenge(app, *date);
}

// The four windows are tested one after another rather than exclusively, and each answer is
// carried out after its window has ended. A lesson opened by the result's answer is therefore
// drawn in the same frame.
void daily_dialogs(main_::App& app) {
    DailyState& d = app.account.daily;
    const ui::Rect screen = ui::screen_rect();

    if (d.tips_date) {
        const std::string date = *d.tips_date;
        TipsInputs in;
        in.width = ui::dialog_width(screen.width(), 420.0f);
        in.tips = tips_on(date);
        in.title = in.tips.empty() ? i18n::trf("📮 Dagopdracht %1$s", date) : i18n::tr("💡 Tips van de leraar");
        in.stars = stars_on(date);
        in.scale = scale_on(date);
        in.comment = comment_on(date);
        ui::dialog_backdrop("dag-tips");
        ui::begin_dialog("dag-tips", 420.0f);
        const bool done = tips_dialog(in);
        ui::end_dialog();
        if (done) d.tips_date.reset();
    }

    if (d.result) {
        // A copy, because `in` and `cards` point into it while `result_answer` resets the stored
        // result.
        const teacher::DrawingFeedback j = *d.result;
        const bool low = is_low(j.stars, j.scale);
        // A previous score of 0 does not count as an earlier result: 2 then 2.5 is better, 0 then
        // 2.5 is not.
        const bool better = j.previous > 0 && j.previous < j.stars;
        // A low judgement shows only its first card. The `min` keeps `first` within range when
        // there are no learn tips at all.
        const std::span<const teacher::FeedbackTip> cards =
            low ? std::span<const teacher::FeedbackTip>(j.learn).first(std::min<std::size_t>(1, j.learn.size()))
                : std::span<const teacher::FeedbackTip>(j.learn);
        std::optional<std::size_t> card;
        ResultInputs in{ui::dialog_width(screen.width(), 440.0f), &j, cards, better, low, streak(), &card};
        ui::dialog_backdrop("dag-uitslag");
        ui::begin_dialog("dag-uitslag", 440.0f);
        const auto pressed = result_dialog(in);
        ui::end_dialog();
        result_answer(app, pressed, card);
    }

    if (d.lesson_open) {
        // The step list can be shorter than the remembered index, so the panel closes instead of
        // reading past the end.
        if (d.lesson_step >= d.lesson_steps.size()) {
            d.lesson_open = false;
        } else {
            const teacher::FeedbackTip& step = d.lesson_steps[d.lesson_step];
            // On a screen 360 wide the panel is 336 and its content 308; from 404 upward it stays
            // at 380.
            const float width = std::min(screen.width() - 24.0f, 380.0f);
            std::optional<std::string> action;
            LessonInputs in{width - 28.0f, d.lesson_step, d.lesson_steps.size(), step.text, step.technique.has_value(),
                            has_example_layer(app), &action};
            ui::Area area;
            area.id = "dagles-paneel";
            area.layer = ui::Layer::Foreground;
            area.pos = ImVec2(screen.centre().x, screen.max.y - 16.0f);
            // The pivot is the panel's bottom centre, so it grows upward from 16 px above the
            // screen's edge as the tip gets longer.
            area.pivot = ImVec2(0.5f, 1.0f);
            area.width = std::max(1.0f, width - 28.0f);
            area.frame = lesson_frame();
            ui::begin_area(area);
            lesson_panel(in);
            ui::end_area();
            // Runs last, since the action may alter the lesson state that `step` refers to.
            if (action) lesson_action(app, *action);
        }
    }

    if (d.today_open) {
        const std::string date = today();
        const logic::Challenge challenge = todays_challenge();
        TodayInputs in;
        in.width = ui::dialog_width(screen.width(), 420.0f);
        in.challenge = &challenge;
        in.done_today = done_today();
        in.streak = streak();
        in.stars = stars_on(date);
        in.scale = scale_on(date);
        const bool backdrop = ui::dialog_backdrop("dagopdracht");
        ui::begin_dialog("dagopdracht", 420.0f);
        const auto pressed = today_dialog(in);
        ui::end_dialog();
        // A pressed button wins over the backdrop, which merely closes the window. The tips and
        // result windows ignore the backdrop and need a button or a card.
        if (pressed) today_answer(app, *pressed);
        else if (backdrop) d.today_open = false;
    }
}

} // namespace social
