// The settings of the touch layout as one column, with the pressure test at the Expert level.
// A change takes effect at once; the UI settings are written when a row changed, the
// preferences by the store itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "i18n.h"
#include "kit.h"
#include "logger.h"
#include "main.h"
#include "menu.h"
#include "store.h"
#include "tablet.h"
#include "uitext.h"

namespace tablet {

namespace {

// Draws the settings column anew on each frame from the live settings, and converts between stored
// values and slider positions. `settings_ui` runs through the rows in order; most edit their field
// directly or through a copy and raise one shared flag, which leads to a single save near the end.
// The layout reset and the hold time save on their own. The pressure test keeps its samples in the
// sheets' state between frames and reads the pen through `pen_reading`. `computer_settings_ui`
// closes the column with its own flag and save.
constexpr float LN_2_5 = 0.91629076f;
// At the limit a whole block of the oldest samples goes at once, so the vector is not shifted for
// every new one.
constexpr std::size_t SAMPLE_LIMIT = 4000, SAMPLES_DROPPED = 1000;
// 200 ms: a pen that has sent nothing for this long counts as gone.
constexpr auto PEN_ACTIVE_FOR = std::chrono::nanoseconds(200'000'000);

// A setting's label and its hint in a left column beside a value chip; true when the chip
// was tapped.
bool label_and_chip(std::string_view label, std::string_view hint, std::string_view chip, float width,
                    bars::Trace* trace) {
    // Keeps 140 points free for the chip: a row of 360 leaves 220 for the texts, which wrap in
    // that column.
    const float left = std::max(1.0f, width - 140.0f);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The group makes label and hint one item, so that the rectangle read after it reaches to the
    // bottom of both.
    ImGui::BeginGroup();
    sheet_text({ui::Family::Proportional, 15.0f}, ui::text_color(), i18n::tr(label), left);
    sheet_text({ui::Family::Proportional, 11.0f}, ui::grey_color(), i18n::tr(hint), left);
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y;
    // The chip is aligned right, so its width must be known before it is drawn. A text of 60
    // points gives 84, and in a row of 360 the chip starts at 276.
    const float chip_w = ui::text_size(ui::medium_font(14.0f), i18n::tr(chip)).x + 24.0f;
    ImGui::SetCursorScreenPos(ImVec2(start.x + width - chip_w, start.y));
    const bool tapped = value_chip(chip);
    note(trace, label);
    // The next row starts below the taller of the two columns. The dummy item after it makes ImGui
    // count the moved cursor in the window's content size.
    ImGui::SetCursorScreenPos(ImVec2(start.x, std::max(bottom, ImGui::GetItemRectMax().y)));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    return tapped;
}

// A switch row, noted in the trace at its switch.
bool traced_toggle(std::string_view title, std::string_view description, bool& on, float width,
                   bars::Trace* trace) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The ID takes begin and end pointers because a `string_view` need not end in a zero byte.
    ImGui::PushID(title.data(), title.data() + title.size());
    const bool changed = ui::toggle_row(title, description, on, width);
    ImGui::PopID();
    // The cursor already stands one item spacing below the row; taking that off gives the row's
    // real bottom edge.
    const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y;
    const float mid = (start.y + bottom) * 0.5f;
    // The traced rectangle is the 44 by 26 area at the right end, centred on the row's height: a
    // row from 100 to 140 gives 107 to 133. The value noted is the one after a tap.
    note(trace, title, true, on,
         ui::Rect{ImVec2(start.x + width - 44.0f, mid - 13.0f), ImVec2(start.x + width, mid + 13.0f)});
    return changed;
}

void grey_label(std::string_view text, float size) {
    sheet_text({ui::Family::Proportional, size}, ui::grey_color(), i18n::tr(text),
               ImGui::GetContentRegionAvail().x);
}

struct Language {
    std::string_view label, code;
};
constexpr Language LANGUAGES[] = {
    {"Automatisch", ""}, {"Nederlands", "nl"}, {"English", "en"}, {"Deutsch", "de"}, {"Français", "fr"}};

// A row of pills that wraps to the next line when the width runs out; the index tapped.
std::optional<std::size_t> pill_row(std::span<const std::string> shown, std::size_t selected, float width,
                                    bars::Trace* trace) {
    std::optional<std::size_t> tapped;
    // The horizontal spacing must equal the 6 points counted in `used`, or the wrapping no longer
    // matches what is drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    float used = 0.0f;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float w = ui::text_size(ui::medium_font(14.0f), i18n::tr(shown[i])).x + 24.0f;
        // With a width of 200 and pills of 90, the second fits (90 + 6 + 90 = 186) and the third
        // would reach 282, so it starts a new line with `used` back at 0. The first pill never
        // asks for `SameLine`, which would put it beside whatever came before the row.
        if (i > 0 && used + 6.0f + w <= width)
            ImGui::SameLine();
        else
            used = 0.0f;
        used += (used > 0.0f ? 6.0f : 0.0f) + w;
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(shown[i], i == selected, false, true, false).clicked) tapped = i;
        note(trace, shown[i], true, i == selected);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    return tapped;
}

