// The shader library and what the engine builds on the GPU layer: shader texts with their
// prelude, the pipelines, the texture helpers and the context's start.
#include <algorithm>
#include <mutex>

#include "gpu.h"
#include "gpu_internal.h"
#include "logging.h"

namespace gpu {

// The shader texts, embedded from gpu/shaders/ at build time.
namespace shader_text {
// The `extern` is needed: a const at namespace scope would otherwise be private to this source
// file, and these names would not refer to the texts defined elsewhere.
extern const std::string_view common, paper, dab, layer, commit, display, blit, smudge, filter;
}

namespace {

constexpr std::string_view LOG_TARGET = "dabo_gpu::gpu";

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of the engine

std::string_view shader_source(std::string_view name) {
    namespace t = shader_text;
    // The table holds views, so a lookup copies no shader text; the caller gets a view of the
    // embedded text itself.
    const std::pair<std::string_view, std::string_view> all[] = {
        {"common", t::common}, {"paper", t::paper},   {"dab", t::dab},
        {"layer", t::layer},   {"commit", t::commit}, {"display", t::display},
        {"blit", t::blit},     {"smudge", t::smudge}, {"filter", t::filter}};
    for (const auto& [n, text] : all)
        if (n == name) return text;
    // An unknown name gives an empty view, not a panic; `shader_program` would then return only
    // the common text.
    return {};
}

// Joins the pieces in a fixed order: common first, then paper for the three shaders listed here,
// then the shader's own text. So "dab" becomes common + paper + dab, and "blit" becomes common +
// blit.
std::string shader_program(std::string_view name) {
    std::string text(shader_text::common);
    if (name == "dab" || name == "layer" || name == "commit") text += shader_text::paper;
    text += shader_source(name);
    return text;
}

TextureRecord make_texture(const Device& device, const TextureDescriptor& d) {
    TextureRecord r;
    r.texture = device.create_texture(d);
    // The view takes its dimension from the descriptor, so a texture made as an array is also
    // viewed as one, as binding 1 of the dab layout expects.
    r.view = TextureView{r.texture, d.dimension};
    return r;
}

TextureRecord render_texture(const Device& device, std::string label, uint32_t width, uint32_t height,
                             TextureFormat format, uint32_t extra_usage) {
    TextureDescriptor d;
    d.label = std::move(label);
    // OpenGL refuses storage with a side of zero, so an empty size is raised: 0 x 300 becomes 1 x
    // 300. There is no upper limit here; the caller keeps to the largest side of the device.
    d.width = std::max<uint32_t>(width, 1);
    d.height = std::max<uint32_t>(height, 1);
    d.format = format;
    // `extra_usage` only adds to the two usages given here. RENDER_ATTACHMENT also makes the
    // texture's destructor drop the cached framebuffers that refer to it.
    d.usage = extra_usage | TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
    return make_texture(device, d);
}

// Every kind of error, a lost device included, is only logged here; the counting and the `lost`
// mark are done in `DeviceState::report` before it calls its handler.
void on_device_error(const Error& e) {
    logging::error(LOG_TARGET, "gpu-fout: " + e.message);
}

// Tries the one-channel format first, as it takes 2 bytes a texel against 8 for Rgba16Float.
// Rgba8Unorm is the fallback and is returned without asking for its features.
TextureFormat choose_mask_format(const std::function<FormatFeatures(TextureFormat)>& features) {
    constexpr uint32_t need = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
    for (TextureFormat f : {TextureFormat::R16Float, TextureFormat::Rgba16Float}) {
        const FormatFeatures ff = features(f);
        // Comparing with `need` demands both usages; a plain non-zero test would accept a format
        // that can be sampled but not drawn into. Blending is required because the dab pipelines
        // accumulate in the mask.
        if ((ff.allowed_usages & need) == need && ff.blendable) return f;
    }
    return TextureFormat::Rgba8Unorm;
}

std::expected<GpuContext, std::string> GpuContext::new_(std::shared_ptr<Instance> instance,
                                                        const Surface* surface) {
    auto adapter = instance->request_adapter(surface);
    if (!adapter) return std::unexpected("geen geschikte GPU gevonden: " + adapter.error());
    const AdapterInfo info = adapter->info();
    logging::info(LOG_TARGET, "GPU: " + info.name + " (" + info.backend + ", " +
                                  std::string(device_type_name(info.device_type)) + ")");
    auto device = adapter->request_device("dabo");
    if (!device) return std::unexpected("GPU-device aanmaken mislukt: " + device.error());
    // Set before the pipelines are built, so that errors reported while building them reach the
    // log.
    device->set_uncaptured_error_handler(on_device_error);
    const TextureFormat mask =
        choose_mask_format([&](TextureFormat f) { return adapter->format_features(f); });
    logging::info(LOG_TARGET, "maskerformaat: " + std::string(format_name(mask)));
    GpuContext c;
    // The mask format must be chosen by now: it is fixed in the targets of both dab pipelines, and
    // a mask texture drawn with them has to match it.
    c.pipelines = build_pipelines(*device, mask);
    c.instance = std::move(instance);
    c.adapter = *adapter;
    c.device = *device;
    c.queue = device->queue();
    c.max_texture_side = adapter->limits().max_texture_dimension_2d;
    c.mask_format = mask;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Shader library

const std::array<std::string_view, FILTER_COUNT> FILTER_ENTRIES = {
    "fs_mask",   "fs_xform",    "fs_hsb",      "fs_blur",     "fs_mix",       "fs_lines",
    "fs_warp",   "fs_sharpen",  "fs_noise",    "fs_motion",   "fs_levels",    "fs_gradmap",
    "fs_bloom",  "fs_halftone", "fs_chroma",   "fs_colorbal", "fs_curves",    "fs_zoomblur",
    "fs_glitch", "fs_recolor",  "fs_gradfill", "fs_fill",     "fs_applymask", "fs_hold",
};

// Relies on `filters[i]` having been built from `FILTER_ENTRIES[i]`. The reference points into
// this library, so it must not outlive it.
const RenderPipeline& ShaderLibrary::filter(std::string_view entry) const {
    for (size_t i = 0; i < FILTER_COUNT; ++i)
        if (FILTER_ENTRIES[i] == entry) return filters[i];
    logging::panic("onbekend filter " + std::string(entry));
}

namespace {

BindGroupLayoutEntry uniform(uint32_t b, bool dynamic = false) {
    return {b, UniformBinding{dynamic}};
}
BindGroupLayoutEntry filtered(uint32_t b, TextureDimension d = TextureDimension::D2) {
    return {b, TextureBinding{true, d}};
}
BindGroupLayoutEntry unfiltered(uint32_t b) {
    return {b, TextureBinding{false, TextureDimension::D2}};
}
BindGroupLayoutEntry sampler(uint32_t b) {
    return {b, SamplerBinding{true}};
}

// Factors in the order colour source, colour destination, alpha source, alpha destination. The
// result is source times its factor plus destination times its factor.
BlendState blend(BlendFactor cs, BlendFactor cd, BlendFactor as, BlendFactor ad) {
    return {{cs, cd}, {as, ad}};
}
BlendState blend(BlendFactor s, BlendFactor d) {
    return blend(s, d, s, d);
}

// The deferred pipeline holds on to its shader module until it is compiled, so the modules that
// are local to `build_pipelines` may go out of scope. A shader error therefore shows up at the
// first use, not at the start.
RenderPipeline pipeline(const Device& dev, std::string label, const BindGroupLayout& layout,
                        const ShaderModule& m, std::string fs, std::vector<ColorTargetState> targets,
                        std::vector<VertexBufferLayout> vbs = {}) {
    RenderPipelineDescriptor d;
    d.label = std::move(label);
    d.layout = {layout};
    d.module = m;
    d.vertex_entry = "vs";
    d.vertex_buffers = std::move(vbs);
    d.fragment_entry = std::move(fs);
    d.targets = std::move(targets);
    // Most of the library (the filters, smudging, the commit variants) waits for a tool that
    // uses it: compiled on first use, the start does not wait for their shaders.
    return deferred_render_pipeline(dev, d);
}

// Attribute i is four floats at location i and byte 16 * i, advancing once per instance. A stride
// of 48 with 3 attributes gives offsets 0, 16 and 32, which fills the record exactly; the instance
// data written by the caller must have the same layout.
VertexBufferLayout instance_layout(uint64_t stride, uint32_t attributes) {
    VertexBufferLayout l{stride, VertexStepMode::Instance, {}};
    for (uint32_t i = 0; i < attributes; ++i)
        l.attributes.push_back({VertexFormat::Float32x4, 16ull * i, i});
    return l;
}

} // namespace

ShaderLibrary build_pipelines(const Device& dev, TextureFormat mask) {
    using F = BlendFactor;
    using TD = TextureDimension;
    constexpr TextureFormat RGBA = TextureFormat::Rgba8Unorm;
    ShaderLibrary lib;
    const auto dab_m = dev.create_shader_module("dab", shader_program("dab"));
    const auto layer_m = dev.create_shader_module("layer", shader_program("layer"));
    const auto commit_m = dev.create_shader_module("commit", shader_program("commit"));
    lib.display_module = dev.create_shader_module("display", shader_program("display"));
    const auto blit_m = dev.create_shader_module("blit", shader_program("blit"));

    lib.dab_layout = dev.create_bind_group_layout(
        "dab", {uniform(0), filtered(1, TD::D2Array), sampler(2), unfiltered(3)});
    // Gives s + d * (1 - s) for each channel, so overlapping dabs build up without passing 1: 0.5
    // over 0.5 becomes 0.75. It uses the source colour and not its alpha, so each channel
    // accumulates by itself.
    const BlendState mask_blend = blend(F::One, F::OneMinusSrc);
    lib.dab =
        pipeline(dev, "dab", lib.dab_layout, dab_m, "fs", {{mask, mask_blend}}, {instance_layout(48, 3)});
    // Draws mask and colour in one pass: the mask must be attached first and the colour texture
    // second, each with its own blending.
    lib.dab_color =
        pipeline(dev, "dab_color", lib.dab_layout, dab_m, "fs_color",
                 {{mask, mask_blend}, {RGBA, blend(F::One, F::OneMinusSrcAlpha)}}, {instance_layout(48, 3)});

    const auto smudge_m = dev.create_shader_module("smudge", shader_program("smudge"));
    lib.smudge_layout =
        dev.create_bind_group_layout("smudge", {uniform(0), filtered(1), sampler(2), filtered(3)});
    lib.smudge = pipeline(dev, "smudge", lib.smudge_layout, smudge_m, "fs",
                          {{RGBA, blend(F::One, F::OneMinusSrcAlpha)}}, {instance_layout(32, 2)});

    // The uniform binding is dynamic, so one bind group can serve several draws, each with its own
    // offset into the buffer.
    std::vector<BindGroupLayoutEntry> le{uniform(0, true)};
    for (uint32_t b = 1; b <= 8; ++b)
        le.push_back(unfiltered(b));
    lib.layer_layout = dev.create_bind_group_layout("layer", le);
    // Without blending the shader's output replaces what the target held; any mixing has to happen
    // in the shader.
    lib.layer = pipeline(dev, "layer", lib.layer_layout, layer_m, "fs", {{RGBA, std::nullopt}});

    lib.commit_layout =
        dev.create_bind_group_layout("commit", {uniform(0), unfiltered(1), unfiltered(2), unfiltered(3)});
    // The commit pipelines share one shader and one layout and differ only in blending. This one
    // is source-over for premultiplied colour: s + d * (1 - source alpha).
    lib.commit_paint = pipeline(dev, "commit_paint", lib.commit_layout, commit_m, "fs",
                                {{RGBA, blend(F::One, F::OneMinusSrcAlpha)}});
    // The source colour is dropped and its alpha scales down colour and alpha alike: alpha 0.25
    // keeps 0.75 of both, so the texel stays premultiplied.
    lib.commit_erase = pipeline(dev, "commit_erase", lib.commit_layout, commit_m, "fs",
                                {{RGBA, blend(F::Zero, F::OneMinusSrcAlpha)}});
    // Multiplies the colour per channel and leaves alpha alone: 0.8 under a source of 0.5 becomes
    // 0.4.
    lib.commit_dye_mul = pipeline(dev, "commit_dye_mul", lib.commit_layout, commit_m, "fs",
                                  {{RGBA, blend(F::Zero, F::Src, F::Zero, F::One)}});
    // Adds colour only in so far as the target is transparent: nothing where its alpha is 1, the
    // full source where it is 0. Alpha grows as in source-over.
    lib.commit_dye_add = pipeline(dev, "commit_dye_add", lib.commit_layout, commit_m, "fs",
                                  {{RGBA, blend(F::OneMinusDstAlpha, F::One, F::One, F::OneMinusSrcAlpha)}});
    // The source is scaled by the target's alpha, and that alpha is kept, so empty texels take no
    // paint. With target alpha 0.5, source 0.4 at alpha 0.5 over 0.2 gives 0.2 + 0.1 = 0.3.
    lib.commit_lock = pipeline(dev, "commit_lock", lib.commit_layout, commit_m, "fs",
                               {{RGBA, blend(F::DstAlpha, F::OneMinusSrcAlpha, F::Zero, F::One)}});

    lib.blit_layout = dev.create_bind_group_layout("blit", {uniform(0), filtered(1), sampler(2)});
    lib.blit = pipeline(dev, "blit", lib.blit_layout, blit_m, "fs", {{RGBA, std::nullopt}});

    lib.display_layout =
        dev.create_bind_group_layout("display", {uniform(0), filtered(1), sampler(2), filtered(3)});
    // Kept with the display module because that pipeline can only be made once the surface format
    // is known; see `display_pipeline`.
    lib.display_pipeline_layout = {lib.display_layout};

    const auto filter_m = dev.create_shader_module("filter", shader_program("filter"));
    lib.filter_layout = dev.create_bind_group_layout(
        "filter", {uniform(0), filtered(1), filtered(2), filtered(3), sampler(4)});
    // The index ties pipeline and entry name together for `ShaderLibrary::filter`, so both loops
    // must follow the order of `FILTER_ENTRIES`.
    for (size_t i = 0; i < FILTER_COUNT; ++i)
        lib.filters[i] = pipeline(dev, std::string(FILTER_ENTRIES[i]), lib.filter_layout, filter_m,
                                  std::string(FILTER_ENTRIES[i]), {{RGBA, std::nullopt}});

    SamplerDescriptor sd;
    sd.label = "linear";
    sd.mag_filter = FilterMode::Linear;
    sd.min_filter = FilterMode::Linear;
    sd.mipmap_filter = FilterMode::Nearest;
    lib.linear = dev.create_sampler(sd);
    // Held by pointer, so copies of the library share one cache and `display_pipeline` can add to
    // it through a const library.
    lib.display_cache = std::make_shared<DisplayCache>();
    return lib;
}

RenderPipeline display_pipeline(const ShaderLibrary& lib, const Device& device,
                                TextureFormat surface_format) {
    // Held until the new pipeline is in the map, so two callers asking for the same format cannot
    // both build it.
    std::lock_guard<std::mutex> g(lib.display_cache->lock);
    auto it = lib.display_cache->pipelines.find(surface_format);
    if (it != lib.display_cache->pipelines.end()) return it->second;
    RenderPipelineDescriptor d;
    d.label = "display";
    d.layout = lib.display_pipeline_layout;
    d.module = lib.display_module;
    d.vertex_entry = "vs";
    d.fragment_entry = "fs";
    d.targets = {{surface_format, std::nullopt}};
    RenderPipeline p = device.create_render_pipeline(d);
    lib.display_cache->pipelines.emplace(surface_format, p);
    return p;
}

} // namespace gpu
