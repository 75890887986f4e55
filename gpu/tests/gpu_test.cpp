/*
 * Drives the gpu layer on one real device that the tests share: a test makes textures, records
 * passes or copies in a command encoder, submits them, and compares the bytes that come back from
 * a padded read-back buffer with values worked out on the CPU. The small draws go through one bind
 * group layout, one shader module and one uniform buffer, whose contents carry over from test to
 * test, so a test that draws with the uniform colour writes it first. Tests that provoke errors
 * swap the device's error handler for a counter as long as they run. The last groups run GLSL
 * expressions per pixel and carry their 32-bit results out as four colour bytes, to check the
 * paper functions and the offsets in the uniform blocks.
 */
#include "gpu.h"
#include "gpu_contents.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gpu_fixture.h"

using namespace gpu;

namespace {

// The log is captured before the GPU context starts, so that it sees the adapter lines.
GpuContext& ctx() {
    // Both calls do their work only the first time, so going through this helper costs little. The
    // sink is in place in time as long as nothing else in the process has called fixture::ctx
    // directly before.
    fixture::capture_log();
    return fixture::ctx();
}

// Counts the uncaptured errors of one test and puts the logging handler back afterwards.
struct ErrorCounter {
    // Held through a shared pointer because the handler keeps its own copy: the list stays valid
    // for the device even when the handler outlives this object.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    ErrorCounter() {
        auto s = seen;
        // This replaces the handler on the shared device, so errors no longer reach the log while
        // a counter lives. Counters must not be nested: the end of the inner one would install
        // on_device_error and the outer one would stop counting.
        ctx().device.set_uncaptured_error_handler([s](const Error& e) { s->push_back(e.message); });
    }
    ~ErrorCounter() { ctx().device.set_uncaptured_error_handler(on_device_error); }
    size_t count() const { return seen->size(); }
};

// Describes a texture that a test can copy from and to, sample and render into, so one helper
// serves each of these uses. Two layers or more make it an array texture; one layer stays plain
// 2D, which is what the bind group layout of the small test pipelines takes.
TextureDescriptor descriptor(uint32_t w, uint32_t h, TextureFormat f = TextureFormat::Rgba8Unorm,
                             uint32_t layers = 1, uint32_t mips = 1) {
    TextureDescriptor d;
    d.label = "test";
    d.width = w;
    d.height = h;
    d.layers = layers;
    d.mip_levels = mips;
    d.dimension = layers > 1 ? TextureDimension::D2Array : TextureDimension::D2;
    d.format = f;
    d.usage = TextureUsage::COPY_SRC | TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING |
              TextureUsage::RENDER_ATTACHMENT;
    return d;
}

Texture texture(uint32_t w, uint32_t h, TextureFormat f = TextureFormat::Rgba8Unorm, uint32_t layers = 1,
                uint32_t mips = 1) {
    return ctx().device.create_texture(descriptor(w, h, f, layers, mips));
}

