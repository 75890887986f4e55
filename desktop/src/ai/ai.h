#pragma once
// The teacher's AI: the consent that every feature sending the user's words, drawing or
// install id to the AI service passes first.
#include <functional>

namespace main_ {
struct App;
}

namespace ai {

// The user agreed to the AI features: the preference "ai_toestemming" holds the boolean true
// (absent, null or any other value is no consent). Read at every send, never remembered, so
// that a withdrawal counts at once.
bool has_consent();

// The one gate in front of an AI send: with consent the action runs at once; without, it
// waits as the App's one parked action (replacing, unrun, one parked earlier) and the consent
// dialog opens.
void through_consent(main_::App& app, std::function<void(main_::App&)> action);

// The consent dialog's answers: agreeing stores the consent and runs the parked action once;
// declining drops it unrun. Both close the dialog.
void agree(main_::App& app);
void decline(main_::App& app);

} // namespace ai
