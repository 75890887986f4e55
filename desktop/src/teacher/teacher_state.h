#pragma once
// What the App keeps of the teacher: the AI consent that an action waits for and the
// demonstrations. Data only; the operations are in teacher.h and ai.h. UI thread only.
#include <cstdint>
#include <functional>
#include <optional>

#include "teacher.h"

namespace main_ {
struct App;
}

namespace teacher {

// The teacher's part of the App.
struct TeacherState {
    // The consent dialog is showing; the one action that waits for the consent.
    bool ai_consent_pending = false;
    std::function<void(main_::App&)> ai_parked_action;

    // The demonstrations: the technique waiting for its tap (255 none); the bubble (254 none,
    // 255 choose again, else the technique just shown; "back to the lesson" is the lesson
    // state's `back_to_lesson`); the layer "Leraar" of the open
    // drawing and the layer active before; an example not yet kept or removed; the
    // demonstration playing.
    std::uint8_t pending_technique = NoTechnique;
    std::uint8_t demo_bubble = 254;
    std::optional<std::uint32_t> example_layer, previous_active_layer;
    bool example_pending = false;
    std::optional<TeacherDemo> teacher_demo;
};

} // namespace teacher
