// Pictures into the drawing: a picture file becomes a new layer, enlarged first when the user
// takes the sharp-upscale offer.
#include <cmath>
#include <cstdio>

#include "geom.h"
#include "i18n.h"
#include "image.h"
#include "main.h"
#include "upscale.h"
#include "utf8.h"

namespace main_ {

namespace fs = std::filesystem;

namespace {

// A picture this many times smaller than the canvas (in both directions) is offered the sharp
// upscale; the offer enlarges at most this much.
constexpr float OFFER_FACTOR = 2.0f;
constexpr float MAX_FACTOR = 8.0f;
constexpr std::size_t LAYER_NAME_CHARACTERS = 30;

// The enlarged side: truncated, saturating, at most the canvas side and at least 1.
std::uint32_t enlarged_side(std::uint32_t side, float factor, std::uint32_t limit) {
    const auto scaled = geom::sat_cast<std::uint32_t>(static_cast<double>(side) * factor);
    return std::max<std::uint32_t>(1, std::min(scaled, limit));
}

// "2,0", "3,5": one decimal with a decimal comma.
std::string factor_text(float factor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(factor));
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string layer_name_of(const fs::path& path) {
    const std::string stem = path.stem().string();
    if (path.filename().empty() || stem.empty()) return "Afbeelding";
    std::size_t end = 0;
    for (std::size_t n = 0; n < LAYER_NAME_CHARACTERS && end < stem.size(); ++n)
        end += utf8::decode(stem, end).size;
    return stem.substr(0, end);
}

} // namespace

std::expected<void, std::string> App::insert_image(std::uint32_t width, std::uint32_t height,
                                                   std::vector<std::uint8_t> pixels, std::string name,
                                                   float factor) {
    if (!open_doc()) return std::unexpected("geen tekening");
    const std::uint32_t W = engine->drawing.doc->meta.width, H = engine->drawing.doc->meta.height;
    if (factor > 1.0f) {
        const std::uint32_t w = enlarged_side(width, factor, W), h = enlarged_side(height, factor, H);
        pixels = upscale::upscale_bicubic(pixels, width, height, w, h, 0.5f);
        width = w;
        height = h;
    }
    const std::vector<std::uint8_t> layer = image::fit_into(width, height, pixels, W, H);
    pixels = {};
    if (auto added = engine->add_image_layer(layer, std::move(name)); !added)
        return std::unexpected(i18n::trf("Invoegen mislukt (%1$s)", added.error()));
    if (factor > 1.0f)
        toast(i18n::trf(
            "Afbeelding scherp opgeschaald (×%1$s) en ingevoegd · verschuif of schaal hem nu (Enter = klaar)",
            factor_text(factor)));
    else
        toast("Afbeelding ingevoegd · verschuif of schaal hem nu (Enter = klaar)");
    pending_actions.push_back(Action::Tool{tools::ToolAction::SetTool{tools::Tool::Transform}});
    request_redraw();
    return {};
}

std::expected<void, std::string> App::insert_image_file(const fs::path& path) {
    finish_stroke(false);
    apply_open_edit();
    auto picture = image::load_image_file(path);
    if (!picture) return std::unexpected(i18n::trf("Invoegen mislukt: %1$s", picture.error()));
    if (!open_doc()) return std::unexpected("geen tekening");
    const auto& meta = engine->drawing.doc->meta;
    const float factor = std::min(static_cast<float>(meta.width) / static_cast<float>(picture->width),
                                  static_cast<float>(meta.height) / static_cast<float>(picture->height));
    std::string name = layer_name_of(path);
    if (factor >= OFFER_FACTOR) {
        shell.upscale_offer =
            UpscaleOffer{std::move(*picture), std::move(name), std::min(factor, MAX_FACTOR)};
        return {};
    }
    return insert_image(picture->width, picture->height, std::move(picture->pixels), std::move(name), 1.0f);
}

void App::start_caricature() {
    // The liquify mode that swells what is under the brush.
    constexpr std::uint32_t CARICATURE_MODE = 4;
    tool.liquify_mode = CARICATURE_MODE;
    pending_actions.push_back(Action::Tool{tools::ToolAction::SetTool{tools::Tool::Liquify}});
    tool.caricature = true;
}

} // namespace main_
