// The AI colouring-page dialog's workings: the new dialog, the preview key and renders, the AI
// request and its reply, the print-size render for "Gebruiken" and the recorded actions.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai.h"
#include "i18n.h"
#include "uitext.h"
#include "logger.h"
#include "main.h"
#include "store.h"

namespace ai {

namespace {

// Runs the colouring-page dialog from wish to opened page. A wish passes the consent gate and
// becomes a request job; its reply is parsed, checked for drawing work and kept as the dialog's AI
// page, after which a preview render follows, and "use" renders the same settings at print size.
// poll_coloring, meant for each frame, collects the finished jobs and is the one place that starts
// previews. The state shared by these steps sits in the App's optional dialog, which can become
// empty halfway through a poll when a finished page closes it.
constexpr std::uint32_t A4_LONG_SIDE = 3508;
// The same ratio as page_size: 900 / 1.4142135 is 636.4, cut to 636, so the preview has the
// proportions of the printed page.
constexpr std::uint32_t PREVIEW_SHORT = 636, PREVIEW_LONG = 900;
constexpr std::string_view NO_GOOD_DRAWING =
    uitext::nl("Er kwam geen goede tekening uit. Probeer het nog eens of beschrijf het anders.");
constexpr std::string_view TOO_MUCH_WORK =
    uitext::nl("Deze kleurplaat is te zwaar om te tekenen. Probeer het nog eens of beschrijf het anders.");

// The page can be drawn at the print size the dialog would render, upright and lying.
bool within_render_bounds(const main_::App& app, const svg::SvgDoc& page) {
    // Both orientations are tested because the dialog keeps the page when the orientation changes,
    // and "use" renders with the one set at that moment.
    for (const bool landscape : {false, true}) {
        const auto [w, h] = page_size(page_long_side(app), landscape);
        if (!svg::renders_within_bounds(page, w, h)) return false;
    }
    return true;
}

void free_preview(AiColoringDialog& d) {
    // The texture is handed over for retirement and the handle cleared, so a second call does
    // nothing.
    if (d.preview_texture) ui::retire_texture(*d.preview_texture);
    d.preview_texture.reset();
}

// The preview render of the dialog's page at 636 × 900 (900 × 636 in landscape).
svg::ColoringPreviewJob preview_request(const AiColoringDialog& d, std::uint64_t key) {
    svg::ColoringPreviewJob job;
    // Null as long as there is no AI page; the theme and seed are passed along in either case.
    job.document = d.ai_drawing;
    job.seed = d.seed;
    job.width = d.landscape ? PREVIEW_LONG : PREVIEW_SHORT;
    job.height = d.landscape ? PREVIEW_SHORT : PREVIEW_LONG;
    job.kind = static_cast<std::uint32_t>(d.theme);
    job.detail = static_cast<float>(d.detail) / 100.0f;
    job.key = key;
    return job;
}

void apply_preview(AiColoringDialog& d, svg::ColoringPreviewResult result) {
    // Held against the settings as they are now: a render whose settings changed while it ran
    // is dropped, and the next one renders the current ones.
    auto current = svg::current_preview(std::move(result), preview_key(d));
    // An outdated or empty render leaves the preview that is already on screen in place.
    if (!current || current->pixels.empty()) return;
    free_preview(d);
    // Without a GL context (tests, a window not yet there) the preview counts as shown.
    d.preview_texture = ui::new_rgba_texture(current->width, current->height, current->pixels.data());
    d.preview_width = current->width;
    d.preview_height = current->height;
}

void apply_request(main_::App& app, AiResult reply) {
    // Relies on an open dialog, which poll_coloring has checked. Each refusal below returns before
    // the dialog is touched, so an earlier AI page survives a failed request.
    AiColoringDialog& d = *dialogs(app).ai_coloring;
    if (!reply) {
        show_message(app, std::string(uitext::nl("Lukt even niet")), reply.error());
        return;
    }
    std::optional<svg::SvgDoc> page;
    // A reply without "svg", or with something other than a string there, ends up in the same
    // message as a drawing without shapes.
    if (const auto svg = reply->find("svg"); svg != reply->end() && svg->is_string())
        page = svg::parse_svg(svg->get<std::string>());
    if (!page || page->shapes.empty()) {
        show_message(app, std::string(uitext::nl("Lukt even niet")), std::string(NO_GOOD_DRAWING));
        return;
    }
    if (!within_render_bounds(app, *page)) {
        logger::warn("Dabo::ai", "kleurplaat geweigerd: te veel tekenwerk");
        dialogs(app).ai_message = {uitext::nl("Lukt even niet"), std::string(TOO_MUCH_WORK)};
        return;
    }
    // A new object replaces the old one instead of changing it, so a render job still holding the
    // previous page can read on undisturbed.
    d.ai_drawing = std::make_shared<const svg::SvgDoc>(std::move(*page));
    // Two AI pages can share theme, detail, orientation and seed; the raised generation changes
    // the preview key, so the new page is rendered.
    ++d.ai_generation;
    const auto id = reply->find("id");
    d.page_id = id != reply->end() && id->is_string() ? id->get<std::string>() : std::string();
    d.rated = false;
    d.status_line = credit_notice(*reply);
}

void apply_page(main_::App& app, svg::ColoringRenderResult page, bool from_ai) {
    // Four bytes per pixel: an upright A4 page of 2480 × 3508 must hold 34,799,360 bytes. Starting
    // from std::size_t keeps the product from wrapping at 32 bits. On a mismatch the dialog stays
    // open with the error in its status line.
    if (page.pixels.empty() || page.pixels.size() != std::size_t{page.width} * page.height * 4) {
        dialogs(app).ai_coloring->status_line = uitext::nl("Kleurplaat maken mislukt.");
        return;
    }
    // The dialog is gone before the page opens, so an error from opening goes to the tool notice
    // instead of the dialog's status line.
    close_ai_coloring(app);
    if (auto opened = app.open_coloring_page(page.width, page.height, std::move(page.pixels), from_ai); !opened) {
        logger::warn("Dabo::ai", "kleurplaat openen mislukt: " + opened.error());
        app.tool.notice = opened.error();
    }
}

} // namespace

const std::array<ColoringStyle, 7>& coloring_styles() {
    static constexpr std::array<ColoringStyle, 7> STYLES = {{{"schattig", uitext::nl("😊 Schattig")},
                                                             {"kawaii", uitext::nl("🌸 Kawaii")},
                                                             {"realistisch", uitext::nl("🐯 Echt")},
                                                             {"strip", uitext::nl("💥 Strip")},
                                                             {"mandala", uitext::nl("🌀 Mandala")},
                                                             {"zentangle", uitext::nl("〰 Patronen")},
                                                             {"glas", uitext::nl("💠 Glas-in-lood")}}};
    return STYLES;
}

AiColoringDialog AiColoringDialog::new_() {
    AiColoringDialog d;
    d.style = "schattig";
    // A stored style counts only if its key is still in the list; otherwise "schattig" stays.
    if (const auto stored = store::get("ai_style"); stored.is_string()) {
        const std::string key = stored.get<std::string>();
        for (const ColoringStyle& s : coloring_styles())
            if (s.key == key) d.style = key;
    }
    d.seed = new_seed();
    return d;
}

std::pair<std::uint32_t, std::uint32_t> page_size(std::uint32_t long_side, bool landscape) {
    // Cuts the short side down instead of rounding: 3508 / 1.4142135 is 2480.5 and gives 2480. A
    // long side of 0 gives 0 × 0.
    const double short_side = std::trunc(static_cast<double>(long_side) / static_cast<double>(1.4142135f));
    const auto s = static_cast<std::uint32_t>(
        std::clamp(short_side, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    return landscape ? std::pair{long_side, s} : std::pair{s, long_side};
}

std::uint32_t page_long_side(const main_::App& app) {
    if (!app.engine) return A4_LONG_SIDE;
    return std::min(app.engine->max_canvas_size(), A4_LONG_SIDE);
}

std::uint64_t preview_key(const AiColoringDialog& d) {
    // Theme, detail and orientation are shifted to bits 56, 48 and 40 and mixed with the seed by
    // XOR. Every setting that alters the picture must take part here, or a change to it would
    // start no new preview and an outdated render would be accepted.
    std::uint64_t key = (d.theme << 56) ^ (std::uint64_t{d.detail} << 48) ^ (std::uint64_t{d.landscape} << 40) ^ d.seed;
    if (d.ai_drawing) key ^= (d.ai_generation << 20) | 0xA1A1u;
    return key;
}

// Takes the same page, seed, theme and detail as preview_request, so the print shows what the
// preview showed. A setting added to one belongs in the other too.
svg::ColoringRenderJob AiColoringDialog::render_request(std::uint32_t long_side) const {
    svg::ColoringRenderJob job;
    job.document = ai_drawing;
    job.seed = seed;
    job.kind = static_cast<std::uint32_t>(theme);
    job.detail = static_cast<float>(detail) / 100.0f;
    std::tie(job.width, job.height) = page_size(long_side, landscape);
    return job;
}

void open_ai_coloring(main_::App& app) {
    if (!dialogs(app).ai_coloring) dialogs(app).ai_coloring = AiColoringDialog::new_();
}

void close_ai_coloring(main_::App& app) {
    if (!dialogs(app).ai_coloring) return;
    // Must come before the reset, which would throw away the texture handle without retiring it.
    free_preview(*dialogs(app).ai_coloring);
    dialogs(app).ai_coloring.reset();
}

void request_ai_coloring(main_::App& app, std::string wish) {
    // The lambda owns the wish and receives the App as an argument, because it may run much later,
    // once the consent dialog is answered. The dialog can be closed by then, which
    // start_ai_coloring checks.
    through_consent(app, [wish = std::move(wish)](main_::App& a) { start_ai_coloring(a, wish); });
}

void start_ai_coloring(main_::App& app, std::string wish) {
    auto& dialog = dialogs(app).ai_coloring;
    if (!dialog || dialog->request_job) return;
    // The consent is read again at the send: it may have gone since the wish was handed in.
    if (!has_consent()) {
        request_ai_coloring(app, std::move(wish));
        return;
    }
    // Kept before the wish is moved into the job: "more" repeats it, and a rating or report sends
    // it along.
    dialog->last_prompt = wish;
    dialog->request_job = coloring_job(app.shell.gui.repaint, std::move(wish), dialog->style, dialog->detail,
                                       dialog->landscape);
}

void rate_coloring_page(main_::App& app, std::uint8_t stars) {
    auto& d = dialogs(app).ai_coloring;
    if (!d || d->rated) return;
    // Set even when consent is missing: the stars then count in the dialog but are not sent, and a
    // second rating of the same page is ignored.
    d->rated = true;
    d->stars_given = stars;
    // The rating goes only with the consent that sent the wish.
    if (has_consent()) score_job(d->page_id, stars, d->last_prompt);
}

void coloring_action(main_::App& app, std::string_view action) {
    auto& d = dialogs(app).ai_coloring;
    if (!d) return;
    if (action == "stop") {
        // Dropping the job means that its reply never reaches apply_request; the current page and
        // preview stay.
        d->request_job.reset();
    } else if (action == "more") {
        if (d->request_job) return;
        // With an AI page "more" asks for the same wish again. Without one it only draws a new
        // seed, which changes the preview key and so starts a new preview at the next poll.
        if (d->ai_drawing && !d->last_prompt.empty())
            request_ai_coloring(app, d->last_prompt);
        else
            d->seed = new_seed();
    } else if (action == "ask") {
        d->ask_open = true;
    } else if (action == "use") {
        if (!d->preview_texture || d->request_job || d->page_job) return;
        svg::ColoringRenderJob job = d->render_request(page_long_side(app));
        d->status_line = uitext::nl("Kleurplaat op A4 maken…");
        // Recorded at the start, so that the finished page keeps its origin whatever happens to
        // the dialog's AI page during the render.
        d->page_from_ai = d->ai_drawing != nullptr;
        // The lambda owns its job and does not refer to the dialog, so the dialog may close while
        // the render runs.
        d->page_job = net::spawn_job([job = std::move(job)]() mutable { return job.run(); }, app.shell.gui.repaint);
    } else if (action == "report") {
        open_ai_report(app, "kleurplaat", d->last_prompt, "", d->page_id);
    }
}

void poll_coloring(main_::App& app) {
    auto& d = dialogs(app).ai_coloring;
    if (!d) return;
    if (d->preview_job) {
        if (auto r = d->preview_job->poll()) {
            d->preview_job.reset();
            apply_preview(*d, std::move(*r));
        }
    }
    if (d->request_job) {
        if (auto r = d->request_job->poll()) {
            // The result is already in r, so the job can go first; the dialog then no longer
            // counts as busy while the reply is applied.
            d->request_job.reset();
            apply_request(app, std::move(*r));
        }
    }
    if (d && d->page_job) {
        if (auto r = d->page_job->poll()) {
            // Cleared before apply_page, which on success destroys the dialog and everything in
            // it.
            d->page_job.reset();
            apply_page(app, std::move(*r), d->page_from_ai);
        }
    }
    // d refers to the App's optional itself, so it is empty here once apply_page has closed the
    // dialog.
    if (!d) return;
    // One preview render at a time: settings that change while it runs wait for it, its result
    // is dropped by its key, and only the settings current then are rendered next.
    if (d->preview_job) return;
    const std::uint64_t key = preview_key(*d);
    // The second half starts the first preview even if the key happens to equal the initial value.
    // A render that yielded nothing is not repeated for the same key, as preview_started stays
    // true; that prevents a new attempt every frame.
    if (key != d->preview_key || (!d->preview_texture && !d->preview_started)) {
        d->preview_key = key;
        d->preview_started = true;
        d->preview_job = net::spawn_job([job = preview_request(*d, key)]() mutable { return job.run(); },
                                        app.shell.gui.repaint);
    }
}

} // namespace ai
