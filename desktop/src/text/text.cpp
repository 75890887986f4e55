// Text layer settings and their JSON form, the text layer's name, and the text tool's actions
// on the App: opening the tool, placing or updating a text layer, installing a font.
#include "text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "i18n.h"
#include "jsonread.h"
#include "main.h"
#include "utf8.h"

namespace text {

namespace {

using Json = nlohmann::json;

// A parsed non-negative integer is stored as unsigned, while a value built in code can be a signed
// one, so both kinds are accepted. 3 gives 3; -1, 2.0 and "3" give nothing, and the caller picks
// the fallback.
std::optional<std::uint64_t> uint64_of(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// Points into `o`, so the result is valid only while `o` lives and stays unchanged. A missing key
// gives null, which lets the callers test and use it in one `if`.
const Json* key(const Json& o, const char* name) {
    const auto it = o.find(name);
    return it == o.end() ? nullptr : &*it;
}

// The largest JSON a layer keeps whole (the engine cuts a layer's text there).
constexpr std::size_t LAYER_TEXT_LIMIT = 20000;

// Counts decoded characters, not bytes: "één" is 3 here although it takes 5 bytes. The loop relies
// on `decode` reporting a size of at least 1.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += utf8::decode(s, i).size)
        ++n;
    return n;
}

} // namespace

std::string spec_to_json(const TextSpec& s) {
    Json o = Json::object();
    o["t"] = s.text;
    o["f"] = s.font;
    o["b"] = s.bold;
    o["a"] = s.align;
    // JSON has no NaN or infinity. A null is no number to `spec_from_json`, which then keeps 48.
    if (std::isfinite(s.size))
        o["s"] = static_cast<double>(s.size);
    else
        o["s"] = nullptr;
    // Written as a signed 32-bit number: opaque black 0xFF000000 becomes -16777216.
    // `spec_from_json` turns it back by keeping the low 32 bits.
    o["c"] = static_cast<std::int32_t>(s.colour);
    o["h"] = s.height;
    // Keys in byte order, compact; text that is not UTF-8 is written with replacement marks.
    return o.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only a string under "t" is required. Any other key that is missing or has the wrong type falls
// back to its default, so the rest of the settings still load.
std::optional<TextSpec> spec_from_json(std::string_view json) {
    // The `false` turns exceptions off: malformed input yields a discarded value, tested on the
    // next line.
    const Json o = Json::parse(json, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return std::nullopt;
    const Json* t = key(o, "t");
    if (!t || !t->is_string()) return std::nullopt;
    TextSpec s;
    s.text = t->get<std::string>();
    if (const Json* v = key(o, "f")) s.font = uint64_of(*v).value_or(0);
    if (const Json* v = key(o, "b"); v && v->is_boolean()) s.bold = v->get<bool>();
    // The minimum is taken in 64 bits before narrowing, so 4294967296 becomes 2 and does not wrap
    // to 0. A negative or fractional value gives 1, centred.
    if (const Json* v = key(o, "a"))
        s.align = static_cast<std::uint32_t>(std::min<std::uint64_t>(uint64_of(*v).value_or(1), 2));
    s.size = 48.0f;
    if (const Json* v = key(o, "s"); v && v->is_number()) {
        // Tested as a double and again as a float: 1e300 is finite only as a double, and 1e-60
        // turns into 0 as a float. Both leave the size at 48.
        const double d = v->get<double>();
        if (std::isfinite(d) && d > 0.0 && std::isfinite(static_cast<float>(d)) &&
            static_cast<float>(d) > 0.0f)
            s.size = static_cast<float>(d);
    }
    s.colour = 0xFF000000u;
    // Going through unsigned 64 bits keeps the low 32 bits, so -16777216 gives 0xFF000000 again.
    if (const Json* v = key(o, "c"))
        if (const auto c = jsonread::int64_of(*v))
            s.colour = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*c));
    // Without this key the height stays 0, which `place_text` takes as no earlier render to
    // compare with.
    if (const Json* v = key(o, "h"))
        if (const auto h = jsonread::int64_of(*v))
            s.height = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*h)));
    return s;
}

std::string text_layer_name(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    // The carriage return goes only when a newline followed it, that is when the line is shorter
    // than the text. One at the very end of a text without newline stays.
    if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t end = 0;
    // Steps by whole characters, so a multi-byte character is never cut: of 30 times "é" the first
    // 48 bytes remain.
    for (int n = 0; n < 24 && end < line.size(); ++n)
        end += utf8::decode(line, end).size;
    return i18n::trf("Tekst: %1$s", line.substr(0, end));
}

