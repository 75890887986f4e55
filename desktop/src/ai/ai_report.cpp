// Reporting an AI result as unsuitable: the form's state, the report object and its send.
#include "ai.h"
#include "utf8.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace ai {

namespace {

// The form is empty while no report is being filled in. The jobs are sends whose outcome poll_jobs
// has not taken yet, so closing the form does not touch them.
struct ReportState {
    std::optional<AiReport> form;
    std::vector<ReportJob> jobs;
};

// The state is built on first use and lives until the program ends. The accessors below ignore
// their App argument, so every caller shares this one state.
ReportState& report_state() {
    static ReportState state;
    return state;
}

} // namespace

std::optional<AiReport>& report_form(main_::App&) { return report_state().form; }
std::vector<ReportJob>& reports_in_flight(main_::App&) { return report_state().jobs; }

// AiReport::reason is an index into this array, so a changed order changes what a stored index
// means. The key of each entry is what report_body sends.
const std::array<ReportReason, 5>& report_reasons() {
    static const std::array<ReportReason, 5> reasons = {{
        {"ongepast", uitext::nl("Ongepast of niet voor kinderen")},
        {"eng", uitext::nl("Eng of naar")},
        {"fout", uitext::nl("Klopt niet of verkeerd onderwerp")},
        {"lelijk", uitext::nl("Mislukt of lelijk")},
        {"anders", uitext::nl("Iets anders")},
    }};
    return reasons;
}

void open_ai_report(main_::App& app, std::string kind, std::string prompt, std::string text, std::string id) {
    // A form that is already open is overwritten, and the new one starts at reason 0.
    report_form(app) = AiReport{std::move(prompt), std::move(text), std::move(id), "", std::move(kind), 0};
}

Json report_body(const AiReport& report) {
    // An index outside the array falls back to the first reason: 7 with five entries becomes 0, so
    // "ongepast" is sent.
    const std::size_t reason = report.reason < report_reasons().size() ? report.reason : 0;
    return Json{{"kind", report.kind},
                {"reason", std::string(report_reasons()[reason].key)},
                {"prompt", utf8::first_chars(report.prompt, 200)},
                {"text", utf8::first_chars(report.text, 600)},
                {"id", report.id},
                {"note", utf8::first_chars(report.note, 300)}};
}

ReportJob report_job(ui::Repaint repaint, Json report) {
    return net::spawn_job(
        [report = std::move(report)]() mutable -> std::expected<void, std::string> {
            AiResult reply = call("report", std::move(report), REPORT_TIMEOUT);
            // Only the error is carried on; the content of a successful reply is dropped.
            if (!reply) return std::unexpected(std::move(reply.error()));
            return {};
        },
        std::move(repaint));
}

void send_report(main_::App& app) {
    if (!report_form(app)) return;
    // The body has to be built before the reset below destroys the report it reads.
    Json body = report_body(*report_form(app));
    report_form(app).reset();
    // Whether the report arrived is said once its answer is in: a report that got lost is
    // not thanked for.
    reports_in_flight(app).push_back(report_job(app.shell.gui.repaint, std::move(body)));
}

void poll_jobs(main_::App& app) {
    auto& jobs = reports_in_flight(app);
    for (auto it = jobs.begin(); it != jobs.end();) {
        // The optional says whether the job has finished, the expected inside it whether the send
        // succeeded.
        if (auto result = it->poll()) {
            if (*result)
                app.toast(REPORT_THANKS);
            else
                app.toast(i18n::trf(REPORT_FAILED, i18n::tr(result->error())));
            // erase returns the next job, so only the branch for an unfinished job steps the
            // iterator.
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace ai
