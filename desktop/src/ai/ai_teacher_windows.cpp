// The teacher's windows of a frame: the ask dialog, the two busy cards, the answer dialog, the
// lesson-on-request card, the AI message and the watching teacher's tip balloon. Each takes
// its state out of the App only for a decision; with none it stays as it is.
#include "ai.h"
#include "ai_internal.h"
#include "i18n.h"
#include "uitext.h"
#include "main.h"
#include "teacher.h"

namespace ai {

namespace {

using detail::button;
using detail::centre_next_window;
using detail::DIALOG_FLAGS;
using detail::window_name;
using detail::wrapped;

// The window titles stay Dutch in every language.
constexpr const char* TEACHER_ASK_TITLE = uitext::nl("✨ Vraag de leraar");
constexpr const char* ANSWER_TITLE = uitext::nl("✨ De leraar zegt");

void ask_dialog(main_::App& app) {
    // The caller must have checked that teacher_ask is set. The field below edits this question in
    // place, which keeps the typed text from frame to frame.
    AskState& ask = *dialogs(app).teacher_ask;
    centre_next_window();
    // The buttons only record a choice. It is carried out after End, once nothing in the window
    // reads the state any more.
    enum class Answer { None, Send, Cancel } answer = Answer::None;
    if (ImGui::Begin(window_name(TEACHER_ASK_TITLE).c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::Dummy(ImVec2(420.0f, 0.0f));
        wrapped("De leraar kijkt naar je hele tekening.", 420.0f);
        ImGui::SetNextItemWidth(400.0f);
        ui::keep_keyboard_focus_here();
        const std::string hint = i18n::tr("Vraag (mag leeg), bijv. hoe maak ik schaduw?");
        ui::kit::text_field("##vraag", ask.question, hint.c_str());
        // ImGui's item queries refer to the last item, so this must directly follow the field.
        // Enter can end the editing in the same frame, so a field that was just deactivated counts
        // too.
        if (ui::enter_pressed() && (ImGui::IsItemActive() || ImGui::IsItemDeactivated())) answer = Answer::Send;
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (button("Kijk mee", true)) answer = Answer::Send;
        ImGui::SameLine();
        if (button("Annuleren", false)) answer = Answer::Cancel;
    }
    // ImGui requires End after each Begin, also when Begin returned false and the contents were
    // skipped.
    ImGui::End();
    if (answer == Answer::None) return;
    // The question is moved out and the dialog closed before sending, so start_question finds the
    // slot free.
    AskState taken = std::move(*dialogs(app).teacher_ask);
    dialogs(app).teacher_ask.reset();
    if (answer == Answer::Send) start_question(app, std::move(taken));
}

// The small card at the top centre while the teacher works, with one of the busy lines.
void busy_card(std::string_view id, int kind) {
    const ui::Rect screen = ui::screen_rect();
    ui::Area area;
    area.id = std::string(id);
    area.layer = ui::Layer::Foreground;
    // The pivot of 0.5 and 0 puts the middle of the card's top edge at this point. On a screen
    // from 0,0 that is 1200 wide this is 600,70, and the card grows downwards and evenly to both
    // sides.
    area.pos = ImVec2(screen.centre().x, screen.min.y + 70.0f);
    area.pivot = ImVec2(0.5f, 0.0f);
    ui::FrameStyle frame;
    frame.fill = ui::panel_color();
    frame.rounding = 12.0f;
    frame.margin_side = 14.0f;
    frame.margin_top = frame.margin_bottom = 10.0f;
    frame.shadow = {ImVec2(0.0f, 4.0f), 16.0f, 60};
    area.frame = frame;
    ui::begin_area(area);
    teacher::busy_line(kind);
    ui::end_area();
}

void answer_dialog(main_::App& app) {
    // This refers into the stored answer, so it may not be used after the reset further down.
    const TeacherAnswer& shown = *dialogs(app).teacher_answer;
    centre_next_window();
    enum class Answer { None, Thanks, Again, Report } answer = Answer::None;
    if (ImGui::Begin(window_name(ANSWER_TITLE).c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::Dummy(ImVec2(440.0f, 0.0f));
        // A reply the tables do not hold comes back as it is.
        wrapped(shown.answer, 440.0f);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        if (button("Dank je!", true)) answer = Answer::Thanks;
        ImGui::SameLine();
        if (button("Nog een vraag", false)) answer = Answer::Again;
        ImGui::SameLine();
        if (button("⚑ Melden", false)) answer = Answer::Report;
    }
    ImGui::End();
    if (answer == Answer::None) return;
    TeacherAnswer taken = std::move(*dialogs(app).teacher_answer);
    dialogs(app).teacher_answer.reset();
    // A follow-up keeps the context but starts with an empty question. The ask dialog has already
    // had its turn in this frame, so it appears in the next one.
    if (answer == Answer::Again) dialogs(app).teacher_ask = AskState{std::move(taken.context), ""};
    // The question goes in as the report's prompt and the teacher's answer as its text.
    if (answer == Answer::Report) open_ai_report(app, "leraar", std::move(taken.question), std::move(taken.answer), "");
}

void lesson_card(main_::App& app) {
    const bool backdrop = ui::dialog_backdrop("les-op-maat");
    ui::begin_dialog("les-op-maat", 508.0f);
    int result = 0;
    // The form edits the topic in place and sets the result: 0 keeps the card open, 1 starts the
    // lesson.
    teacher::custom_lesson_form(*dialogs(app).custom_lesson_topic, result);
    ui::end_dialog();
    // A dismissal through the backdrop or Escape overrides what the form returned in the same
    // frame, so the card closes without a request.
    if (backdrop || ui::escape_pressed()) result = 2;
    if (result == 0) return;
    std::string topic = std::move(*dialogs(app).custom_lesson_topic);
    // The card is closed before the lesson starts, so a consent step in between does not find it
    // still open.
    dialogs(app).custom_lesson_topic.reset();
    if (result == 1) start_custom_lesson(app, std::move(topic));
}

void message_dialog(main_::App& app) {
    // Both names refer into the stored message, so the reset has to wait until the window is done
    // with them.
    const auto& [title, text] = *dialogs(app).ai_message;
    centre_next_window();
    bool ok = false;
    // The title is the window's name, shown translated; the id keeps one window for all.
    const std::string name = i18n::tr(title) + "###ai-bericht";
    if (ImGui::Begin(name.c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Notice);
        ImGui::Dummy(ImVec2(360.0f, 0.0f));
        wrapped(text, 360.0f);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        ok = button("Oké", true);
    }
    ImGui::End();
    if (ok) dialogs(app).ai_message.reset();
}

void tip_balloon(main_::App& app) {
    TeacherDialogs& t = dialogs(app);
    const auto now = app.now();
    // Expiry is tested before anything is drawn. It also ensures that the wait computed below is
    // not negative.
    if (tip_expired(t.watch_tip->shown, now)) {
        t.watch_tip.reset();
        return;
    }
    // Wake the frame when the minute is over, so that the balloon goes without other input.
    app.shell.gui.repaint.request_after(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            t.watch_tip->shown + std::chrono::seconds(60) - now) +
                                        std::chrono::milliseconds(1));
    const ui::Rect screen = ui::screen_rect();
    ui::Area area;
    area.id = "ai-ballon";
    area.layer = ui::Layer::Foreground;
    // The pivot of 0.5 and 1 fixes the bottom edge 84 above the screen's lower edge, so a longer
    // remark grows upwards.
    area.pos = ImVec2(screen.centre().x, screen.max.y - 84.0f);
    area.pivot = ImVec2(0.5f, 1.0f);
    area.width = 460.0f;
    ui::FrameStyle frame;
    frame.fill = ui::panel_color();
    frame.rounding = 12.0f;
    frame.margin_side = 12.0f;
    frame.margin_top = frame.margin_bottom = 8.0f;
    frame.outline = 1.5f;
    frame.outline_color = ui::Premul{0xD2, 0x44, 0x2B, 255};
    area.frame = frame;
    ui::begin_area(area);
    int result = 0;
    teacher::answer_balloon(t.watch_tip->text, result);
    ui::end_area();
    // With 0 the balloon stays. Any other result closes it, and 2 also opens a report.
    if (result == 0) return;
    // The text is moved out before the reset destroys the tip, because the report still needs it.
    // The user typed no question for a remark, so the prompt is empty.
    std::string remark = std::move(t.watch_tip->text);
    t.watch_tip.reset();
    if (result == 2) open_ai_report(app, "meekijken", "", std::move(remark), "");
}

} // namespace

// Each state is tested at its own turn, so an earlier window can affect a later one in the same
// frame: a question sent from the ask dialog fills teacher_job, and its busy card shows at once.
void teacher_windows_before_report(main_::App& app) {
    TeacherDialogs& t = dialogs(app);
    if (t.teacher_ask) ask_dialog(app);
    if (t.teacher_job) busy_card("leraar-bezig", 0);
    if (t.teacher_answer) answer_dialog(app);
    if (t.custom_lesson_topic) lesson_card(app);
    if (t.custom_lesson_job) busy_card("les-bezig", 1);
}

// The checks are independent, so the message, the tip and the colouring dialog can all be on
// screen together.
void teacher_windows_after_report(main_::App& app) {
    TeacherDialogs& t = dialogs(app);
    if (t.ai_message) message_dialog(app);
    if (t.watch_tip) tip_balloon(app);
    if (t.ai_coloring) coloring_windows(app);
}

} // namespace ai