void language_choice(main_::App& app, float width, bars::Trace* trace) {
    const store::Json stored = store::get("app_language");
    const std::string code = stored.is_string() ? stored.get<std::string>() : std::string();
    std::vector<std::string> shown;
    // Starts one past the last index: a stored code that matches no entry highlights no pill, and
    // a tap on any pill then counts as a change.
    std::size_t selected = std::size(LANGUAGES);
    for (std::size_t i = 0; i < std::size(LANGUAGES); ++i) {
        // The language names stay as they are in every language.
        shown.push_back(i == 0 ? i18n::tr(LANGUAGES[i].label) : std::string(LANGUAGES[i].label));
        if (LANGUAGES[i].code == code) selected = i;
    }
    const auto tapped = pill_row(shown, selected, width, trace);
    // Tapping the language already chosen does nothing: no reload of the texts and no toast.
    if (!tapped || *tapped == selected) return;
    // The language is set before the app follows it and before the toast, and the repaint is
    // requested last.
    i18n::set_language(LANGUAGES[*tapped].code);
    app.follow_language();
    app.toast("Taal wordt aangepast…");
    app.shell.gui.repaint.request();
}

void shape_hold_choice(main_::App& app, float width, bars::Trace* trace) {
    grey_label("Stilhouden:", 13.0f);
    static constexpr std::string_view WORDS[] = {"Kort", "Normaal", "Lang"};
    std::vector<std::string> shown(std::begin(WORDS), std::end(WORDS));
    // The index of the word is itself the stored value, 0 for "Kort" to 2 for "Lang", so the order
    // of `WORDS` must stay. The row returns nothing to its caller and therefore saves here.
    if (const auto tapped = pill_row(shown, app.tool.shape_hold, width, trace)) {
        app.tool.shape_hold = static_cast<std::uint32_t>(*tapped);
        app.toast(i18n::trf("Vormhulp: %1$s stilhouden", i18n::tr(WORDS[*tapped])));
        app.save_settings(app.shell.docs_root);
    }
}