// Reads one level and layer through a padded buffer, as the engine's read-back does.
std::vector<uint8_t> read(const Texture& t, uint32_t level = 0, uint32_t layer = 0) {
    // A mip level halves each side and stops at one pixel: level 4 of a 16 x 16 texture is 1 x 1,
    // and a side that shifts to 0 is raised to 1.
    const uint32_t w = std::max(t.width() >> level, 1u), h = std::max(t.height() >> level, 1u);
    const uint32_t row = w * bytes_per_texel(t.format());
    // Rows in the buffer start at multiples of 256 bytes. A row of 8 rgba8 pixels is 32 bytes and
    // takes 256; a row of 300 pixels is 1200 bytes and takes 1280.
    const uint32_t padded = (row + 255) / 256 * 256;
    Buffer b = ctx().device.create_buffer(
        {"rb", uint64_t{padded} * h, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
    auto enc = ctx().device.create_command_encoder();
    enc.copy_texture_to_buffer({t, level, {0, 0, layer}}, b, {0, padded, h}, {w, h, 1});
    // The copy is merely recorded until here, so the submission has to come before the mapping.
    ctx().queue.submit(enc.finish());
    auto m = b.map_read();
    EXPECT_TRUE(m.has_value());
    std::vector<uint8_t> out(size_t{row} * h);
    // Drops the padding row by row, so callers can index the result as y * width + x texels
    // whatever the width.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(out.data() + size_t{y} * row, m->data() + size_t{y} * padded, row);
    return out;
}

// Writes level 0 of the first layer whole. The bytes are tightly packed, unlike those of the
// read-back buffer, and there must be width x height texels of them: a shorter span is reported as
// an error and writes nothing.
void write(const Texture& t, const std::vector<uint8_t>& bytes) {
    ctx().queue.write_texture({t, 0, {}}, bytes, {0, t.width() * bytes_per_texel(t.format()), t.height()},
                              {t.width(), t.height(), 1});
}

// Decodes a half float from its fields. Exponent 0 has no hidden bit and counts in steps of 2^-24;
// otherwise the hidden 1024 is added and scaled by 2^(exp - 25). For 0.71875 the exponent is 14
// and the mantissa 448, giving 1472 * 2^-11. The input must be finite, as exponent 31 gets no case
// of its own.
float half_to_float(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 31, man = h & 1023;
    float v = exp == 0 ? std::ldexp(static_cast<float>(man), -24)
                       : std::ldexp(static_cast<float>(man | 1024), static_cast<int>(exp) - 25);
    return sign ? -v : v;
}

// Shaders of the tests themselves.
const char* TEST_GLSL = R"(
layout(std140, binding = 0) uniform T { vec4 color; } u;
layout(binding = 1) uniform sampler2D src_t;
#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif
#ifdef ENTRY_vs_band
// The band 0.5 <= clip y <= 1: the top quarter in WebGPU's clip space.
void main() {
    const vec2 c[6] = vec2[6](vec2(-1, 0.5), vec2(1, 0.5), vec2(1, 1), vec2(-1, 0.5), vec2(1, 1), vec2(-1, 1));
    gl_Position = vec4(c[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef ENTRY_vs_instance
// Instance k covers column k of a 4-pixel-wide target and carries its index along.
layout(location = 0) flat out uint v_instance;
void main() {
    const vec2 c[6] = vec2[6](vec2(0, -1), vec2(1, -1), vec2(1, 1), vec2(0, -1), vec2(1, 1), vec2(0, 1));
    vec2 p = c[gl_VertexID % 6];
    gl_Position = vec4((p.x + float(INSTANCE_INDEX)) * 0.5 - 1.0, p.y, 0.0, 1.0);
    v_instance = uint(INSTANCE_INDEX);
}
#endif
#ifdef STAGE_FRAGMENT
layout(location = 0) out vec4 o;
#endif
#ifdef ENTRY_fs_instance
layout(location = 0) flat in uint v_instance;
void main() { o = vec4(float(v_instance + 1u) / 255.0, 0.0, 0.0, 1.0); }
#endif
#ifdef ENTRY_fs_color
void main() { o = u.color; }
#endif
#ifdef ENTRY_fs_coord
void main() { o = vec4(floor(gl_FragCoord.x) / 255.0, floor(gl_FragCoord.y) / 255.0, 0.0, 1.0); }
#endif
#ifdef ENTRY_fs_sample
void main() { o = texture(src_t, gl_FragCoord.xy / vec2(textureSize(src_t, 0))); }
#endif
#ifdef ENTRY_fs_add
void main() { o = texelFetch(src_t, ivec2(gl_FragCoord.xy), 0) + u.color; }
#endif
#ifdef ENTRY_fs_two
layout(location = 1) out vec4 o1;
void main() { o = vec4(0.25); o1 = u.color; }
#endif
)";

// What the small draws share. The entry names given to make choose the ENTRY_ sections of the test
// shader, so one module yields many pipelines, and a name without a section gives a pipeline that
// is not usable. The bind group has the texture at 1 and the sampler at 2, while the GLSL sees the
// two as one sampler2D at binding 1.
struct TestPipes {
    BindGroupLayout layout;
    ShaderModule module;
    Buffer uniforms;
    RenderPipeline make(const std::string& vs, const std::string& fs,
                        std::vector<ColorTargetState> targets) const {
        RenderPipelineDescriptor d;
        d.label = fs;
        d.layout = {layout};
        d.module = module;
        d.vertex_entry = vs;
        d.fragment_entry = fs;
        d.targets = std::move(targets);
        return ctx().device.create_render_pipeline(d);
    }
    // The default size of 16 bytes is one vec4. The binding starts at 0 and the dynamic offset
    // given with set_bind_group moves it, so one group layout can show the shader different
    // colours from the same buffer.
    BindGroup group(const Texture& src, uint64_t size = 16) const {
        return ctx().device.create_bind_group(
            "t", layout,
            {{0, BufferBinding{uniforms, 0, size}}, {1, TextureView{src}}, {2, ctx().pipelines.linear}});
    }
};

// Built at the first call and kept for the process. The copies of it that tests draw with all
// point at the same uniform buffer, so a colour set in one test is still there in the next.
const TestPipes& pipes() {
    static TestPipes p = [] {
        TestPipes t;
        // The uniform binding takes a dynamic offset, which is why each use of such a group passes
        // one offset along.
        t.layout =
            ctx().device.create_bind_group_layout("t", {{0, UniformBinding{true}},
                                                        {1, TextureBinding{true, TextureDimension::D2}},
                                                        {2, SamplerBinding{true}}});
        // The common source has to come first: the test shader calls full_screen_triangle without
        // defining it.
        t.module =
            ctx().device.create_shader_module("test", std::string(shader_source("common")) + TEST_GLSL);
        // Room for four slots of 256 bytes. Dynamic offsets have to fall on such a slot, so a
        // second colour goes at 256 and not directly behind the first at 16.
        t.uniforms = ctx().device.create_buffer({"tu", 1024, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
        return t;
    }();
    return p;
}

// Puts a colour in the shared uniform buffer. It is a queue write, so it takes effect before the
// next submission, also for passes that were recorded earlier. To be usable in a draw the offset
// must be a multiple of 256.
void set_color(uint64_t offset, std::array<float, 4> c) {
    ctx().queue.write_buffer(pipes().uniforms, offset, {reinterpret_cast<const uint8_t*>(c.data()), 16});
}

// One full-target draw of `p` into `target`.
void draw(const RenderPipeline& p, const Texture& target, const Texture& src, uint32_t offset = 0,
          std::optional<Color> clear = Color{}, uint32_t vertices = 3) {
    // A clear of nullopt keeps what the target already holds. Three vertices suit the full-target
    // triangle, the band needs six for its two triangles, and zero runs the pass without covering
    // a pixel.
    auto enc = ctx().device.create_command_encoder();
    {
        // The pass ends with this block. It must be over before finish, since submitting an
        // encoder with an open pass is an error and changes nothing.
        auto pass = enc.begin_render_pass({"t", {{TextureView{target}, 0, 0, clear}}});
        pass.set_pipeline(p);
        const uint32_t offs[] = {offset};
        pass.set_bind_group(0, pipes().group(src), offs);
        pass.draw(vertices);
    }
    ctx().queue.submit(enc.finish());
}

// The layout asks for a texture at binding 1 even when the shader reads none. This one-pixel
// texture fills that place, so that the target itself need not be bound, which a pass that is not
// in place would be refused for.
Texture dummy() {
    static Texture t = texture(1, 1);
    return t;
}

} // namespace

TEST(GpuContext, BuildsEveryPipelineWithoutErrors) {
    GpuContext& c = ctx();
    EXPECT_EQ(c.device.error_count(), 0u);
    EXPECT_EQ(c.mask_format, TextureFormat::R16Float); // llvmpipe blends half floats
    // This value and the mask format belong to llvmpipe, the software renderer that the log test
    // below also looks for by name. On another adapter these expectations do not have to hold.
    EXPECT_EQ(c.max_texture_side, 16384u);
    const auto& l = c.pipelines;
    for (const RenderPipeline* p :
         {&l.dab, &l.dab_color, &l.smudge, &l.layer, &l.commit_paint, &l.commit_erase, &l.commit_dye_mul,
          &l.commit_dye_add, &l.commit_lock, &l.blit})
        EXPECT_TRUE(p->usable()) << p->label();
    // The filter pipelines and the entry names are parallel arrays. Comparing the labels shows a
    // pipeline that landed at the wrong index, which usable() alone would let pass.
    for (size_t i = 0; i < FILTER_COUNT; ++i) {
        EXPECT_TRUE(l.filters[i].usable()) << FILTER_ENTRIES[i];
        EXPECT_EQ(l.filters[i].label(), FILTER_ENTRIES[i]);
    }
    // Ties lookup by name to a fixed index, so an entry inserted before this one in the table
    // shows up here.
    EXPECT_EQ(l.filter("fs_recolor"), l.filters[19]);
    // The other mask formats build as well: rgba8unorm is the fallback of devices without
    // blendable half floats.
    for (TextureFormat f : {TextureFormat::Rgba16Float, TextureFormat::Rgba8Unorm}) {
        ShaderLibrary other = build_pipelines(c.device, f);
        EXPECT_TRUE(other.dab.usable() && other.dab_color.usable());
    }
    // Counted again after the usable() calls, because a library pipeline compiles only when it is
    // first drawn with or asked about; before that, a broken shader would leave no trace.
    EXPECT_EQ(c.device.error_count(), 0u);
}

TEST(GpuContext, LogsTheAdapterTheMaskFormatAndUncapturedErrors) {
    ctx();
    const std::string log = fixture::log_text();
    EXPECT_NE(log.find("INFO  dabo_gpu::gpu: GPU: llvmpipe"), std::string::npos) << log;
    EXPECT_NE(log.find("(Gl, Cpu)"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO  dabo_gpu::gpu: maskerformaat: R16Float\n"), std::string::npos) << log;
    // Eight bytes into a buffer of four. No ErrorCounter is used here, since it would take the
    // place of the logging handler whose output is wanted.
    ctx().queue.write_buffer(ctx().device.create_buffer({"klein", 4, BufferUsage::COPY_DST}), 0,
                             std::vector<uint8_t>(8, 0));
    // The log is fetched anew, as the string taken above is a copy from before the error.
    EXPECT_NE(fixture::log_text().find("ERROR dabo_gpu::gpu: gpu-fout: schrijven naar buffer \"klein\""),
              std::string::npos)
        << fixture::log_text();
}

TEST(GpuContext, MaskFormatIsTheFirstThatCanBeSampledRenderedAndBlended) {
    constexpr uint32_t all = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
    struct Case {
        FormatFeatures r16, rgba16;
        TextureFormat want;
    };
    // The candidates are tried in the order R16Float, Rgba16Float, and a format must pass on all
    // three points. In the third row R16Float can be sampled and blended but not rendered to, so
    // the choice moves on; in the last one Rgba16Float can be rendered to and blended but not
    // sampled, so it is passed over too.
    const Case cases[] = {
        {{all, true}, {all, true}, TextureFormat::R16Float},
        {{all, false}, {all, true}, TextureFormat::Rgba16Float},
        {{TextureUsage::TEXTURE_BINDING, true}, {all, true}, TextureFormat::Rgba16Float},
        {{all, false}, {all, false}, TextureFormat::Rgba8Unorm},
        {{0, false}, {TextureUsage::RENDER_ATTACHMENT, true}, TextureFormat::Rgba8Unorm},
    };
    for (const Case& k : cases)
        EXPECT_EQ(choose_mask_format(
                      [&](TextureFormat f) { return f == TextureFormat::R16Float ? k.r16 : k.rgba16; }),
                  k.want);
}

TEST(GpuContext, DisplayPipelinesAreCachedPerFormat) {
    const auto& lib = ctx().pipelines;
    // The same format asked for twice must give equal pipelines, and another format a different
    // one: a cache that forgot the format in its key would return the first pipeline for all
    // three.
    RenderPipeline a = display_pipeline(lib, ctx().device, TextureFormat::Rgba8Unorm);
    RenderPipeline b = display_pipeline(lib, ctx().device, TextureFormat::Rgba8Unorm);
    RenderPipeline c = display_pipeline(lib, ctx().device, TextureFormat::Bgra8Unorm);
    EXPECT_TRUE(a.usable() && c.usable());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(GpuTextures, NewTexturesReadAsZeroInEveryFormatLevelAndLayer) {
    // Dirty the memory first so that a driver handing it back unchanged would show.
    for (int round = 0; round < 2; ++round) {
        // Each round's texture goes away at the end of the round, which leaves its filled memory
        // free for the textures made below.
        Texture t = texture(64, 32);
        write(t, std::vector<uint8_t>(64 * 32 * 4, 0xAB));
    }
    for (TextureFormat f : {TextureFormat::R8Unorm, TextureFormat::Rgba8Unorm, TextureFormat::R16Float,
                            TextureFormat::Rgba16Float}) {
        Texture t = texture(64, 32, f);
        auto bytes = read(t);
        EXPECT_EQ(bytes.size(), 64u * 32 * bytes_per_texel(f));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size()))
            << format_name(f);
    }
    // Five levels take a side of 16 down through 8, 4 and 2 to 1. The last layer is read at the
    // first, a middle and the smallest level, so a clear that covers just the base level or the
    // first layer would be noticed wherever the memory was not zero already.
    Texture arr = texture(16, 16, TextureFormat::R8Unorm, 4, 5);
    for (uint32_t level : {0u, 2u, 4u}) {
        auto bytes = read(arr, level, 3);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size()));
    }
}

// Only the region goes to zero, in every format the engine clears regions of; a region past
// the texture is refused and clears nothing.
TEST(GpuTextures, ClearingARegionZeroesItAlone) {
    ErrorCounter errors;
    for (TextureFormat f : {TextureFormat::R8Unorm, TextureFormat::Rgba8Unorm, TextureFormat::R16Float,
                            TextureFormat::Rgba16Float}) {
        const uint32_t texel = bytes_per_texel(f);
        Texture t = texture(16, 8, f);
        // Filled with a value other than zero, so that both a missing clear and one that reaches
        // too far can be seen.
        write(t, std::vector<uint8_t>(16 * 8 * texel, 0x3C));
        auto enc = ctx().device.create_command_encoder();
        enc.clear_texture_region({t, 0, {3, 2, 0}}, {5, 4, 1});
        // 12 + 5 is 17 on a width of 16. The region is refused whole and not clipped: the loop
        // below still expects the fill in columns 12 to 15 of the last two rows.
        enc.clear_texture_region({t, 0, {12, 6, 0}}, {5, 2, 1}); // one column past the edge
        ctx().queue.submit(enc.finish());
        const auto bytes = read(t);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
                for (uint32_t b = 0; b < texel; ++b)
                    ASSERT_EQ(bytes[(y * 16 + x) * texel + b], inside ? 0 : 0x3C)
                        << format_name(f) << " " << x << "," << y;
            }
    }
    // One refused region for each of the four formats; the region that fits adds nothing.
    EXPECT_EQ(errors.count(), 4u);
}

TEST(GpuTextures, NewTexturesReadAsZeroWhateverTheirFirstUse) {
    // A texture gets its memory only when first used; each kind of first use sees zero.
    for (int round = 0; round < 2; ++round) {
        Texture t = texture(8, 8);
        write(t, std::vector<uint8_t>(8 * 8 * 4, 0xAB));
    }
    const std::vector<uint8_t> zero(8 * 8 * 4, 0);
    const auto sample = pipes().make("vs", "fs_sample", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    Texture target = texture(8, 8);
    // The target is cleared to white, so zeros in it can only come from the draw having sampled
    // zeros.
    draw(sample, target, texture(8, 8), 0, Color{1, 1, 1, 1}); // sampled
    EXPECT_EQ(read(target), zero);
    Texture copied = texture(8, 8);
    // Filled with sevens first: if the copy did not run, the sevens would remain and the
    // comparison with zero would fail.
    write(copied, std::vector<uint8_t>(8 * 8 * 4, 7));
    auto enc = ctx().device.create_command_encoder();
    enc.copy_texture_to_texture({texture(8, 8), 0, {}}, {copied, 0, {}}, {8, 8, 1}); // copied from
    ctx().queue.submit(enc.finish());
    EXPECT_EQ(read(copied), zero);
    Texture loaded = texture(8, 8); // drawn into without a clear, by a draw that covers nothing
    // With no clear and no vertices, loading the target is the texture's whole first use, and that
    // alone has to provide the zeros.
    draw(pipes().make("vs_band", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}}), loaded, dummy(), 0,
         std::nullopt, 0);
    EXPECT_EQ(read(loaded), zero);
    Texture partly = texture(8, 8); // written in part
    // One pixel of four bytes is written at (2, 2). The count below is therefore the whole size
    // less 4: the rest must be zero although the first use was a write.
    ctx().queue.write_texture({partly, 0, {2, 2, 0}}, std::vector<uint8_t>(4 * 4, 9), {0, 4, 1}, {1, 1, 1});
    auto bytes = read(partly);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size() - 4));
}

