// The teacher's questions, lessons on request and watching: the entry points that pass the
// consent gate, what "Kijk mee" and "Maak de les" send, and the frame's steps that apply the
// replies and decide when the watching teacher looks.
#include <algorithm>

#include "ai.h"
#include "custombrush.h"
#include "i18n.h"
#include "uitext.h"
#include "lessons.h"
#include "main.h"
#include "store.h"
#include "textcase.h"
#include "utf8.h"
#include "voice.h"

namespace ai {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t QUESTION_SIDE = 1024;
constexpr std::uint8_t QUESTION_QUALITY = 85;
// A look sends two pictures at most, the whole drawing and the active layer, the latter at the
// smaller size.
constexpr std::uint32_t WATCH_SIDE = 768, WATCH_LAYER_SIDE = 512;
constexpr std::uint8_t WATCH_QUALITY = 82;
constexpr std::size_t WATCH_REMARKS = 4;
constexpr auto TIP_LIFETIME = 60s;
// The pause is measured from the last finished stroke and the interval from the last look; both
// must be over.
constexpr auto WATCH_PAUSE = 6s, WATCH_INTERVAL = 75s;

std::string trimmed(std::string_view text) { return std::string(utf8::trim_blanks(text)); }

std::string reply_text(const AiResult& reply) {
    // A failed reply, one that is not an object and one without a string "text" all give an empty
    // string, so callers cannot tell these apart here.
    if (!reply || !reply->is_object()) return {};
    const auto it = reply->find("text");
    return it != reply->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The drawing's thumbnail as JPEG, every frame visible and private layers hidden.
std::optional<std::vector<std::uint8_t>> drawing_jpeg(main_::App& app, std::uint32_t side, std::uint8_t quality) {
    // No engine, no open document or an empty thumbnail all end in nullopt, which the callers take
    // as "no picture to send".
    if (!app.engine || !app.open_doc()) return std::nullopt;
    auto thumb = app.engine->thumbnail_all_frames(side);
    if (!thumb || thumb->pixels.empty()) return std::nullopt;
    return encode_upload_jpeg(thumb->width, thumb->height, std::move(thumb->pixels), quality);
}

// The active layer alone, for a drawing of at least two layers.
std::optional<std::vector<std::uint8_t>> layer_jpeg(main_::App& app) {
    const CanvasDoc* doc = app.open_doc();
    // With a single layer the picture of the whole drawing already shows everything, so no second
    // one is made.
    if (!doc || doc->meta.layers.size() < 2) return std::nullopt;
    // The engine is used without a check: watch_trigger comes here only after drawing_jpeg has
    // succeeded, which requires one.
    auto thumb = app.engine->layer_thumbnail(doc->meta.active_layer, WATCH_LAYER_SIDE);
    if (!thumb || thumb->pixels.empty()) return std::nullopt;
    return encode_upload_jpeg(thumb->width, thumb->height, std::move(thumb->pixels), WATCH_QUALITY);
}

// watch_context indexes this list with the numeric value of active_tool, so the order must match
// that enum. A value past the end gives an empty name.
constexpr std::string_view TOOL_NAMES[] = {"Draw",     "Fill",    "Select", "Transform", "Adjust",
                                           "Gradient", "Liquify", "Clone",  "Shape",     "ShapeEdit"};

void apply_answer(main_::App& app, AiResult reply) {
    TeacherDialogs& t = dialogs(app);
    // On failure the message replaces the answer, and teacher_last_request is left in place until
    // the next question overwrites it.
    if (!reply) {
        show_message(app, std::string(uitext::nl("Lukt even niet")), reply.error());
        return;
    }
    const std::string text = reply_text(reply);
    // The stored request is taken out and joined to its answer. The answer window needs the
    // context for a follow-up question and the question for a report.
    AskState asked = std::exchange(t.teacher_last_request, AskState{});
    t.teacher_answer = TeacherAnswer{text, std::move(asked.context), std::move(asked.question)};
    speak_teacher_text(app, text);
}

void apply_lesson(main_::App& app, AiResult reply) {
    if (!reply) {
        show_message(app, "Volg de leraar", reply.error());
        return;
    }
    auto lesson = lessons::parse_custom_lesson(*reply);
    // A reply can arrive well and still not form a lesson. That gets a passing toast, while a
    // failed request gets the message window.
    if (!lesson) {
        app.toast("Daar kon de leraar geen les van maken. Probeer iets anders.");
        return;
    }
    app.start_lesson(std::move(*lesson));
}

void apply_remark(main_::App& app, AiResult reply) {
    TeacherDialogs& t = dialogs(app);
    if (!reply) {
        // Only the first failure since watching was switched on is shown.
        if (!t.watch_error_shown) {
            t.watch_error_shown = true;
            t.watch_tip = WatchTip{reply.error(), app.now()};
        }
        return;
    }
    const std::string remark = trimmed(reply_text(reply));
    // Switching the watching off does not stop a look that is under way, so a remark that arrives
    // afterwards is dropped here.
    if (remark.empty() || !t.teacher_watching) return;
    t.watch_recent.push_back(remark);
    // The oldest remark goes first. The remaining ones, four at most, are passed along with the
    // next look.
    while (t.watch_recent.size() > WATCH_REMARKS)
        t.watch_recent.erase(t.watch_recent.begin());
    t.watch_tip = WatchTip{remark, app.now()};
    speak_teacher_text(app, remark);
}

bool stroke_or_gesture_running(const main_::App& app) {
    return app.stroke.pending.has_value() || app.gesture.kind != main_::GestureKind::None;
}

// The watching teacher looks once enough strokes were made, the pen has rested and the last
// look is long enough ago; while a wait runs, the frame is woken when it ends.
void watch_trigger(main_::App& app) {
    TeacherDialogs& t = dialogs(app);
    // One look runs at a time; poll_teacher empties the slot when its result is in.
    if (t.watch_job || !t.teacher_watching) return;
    // A withdrawn consent ends the watching: nothing more is sent.
    if (!has_consent()) {
        t.teacher_watching = false;
        t.watch_tip.reset();
        return;
    }
    if (app.games.current_game || app.games.action) return;
    // At least four strokes since the last look are needed. Nothing is captured while a stroke or
    // gesture is still running.
    if (stroke_or_gesture_running(app) || !t.watch_last_stroke || t.watch_strokes <= 3) return;
    const Clock::time_point now = app.now();
    // Each wait is what remains, never below zero. A stroke 2 seconds ago leaves 4 seconds and a
    // look 70 seconds ago leaves 5, so the frame is woken after the longer, 5 seconds. Without an
    // earlier look only the pause counts.
    const auto wait_pause = std::max(Clock::duration::zero(), WATCH_PAUSE - (now - *t.watch_last_stroke));
    const auto wait_look =
        t.watch_last_look ? std::max(Clock::duration::zero(), WATCH_INTERVAL - (now - *t.watch_last_look))
                          : Clock::duration::zero();
    if (wait_pause > Clock::duration::zero() || wait_look > Clock::duration::zero()) {
        app.shell.gui.repaint.request_after(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::max(wait_pause, wait_look)));
        return;
    }
    auto picture = drawing_jpeg(app, WATCH_SIDE, WATCH_QUALITY);
    // Returning before the counters change means the next frame can try again with the same
    // strokes.
    if (!picture) return;
    // The layer is optional; the look goes ahead without it.
    auto layer = layer_jpeg(app);
    const std::int64_t level = store::level_or_default();
    // The count and the time are reset when the look is sent, not when its reply comes, so strokes
    // made meanwhile count towards the next one and a failed look also waits out the interval.
    t.watch_strokes = 0;
    t.watch_last_look = now;
    t.watch_job = watch_job(app.shell.gui.repaint, std::move(*picture), watch_context(app), t.watch_recent,
                            std::move(layer), level);
}

} // namespace

