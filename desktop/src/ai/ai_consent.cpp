/*
 * Holds AI actions back until the user agrees: through_consent runs an action at once when consent
 * is stored, and otherwise parks it for agree to run or decline to drop.
 */
#include "ai.h"

#include "main.h"
#include "store.h"

namespace ai {

bool has_consent() { return store::get("ai_toestemming") == store::Json(true); }

void through_consent(main_::App& app, std::function<void(main_::App&)> action) {
    if (has_consent()) {
        action(app);
        return;
    }
    app.teacher.ai_parked_action = std::move(action);
    app.teacher.ai_consent_pending = true;
}

void agree(main_::App& app) {
    store::set("ai_toestemming", true);
    app.teacher.ai_consent_pending = false;
    auto action = std::move(app.teacher.ai_parked_action);
    // Emptied before the call, so an action that parks another one does not lose it afterwards.
    app.teacher.ai_parked_action = nullptr;
    if (action) action(app);
}

void decline(main_::App& app) {
    app.teacher.ai_consent_pending = false;
    app.teacher.ai_parked_action = nullptr;
}

} // namespace ai