// The test area with the strokes drawn so far, the pressure bar and the status line.
void pressure_test(main_::App& app, float width, bars::Trace* trace) {
    // A reference into the sheets' state: the strokes outlast the frame, and "Wissen" empties that
    // same vector.
    auto& samples = sheets_state(app).pressure_samples;
    const PenReading pen = pen_reading(app.input.pen, app.now());
    const ui::Response area = ui::kit::sense("##drukproef", ImVec2(width, 110.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(area.rect.min, area.rect.max, ui::straight(ui::opaque(0xF4F0E8)), 10.0f);
    note(trace, "drukproef", true, false, area.rect);
    // `pressed` holds during the whole stroke, while `IsMouseClicked` is true only in the frame
    // where the button goes down; together they mark the start of a stroke.
    const bool starts = area.pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    if (starts) {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        // A sample of NaNs separates two strokes. Without it the end of one would be joined by a
        // line to the start of the next.
        add_pressure_sample(samples, {nan, nan, nan});
    }
    const ImVec2 m = ImGui::GetIO().MousePos;
    if (area.pressed && ImGui::IsMousePosValid(&m)) {
        // Positions are kept as fractions of the area, so the drawing scales along when the column
        // gets another width. The divisor of at least 1 prevents a division by zero, and the clamp
        // keeps a stroke that runs outside on the edge.
        const float x = (m.x - area.rect.min.x) / std::max(area.rect.width(), 1.0f);
        const float y = (m.y - area.rect.min.y) / std::max(area.rect.height(), 1.0f);
        // The response curve is applied when the sample is taken; moving the slider later changes
        // new strokes, not those already drawn.
        add_pressure_sample(samples, {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f),
                                      pressure_response(pen.pressure, app.tool.pressure_gamma)});
    }
    // Thick lines and their round ends would otherwise stick out over the edge of the area.
    dl->PushClipRect(area.rect.min, area.rect.max, true);
    const ImU32 ink = ui::straight(ui::opaque(0x1E1C1A));
    auto at = [&](const std::array<float, 3>& s) {
        return ImVec2(area.rect.min.x + s[0] * area.rect.width(),
                      area.rect.min.y + s[1] * area.rect.height());
    };
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto &a = samples[i - 1], &b = samples[i];
        // A segment needs two real points, so both pairs that touch a separator are skipped.
        if (std::isnan(a[0]) || std::isnan(b[0])) continue;
        // The width follows the mean response of the two ends: 1 point at no pressure, 9 when both
        // are 0.5 and 17 when both are 1. The circle of the same diameter fills the joint between
        // segments.
        const float w = 1.0f + 8.0f * (a[2] + b[2]);
        dl->AddLine(at(a), at(b), ink, w);
        dl->AddCircleFilled(at(b), w * 0.5f, ink);
    }
    dl->PopClipRect();
    if (samples.empty()) {
        const std::string text = ui::kit::drawable(i18n::tr("teken hier"));
        const ui::FontSpec f{ui::Family::Proportional, 14.0f};
        const ImVec2 ts = ui::text_size(f, text);
        const ImVec2 c = area.rect.centre();
        dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                    ui::straight(ui::opaque(0x9A948C)), text.c_str());
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const ui::Response track = ui::kit::sense("##drukbalk", ImVec2(width, 8.0f), false);
    dl->AddRectFilled(track.rect.min, track.rect.max, ui::straight(ui::raised_color()), 4.0f);
    // The bar shows the raw pressure, without the curve, and is empty once the pen counts as gone.
    const float p = pen.active ? std::clamp(pen.pressure, 0.0f, 1.0f) : 0.0f;
    if (p > 0.0f)
        dl->AddRectFilled(track.rect.min, ImVec2(track.rect.min.x + width * p, track.rect.max.y),
                          ui::straight(ui::accent_color()), 4.0f);
    sheet_text({ui::Family::Proportional, 12.5f}, ui::text_color(),
               pen_test_status(app.input.pen, app.input.pen_seen, pen), std::max(1.0f, width - 90.0f));
    ImGui::SameLine();
    // Moves the button by whatever the status text leaves of its column, so it stays put as the
    // text changes length: at a width of 300, a text of 150 gives a shift of 60.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, width - 90.0f - ImGui::GetItemRectSize().x));
    if (ImGui::Button(i18n::tr("Wissen").c_str())) samples.clear();
    note(trace, "Wissen");
    // Keeps frames coming while the pen is active. Without them a pen that goes silent would leave
    // its last reading on the screen, since nothing would check the time limit again.
    if (pen.active) app.shell.gui.repaint.request();
}

} // namespace

// ---- Values

float fill_tolerance_to_slider(float tolerance) {
    return tolerance * 200.0f;
}

float slider_to_fill_tolerance(float position) {
    return std::clamp(position / 200.0f, 0.0f, 0.5f);
}

// Rounds to whole pixels from 0 to 40: 2.4 becomes 2 and 55 becomes 40. The test for above zero
// comes before the cast, so a negative position or NaN gives 0 instead of an undefined conversion.
std::uint32_t slider_to_fill_gap(float position) {
    const float r = std::round(position);
    return r > 0.0f ? static_cast<std::uint32_t>(std::min(r, 40.0f)) : 0;
}

// The inverse of `slider_to_pressure_gamma`, through the logarithm to base 2.5: gamma 1 gives 50,
// 2.5 gives 100 and 0.4 gives 0. Values beyond that stop at the ends, so a stored 3.0 also shows
// as 100.
float pressure_gamma_to_slider(float gamma) {
    // Written as a negation so that NaN is caught along with zero and negative values, for which
    // the logarithm has no usable result.
    if (!(gamma > 0.0f)) return 0.0f;
    return std::clamp(std::log(gamma) / LN_2_5 * 50.0f + 50.0f, 0.0f, 100.0f);
}

