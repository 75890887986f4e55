// The export actions: the open drawing into files the user places.
#include "docs.h"
#include "export.h"
#include "i18n.h"
#include "image.h"
#include "io.h"
#include "layers.h"
#include "logger.h"
#include "main.h"
#include "utf8.h"

namespace main_ {

namespace fs = std::filesystem;

namespace {

using Result = std::expected<void, std::string>;

// Shared by the JPG export and by each page of a PDF, so a change here affects both.
constexpr int JPEG_QUALITY = 92;
// The cutter's trace: grid cells along the longer side and the alpha that counts as cut.
constexpr std::uint32_t CUTTER_CELLS = 1600;
constexpr std::uint8_t CUTTER_ALPHA = 100;

// The layers an export shows one by one: visible, not masks, bottom first, with their names.
std::vector<std::pair<std::uint32_t, std::string>> export_layers(const Engine& e) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    if (!e.drawing.doc) return out;
    // The order of meta.layers is kept, and callers number the layers by their place in this list,
    // so hidden layers and masks take no number.
    for (const LayerMeta& l : e.drawing.doc->meta.layers)
        if (l.visible && !l.mask) out.emplace_back(l.id, l.name);
    return out;
}

std::string drawing_name(const Engine& e) {
    return e.drawing.doc ? e.drawing.doc->meta.name : std::string();
}

} // namespace

// The picture makes a round trip through PNG: the engine encodes all layers, and the result is
// decoded to RGBA again for the JPEG encoder. Errors come back bare; the JPG and PDF exports put
// their own "Exporteren mislukt" text in front.
std::expected<RgbaImage, std::string> App::flatten_for_export() {
    if (!engine) return std::unexpected("geen tekening");
    auto png = engine->export_png_all_layers();
    if (!png) return std::unexpected(png.error());
    return io::decode_png_rgba(*png);
}

namespace {

// Asks where, then writes; none when the user cancelled the dialog.
std::expected<std::optional<fs::path>, std::string> place(const App& app, std::string_view name,
                                                          std::string_view extension,
                                                          std::span<const std::uint8_t> bytes) {
    // There are three outcomes, so callers test twice: an error means that writing failed, a value
    // holding an empty optional means that the user cancelled, and a value holding a path means
    // that the file was written.
    const auto path = export_::pick_save_path(app.shell.docs_root, name, extension);
    if (!path) return std::optional<fs::path>();
    if (auto written = export_::save_export(*path, bytes); !written) return std::unexpected(written.error());
    return path;
}

// One export a kind of action; a cancelled dialog ends it without a word.
struct Exporter {
    // Both references are borrowed: run_export builds the Exporter for a single visit, after
    // checking that the engine exists.
    App& app;
    Engine& e;

    Result operator()(const Action::ExportPng&) const {
        // The picture is encoded before the dialog opens, so a failure is reported without first
        // asking for a place.
        auto png = e.export_png_all_layers();
        if (!png) return std::unexpected(i18n::trf("Exporteren mislukt: %1$s", png.error()));
        auto path = place(app, drawing_name(e), "png", *png);
        if (!path) return std::unexpected(path.error());
        if (!*path) return {};
        logger::info(TARGET, "geëxporteerd: " + (*path)->string());
        app.toast(i18n::trf("Geëxporteerd: %1$s", (*path)->string()));
        return {};
    }

    // The place is asked first: the file is written as the engine makes it.
    Result operator()(const Action::ExportPsd&) const {
        const auto path = export_::pick_save_path(app.shell.docs_root, drawing_name(e), "psd");
        if (!path) return {};
        if (auto written = export_::save_psd(e, *path); !written) return std::unexpected(written.error());
        logger::info(TARGET, "PSD geëxporteerd: " + path->string());
        app.toast(i18n::trf("PSD (met lagen) geëxporteerd: %1$s", path->string()));
        return {};
    }

    Result operator()(const Action::ExportJpg&) const {
        auto flat = app.flatten_for_export();
        if (!flat) return std::unexpected(i18n::trf("Exporteren mislukt: %1$s", flat.error()));
        auto jpeg = image::encode_jpeg(flat->width, flat->height, flat->pixels, JPEG_QUALITY);
        if (!jpeg) return std::unexpected(jpeg.error());
        auto path = place(app, drawing_name(e), "jpg", *jpeg);
        if (!path) return std::unexpected(path.error());
        if (!*path) return {};
        logger::info("Dabo::export", "JPG geëxporteerd: " + (*path)->string());
        app.toast(i18n::trf("JPG bewaard: %1$s", (*path)->string()));
        return {};
    }