std::uint32_t color_to_argb(float red, float green, float blue) {
    const auto channel = [](float v) {
        // NaN counts as 0.
        const float c = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        // Adding 0.5 before truncating rounds to nearest: 0.5 gives 128 and 1.0 gives 255, so (1,
        // 0.5, 0) becomes 0xFFFF8000.
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
    };
    return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// ---- The text tool's actions

void open_text_tool(main_::App& app, std::uint32_t mode, std::uint32_t layer_id) {
    if (!app.open_doc()) return;
    const DocMeta& meta = app.open_doc()->meta;
    auto fonts = std::make_shared<const std::vector<FontEntry>>(available_fonts(app.shell.docs_root));
    std::optional<TextSpec> stored;
    if (mode == 1)
        if (const auto li = meta.layer_index(layer_id); li && meta.layers[*li].text)
            stored = spec_from_json(*meta.layers[*li].text);
    auto& tool = app.tool.bars.text_tool;
    // The stored settings decide here, not `mode`: an unknown layer, one without text or one whose
    // JSON does not read back opens the tool for a new text.
    if (stored)
        tool = ui::edit_text_tool(*stored, layer_id, std::move(fonts));
    else
        tool = ui::new_text_tool(meta.width, meta.height, app.tool.colour, std::move(fonts));
}

std::expected<void, std::string> install_font(main_::App& app, const std::filesystem::path& path) {
    auto installed = install_font_file(app.shell.docs_root, path);
    if (!installed) return std::unexpected(i18n::trf("Lettertype inladen lukt niet: %1$s", installed.error()));
    if (auto& tool = app.tool.bars.text_tool) {
        auto fonts = std::make_shared<const std::vector<FontEntry>>(available_fonts(app.shell.docs_root));
        const auto found = std::find_if(fonts->begin(), fonts->end(),
                                        [&](const FontEntry& e) { return e.name == *installed; });
        // The index must be computed before the list moves into the tool on the next line, which
        // leaves `fonts` null.
        if (found != fonts->end()) tool->font = static_cast<std::size_t>(found - fonts->begin());
        tool->fonts = std::move(fonts);
    }
    app.toast(i18n::trf("Lettertype %1$s ingeladen: kies het bij Tekst", *installed));
    return {};
}

std::expected<void, std::string> place_text(main_::App& app, TextSpec spec,
                                            const std::optional<TextSpec>& previous, std::uint32_t mode,
                                            std::uint32_t layer_id) {
    if (!app.open_doc()) return std::unexpected("geen tekening");
    if (app.tool.active_tool >= tools::Tool::Transform)
        app.execute(main_::Action::Tool{tools::ToolAction::Apply{}});
    ::Engine& engine = *app.engine;
    const std::uint32_t width = engine.drawing.doc->meta.width, height = engine.drawing.doc->meta.height;
    const std::vector<FontEntry> fonts = available_fonts(app.shell.docs_root);
    // The incoming height is ignored; the real one is measured from the layer after rendering.
    spec.height = 0;
    // The layer keeps only the start of a longer string, which would no longer read back.
    if (characters(spec_to_json(spec)) > LAYER_TEXT_LIMIT)
        return std::unexpected(i18n::tr("Deze tekst is te lang"));

    // The canvas centre serves a new text, and also an existing layer that has no content to
    // measure.
    float cx = static_cast<float>(width) * 0.5f, cy = static_cast<float>(height) * 0.5f;
    // 0 stands for missing or empty bounds.
    const auto height_of = [&](std::uint32_t id) -> std::int32_t {
        const auto b = engine.layer_bounds(id);
        return b && b->x0 < b->x1 && b->y0 < b->y1 ? b->y1 - b->y0 : 0;
    };
    if (mode == 1) {
        // Rendering around the middle of the current content keeps a text where the user moved it.
        if (const auto b = engine.layer_bounds(layer_id); b && b->x0 < b->x1 && b->y0 < b->y1) {
            cx = (static_cast<float>(b->x0) + static_cast<float>(b->x1)) * 0.5f;
            cy = (static_cast<float>(b->y0) + static_cast<float>(b->y1)) * 0.5f;
        }
        // A text the user scaled with the transform tool keeps its size on the canvas.
        if (previous && previous->height >= 1 && previous->size == spec.size) {
            // With a stored height of 100 and a layer now 150 high the ratio is 1.5, so size 48
            // becomes 72. Differences up to 5% count as unscaled, and a ratio outside 0.1 to 10,
            // such as the 0 of an empty layer, is ignored. A size changed in the tool skips this
            // and is used as chosen.
            const float ratio =
                static_cast<float>(height_of(layer_id)) / static_cast<float>(previous->height);
            if (ratio >= 0.1f && ratio <= 10.0f && std::abs(ratio - 1.0f) > 0.05f)
                spec.size = std::clamp(spec.size * ratio, 8.0f, 1200.0f);
        }
    }
    const std::vector<std::uint8_t> pixels =
        render_text(spec, fonts, width, height, cx, cy, 0.9f * static_cast<float>(width));
    if (mode == 1) {
        if (!engine.set_layer_rgba(layer_id, pixels))
            return std::unexpected("Tekst bijwerken lukt niet (laag vergrendeld?)");
        // Measured after the new pixels are in, since this height is the reference for the ratio
        // at the next update.
        spec.height = height_of(layer_id);
        engine.set_layer_text(layer_id, spec_to_json(spec));
        engine.set_layer_props(layer_id, text_layer_name(spec.text), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, true);
        engine.drawing.doc->recomposite = true;
        app.toast("Tekst bijgewerkt");
        return {};
    }
    // The transform that opens next takes the selection when there is one; the new text is
    // what it should move, so the selection goes, in the same undo step as the text.
    engine.begin_undo_group();
    const auto added = engine.add_image_layer(pixels, text_layer_name(spec.text));
    if (added) engine.deselect();
    // Runs before the error return below, so the group is closed whether or not the layer was
    // added.
    engine.end_undo_group();
    if (!added) return std::unexpected(i18n::trf("Tekst plaatsen lukt niet (%1$s)", added.error()));
    spec.height = height_of(*added);
    engine.set_layer_text(*added, spec_to_json(spec));
    engine.drawing.doc->recomposite = true;
    app.toast("Tekst geplaatst · verschuif, draai of schaal hem nu (Enter = klaar)");
    app.queue_action(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Transform}});
    return {};
}

} // namespace text