// Exponential, so equal steps to either side of the middle are inverse factors: 0 gives 0.4, 50
// gives 1 and 100 gives 2.5. Within the slider's range the clamp does not come into play.
float slider_to_pressure_gamma(float position) {
    return std::clamp(std::pow(2.5f, (position - 50.0f) / 50.0f), 0.3f, 3.0f);
}

std::string fill_gap_label(std::uint32_t gap) {
    return i18n::trf("Kieren dichtmaken: %1$s", gap == 0 ? i18n::tr("uit") : std::to_string(gap) + " px");
}

// Any value not listed reads as "Gum", just like "erase"; `next_pen_button` goes on from such a
// value in the same way.
std::string_view pen_button_label(std::string_view value) {
    if (value == "pick") return "Pipet";
    if (value == "menu") return "Snelmenu";
    if (value == "none") return uitext::nl("Niets");
    return "Gum";
}

// The cycle is erase, pick, menu, none and back to erase. An unknown value moves to "pick", the
// step after the label it was shown with.
std::string_view next_pen_button(std::string_view value) {
    if (value == "erase") return "pick";
    if (value == "pick") return "menu";
    if (value == "menu") return "none";
    if (value == "none") return "erase";
    return "pick";
}

// Must test the same fields and values as `reset_bar_layout` sets; a difference would leave the
// reset button standing after a reset.
bool bar_layout_is_default(const ui::UiSettings& s) {
    return s.nav_corner == 0 && s.tools_corner == 1 && !s.sidebar_y && s.nav_shift[0] == 0.0f &&
           s.nav_shift[1] == 0.0f && s.tools_shift[0] == 0.0f && s.tools_shift[1] == 0.0f;
}

void reset_bar_layout(ui::UiSettings& s) {
    s.nav_corner = 0;
    s.tools_corner = 1;
    s.sidebar_y.reset();
    s.nav_shift = {0.0f, 0.0f};
    s.tools_shift = {0.0f, 0.0f};
}

// True for levels 1 to 3; 0 and 4 hide the row. The pressure section below asks for exactly 3.
bool finger_speed_shown() {
    const int level = store::level();
    return level != 0 && level < 4;
}

bool pressure_section_shown() {
    return store::level() == 3;
}

PenReading pen_reading(const main_::PenDiagnostics& pen, std::chrono::steady_clock::time_point now) {
    PenReading r;
    r.active = pen.at && now - *pen.at < PEN_ACTIVE_FOR;
    if (r.active) {
        // A hovering pen is active too, but its pressure is reported as 0; the tilt is passed on
        // in both cases.
        r.pressure = pen.in_contact ? pen.pressure : 0.0f;
        r.tilt = pen.tilt_degrees;
    }
    return r;
}

float pressure_response(float pressure, float gamma) {
    return std::pow(std::clamp(pressure, 0.0f, 1.0f), std::clamp(gamma, 0.2f, 5.0f));
}

// With 4000 samples present, the new one makes 4001 and the oldest 1000 go, which leaves 3001. The
// cut ignores stroke boundaries, so the oldest stroke left may lose its beginning.
void add_pressure_sample(std::vector<std::array<float, 3>>& samples, std::array<float, 3> sample) {
    const bool full = samples.size() >= SAMPLE_LIMIT;
    samples.push_back(sample);
    if (full) samples.erase(samples.begin(), samples.begin() + SAMPLES_DROPPED);
}

std::string pen_test_status(const main_::PenDiagnostics& pen, bool pen_seen, const PenReading& reading) {
    char pressure[32], tilt[32];
    std::snprintf(pressure, sizeof pressure, "%.2f", static_cast<double>(reading.pressure));
    std::snprintf(tilt, sizeof tilt, "%.0f", static_cast<double>(reading.tilt));
    // Three cases: an active pen shows its source, one seen earlier but silent now is called off
    // the screen, and otherwise no pen has been seen. The eraser end is named only for an active
    // pen.
    const std::string state = reading.active ? pen.source
                              : pen_seen     ? i18n::tr("pen (niet op het scherm)")
                                             : i18n::tr("nog geen pen gezien");
    const std::string eraser = reading.active && pen.eraser ? i18n::tr(" · gumkant") : std::string();
    return i18n::trf("Druk %1$s · kanteling %2$s° · %3$s%4$s", pressure, tilt, state, eraser);
}