    Result operator()(const Action::ExportPdf& pdf) const {
        auto flat = app.flatten_for_export();
        if (!flat) return std::unexpected(i18n::trf("Exporteren mislukt: %1$s", flat.error()));
        std::vector<export_::PdfPage> pages;
        auto jpeg = image::encode_jpeg(flat->width, flat->height, flat->pixels, JPEG_QUALITY);
        if (!jpeg) return std::unexpected(jpeg.error());
        // The first page is the whole flattened drawing, without a caption, also when a page per
        // layer follows.
        pages.push_back({std::move(*jpeg), std::nullopt, flat->width, flat->height});
        if (pdf.page_per_layer) {
            std::size_t n = 0;
            for (const auto& [id, name] : export_layers(e)) {
                // Counted before the layer is read, so a skipped layer leaves a gap in the
                // captions. With three layers of which the second can't be read, the captions say
                // Laag 1 and Laag 3, and pages holds three entries with the flattened page.
                ++n;
                // A layer that cannot be read back is left out; the count says what was written.
                auto png = e.layer_png(id);
                if (!png) continue;
                auto pixels = io::decode_png_rgba(*png);
                if (!pixels) continue;
                auto page = image::encode_jpeg(pixels->width, pixels->height, pixels->pixels, JPEG_QUALITY);
                // Unlike a layer that can't be read, a page that can't be encoded ends the export,
                // before any file is written.
                if (!page) return std::unexpected(page.error());
                pages.push_back(
                    {std::move(*page), i18n::trf("Laag %1$s: %2$s", n, layers::shown_layer_name(name)), pixels->width,
                     pixels->height});
            }
        }
        // The PDF is built in memory from all the pages, so nothing reaches the disk until place
        // has a path.
        const std::vector<std::uint8_t> bytes = export_::write_pdf(pages);
        const std::string name = pdf.page_per_layer ? i18n::trf("%1$s-lagen", drawing_name(e)) : drawing_name(e);
        auto path = place(app, name, "pdf", bytes);
        if (!path) return std::unexpected(path.error());
        if (!*path) return {};
        app.toast(i18n::trn(pages.size(), "PDF bewaard (%1$s pagina): %2$s", "PDF bewaard (%1$s pagina's): %2$s",
                            pages.size(), (*path)->string()));
        return {};
    }

    Result operator()(const Action::ExportLayerPngs&) const {
        const fs::path start = app.shell.docs_root / "Export";
        std::error_code ignored;
        // This folder is only where the dialog starts, so failing to make it doesn't stop the
        // export. The chosen folder is needed, and an error there does.
        fs::create_directories(start, ignored);
        const auto chosen = docs::pick_folder("Map voor de lagen kiezen", start);
        if (!chosen) return {};
        std::error_code ec;
        // A folder that exists already is no error here; ec is set only when the folder can't be
        // made.
        fs::create_directories(*chosen, ec);
        if (ec) return std::unexpected(ec.message());
        const auto layers = export_layers(e);
        if (layers.empty()) return std::unexpected("Geen zichtbare lagen");
        const std::string stem = docs::export_file_stem(drawing_name(e));
        std::size_t n = 0;
        for (const auto& [id, name] : layers) {
            // Counting starts at 1, and the number keeps layers with the same name apart: with the
            // stem Boom, two layers called Lijn become Boom-1-Lijn.png and Boom-2-Lijn.png.
            ++n;
            auto png = e.layer_png(id);
            // One failing layer ends the export here, where the PDF would skip it. Files written
            // for earlier layers stay in the folder.
            if (!png) return std::unexpected(png.error());
            const fs::path file = *chosen / (stem + "-" + std::to_string(n) + "-" +
                                             export_::sanitize_stem(utf8::first_chars(name, 30)) + ".png");
            if (auto written = export_::save_export(file, *png); !written) return std::unexpected(written.error());
        }
        app.toast(i18n::trn(n, "%1$s laag bewaard in %2$s", "%1$s lagen bewaard in %2$s", n, chosen->string()));
        show_in_explorer(*chosen);
        return {};
    }

    // The cutter's outline of the active layer.
    Result operator()(const Action::ExportCutterSvg&) const {
        if (!e.drawing.doc) return std::unexpected("geen tekening");
        const auto pixels = e.read_layer_rgba(e.drawing.doc->meta.active_layer);
        // An empty result is answered with a request to wait until drawing is done, not with the
        // message for an empty layer, which comes from the trace below.
        if (!pixels) return std::unexpected("Even wachten tot je klaar bent met tekenen");
        const auto svg = export_::write_cutter_svg(*pixels, e.drawing.doc->meta.width, e.drawing.doc->meta.height,
                                                   CUTTER_CELLS, CUTTER_ALPHA);
        if (!svg) return std::unexpected("Er staat niets op deze laag");
        // A view of the text's own memory, not a copy: svg must stay alive and unchanged until
        // place has written it.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size());
        auto path = place(app, i18n::trf("%1$s-snijden", drawing_name(e)), "svg", bytes);
        if (!path) return std::unexpected(path.error());
        if (!*path) return {};
        app.toast(i18n::trf("SVG voor de snijplotter bewaard: %1$s", (*path)->string()));
        return {};
    }

    // Every other action is no export.
    template <class Other> Result operator()(const Other&) const { return {}; }
};

} // namespace

std::expected<void, std::string> App::run_export(const Action& action) {
    // Needed before the visit, which dereferences engine for the Exporter.
    if (!engine) return std::unexpected("geen tekening");
    // Every export but the plain PNG takes in an edit that is still open.
    if (!std::holds_alternative<Action::ExportPng>(action.kind)) apply_open_edit();
    // The overload for the exact kind wins over the template, which lets the visit compile for
    // every other kind and returns success without doing anything. The open edit has to be applied
    // before this, because the exporters read the layers straight from the engine.
    return std::visit(Exporter{*this, *engine}, action.kind);
}

} // namespace main_