// There is one state for the whole program, whichever App is passed, and the reference stays valid
// until the program ends.
TeacherDialogs& dialogs(main_::App&) {
    static TeacherDialogs state;
    return state;
}

// The cast writes nothing to the App, because the overload it calls does not use its argument.
const TeacherDialogs& dialogs(const main_::App& app) { return dialogs(const_cast<main_::App&>(app)); }

// There is room for one message: a new one replaces a message still on screen. The tool status is
// cleared as well.
void show_message(main_::App& app, std::string title, std::string text) {
    app.tool.status.reset();
    dialogs(app).ai_message = {std::move(title), std::move(text)};
}

// Supplies the two values watch_trigger waits on. Strokes are counted with the watching off too,
// which is why switching it on sets the count to zero.
void stroke_finished(main_::App& app) {
    TeacherDialogs& t = dialogs(app);
    ++t.watch_strokes;
    t.watch_last_stroke = app.now();
}

void ask_teacher(main_::App& app, std::string context) {
    // The context is captured by value and the App comes in as the argument, so the action does
    // not depend on anything in this call still existing.
    through_consent(app, [context = std::move(context)](main_::App& a) {
        dialogs(a).teacher_ask = AskState{context, ""};
    });
}

void request_custom_lesson(main_::App& app, std::string topic) {
    through_consent(app, [topic = std::move(topic)](main_::App& a) { dialogs(a).custom_lesson_topic = topic; });
}

