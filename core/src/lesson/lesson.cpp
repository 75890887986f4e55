/*
 * Fits the square design box of the lessons onto a canvas and assembles the catalogue. map_guides
 * takes one Placement from guide_transform and applies it to each point, so all strokes of a call
 * share scale and offset. all_lessons builds the table rows into lessons and appends the finished
 * extra ones; nothing is cached between calls.
 */
#include "lesson/lesson.h"

#include <algorithm>
#include <iterator>

#include "lesson/extra/extra.h"
#include "lesson/table.h"

namespace lesson {

namespace {

// Only a reserve hint; a wrong count costs a reallocation, not a lesson.
constexpr std::size_t BASE_LESSONS = 20;

} // namespace

// A 2000 x 1000 canvas gives scale 0.84 and offsets 580 and 80.
Placement guide_transform(uint32_t width, uint32_t height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float scale = std::min(w, h) * 0.84f / 1000.0f;
    return {scale, (w - 1000.0f * scale) / 2.0f, (h - 1000.0f * scale) / 2.0f};
}

std::vector<Stroke> map_guides(std::span<const Stroke> strokes, uint32_t width, uint32_t height) {
    const Placement t = guide_transform(width, height);
    std::vector<Stroke> out;
    out.reserve(strokes.size());
    for (const Stroke& s : strokes) {
        Stroke& m = out.emplace_back();
        m.reserve(s.size());
        for (const Vec2& p : s)
            m.push_back(t.apply(p));
    }
    return out;
}

// The append order fixes each lesson's index.
std::vector<Lesson> all_lessons() {
    std::vector<Lesson> out;
    out.reserve(BASE_LESSONS);
    for (const table::LessonRow& row : table::figure_lessons())
        out.push_back(table::build(row));
    for (const table::LessonRow& row : table::illusion_lessons())
        out.push_back(table::build(row));
    std::vector<Lesson> extra = extra::lessons();
    if (!extra.empty()) {
        out.reserve(out.size() + extra.size());
        std::move(extra.begin(), extra.end(), std::back_inserter(out));
    }
    return out;
}

} // namespace lesson
