// The extra lesson catalogue: the lesson groups in catalogue order (index 20 + the position here).
#include "lesson/extra/extra.h"

namespace lesson::extra {

std::vector<Lesson> lessons() {
    using Group = std::vector<table::LessonRow> (*)();
    static constexpr Group GROUPS[] = {warmup_lessons,      object_lessons,    nature_lessons,
                                       animal_lessons,      landscape_lessons, shading_lessons,
                                       perspective_lessons, face_lessons,      anatomy_lessons,
                                       picture_lessons,     realism_lessons};
    std::vector<Lesson> out;
    out.reserve(46);
    for (const Group group : GROUPS)
        for (const table::LessonRow& row : group())
            out.push_back(table::build(row));
    return out;
}

} // namespace lesson::extra