// Textures made ahead go only to textures of their shape, however many others are made first;
// each texture has the memory its own descriptor asks for, and one made ahead reads as zero at
// its first use like any new texture.
TEST(GpuTextures, MadeAheadTexturesGoOnlyToTexturesOfTheirShape) {
    ErrorCounter errors;
    // Only textures past a 2048 x 2048 canvas are made ahead.
    constexpr uint32_t W = 2064, H = 2048;
    // Asks for two textures of this shape, while three are created further down, so the case where
    // the supply has run out is covered as well.
    ctx().device.make_ahead(descriptor(W, H), 2);
    // Each of these differs from the shape made ahead in one respect: sides swapped, another
    // format, two layers, or three mip levels. A match that ignored one of them would hand out
    // memory of the wrong shape.
    std::vector<Texture> all = {texture(H, W), texture(W, H, TextureFormat::R8Unorm),
                                texture(W, H, TextureFormat::Rgba8Unorm, 2),
                                texture(W, H, TextureFormat::Rgba8Unorm, 1, 3)};
    for (int i = 0; i < 3; ++i) // two made ahead, one made here
        all.push_back(texture(W, H));
    // GL itself is asked for the shape. The texture's own width and format come from its
    // descriptor and would look right even when the memory behind it was made for another one.
    for (const Texture& t : all) {
        const GLuint name = t.gl_name();
        const GLint level = 0;
        GLint w = 0, h = 0, depth = 0, format = 0, levels = 0;
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_WIDTH, &w);
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_HEIGHT, &h);
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_DEPTH, &depth);
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTextureParameteriv(name, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        const std::string what = std::to_string(t.width()) + "x" + std::to_string(t.height()) + " " +
                                 std::string(format_name(t.format()));
        EXPECT_EQ(w, static_cast<GLint>(t.width())) << what;
        EXPECT_EQ(h, static_cast<GLint>(t.height())) << what;
        EXPECT_EQ(depth, static_cast<GLint>(t.desc().layers)) << what;
        EXPECT_EQ(format, t.format() == TextureFormat::R8Unorm ? GL_R8 : GL_RGBA8) << what;
        EXPECT_EQ(levels, static_cast<GLint>(t.desc().mip_levels)) << what;
    }
    // The last three have the shape made ahead. Each is read as zero after the one before it was
    // filled, so two textures sharing the same memory would show up as well.
    for (std::size_t i = all.size() - 3; i < all.size(); ++i) {
        EXPECT_EQ(read(all[i]), std::vector<uint8_t>(std::size_t{W} * H * 4, 0)) << i;
        std::vector<uint8_t> bytes(std::size_t{W} * H * 4);
        for (std::size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<uint8_t>(b * 7 + i);
        write(all[i], bytes);
        EXPECT_EQ(read(all[i]), bytes) << i;
    }
    EXPECT_EQ(errors.count(), 0u);
}