// ---- The column

void settings_ui(main_::App& app, float width, bars::Trace* trace) {
    ui::UiSettings& s = app.tool;
    bool changed = false;
    // Collects the change in the shared flag and also returns it, for rows that have more to do
    // than set their field.
    auto toggle = [&](std::string_view title, std::string_view description, bool& field) {
        const bool c = traced_toggle(title, description, field, width, trace);
        changed |= c;
        return c;
    };
    // A labelled slider from 0 to `max`, traced as `key`; letting it go saves the settings.
    auto slider_row = [&](std::string_view label, std::string_view key, std::string_view hint,
                          float& position, float max) {
        settings_label(label);
        settings_hint(hint);
        // The ID comes from the fixed key and not from the label. The gap slider's label contains
        // its value, and an ID that changed with it would make ImGui lose the drag halfway.
        ImGui::PushID(key.data(), key.data() + key.size());
        const ui::SliderResult r = ui::slider(position, 0.0f, max, width);
        ImGui::PopID();
        note(trace, key);
        // Two signals: `changed` makes the caller write the setting at each move, so the effect
        // shows during the drag, while `finished` triggers the save once at release.
        changed |= r.finished;
        return r.changed;
    };

    if (label_and_chip("Niveau", "Hoeveel knoppen en menu's je ziet; er gaat niets verloren",
                       i18n::tr_static(store::level_name()), width, trace))
        app.tool.menus.level_dialog = true;

    menu::sheet_heading("AANRAKEN");
    // Edited through a copy, so that `finger_draw_set` is raised only by a tap on this switch and
    // records that the user chose the value.
    bool finger = s.finger_draw;
    if (toggle("Tekenen met vinger", "Uit: vinger alleen voor gebaren", finger)) {
        s.finger_draw = finger;
        s.finger_draw_set = true;
    }
    toggle("Zijbalk rechts", "Voor linkshandig tekenen", s.sidebar_right);
    if (finger_speed_shown())
        toggle("Vinger: snelheid = dikte", "Snel trekken geeft een dunnere lijn (bootst pendruk na)",
               s.finger_speed);

    menu::sheet_heading("PEN EN VASTHOUDEN");
    toggle("Pen-cursor tonen", "Cirkel als de pen boven het scherm zweeft", s.outline);

    menu::sheet_heading("VULLEN");
    float tolerance = fill_tolerance_to_slider(s.fill_tolerance);
    if (slider_row("Vullen: gevoeligheid", "Vullen: gevoeligheid",
                   "Links: alleen precies dezelfde kleur · rechts: ook vergelijkbare kleuren", tolerance,
                   100.0f))
        s.fill_tolerance = slider_to_fill_tolerance(tolerance);
    // The position is taken from the whole number stored, so the handle moves in steps: dragged to
    // 7.3, the setting becomes 7 and the next frame draws it there.
    float gap = static_cast<float>(s.fill_gap);
    if (slider_row(fill_gap_label(s.fill_gap), "Kieren dichtmaken: %1$s",
                   "Vullen loopt niet weg door een kiertje in je lijnen (tot zo breed)", gap, 40.0f))
        s.fill_gap = slider_to_fill_gap(gap);
    toggle("Vullen kijkt naar alle lagen", "Uit: alleen de actieve laag bepaalt de grenzen",
           s.fill_all_layers);
    toggle("Binnen de lijnen blijven",
           "Met een referentielaag (bijv. na 🖍 Inkleuren): het penseel blijft in het vlak waar je begint",
           s.inside_lines);

    menu::sheet_heading("WEERGAVE EN UPDATES");
    if (!bar_layout_is_default(s)) {
        constexpr std::string_view reset = uitext::nl("Indeling terugzetten (balken in de standaardhoeken)");
        const bool clicked = ui::pill_button(reset, false, false, true, false).clicked;
        note(trace, reset);
        // The row is drawn only while the layout differs, so after the reset it is gone in the
        // next frame.
        if (clicked) {
            reset_bar_layout(s);
            app.save_settings(app.shell.docs_root);
            app.toast("Indeling teruggezet");
        }
    }
    bool dark = s.dark_ui;
    if (toggle("Donker uiterlijk", "Donkere knoppen en panelen (fijn in het donker)", dark)) {
        s.dark_ui = dark;
        // The new look is left as a request in the sheets' state, beside the setting that gets
        // saved.
        sheets_state(app).dark_request = dark;
    }
    // Remembered before the label, so the anchor covers the label and the pills down to the last
    // line.
    const ImVec2 language_top = ImGui::GetCursorScreenPos();
    grey_label("Taal", 13.0f);
    language_choice(app, width, trace);
    ui::demo_anchor("taal",
                    ui::Rect{language_top, ImVec2(language_top.x + width, ImGui::GetItemRectMax().y)});

    menu::sheet_heading("TEKENHULP");
    toggle(
        "Vormhulp",
        "Pen even stilhouden aan het eind: lijn, boog of ovaal wordt netjes. Kronkels blijven zoals ze zijn; "
        "verder bewegen zet het terug.",
        s.shape_assist);
    shape_hold_choice(app, width, trace);
    toggle("🔁 Herhaling afmaken aanbieden",
           "Teken je iets drie keer op een rij, dan vraagt Brimlet \"Zal ik het afmaken?\"", s.repeat_offer);

    menu::sheet_heading("PENKNOP EN SNELMENU");
    if (label_and_chip("Penknop", "Wat de knop op je pen doet: gum, pipet of het snelmenu",
                       pen_button_label(s.pen_button), width, trace)) {
        s.pen_button = std::string(next_pen_button(s.pen_button));
        changed = true;
    }
    toggle("Snelmenu-knop in de zijbalk",
           "◎ opent zes acties in een rondje (rechtsklik op een knop = andere actie)", s.quick_button);

    // The section is left out as a whole at other levels; the stored gamma stays unchanged then.
    if (pressure_section_shown()) {
        menu::sheet_heading("DRUK");
        float position = pressure_gamma_to_slider(s.pressure_gamma);
        if (slider_row("Drukgevoeligheid", "Drukgevoeligheid",
                       "Links: licht drukken geeft al volle lijn · rechts: meer kracht nodig", position,
                       100.0f))
            s.pressure_gamma = slider_to_pressure_gamma(position);
        sheet_text(
            {ui::Family::Proportional, 12.5f}, ui::grey_color(),
            i18n::tr("Drukproef: teken hieronder met je pen. Lichter drukken moet een dunnere lijn geven."),
            width);
        pressure_test(app, width, trace);
    }
    // One save for all rows above, after the last of them has written its field. The rows that
    // follow keep their own flag.
    if (changed) app.save_settings(app.shell.docs_root);
    computer_settings_ui(app, width, trace);
}

