#pragma once
// The built-in lessons in the chosen language. The lesson tables keep their Dutch texts; a
// screen that shows a lesson takes it through `translated`, so that the lesson reads in the
// language of the rest of the program.
#include "lesson.h"

namespace lessontext {

// `lesson` with its title, level, introduction and every step's title and text translated.
// The texts live for the whole run, as the tables' own texts do.
lesson::Lesson translated(const lesson::Lesson& lesson);

} // namespace lessontext