// A device that ends with textures still being made ahead, or made and never taken, ends its
// helpers with it; the contexts it shared with are not disturbed.
TEST(GpuTextures, ADeviceEndsItsHelpersWithWhatTheyMade) {
    // Counts the threads of this process whose name starts with that prefix, from the list Linux
    // keeps in /proc. A thread that ends during the walk leaves an empty name and is not counted.
    const auto helpers = [] {
        int n = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            n += name.starts_with("dabo-textuur") ? 1 : 0;
        }
        return n;
    };
    // Made on the shared device before the second one exists, and read again after that one is
    // gone, to show that ending a device leaves the textures of another alone.
    const Texture kept = texture(8, 8);
    write(kept, std::vector<uint8_t>(8 * 8 * 4, 0x42));
    const int before = helpers();
    {
        auto instance = create_instance();
        auto adapter = instance->request_adapter(nullptr);
        ASSERT_TRUE(adapter.has_value()) << adapter.error();
        auto device = adapter->request_device("second");
        ASSERT_TRUE(device.has_value()) << device.error();
        const TextureDescriptor d = descriptor(4096, 2048);
        // Six are asked for and one is taken, so up to five are finished or still being made when
        // the block ends.
        device->make_ahead(d, 6);
        const Texture taken = device->create_texture(d);
        EXPECT_NE(taken.gl_name(), 0u);
        EXPECT_EQ(device->error_count(), 0u);
    }
    // The count is taken straight after the block, so the helpers must have ended by the time the
    // device is destroyed, not some time later.
    EXPECT_EQ(helpers(), before);
    ASSERT_TRUE(ctx().instance->request_adapter(nullptr).has_value());
    EXPECT_EQ(read(kept), std::vector<uint8_t>(8 * 8 * 4, 0x42));
}

// Contents deferred to the first use are written once, right after the memory and before that
// use, whatever kind of use it is; a texture in use already takes them at once.
TEST(GpuTextures, DeferredContentsLandAtTheFirstUseOnce) {
    const std::vector<uint8_t> filled(8 * 8 * 4, 0x5A);
    int fills = 0;
    // Captures the counter and the bytes by reference and may run long after it is handed over, so
    // both must outlive the first use of the texture. The write in it is itself a use of the
    // texture and must not set off the contents again, which the counts below would show.
    const auto fill = [&](const Texture& t) {
        ++fills;
        ctx().queue.write_texture({t, 0, {}}, filled, {0, 8 * 4, 8}, {8, 8, 1});
    };
    const auto sample = pipes().make("vs", "fs_sample", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    Texture sampled = texture(8, 8);
    fill_on_first_use(sampled, fill);
    // Handing over the contents writes nothing yet; the draw below is what calls for them.
    EXPECT_EQ(fills, 0);
    Texture target = texture(8, 8);
    draw(sample, target, sampled, 0, Color{0, 0, 0, 0});
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(read(target), filled);
    EXPECT_EQ(read(sampled), filled);
    EXPECT_EQ(fills, 1) << "once";

    Texture written = texture(8, 8); // a write over part of it lands after the contents
    fill_on_first_use(written, fill);
    // This partial write is the first use. The deferred contents must land before it: the other
    // way round they would cover the pixel written here.
    ctx().queue.write_texture({written, 0, {0, 0, 0}}, std::vector<uint8_t>(4, 1), {0, 4, 1}, {1, 1, 1});
    auto bytes = read(written);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), std::vector<uint8_t>(4, 1));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()),
              std::vector<uint8_t>(filled.begin() + 4, filled.end()));

    Texture used = texture(8, 8);
    (void)read(used);
    // The read above was already a use, so there is no first use left to wait for. The count is
    // checked before the next read to show that the contents were written at once.
    fill_on_first_use(used, fill);
    EXPECT_EQ(fills, 3) << "in use already: at once";
    EXPECT_EQ(read(used), filled);
}

// A texture in use whose contents are let go is a new texture again at its next use: it reads
// as zero, a write over part of it lands on zeros, deferred contents land after the clear, not
// under it, and the promise to write it whole spares it the clear.
TEST(GpuTextures, ContentsLetGoReadAsZeroFromTheNextUse) {
    const std::vector<uint8_t> held(8 * 8 * 4, 0x77), filled(8 * 8 * 4, 0x5A), zero(8 * 8 * 4, 0);
    // Gives a texture that was in use with known bytes and was then let go. Bytes of 0x77 that
    // turn up later mean that the clear did not take place.
    const auto let_go = [&] {
        Texture t = texture(8, 8);
        write(t, held);
        clear_at_next_use(t);
        return t;
    };
    EXPECT_EQ(read(let_go()), zero);

    Texture written = let_go();
    // The clear has to come before this write, not after it. The pixel at (2, 2) starts at byte (2
    // * 8 + 2) * 4 = 72 and must keep its nines, with zeros all around.
    ctx().queue.write_texture({written, 0, {2, 2, 0}}, std::vector<uint8_t>(4, 9), {0, 4, 1}, {1, 1, 1});
    const auto bytes = read(written);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size() - 4));
    EXPECT_EQ(bytes[(2 * 8 + 2) * 4], 9);

    Texture deferred = let_go();
    fill_on_first_use(deferred,
                      [&](const Texture& t) { ctx().queue.write_texture({t, 0, {}}, filled, {0, 8 * 4, 8}, {8, 8, 1}); });
    EXPECT_EQ(read(deferred), filled);
    // The second read would give zeros if the texture were still marked for clearing after its
    // first use.
    EXPECT_EQ(read(deferred), filled) << "cleared once, before the contents";

    Texture promised = let_go();
    // The promise is deliberately not kept here: nothing is written, so the old bytes come through
    // and show that the clear was left out. Code that makes this promise must write the whole
    // texture before anything reads it.
    skip_first_clear(promised);
    EXPECT_EQ(read(promised), held) << "promised to be written whole: not cleared";
    // The promise holds for one clear only; letting the contents go once more brings the clear
    // back.
    clear_at_next_use(promised);
    EXPECT_EQ(read(promised), zero) << "let go again after the promise was kept";
}

