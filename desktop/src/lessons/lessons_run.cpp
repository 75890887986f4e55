// A lesson on the open drawing: its start with a layer of its own, the judging of each step
// from a downscaled read-back of that layer, the stars, and its end.
#include <algorithm>

#include "i18n.h"
#include "lessons.h"
#include "main.h"

namespace lessons {

std::string shown_text(std::string_view dutch) {
    return i18n::tr(dutch);
}

// Steps keep their order and number, so one step number fits both this translated list and the
// lesson's own table, which check_lesson_step scores against.
std::vector<ActiveStep> translate_steps(std::span<const lesson::LessonStep> steps) {
    std::vector<ActiveStep> out;
    out.reserve(steps.size());
    for (const lesson::LessonStep& s : steps)
        out.push_back({shown_text(s.title), shown_text(s.text), s.guides, s.light});
    return out;
}

std::string layer_name(const ActiveLesson& lesson) {
    return i18n::trf("Les: %1$s", lesson.title);
}

// The number n is kept in the result as its index. check_lesson_step uses it to find the same
// lesson in all_lessons() again, so both must count in the same order.
std::optional<ActiveLesson> translated_lesson(std::uint64_t n) {
    const std::vector<lesson::Lesson> all = lesson::all_lessons();
    if (n >= all.size()) return std::nullopt;
    const lesson::Lesson& l = all[n];
    return ActiveLesson{LessonSource::BuiltIn, n,          shown_text(l.title), shown_text(l.level),
                        shown_text(l.intro),   translate_steps(l.steps)};
}

// Takes bytes 3, 7, 11 and so on: 8 bytes of RGBA give 2 alpha values, and an incomplete last
// pixel gives none.
std::vector<std::uint8_t> alpha_plane(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> out;
    out.reserve(rgba.size() / 4);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        out.push_back(rgba[i]);
    return out;
}

std::string stars_text(std::uint8_t grade) {
    std::string out;
    for (std::uint8_t i = 0; i < 3; ++i)
        out += i < grade ? "★" : "☆";
    // Grades above three add no further stars: three filled are the most.
    return out;
}

// A quarter of the longer side, kept within 480 and 1024: a canvas of 2480 by 3508 gives 877, one
// of 1000 by 800 gives 480 instead of 250.
std::uint32_t readback_side(std::uint32_t canvas_width, std::uint32_t canvas_height) {
    return std::clamp<std::uint32_t>(std::max(canvas_width, canvas_height) / 4, 480, 1024);
}

// The first test that holds decides, so the order matters. A verdict without a grade means that
// the step is not done yet: the caller then shows the message as a hint and does not advance.
Verdict judge_step(bool light, float covered, float on_guide) {
    if (light && covered >= 0.3f)
        return {3, "Mooi. Hulplijnen mogen licht en slordig; straks kun je ze weggummen."};
    if (covered < 0.4f)
        return {std::nullopt,
                "Nog niet alle spooklijnen staan er. Teken eerst de rode lijnen na; die zijn het belangrijkst."};
    // Tested before the higher grades, so stray lines hold a step at one star even when the guides
    // are fully covered. Coverage 0.9 with 0.5 on the guides gives 1; with 0.7 on the guides it
    // gives 2.
    if (on_guide < 0.55f)
        return {1, "De vorm staat er, maar er zijn ook lijnen ver van de spooklijnen. Gummen, of lekker zo "
                   "laten: het is jouw tekening."};
    if (covered >= 0.8f && on_guide >= 0.8f) return {3, "Prachtig, heel precies!"};
    if (covered < 0.6f) return {1, "Op weg! Wil je de ontbrekende stukjes nog bijtekenen?"};
    return {2, "Goed gedaan!"};
}

// Rounds the mean grade to one, two or three stars: 3, 3, 2 has mean 2.67 and gives three, while
// 3, 2, 2 has mean 2.33 and gives two. Steps passed over count as 0, but the result is never below
// one.
std::uint8_t stars_for(std::span<const std::uint8_t> grades) {
    if (grades.empty()) return 1;
    float sum = 0.0f;
    for (const std::uint8_t g : grades)
        sum += static_cast<float>(g);
    const float mean = sum / static_cast<float>(grades.size());
    return mean >= 2.5f ? 3 : mean >= 1.5f ? 2 : 1;
}

// Stores the grade of the current step, replacing an earlier one if the step is done again, then
// moves on. On the last step it ends the lesson instead, even if steps that were jumped over still
// have grade 0.
void advance(LessonState& state, std::uint8_t grade) {
    if (!state.lesson) return;
    if (state.lesson_step < state.lesson_grades.size()) state.lesson_grades[state.lesson_step] = grade;
    // Adding one on the left avoids size() - 1, which would wrap around for a lesson without
    // steps; such a lesson finishes at once.
    if (state.lesson_step + 1 < state.lesson->steps.size()) {
        ++state.lesson_step;
        return;
    }
    state.lesson_stars = stars_for(state.lesson_grades);
    state.lesson_finished = true;
    state.lesson_ghost_lines = false;
}

// Returns 0 for a lesson without steps too, so callers still compare the result with the number of
// steps before they index.
std::size_t shown_step(const LessonState& state) {
    if (!state.lesson || state.lesson->steps.empty()) return 0;
    return std::min<std::size_t>(state.lesson_step, state.lesson->steps.size() - 1);
}

} // namespace lessons

