/*
 * Copies a lesson and replaces its texts by their translations; everything else, such as the
 * steps' guides, stays as it was.
 */
#include "lessontext.h"

#include "i18n.h"

namespace lessontext {

lesson::Lesson translated(const lesson::Lesson& lesson) {
    lesson::Lesson out = lesson;
    out.title = i18n::tr_static(lesson.title);
    out.level = i18n::tr_static(lesson.level);
    out.intro = i18n::tr_static(lesson.intro);
    for (lesson::LessonStep& step : out.steps) {
        step.title = i18n::tr_static(step.title);
        step.text = i18n::tr_static(step.text);
    }
    return out;
}

} // namespace lessontext
