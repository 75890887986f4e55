// One demo recording from start to end, and the scripted lesson steps of a lesson demo.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "demo.h"
#include "docs.h"
#include "files.h"
#include "layers.h"
#include "lesson.h"
#include "lessons.h"
#include "main.h"
#include "store.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

#define DEMO_TRY(expr)                                                                                       \
    do {                                                                                                     \
        if (auto r_ = (expr); !r_) return std::unexpected(r_.error());                                       \
    } while (0)

// The run's drawings folder: a fresh folder of its own in the temporary folder, which no
// other user can guess in advance or look into.
std::expected<fs::path, std::string> make_work_folder() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string name = (tmp / ("dabo-demo-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) return std::unexpected(files::system_text(errno));
    return fs::path(name);
}

} // namespace

std::expected<void, std::string> lesson_intro(DemoRecorder& rec, std::uint64_t n) {
    main_::App& app = *rec.app;
    const std::vector<lesson::Lesson> catalogue = lesson::all_lessons();
    const std::string title = n < catalogue.size() ? std::string(catalogue[n].title) : std::string();
    DEMO_TRY(rec.tap("extras"));
    DEMO_TRY(rec.tap("extras_group:leren"));
    auto teacher = rec.tap("extra:Tekenleraar");
    if (!teacher) return std::unexpected(teacher.error());
    if (!*teacher) {
        app.lesson_state.lesson_chooser_open = true;
        app.tool.sheet.open = ui::NO_SHEET;
    }
    DEMO_TRY(rec.hold_beats(0.3));
    const std::string entry = "lesson:" + std::to_string(n);
    app.demo.scroll = entry;
    ui::set_scroll_target(entry);
    DEMO_TRY(rec.hold_beats(0.2));
    auto chosen = rec.tap(entry);
    app.demo.scroll.reset();
    ui::set_scroll_target(std::nullopt);
    if (!chosen) return std::unexpected(chosen.error());
    if (!*chosen)
        if (auto les = lessons::translated_lesson(n)) app.start_lesson(std::move(*les));
    rec.record_action("lesson", title);
    DEMO_TRY(rec.hold_beats(1.4));
    auto begun = rec.tap("les:begin");
    if (!begun) return std::unexpected(begun.error());
    if (!*begun) return std::unexpected(std::string("les: Beginnen niet gevonden"));
    return rec.hold_beats(0.4);
}

std::expected<void, std::string> lesson_step_done(DemoRecorder& rec) {
    main_::App& app = *rec.app;
    const std::uint64_t step = app.lesson_state.lesson_step;
    DEMO_TRY(rec.tap("les:klaar"));
    rec.record_action("klaar", "stap " + std::to_string(step + 1));
    DEMO_TRY(rec.hold_beats(0.3));
    if (app.lesson_state.lesson_step == step && anchor(rec.anchors, "les:toch")) {
        DEMO_TRY(rec.hold_beats(0.8));
        DEMO_TRY(rec.tap("les:toch"));
    }
    return {};
}

std::expected<void, std::string> run(DemoArgs args) {
    std::expected<DemoPlan, std::string> plan = args.lesson  ? lesson_plan(*args.lesson)
                                                : args.plan ? load_plan(*args.plan)
                                                            : std::unexpected(std::string(
                                                                  "--demo <plan.json> of --demo-lesson <nummer>"));
    if (!plan) return std::unexpected(plan.error());
    PhaseState state;
    state.durations = read_durations(args.durations);
    state.lesson = args.lesson.has_value();
    std::map<std::int64_t, std::vector<DemoStroke>> phases;
    for (const DemoStroke& s : plan->strokes)
        phases[s.phase].push_back(s);

    auto work = make_work_folder();
    if (!work) return std::unexpected(work.error());

    auto gpu = gpu::GpuContext::new_(gpu::create_instance());
    if (!gpu) return std::unexpected(gpu.error());
    Engine engine = Engine::new_(*gpu);
    layers::name_new_layers_in_language(engine);
    if (auto made = engine.new_document(plan->title, plan->width, plan->height, docs::new_doc_dir(*work)); !made)
        return std::unexpected(made.error());

    // A scale that is no positive number would leave the interface without points.
    float scale = args.scale;
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = static_cast<float>(args.height) / 720.0f;
    if (!(scale > 0.0f)) scale = 1.0f;

    // The recording runs on preferences of its own, as on a new computer: what the user or an
    // earlier recording stored (the extras used, the tab last open, a consent that adds a card)
    // would move the widgets the pen travels to, and so the frames. Only the chosen language
    // carries over. Nothing the run stores reaches the file.
    store::keep_stored_in_memory();
    store::Json own = store::Json::object();
    if (store::Json language = store::get("app_language"); language.is_string()) own["app_language"] = std::move(language);
    store::keep_in_memory(std::move(own));

    std::expected<void, std::string> result;
    {
        main_::App app(*work);
        app.engine = std::move(engine);
        app.reload_brushes();
        app.shell.window_ready = true;
        auto& tool = app.tool;
        tool.shape_assist = false;
        tool.timelapse = false;
        tool.repeat_offer = false;
        tool.classic_ui = false;
        tool.fullscreen_chosen = true;
        tool.dark_ui = args.dark;
        // A recording never asks the first start's language question.
        tool.screens.language_dialog_shown = true;
        ui::set_dark(args.dark);
        ui::apply_style(app.shell.gui);
        app.demo.anchors = std::make_shared<DemoAnchors>();

        // The work folder goes once the App, which may still write into it, is gone.
        auto started = DemoRecorder::start(app, *gpu, args.width, args.height, scale, args.record, {});
        if (!started) return std::unexpected(started.error());
        result = [&]() -> std::expected<void, std::string> {
            DemoRecorder& rec = *started;
            rec.beat = 2.0f * args.pace;
            DEMO_TRY(rec.frame({}));
            const double start = rec.now();
            if (args.lesson) {
                DEMO_TRY(rec.hold(0.4));
                DEMO_TRY(lesson_intro(rec, *args.lesson));
            }
            if (start + state.durations.lead > rec.now()) DEMO_TRY(rec.hold(start + state.durations.lead - rec.now()));
            state.target = start + state.durations.lead;
            if (args.lesson) {
                const std::vector<lesson::Lesson> catalogue = lesson::all_lessons();
                if (*args.lesson < catalogue.size())
                    for (const lesson::LessonStep& step : catalogue[*args.lesson].steps)
                        state.step_titles.emplace_back(step.title);
            }
            for (const auto& [phase, strokes] : phases)
                DEMO_TRY(play_phase(rec, phase, strokes, *plan, args, state));
            if (args.lesson) {
                DEMO_TRY(rec.hold(1.2));
                auto weg = rec.tap("les:weg");
                if (!weg) return std::unexpected(weg.error());
                if (*weg) rec.record_action("lesson", "Spooklijnen weg");
                rec.pen_down = false;
                DEMO_TRY(rec.move_pen(rec.rest_point(), 0.5));
            }
            DEMO_TRY(rec.hold(state.durations.tail));
            return rec.finish(args.timeline);
        }();
    }
    // A failed run leaves its drawing for a look.
    if (!result) return result;
    std::error_code ignored;
    fs::remove_all(*work, ignored);
    return {};
}

} // namespace demo