void computer_settings_ui(main_::App& app, float width, bars::Trace* trace) {
    ui::UiSettings& s = app.tool;
    menu::sheet_heading("OP DE COMPUTER");
    // The switch works on a copy and only queues the action; `fullscreen_chosen` is not written
    // here, and this row does not raise the save flag.
    bool full = s.fullscreen_chosen;
    if (traced_toggle("Volledig scherm (F11)", "Zoals op de tablet: Brimlet gebruikt het hele scherm", full,
                      width, trace))
        app.queue_action(main_::Action::SetFullScreen{full});
    bool changed =
        traced_toggle("Time-lapse opnemen", "Je tekening versneld als filmpje", s.timelapse, width, trace);
    bool classic = s.classic_ui;
    if (traced_toggle("Klassieke indeling", "Menubalk en vaste panelen (terug via Hulp › Tablet-indeling)",
                      classic, width, trace)) {
        s.classic_ui = classic;
        // The sheet is asked to close along with the switch of layout, and the choice is still
        // saved below in the same frame.
        app.tool.sheet.close_request = true;
        changed = true;
    }
    if (changed) app.save_settings(app.shell.docs_root);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const std::string log = (app.shell.docs_root / logger::LOG_FILE).string();
    sheet_text({ui::Family::Proportional, 11.0f}, ui::grey_color(), i18n::trf("Logbestand: %1$s", log),
               width);
}

} // namespace tablet