void toggle_teacher_watch(main_::App& app) {
    // Switching off passes no consent gate. The running look is left in its slot, and apply_remark
    // discards its remark.
    if (dialogs(app).teacher_watching) {
        dialogs(app).teacher_watching = false;
        dialogs(app).watch_tip.reset();
        app.toast("De leraar kijkt niet meer mee");
        return;
    }
    through_consent(app, [](main_::App& a) {
        TeacherDialogs& t = dialogs(a);
        t.teacher_watching = true;
        t.watch_error_shown = false;
        t.watch_strokes = 0;
        // With no last look the 75 seconds do not apply to the first one; four new strokes and the
        // pause are enough.
        t.watch_last_look.reset();
        a.toast("✨ De leraar kijkt mee: af en toe een korte tip");
    });
}

void withdraw_consent(main_::App& app) {
    store::set("ai_toestemming", false);
    TeacherDialogs& t = dialogs(app);
    t.teacher_watching = false;
    t.watch_tip.reset();
    // The running look is dropped with its slot, so its reply is not applied. A question or lesson
    // already sent keeps its own slot and is still answered.
    t.watch_job.reset();
}

void start_question(main_::App& app, AskState ask) {
    // The consent is read again at the send: it may have gone while the dialog was open.
    if (!has_consent()) {
        // The question travels with the consent request and start_question runs again from the
        // top, so the consent is tested once more before the picture is made.
        through_consent(app, [ask](main_::App& a) { start_question(a, ask); });
        return;
    }
    ask.question = trimmed(ask.question);
    auto jpeg = drawing_jpeg(app, QUESTION_SIDE, QUESTION_QUALITY);
    if (!jpeg) {
        show_message(app, "Lukt even niet", std::string(uitext::nl("De tekening kon niet worden gelezen.")));
        return;
    }
    const std::int64_t level = store::level_or_default();
    // A copy has to be kept before the strings are moved into the job below; apply_answer joins it
    // to the reply.
    dialogs(app).teacher_last_request = ask;
    app.toast("✨ De leraar kijkt…");
    dialogs(app).teacher_job =
        teacher_job(app.shell.gui.repaint, std::move(*jpeg), level, std::move(ask.context), std::move(ask.question));
}

void start_custom_lesson(main_::App& app, std::string topic) {
    // Trimming comes first, so the length check, the toast and the request all use the same topic.
    // One that is too short ends here, before any consent is asked for.
    topic = trimmed(topic);
    if (!long_enough(topic)) return;
    if (!has_consent()) {
        through_consent(app, [topic](main_::App& a) { start_custom_lesson(a, topic); });
        return;
    }
    const std::int64_t level = store::level_or_default();
    // The toast reads the topic, so it must come before the move in the next statement.
    app.toast(i18n::trf("✨ De leraar bedenkt een les over %1$s…", topic));
    dialogs(app).custom_lesson_job = lesson_job(app.shell.gui.repaint, std::move(topic), level);
}