TEST(GpuContext, LibraryPipelinesCompileOnFirstUseAndDrawAlike) {
    // The library's pipelines are compiled when first drawn with (or asked whether usable): a
    // fresh library draws the same as one whose pipelines were all compiled at once.
    ErrorCounter errors;
    ShaderLibrary fresh = build_pipelines(ctx().device, ctx().mask_format);
    Texture src = texture(1, 1), target = texture(4, 4);
    write(src, {10, 20, 30, 40});
    Buffer sizes = ctx().device.create_buffer({"bu", 16, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
    // The source size followed by the target size, two floats each, in the order of the blit
    // shader's uniform block.
    const float both[] = {1, 1, 4, 4};
    ctx().queue.write_buffer(sizes, 0, {reinterpret_cast<const uint8_t*>(both), sizeof both});
    auto enc = ctx().device.create_command_encoder();
    {
        BindGroup g = ctx().device.create_bind_group(
            "blit", fresh.blit_layout, {{0, BufferBinding{sizes, 0, 16}}, {1, TextureView{src}}, {2, fresh.linear}});
        // Cleared to blue, a colour the source does not have, so a draw that was skipped while its
        // pipeline still had to compile would be seen.
        auto pass = enc.begin_render_pass({"t", {{TextureView{target}, 0, 0, Color{0, 0, 1, 1}}}});
        pass.set_pipeline(fresh.blit);
        pass.set_bind_group(0, g);
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    EXPECT_TRUE(fresh.blit.usable());
    EXPECT_EQ(errors.count(), 0u);
    // The source is a single pixel, so linear sampling gives that pixel everywhere and the 16
    // target pixels must equal it exactly.
    std::vector<uint8_t> want;
    for (int i = 0; i < 16; ++i)
        want.insert(want.end(), {10, 20, 30, 40});
    EXPECT_EQ(read(target), want);
}

TEST(GpuTextures, ZeroSideBecomesOnePixel) {
    // A side of 0 is raised to 1 while the other side stays as asked. The usage is extended too:
    // copying was requested, and sampling and rendering are added to it.
    TextureRecord r = render_texture(ctx().device, "canvasweergave", 0, 7, TextureFormat::Rgba8Unorm,
                                     TextureUsage::COPY_SRC);
    EXPECT_EQ(r.width(), 1u);
    EXPECT_EQ(r.height(), 7u);
    EXPECT_EQ(r.texture.usage(),
              TextureUsage::COPY_SRC | TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT);
}

TEST(GpuReadBack, PooledBuffersHeldAtOnceAreDistinctAndStayMapped) {
    // Two textures of one size class read into two buffers held at the same time: each view
    // must show its own copy, also after the buffers went back to the pool and came out again,
    // and after the pool gave back its free buffers while these two were held.
    for (int round = 0; round < 3; ++round) {
        Texture a = texture(64, 4), b = texture(64, 4);
        std::vector<uint8_t> pa(64 * 4 * 4), pb(pa.size());
        // The two patterns differ, so if both buffers were the same memory at least one comparison
        // below would fail.
        for (size_t i = 0; i < pa.size(); ++i) {
            pa[i] = static_cast<uint8_t>(i * 7 + round);
            pb[i] = static_cast<uint8_t>(i * 13 + 1);
        }
        write(a, pa);
        write(b, pb);
        // 64 pixels of 4 bytes make rows of exactly 256 bytes, so there is no padding and four
        // rows take 1024 bytes. The pool may hand out a larger buffer than asked, hence the check
        // for at least that size.
        Buffer ba = ctx().device.readback_buffer(256 * 4), bb = ctx().device.readback_buffer(256 * 4);
        ASSERT_GE(ba.size(), 256u * 4);
        EXPECT_EQ(ba.usage(), BufferUsage::MAP_READ | BufferUsage::COPY_DST);
        auto enc = ctx().device.create_command_encoder();
        enc.copy_texture_to_buffer({a, 0, {}}, ba, {0, 256, 4}, {64, 4, 1});
        enc.copy_texture_to_buffer({b, 0, {}}, bb, {0, 256, 4}, {64, 4, 1});
        ctx().queue.submit(enc.finish());
        // Comes between the submission and the mapping, when the copies are under way and both
        // buffers are held: only free buffers may be given back here.
        if (round == 2) ctx().device.release_idle_memory();
        // Both are mapped before either is compared, so mapping the second must leave the first
        // view intact.
        auto va = ba.map_read(), vb = bb.map_read();
        ASSERT_TRUE(va && vb);
        EXPECT_TRUE(std::equal(pa.begin(), pa.end(), va->data()));
        EXPECT_TRUE(std::equal(pb.begin(), pb.end(), vb->data()));
    }
}

TEST(GpuOrientation, RowZeroIsTheTopForUploadsRenderingSamplingAndCopies) {
    const uint32_t w = 8, h = 16;
    // A band drawn at the top of clip space reads back in the first rows.
    Texture band = texture(w, h);
    set_color(0, {1, 0, 0, 1});
    // The band covers clip y from 0.5 to 1, a quarter of the height, so of 16 rows the first four
    // must be red. With the vertical axis flipped the last four would be.
    draw(pipes().make("vs_band", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}}), band, dummy(), 0,
         Color{}, 6);
    auto px = read(band);
    for (uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(px[size_t{y} * w * 4], y < h / 4 ? 255 : 0) << "row " << y;

    // The fragment position counts rows from the top.
    Texture coord = texture(w, h);
    // The shader writes the column and row divided by 255, which a byte channel stores as the
    // whole number itself; both sides are far below 256, so the comparison can be exact.
    draw(pipes().make("vs", "fs_coord", {{TextureFormat::Rgba8Unorm, std::nullopt}}), coord, dummy());
    px = read(coord);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            EXPECT_EQ(px[(size_t{y} * w + x) * 4 + 0], x);
            EXPECT_EQ(px[(size_t{y} * w + x) * 4 + 1], y);
        }

    // An uploaded picture sampled at its own coordinates comes out unchanged, and a copy
    // lands at the same place.
    std::vector<uint8_t> pic(size_t{w} * h * 4);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i * 7 + 3);
    Texture src = texture(w, h);
    write(src, pic);
    EXPECT_EQ(read(src), pic);
    Texture sampled = texture(w, h);
    // The coordinates fall on the centres of the source's texels as both textures have the same
    // size, so linear filtering mixes in no neighbours and the picture must match byte for byte.
    draw(pipes().make("vs", "fs_sample", {{TextureFormat::Rgba8Unorm, std::nullopt}}), sampled, src);
    EXPECT_EQ(read(sampled), pic);
    Texture copy = texture(w, h);
    auto enc = ctx().device.create_command_encoder();
    // Columns 2 to 5 and rows 3 to 7. The offset from the top differs from that at the bottom only
    // by the region's height, so rows counted from the wrong end would land elsewhere, and the
    // rest must still be zero.
    enc.copy_texture_to_texture({src, 0, {2, 3, 0}}, {copy, 0, {2, 3, 0}}, {4, 5, 1});
    ctx().queue.submit(enc.finish());
    px = read(copy);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            const size_t i = (size_t{y} * w + x) * 4;
            EXPECT_EQ(px[i], inside ? pic[i] : 0);
        }
}

TEST(GpuQueue, WritesLandBeforeTheNextSubmissionInOrder) {
    const auto p = pipes().make("vs", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    Texture first = texture(4, 4), second = texture(4, 4);
    // Recorded while the buffer holds red, written green before the submission: green.
    set_color(0, {1, 0, 0, 1});
    auto enc = ctx().device.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"t", {{TextureView{first}, 0, 0, Color{}}}});
        pass.set_pipeline(p);
        const uint32_t offs[] = {0};
        pass.set_bind_group(0, pipes().group(dummy()), offs);
        pass.draw(3);
    }
    // The pass above refers to the buffer, not to the value it held at recording. This write is
    // queued before the submission and so is what the draw sees.
    set_color(0, {0, 1, 0, 1});
    ctx().queue.submit(enc.finish());
    // A later write does not reach back into what was submitted before it.
    set_color(0, {0, 0, 1, 1});
    draw(p, second, dummy());
    // Read after both submissions: had the blue write reached back into the first pass, blue would
    // be found here in place of green.
    EXPECT_EQ(read(first)[1], 255);
    EXPECT_EQ(read(first)[2], 0);
    EXPECT_EQ(read(second)[2], 255);
    EXPECT_EQ(read(second)[1], 0);
}

TEST(GpuPasses, DynamicOffsetsScissorAndPerTargetBlending) {
    // The device counts errors over its life and other tests provoke some on purpose, so only a
    // rise during this test matters.
    const uint64_t errors_before = ctx().device.error_count();
    const auto p = pipes().make("vs", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    set_color(0, {1, 0, 0, 1});
    set_color(256, {0, 0, 1, 1});
    Texture t = texture(8, 8);
    auto enc = ctx().device.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, Color{0, 1, 0, 1}}}});
        pass.set_pipeline(p);
        // Picks the blue in the second slot. Were the offset ignored, the red from slot 0 would be
        // drawn and the blue channel inside the scissor would stay 0.
        const uint32_t slot1[] = {256};
        pass.set_bind_group(0, pipes().group(dummy()), slot1);
        // The scissor limits the draw to columns 2 to 4 and rows 1 and 2, but not the clear, which
        // belongs to the start of the pass: outside it the green of the clear must remain.
        pass.set_scissor_rect(2, 1, 3, 2);
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    auto px = read(t);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            const size_t i = (size_t{y} * 8 + x) * 4;
            EXPECT_EQ(px[i + 1], inside ? 0 : 255);
            EXPECT_EQ(px[i + 2], inside ? 255 : 0);
        }

    // Target 0 accumulates like a stroke mask (one, one-minus-src), target 1 is replaced.
    const BlendState mask_blend{{BlendFactor::One, BlendFactor::OneMinusSrc},
                                {BlendFactor::One, BlendFactor::OneMinusSrc}};
    const auto two = pipes().make(
        "vs", "fs_two", {{TextureFormat::R16Float, mask_blend}, {TextureFormat::Rgba8Unorm, std::nullopt}});
    Texture mask = texture(4, 4, TextureFormat::R16Float), color = texture(4, 4);
    set_color(0, {0.2f, 0.4f, 0.6f, 1.0f});
    enc = ctx().device.create_command_encoder();
    {
        auto pass = enc.begin_render_pass(
            {"t", {{TextureView{mask}, 0, 0, Color{0.5, 0, 0, 0}}, {TextureView{color}, 0, 0, Color{}}}});
        pass.set_pipeline(two);
        const uint32_t offs[] = {0};
        pass.set_bind_group(0, pipes().group(dummy()), offs);
        // Drawn twice so that the targets can be told apart: the mask grows with the second draw,
        // while the colour target ends at the same 0.2, 0.4 and 0.6, or 51, 102 and 153 as bytes.
        pass.draw(3);
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    auto m = read(mask);
    uint16_t h;
    std::memcpy(&h, m.data(), 2);
    // 0.5 -> 0.25 + 0.5 * 0.75 = 0.625 -> 0.25 + 0.625 * 0.75 = 0.71875
    EXPECT_NEAR(half_to_float(h), 0.71875f, 1e-3f);
    auto c = read(color);
    EXPECT_NEAR(c[0], 51, 1);
    EXPECT_NEAR(c[1], 102, 1);
    EXPECT_NEAR(c[2], 153, 1);
    EXPECT_EQ(ctx().device.error_count(), errors_before);
}