namespace main_ {

// The lesson state is written only after the new layer exists, so a failed start leaves a running
// lesson as it was.
void App::start_lesson(lessons::ActiveLesson lesson) {
    finish_stroke(false);
    if (!engine) return;
    const std::optional<std::uint32_t> layer = engine->drawing.doc ? engine->add_layer() : std::nullopt;
    if (!layer) {
        toast("Geen laag vrij voor de les (maximum aantal lagen?)");
        return;
    }
    engine->set_layer_props(*layer, lessons::layer_name(lesson), std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, true);
    engine->end_stroke();
    engine->commit_layer_props();
    const DocMeta& meta = engine->drawing.doc->meta;
    // The lesson before keeps its layer, hidden: the new lines are not traced over the old
    // drawing. Its eye in the layer list shows it again.
    if (const auto before = lesson_state.lesson_layer; before && *before != *layer) {
        // The layer may have been deleted since, so its id is looked up again. stop_lesson keeps
        // lesson_layer, which is why this also hides the layer of a lesson that was already
        // stopped.
        const std::optional<std::size_t> at = meta.layer_index(*before);
        if (at && meta.layers[*at].visible) {
            const std::string name = meta.layers[*at].name;
            engine->set_layer_props(*before, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
            engine->end_stroke();
            engine->commit_layer_props();
            toast(i18n::trf("De vorige les staat nog op de laag \"%1$s\", verborgen", name));
        }
    }
    // The pupil has to draw on this layer, because check_lesson_step reads back no other.
    if (meta.layer_index(*layer) && meta.active_layer != *layer) engine->set_active_layer(*layer);
    engine->redraw = true;
    tool.draw_mode = ui::DrawMode::Brush;
    queue_action(Action::Tool{tools::ToolAction::SetTool{tools::Tool::Draw}});

    lessons::LessonState& s = lesson_state;
    s.lesson_layer = *layer;
    s.lesson_step = 0;
    // One grade per step, at the same index as lesson_step. A step that never gets a grade stays 0
    // and lowers the mean.
    s.lesson_grades.assign(lesson.steps.size(), 0);
    s.lesson_ghost_lines = true;
    s.lesson_begin_open = true;
    s.lesson_finished = false;
    s.lesson_hint.reset();
    s.lesson_chooser_open = false;
    // Moved last, since the layer name and the number of steps are read from it above.
    s.lesson = std::move(lesson);
}

void App::stop_lesson() {
    lesson_state.lesson.reset();
    lesson_state.lesson_begin_open = false;
    lesson_state.lesson_finished = false;
    lesson_state.lesson_hint.reset();
}

void App::check_lesson_step() {
    lessons::LessonState& s = lesson_state;
    if (!s.lesson) return;
    if (!engine) return;
    // The user can delete the layer during a lesson. Without it there is nothing to judge, so the
    // lesson ends.
    if (!engine->drawing.doc || !s.lesson_layer || !engine->drawing.doc->meta.layer_index(*s.lesson_layer)) {
        toast("De leslaag is weg; les gestopt");
        stop_lesson();
        return;
    }
    // A custom lesson is not measured: each checked step gets grade 2. The toast is chosen before
    // advance, which changes lesson_step.
    if (s.lesson->source == lessons::LessonSource::Custom) {
        const bool last = s.lesson_step + 1 >= s.lesson->steps.size();
        toast(last ? "Goed zo!" : "Goed zo! Volgende stap.");
        lessons::advance(s, 2);
        return;
    }

    const DocMeta& meta = engine->drawing.doc->meta;
    const std::uint32_t w = meta.width, h = meta.height;
    const auto image = engine->layer_thumbnail(*s.lesson_layer, lessons::readback_side(w, h));
    const std::vector<lesson::Lesson> all = lesson::all_lessons();
    // The pixel count must match the image's size, or the alpha plane would not fit the width and
    // height passed to score_step. Returning here leaves the step unchanged, so it can be checked
    // again.
    if (!image || image->width == 0 || image->height == 0 ||
        image->pixels.size() != std::size_t{image->width} * image->height * 4 || s.lesson->index >= all.size() ||
        all[s.lesson->index].steps.empty()) {
        toast("Kon deze stap niet beoordelen; probeer het nog eens");
        return;
    }
    const std::vector<std::uint8_t> alpha = lessons::alpha_plane(image->pixels);
    const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.lesson_step, UINT32_MAX));
    const lesson::StepScore score =
        lesson::score_step(all[s.lesson->index], step, w, h, alpha, image->width, image->height);
    const std::size_t shown = lessons::shown_step(s);
    const bool light = shown < s.lesson->steps.size() && s.lesson->steps[shown].light;
    const lessons::Verdict verdict = lessons::judge_step(light, score.coverage, score.precision);
    // The hint makes lesson_panel show its dialog in place of the step panel. From there the pupil
    // goes back to drawing, or passes the step with grade 0.
    if (!verdict.grade) {
        s.lesson_hint = std::string(verdict.message);
        return;
    }
    // The message is translated on its own; the stars need no translation.
    toast(lessons::stars_text(*verdict.grade) + "  " + i18n::tr(verdict.message));
    lessons::advance(s, *verdict.grade);
}

} // namespace main_