void speak_teacher_text(main_::App& app, std::string_view text) {
    if (!app.tool.ai_voice || app.tool.teacher_voice == "uit" || utf8::trim_blanks(text).empty()) return;
    voice::set_voice(app.tool.teacher_voice);
    // The tempo is capped at 2 before it is narrowed to eight bits; narrowed first, 300 would wrap
    // to 44.
    voice::say(text, static_cast<std::uint8_t>(std::min<std::uint32_t>(app.tool.teacher_tempo, 2)), true);
}

// Describes the layers and the tool in one line, such as: 2 lagen (onder naar boven): 1 "Schets"
// (vergrendeld); 2 "Kleur" (ACTIEF). The tool and brush follow. Without an open document it is
// empty.
std::string watch_context(main_::App& app) {
    const CanvasDoc* doc = app.open_doc();
    if (!doc) return {};
    const DocMeta& meta = doc->meta;
    std::string out = std::to_string(meta.layers.size()) + " lagen (onder naar boven): ";
    for (std::size_t i = 0; i < meta.layers.size(); ++i) {
        const LayerMeta& layer = meta.layers[i];
        if (i > 0) out += "; ";
        out += std::to_string(i + 1) + " \"" + layer.name + "\"";
        std::vector<std::string_view> flags;
        if (layer.id == meta.active_layer) flags.push_back("ACTIEF");
        if (layer.locked) flags.push_back("vergrendeld");
        if (!layer.visible) flags.push_back("verborgen");
        if (layer.reference) flags.push_back("referentie");
        if (layer.clip) flags.push_back("knipmasker");
        if (flags.empty()) continue;
        out += " (";
        for (std::size_t f = 0; f < flags.size(); ++f) {
            if (f > 0) out += ", ";
            out += flags[f];
        }
        out += ")";
    }
    const auto tool_index = static_cast<std::size_t>(app.tool.active_tool);
    const std::string_view tool = tool_index < std::size(TOOL_NAMES) ? TOOL_NAMES[tool_index] : "";
    const auto brush = custombrush::brush_by_key(ui::slot_for(app.tool, app.tool.draw_mode).key);
    // Only this tail is lowercased, so layer names and the ACTIEF mark keep their capitals. An
    // unknown brush leaves its name empty.
    std::string tail = textcase::lower(". Gereedschap: " + std::string(tool) + ", penseel " +
                                       (brush ? brush->name : std::string()) + ".");
    // Lowercasing also hit the start of the sentence. The match begins at the full stop, so the
    // letter to restore is two places further.
    for (std::size_t at = tail.find(". gereedschap"); at != std::string::npos;
         at = tail.find(". gereedschap", at + 1))
        tail[at + 2] = 'G';
    return out + tail;
}

bool long_enough(std::string_view text) {
    const std::string_view t = utf8::trim_blanks(text);
    std::size_t chars = 0;
    // Characters are counted, not bytes: a lone "é" takes two bytes but is one character and too
    // short. Counting stops at two, however long the text is.
    for (std::size_t i = 0; i < t.size() && chars < 2; ++chars)
        i += utf8::decode(t, i).size;
    return chars >= 2;
}

// At exactly 60 seconds the tip still stands, which is why tip_balloon asks for its wake-up a
// millisecond later.
bool tip_expired(Clock::time_point shown, Clock::time_point now) { return now - shown > TIP_LIFETIME; }

void poll_teacher(main_::App& app) {
    const auto take = [](auto& slot) -> std::optional<AiResult> {
        if (!slot) return std::nullopt;
        auto result = slot->poll();
        // The slot is emptied before the result is applied, so a finished job is handled once and
        // a new one can take its place.
        if (result) slot.reset();
        return result;
    };
    TeacherDialogs& t = dialogs(app);
    if (auto r = take(t.teacher_job)) apply_answer(app, std::move(*r));
    if (auto r = take(t.custom_lesson_job)) apply_lesson(app, std::move(*r));
    if (auto r = take(t.watch_job)) apply_remark(app, std::move(*r));
    poll_coloring(app);
    // The trigger runs last, so a look whose reply was just applied no longer blocks the next one
    // in this frame.
    watch_trigger(app);
}

} // namespace ai