TEST(GpuPasses, InstanceIndexCountsFromTheFirstInstance) {
    Texture t = texture(4, 1);
    auto enc = ctx().device.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, Color{}}}});
        pass.set_pipeline(
            pipes().make("vs_instance", "fs_instance", {{TextureFormat::Rgba8Unorm, std::nullopt}}));
        const uint32_t offs[] = {0};
        pass.set_bind_group(0, pipes().group(dummy()), offs);
        // Six vertices, two instances, starting at instance 2. GL's own instance counter starts at
        // 0 whatever the first instance is, which would fill columns 0 and 1 with 1 and 2; the
        // shader's index has to include the start, giving 3 and 4 in columns 2 and 3.
        pass.draw(6, 2, 0, 2); // instances 2 and 3 only
    }
    ctx().queue.submit(enc.finish());
    auto px = read(t);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[4], 0);
    EXPECT_EQ(px[8], 3);
    EXPECT_EQ(px[12], 4);
}

TEST(GpuErrors, UncapturedErrorsAreReportedOnceAndChangeNothing) {
    // The count goes up by exactly one after each mistake below, so an error that is reported
    // twice, or one that is swallowed, fails at the step that caused it.
    ErrorCounter errors;
    Texture t = texture(4, 4);
    std::vector<uint8_t> pic(64, 9);
    write(t, pic);
    auto enc = ctx().device.create_command_encoder();
    // A region of 4 starting at 2 ends at 6, past the side of 4.
    enc.copy_texture_to_texture({t, 0, {2, 2, 0}}, {texture(4, 4), 0, {}}, {4, 4, 1}); // outside the source
    ctx().queue.submit(enc.finish());
    EXPECT_EQ(errors.count(), 1u);
    // Four rows of 16 bytes need 64; only 10 are given.
    ctx().queue.write_texture({t, 0, {}}, std::vector<uint8_t>(10, 1), {0, 16, 4},
                              {4, 4, 1}); // too few bytes
    EXPECT_EQ(errors.count(), 2u);
    const uint32_t bad_offset[] = {16};
    enc = ctx().device.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, std::nullopt}}});
        pass.set_pipeline(pipes().make("vs", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}}));
        pass.set_bind_group(0, pipes().group(dummy()), bad_offset); // not on a 256-byte slot
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    EXPECT_EQ(errors.count(), 3u);
    // The shader text has no section for this entry, so the fragment stage is left without a main
    // and the pipeline cannot be built.
    auto broken = pipes().make("vs", "fs_missing_entry", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    EXPECT_FALSE(broken.usable());
    EXPECT_EQ(errors.count(), 4u);
    enc = ctx().device.create_command_encoder();
    // The two regions do not overlap, yet the copy is refused: source and destination may not be
    // the same level of one texture.
    enc.copy_texture_to_texture({t, 0, {0, 0, 0}}, {t, 0, {2, 2, 0}}, {2, 2, 1}); // within one level
    ctx().queue.submit(enc.finish());
    EXPECT_EQ(errors.count(), 5u);
    {
        auto open_enc = ctx().device.create_command_encoder();
        // The pass is still open when finish is called, so the whole submission is rejected,
        // including this clear. It is declared after the encoder and therefore ends before the
        // encoder does.
        auto pass = open_enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, Color{}}}}); // would clear t
        ctx().queue.submit(open_enc.finish());
    }
    EXPECT_EQ(errors.count(), 6u);
    EXPECT_EQ(read(t), pic); // none of it touched the texture
    EXPECT_EQ(errors.count(), 6u);
}

// A chain of passes that each read the target's own texel and write it again sees every pass
// before it; a pass that does not say it works in place may not sample its target at all.
TEST(GpuPasses, PassesInPlaceSeeThePassesBeforeThem) {
    ErrorCounter errors;
    const auto add = pipes().make("vs", "fs_add", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    const uint32_t slot0[] = {0};
    // Each pass adds exactly 1, 2, 3 and 4 to the byte channels, so the result tells how many
    // passes were seen.
    set_color(0, {1.0f / 255, 2.0f / 255, 3.0f / 255, 4.0f / 255});
    const uint32_t w = 300, h = 170;
    Texture t = texture(w, h);
    const auto passes = [&](int n, bool in_place) {
        auto enc = ctx().device.create_command_encoder();
        for (int k = 0; k < n; ++k) {
            auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, std::nullopt}}, in_place});
            pass.set_pipeline(add);
            // The same texture is bound as source and is the target. Without ordering between the
            // passes, one could fetch a texel as it was before its predecessor wrote it, and the
            // sum would fall short.
            pass.set_bind_group(0, pipes().group(t), slot0);
            pass.draw(3);
        }
        ctx().queue.submit(enc.finish());
    };
    passes(7, true);
    std::vector<uint8_t> sevenfold(size_t{w} * h * 4);
    // Seven passes give 7, 14, 21 and 28, well below 255, so clamping cannot hide a pass too many.
    for (size_t i = 0; i < sevenfold.size(); ++i)
        sevenfold[i] = static_cast<uint8_t>(7 * (i % 4 + 1));
    EXPECT_EQ(read(t), sevenfold);
    EXPECT_EQ(errors.count(), 0u);
    // The same chain without the in-place mark: one error, and the texture keeps the sevenfold
    // values, so the pass was dropped and not run with undefined reads.
    passes(1, false);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(read(t), sevenfold);
}

TEST(GpuErrors, APassWithADrawThatCannotRunLeavesItsTargetsAlone) {
    ErrorCounter errors;
    const auto good = pipes().make("vs", "fs_color", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    const auto broken = pipes().make("vs", "fs_missing_entry", {{TextureFormat::Rgba8Unorm, std::nullopt}});
    ASSERT_FALSE(broken.usable());
    const std::vector<uint8_t> pic(64, 9);
    const uint32_t slot0[] = {0}, bad_offset[] = {16};
    set_color(0, {1, 0, 0, 1});
    // A failed pipeline, then a bind group at an offset off its slot: each after a good draw,
    // in a pass that would clear the target first.
    for (int c = 0; c < 2; ++c) {
        Texture t = texture(4, 4);
        write(t, pic);
        auto enc = ctx().device.create_command_encoder();
        {
            // The clear and the first draw are both valid on their own. That the picture survives
            // means a pass is judged as a whole before any of it reaches the target.
            auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, Color{0, 1, 0, 1}}}});
            pass.set_pipeline(good);
            pass.set_bind_group(0, pipes().group(dummy()), slot0);
            pass.draw(3);
            if (c == 0)
                pass.set_pipeline(broken);
            else
                pass.set_bind_group(0, pipes().group(dummy()), bad_offset);
            pass.draw(3);
        }
        ctx().queue.submit(enc.finish());
        EXPECT_EQ(read(t), pic) << "case " << c;
    }
    EXPECT_EQ(errors.count(), 2u); // the pipeline once when built, the offset once
}

// ---------------------------------------------------------------------------------------------
// Paper functions: the GPU against the same arithmetic on the CPU.

namespace {

// Runs `expr` (GLSL over the pixel p) for every pixel of a w x h target and returns the floats.
std::vector<float> eval_on_gpu(const std::string& expr, uint32_t w, uint32_t h) {
    // The 32 bits of the float are spread over the four byte channels, lowest byte in red, so no
    // precision is lost to the 8-bit target. A result of 1.0 has the bits 3F800000 and leaves as
    // the bytes 00, 00, 80 and 3F.
    const std::string src = std::string(shader_source("common")) + std::string(shader_source("paper")) + R"(
#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif
#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    uint b = floatBitsToUint()" +
                            expr + R"();
    o = vec4(float(b & 255u), float((b >> 8) & 255u), float((b >> 16) & 255u), float(b >> 24)) / 255.0;
}
#endif
)";
    auto& dev = ctx().device;
    auto layout = dev.create_bind_group_layout("none", {});
    RenderPipelineDescriptor d;
    d.label = "paper_eval";
    d.layout = {layout};
    d.module = dev.create_shader_module("paper_eval", src);
    d.vertex_entry = "vs";
    d.fragment_entry = "fs";
    d.targets = {{TextureFormat::Rgba8Unorm, std::nullopt}};
    auto p = dev.create_render_pipeline(d);
    EXPECT_TRUE(p.usable());
    Texture t = texture(w, h);
    auto enc = dev.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"t", {{TextureView{t}, 0, 0, Color{}}}});
        pass.set_pipeline(p);
        // The expressions use no resources, but the layout still names one group, so an empty one
        // is set for it.
        pass.set_bind_group(0, dev.create_bind_group("none", layout, {}));
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    auto bytes = read(t);
    std::vector<float> out(size_t{w} * h);
    // One rgba8 pixel is the size of one float, so the bytes can be copied straight across. Red
    // comes first and holds the lowest byte, which fits a little-endian host.
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

} // namespace

TEST(PaperFunctions, HashAndNoiseMatchTheCpu) {
    const uint32_t w = 64, h = 32;
    // Lattice points around the origin and far out, where 32-bit wrapping matters.
    auto hashes = eval_on_gpu(
        "p_hash(p - ivec2(32, 16) + (p.y >= 24 ? ivec2(2000000000, -2100000000) : ivec2(0)))", w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int32_t px = static_cast<int32_t>(x) - 32, py = static_cast<int32_t>(y) - 16;
            // The same shift as in the GLSL above, for the last eight rows. The sums stay within
            // 32-bit signed range, about 2000000031 and -2099999985 at most, so the wrapping
            // happens inside the hash, in unsigned arithmetic.
            if (y >= 24) px += 2000000000, py -= 2100000000;
            // Compared exactly: the hash works on integers up to one last division, so GPU and CPU
            // have no rounding steps that could drift apart.
            ASSERT_EQ(hashes[y * w + x], fixture::paper_hash(px, py)) << x << "," << y;
        }
    // Guards the reference itself, as a hash that gave one constant on both sides would pass the
    // loop above.
    EXPECT_NE(fixture::paper_hash(0, 0), fixture::paper_hash(1, 0));

    // The points run from -7 to about 16.3 across and from -3 to about 6 down, so they include
    // negative coordinates, where rounding towards zero in place of floor would pick the wrong
    // lattice cell.
    auto noise = eval_on_gpu("p_noise(vec2(p) * vec2(0.37, 0.29) - vec2(7.0, 3.0))", w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_NEAR(noise[y * w + x],
                        fixture::paper_noise(static_cast<float>(x) * 0.37f - 7.0f,
                                             static_cast<float>(y) * 0.29f - 3.0f),
                        1e-6f);
    // At a lattice point the noise is that point's hash.
    auto at_points = eval_on_gpu("p_noise(vec2(p) - vec2(10.0, 5.0)) - p_hash(p - ivec2(10, 5))", w, h);
    // At a lattice point both fractions are 0, and mixing as a * (1 - t) + b * t then returns a
    // unchanged. That is why the difference has to be exactly 0 here and not merely small.
    for (float v : at_points)
        ASSERT_EQ(v, 0.0f);
}

TEST(PaperFunctions, TextureAndToothOfEveryKind) {
    const uint32_t w = 96, h = 40;
    for (uint32_t kind = 0; kind <= 5; ++kind) {
        const std::string expr = "paper_tex(vec2(p) * 1.7 + vec2(0.25, 0.5), " + std::to_string(kind) + "u)";
        auto v = eval_on_gpu(expr, w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float got = v[y * w + x];
                const float want =
                    fixture::paper_tex(static_cast<float>(x) * 1.7f + 0.25f,
                                       static_cast<float>(y) * 1.7f + 0.5f, static_cast<PaperKind>(kind));
                // Kinds 0 and 5 must give a full 1, which is what the reference returns when no
                // paper formula applies. This also fixes what a number beyond the textured kinds
                // does.
                if (kind == 0 || kind == 5) {
                    ASSERT_EQ(got, 1.0f);
                }
                ASSERT_GE(got, 0.0f);
                ASSERT_LE(got, 1.0f);
                // The tolerance leaves room for sine, smoothstep and sums that GPU and CPU round
                // differently; the hash beneath them is exact.
                ASSERT_NEAR(got, want, 2e-5f) << "kind " << kind << " at " << x << "," << y;
            }
    }
    // A target of 6 x 1 turns the column into the paper kind, so one draw asks for the tooth of
    // kinds 0 to 5.
    auto tooth = eval_on_gpu("paper_tooth(uint(p.x))", 6, 1);
    const float want[] = {0.0f, 0.45f, 0.6f, 0.7f, 0.75f, 0.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(tooth[k], want[k]);
}

// ---------------------------------------------------------------------------------------------
// The C++ uniform records and the GLSL blocks of the shader texts agree on every offset.

namespace {

// One 32-bit piece of a uniform record: how the shader reads it, and where the C++ record keeps it
// in bytes.
struct Member {
    std::string expr; // GLSL giving the member's 32 bits as a uint
    size_t offset;
};

enum class Kind { F, U, I };

// Splits a member into its 32-bit components, since the probe checks one word per pixel. A float
// member "canvas" of two components becomes floatBitsToUint(u.canvas.x) at its offset and
// floatBitsToUint(u.canvas.y) four bytes on.
void add(std::vector<Member>& list, const std::string& name, size_t offset, Kind kind, int components = 1) {
    static const char* comp[] = {".x", ".y", ".z", ".w"};
    for (int c = 0; c < components; ++c) {
        const std::string e = "u." + name + (components > 1 ? comp[c] : "");
        // Each form yields the raw bits. Converting an int to uint keeps the bit pattern in GLSL,
        // but a float has to go through floatBitsToUint, because uint() would convert its value.
        const std::string wrapped = kind == Kind::F   ? "floatBitsToUint(" + e + ")"
                                    : kind == Kind::I ? "uint(" + e + ")"
                                                      : e;
        list.push_back({wrapped, offset + 4 * static_cast<size_t>(c)});
    }
}

// Reads every member through the module's own block declaration and returns the word each saw.
std::vector<uint32_t> probe(const std::string& module, const std::string& out_decl, const std::string& out,
                            const std::vector<Member>& members, size_t record_size) {
    std::string list;
    for (const auto& m : members)
        list += (list.empty() ? "" : ", ") + m.expr;
    const std::string n = std::to_string(members.size());
    // Adds an entry to the module's own source, so that the block declaration under test is the
    // one the engine uses. The expressions fill an array, and pixel k of a one-row target writes
    // out element k as four bytes.
    const std::string src = shader_program(module) + "\n#ifdef ENTRY_fs_probe\n" + out_decl +
                            "void main() {\n    uint v[" + n + "] = uint[" + n + "](" + list +
                            ");\n    uint b = v[int(gl_FragCoord.x)];\n    " + out +
                            " = vec4(float(b & 255u), float((b >> 8) & 255u), float((b >> 16) & 255u), "
                            "float(b >> 24)) / 255.0;\n}\n#endif\n";
    auto& dev = ctx().device;
    auto layout = dev.create_bind_group_layout("probe", {{0, UniformBinding{}}});
    RenderPipelineDescriptor d;
    d.label = "probe_" + module;
    d.layout = {layout};
    d.module = pipes().module; // the test's full-target triangle
    d.vertex_entry = "vs";
    d.fragment_module = dev.create_shader_module(module, src);
    d.fragment_entry = "fs_probe";
    d.targets = {{TextureFormat::Rgba8Unorm, std::nullopt}};
    auto p = dev.create_render_pipeline(d);
    EXPECT_TRUE(p.usable()) << module;
    std::vector<uint32_t> words(record_size / 4);
    // Each word holds its own index, so the value a member reads tells which word it came from. As
    // a float the pattern is an ordinary number, neither NaN nor denormal, so its bits survive
    // being loaded as one.
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = 0xA0000000u + static_cast<uint32_t>(k);
    auto buf = dev.create_buffer({"probe", record_size, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
    ctx().queue.write_buffer(buf, 0, {reinterpret_cast<const uint8_t*>(words.data()), record_size});
    Texture t = texture(static_cast<uint32_t>(members.size()), 1);
    auto enc = dev.create_command_encoder();
    {
        auto pass = enc.begin_render_pass({"probe", {{TextureView{t}, 0, 0, Color{}}}});
        pass.set_pipeline(p);
        pass.set_bind_group(
            0, dev.create_bind_group("probe", layout, {{0, BufferBinding{buf, 0, record_size}}}));
        pass.draw(3);
    }
    ctx().queue.submit(enc.finish());
    auto bytes = read(t);
    std::vector<uint32_t> got(members.size());
    std::memcpy(got.data(), bytes.data(), bytes.size());
    return got;
}

void expect_layout(const std::string& module, const std::string& out_decl, const std::string& out,
                   const std::vector<Member>& members, size_t record_size) {
    auto got = probe(module, out_decl, out, members, record_size);
    // A member at offset 12 must have read word 3, A0000003. Any other value names the word the
    // shader really looked at, which makes a shift in the layout easy to trace.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(got[i], 0xA0000000u + members[i].offset / 4) << module << ": " << members[i].expr;
}

} // namespace

TEST(UniformRecords, ShaderBlocksMatchTheEngineRecords) {
    // Output declaration for modules that get one added along with the probe entry. For dab and
    // filter an empty string is passed instead, so there the output named in the call has to come
    // from the module's source.
    const std::string own = "layout(location = 0) out vec4 o;\n";
    using K = Kind;
    // A member is checked only when it is listed here with its type and number of components, so
    // one that is added to a record and its shader block needs a line as well.
    std::vector<Member> m;
    add(m, "canvas", offsetof(DabU, canvas), K::F, 2);
    add(m, "hardness", offsetof(DabU, hardness), K::F);
    add(m, "grain", offsetof(DabU, grain), K::F);
    add(m, "grain_scale", offsetof(DabU, grain_scale), K::F);
    add(m, "seed", offsetof(DabU, seed), K::U);
    add(m, "paper", offsetof(DabU, paper), K::F);
    add(m, "tooth", offsetof(DabU, tooth), K::F);
    add(m, "tip", offsetof(DabU, tip), K::I);
    add(m, "grain_tip", offsetof(DabU, grain_tip), K::I);
    add(m, "grain_moving", offsetof(DabU, grain_moving), K::U);
    add(m, "grain_rot", offsetof(DabU, grain_rot), K::F);
    add(m, "grain_contrast", offsetof(DabU, grain_contrast), K::F);
    add(m, "grain_bright", offsetof(DabU, grain_bright), K::F);
    add(m, "grain_invert", offsetof(DabU, grain_invert), K::U);
    add(m, "dual_mode", offsetof(DabU, dual_mode), K::I);
    add(m, "_q2", offsetof(DabU, _q2), K::U);
    expect_layout("dab", "", "o_mask", m, sizeof(DabU));

    // The list is reused for each record. Without clearing it, the names of the previous block
    // would be probed in a module that does not declare them.
    m.clear();
    add(m, "canvas", offsetof(SU, canvas), K::F, 2);
    add(m, "hardness", offsetof(SU, hardness), K::F);
    add(m, "strength", offsetof(SU, strength), K::F);
    add(m, "paint", offsetof(SU, paint), K::F, 4);
    add(m, "charge", offsetof(SU, charge), K::F);
    add(m, "blur", offsetof(SU, blur), K::F);
    add(m, "pigment", offsetof(SU, pigment), K::F);
    add(m, "fade", offsetof(SU, fade), K::F);
    // In std140 the elements of a vec4 array lie 16 bytes apart, so load[3] is expected 48 bytes
    // after the start of load.
    for (int i = 0; i < 8; ++i)
        add(m, "load[" + std::to_string(i) + "]", offsetof(SU, load) + 16 * i, K::F, 4);
    add(m, "load_info", offsetof(SU, load_info), K::F, 4);
    expect_layout("smudge", own, "o", m, sizeof(SU));

    m.clear();
    add(m, "bg", offsetof(LU, bg), K::F, 4);
    add(m, "color", offsetof(LU, color), K::F, 4);
    add(m, "opacity", offsetof(LU, opacity), K::F);
    add(m, "blend", offsetof(LU, blend), K::U);
    add(m, "flags", offsetof(LU, flags), K::U);
    add(m, "paper", offsetof(LU, paper), K::U);
    add(m, "paper_strength", offsetof(LU, paper_strength), K::F);
    add(m, "_q0", offsetof(LU, _q0), K::F);
    add(m, "_q1", offsetof(LU, _q1), K::F);
    add(m, "_q2", offsetof(LU, _q2), K::F);
    add(m, "view", offsetof(LU, view), K::I, 4);
    expect_layout("layer", own, "o", m, sizeof(LU));

    m.clear();
    add(m, "color", offsetof(CU, color), K::F, 4);
    add(m, "flags", offsetof(CU, flags), K::U, 4);
    expect_layout("commit", own, "o", m, sizeof(CU));

    m.clear();
    add(m, "inv", offsetof(DU, inv), K::F, 4);
    add(m, "t", offsetof(DU, t), K::F, 2);
    add(m, "canvas", offsetof(DU, canvas), K::F, 2);
    add(m, "screen", offsetof(DU, screen), K::F, 2);
    add(m, "scale", offsetof(DU, scale), K::F);
    add(m, "flags", offsetof(DU, flags), K::U);
    add(m, "hover", offsetof(DU, hover), K::F, 4);
    add(m, "workspace", offsetof(DU, workspace), K::F, 4);
    add(m, "g0", offsetof(DU, g0), K::F, 4);
    add(m, "g1", offsetof(DU, g1), K::F, 4);
    add(m, "g2", offsetof(DU, g2), K::F, 4);
    add(m, "g3", offsetof(DU, g3), K::F, 4);
    add(m, "clone", offsetof(DU, clone), K::F, 4);
    add(m, "source", offsetof(DU, source), K::F, 4);
    expect_layout("display", own, "o", m, sizeof(DU));

    m.clear();
    add(m, "src", offsetof(BU, src), K::F, 2);
    add(m, "dst", offsetof(BU, dst), K::F, 2);
    expect_layout("blit", own, "o", m, sizeof(BU));

    m.clear();
    add(m, "m", offsetof(FU, m), K::F, 4);
    add(m, "t", offsetof(FU, t), K::F, 2);
    add(m, "c", offsetof(FU, c), K::F, 2);
    add(m, "size", offsetof(FU, size), K::F, 2);
    add(m, "flags", offsetof(FU, flags), K::U);
    add(m, "_p", offsetof(FU, _p), K::U);
    add(m, "params", offsetof(FU, params), K::F, 4);
    expect_layout("filter", "", "o", m, sizeof(FU));
}
