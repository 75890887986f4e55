// The GPU layer's command side: render passes, copies between buffers and textures, and the
// queue that runs them.
#include "gpu.h"
#include "gpu_internal.h"

#include "logging.h"
#include "panic.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gpu {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Render passes

struct RenderPass::Recorded {
    // Shared ownership keeps the device, and every texture, buffer, pipeline and group recorded
    // here, alive until the pass has run, even when the caller drops its own handles first.
    std::shared_ptr<DeviceState> dev;
    std::string label;
    // Targets, levels, layers and clears run in parallel: entry i of each describes the same color
    // attachment. An invalid texture is left out of all four.
    std::vector<std::shared_ptr<TextureObj>> targets;
    std::vector<uint32_t> levels, layers;
    // An empty entry means that the attachment keeps what it held before the pass.
    std::vector<std::optional<Color>> clears;
    uint32_t width = 0, height = 0;
    bool in_place = false;
    // Once false it stays false, and end() then queues nothing for this pass.
    bool ok = true;
    // A full snapshot of the state for one draw. The lists may hold null entries where a slot was
    // skipped, and the counts are filled in by draw().
    struct Draw {
        std::shared_ptr<PipelineObj> pipeline;
        std::vector<std::pair<std::shared_ptr<BindGroupObj>, std::vector<uint32_t>>> groups;
        std::vector<std::pair<std::shared_ptr<BufferObj>, uint64_t>> vertex_buffers;
        std::array<uint32_t, 4> scissor;
        uint32_t vertex_count, instance_count, first_vertex, first_instance;
    };
    std::vector<Draw> draws;
    // The state that the next draw takes.
    Draw current{};
};

RenderPass::RenderPass(CommandEncoder* enc, std::unique_ptr<Recorded> rec)
    : enc_(enc), rec_(std::move(rec)) {}
// Clearing the other's encoder turns its end() into a no-op, so the count of open passes goes down
// once for each pass. The encoder is held by address and must stay in place while the pass is
// open.
RenderPass::RenderPass(RenderPass&& o) noexcept : enc_(o.enc_), rec_(std::move(o.rec_)) {
    o.enc_ = nullptr;
}
RenderPass::~RenderPass() {
    end();
}

// Faults are reported as they are found, but a pass is returned all the same, so the caller can go
// on recording without a check; the faulty pass is dropped when it ends.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
    auto rec = std::make_unique<RenderPass::Recorded>();
    rec->dev = dev_;
    rec->label = desc.label;
    rec->in_place = desc.in_place;
    auto fail = [&](const std::string& why) {
        rec->ok = false;
        dev_->report(ErrorKind::Validation, "render pass \"" + desc.label + "\": " + why);
    };
    if (desc.color_attachments.empty()) fail("geen doel");
    for (const auto& a : desc.color_attachments) {
        auto t = Access::obj(a.view.texture);
        if (!t || !t->name) {
            fail("ongeldige doeltextuur");
            continue;
        }
        if (!(t->desc.usage & TextureUsage::RENDER_ATTACHMENT))
            fail("textuur \"" + t->desc.label + "\" zonder RENDER_ATTACHMENT");
        if (a.mip_level >= t->desc.mip_levels || a.layer >= t->desc.layers)
            fail("niveau of laag buiten de textuur");
        // The first valid attachment fixes the size of the pass, measured at its mip level, and
        // the others must match it exactly. Level 1 of a 512 wide texture can thus go with level 0
        // of a 256 wide one.
        const uint32_t w = mip_side(t->desc.width, a.mip_level), h = mip_side(t->desc.height, a.mip_level);
        if (rec->targets.empty()) {
            rec->width = w;
            rec->height = h;
        } else if (w != rec->width || h != rec->height) {
            fail("doelen van verschillende grootte");
        }
        rec->targets.push_back(t);
        rec->levels.push_back(a.mip_level);
        rec->layers.push_back(a.layer);
        rec->clears.push_back(a.clear);
    }
    // Until a scissor is set, draws cover the whole target.
    rec->current.scissor = {0, 0, rec->width, rec->height};
    // Counted for a rejected pass too, since end() lowers the count in both cases.
    ++open_passes_;
    return RenderPass(this, std::move(rec));
}

// The pipeline stays in force for later draws until another is set. It is not checked against the
// targets before the pass runs.
void RenderPass::set_pipeline(const RenderPipeline& p) {
    rec_->current.pipeline = Access::obj(p);
}

// Skipped indexes become null entries: setting index 2 first makes three entries, of which 0 and 1
// are empty. That is a fault only if the pipeline of a draw has a layout there. The offsets are
// copied, so the caller's span may go away.
void RenderPass::set_bind_group(uint32_t index, const BindGroup& g,
                                std::span<const uint32_t> dynamic_offsets) {
    auto& groups = rec_->current.groups;
    if (groups.size() <= index) groups.resize(index + 1);
    groups[index] = {Access::obj(g), std::vector<uint32_t>(dynamic_offsets.begin(), dynamic_offsets.end())};
}

// The list grows as it does for bind groups, and a gap is reported only if the pipeline reads that
// slot.
void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset) {
    auto& vbs = rec_->current.vertex_buffers;
    if (vbs.size() <= slot) vbs.resize(slot + 1);
    vbs[slot] = {Access::obj(b), offset};
}

void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // Widened to 64 bits because the sum could wrap: x = 4294967295 with w = 2 would come to 1 in
    // 32 bits and pass. A rectangle outside the target rejects the whole pass, not just the draws
    // that follow.
    if (uint64_t{x} + w > rec_->width || uint64_t{y} + h > rec_->height) {
        rec_->ok = false;
        rec_->dev->report(ErrorKind::Validation,
                          "render pass \"" + rec_->label + "\": scissor buiten het doel");
        return;
    }
    rec_->current.scissor = {x, y, w, h};
}

void RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                      uint32_t first_instance) {
    // Copying the state lets later set calls change it without touching draws already recorded.
    auto d = rec_->current;
    d.vertex_count = vertex_count;
    d.instance_count = instance_count;
    d.first_vertex = first_vertex;
    d.first_instance = first_instance;
    rec_->draws.push_back(std::move(d));
}

namespace {

// Checks a draw against its pipeline and the pass; with `apply`, binds everything for a draw
// that has already been checked.
bool bind_draw(DeviceState& dev, const RenderPass::Recorded& pass, const std::string& label,
               const std::vector<std::shared_ptr<TextureObj>>& targets,
               const decltype(pass.draws)::value_type& d, bool apply) {
    // The first fault ends the check, so one draw does not flood the log with what follows from
    // it.
    auto fail = [&](const std::string& why) {
        dev.report(ErrorKind::Validation, "render pass \"" + label + "\": " + why);
        return false;
    };
    const PipelineObj* p = d.pipeline.get();
    if (!p) return fail("tekenen zonder pipeline");
    // A deferred pipeline compiles here, on its first draw that runs.
    if (!build_pipeline(*d.pipeline)) return false; // reported when it was built
    // Formats are compared position by position, so the order of the attachments matters as well
    // as their number.
    if (p->targets.size() != targets.size())
        return fail("pipeline \"" + p->label + "\" past niet bij de doelen");
    for (size_t i = 0; i < targets.size(); ++i)
        if (p->targets[i].format != targets[i]->desc.format)
            return fail("pipeline \"" + p->label + "\": doelformaat verschilt");
    // Extra groups are allowed and ignored, which lets a pipeline with fewer layouts follow one
    // with more without any unbinding.
    if (d.groups.size() < p->layouts.size())
        return fail("pipeline \"" + p->label + "\": bind group ontbreekt");
    for (size_t gi = 0; gi < p->layouts.size(); ++gi) {
        const auto& [g, offsets] = d.groups[gi];
        if (!g) return fail("bind group " + std::to_string(gi) + " ontbreekt");
        // An invalid group stops the pass without a message from here.
        if (!g->ok) return false;
        // The layouts are compared by identity: a group made from another layout object does not
        // fit, even if that one has the same entries.
        if (g->layout != p->layouts[gi])
            return fail("bind group \"" + g->layout->label + "\" past niet bij de pipeline");
        // Dynamic offsets are used up in the order of the group's dynamic uniforms, and fixed ones
        // are passed over. For dynamic, fixed, dynamic with offsets {256, 512}, the first uniform
        // moves by 256 and the third by 512. One offset too few or too many is an error.
        size_t next = 0;
        for (const auto& u : g->uniforms) {
            uint64_t off = u.offset;
            if (u.dynamic) {
                if (next >= offsets.size()) return fail("dynamische offset ontbreekt");
                const uint32_t o = offsets[next++];
                if (o % UNIFORM_OFFSET_ALIGNMENT != 0) return fail("dynamische offset niet op 256 bytes");
                off += o;
                // The offset comes on top of the group's own. In a buffer of 1024 bytes, a 512
                // byte range based at 0 may move by 512, as it ends at 1024, but not by 768, which
                // would end at 1280.
                if (off + u.size > u.buffer->desc.size) return fail("dynamische offset buiten de buffer");
            }
            if (apply)
                glBindBufferRange(GL_UNIFORM_BUFFER, u.binding, u.buffer->name, static_cast<GLintptr>(off),
                                  static_cast<GLsizeiptr>(u.size));
        }
        if (next != offsets.size()) return fail("te veel dynamische offsets");
        for (const auto& t : g->textures) {
            // Whole textures are compared, so reading one level while drawing to another of the
            // same texture is refused too, unless the pass was declared in place.
            for (const auto& target : targets)
                if (target == t.texture && !pass.in_place)
                    return fail("textuur \"" + t.texture->desc.label + "\" is doel en bron tegelijk");
            if (!apply) continue;
            glBindTextureUnit(t.binding, t.texture->name);
            // A texture bound without a sampler of its own gets the device's nearest sampler, so
            // no sampler of an earlier draw stays on the unit.
            glBindSampler(t.binding, t.sampler ? t.sampler->name : dev.nearest_sampler);
        }
    }
    for (size_t slot = 0; slot < p->vertex_buffers.size(); ++slot) {
        if (slot >= d.vertex_buffers.size() || !d.vertex_buffers[slot].first)
            return fail("vertexbuffer " + std::to_string(slot) + " ontbreekt");
        const auto& [b, off] = d.vertex_buffers[slot];
        if (!(b->desc.usage & BufferUsage::VERTEX))
            return fail("buffer \"" + b->desc.label + "\" zonder VERTEX");
        // The buffer is attached to the pipeline's vertex array, which draws with the same
        // pipeline share, so it has to be set again for each draw.
        if (apply)
            glVertexArrayVertexBuffer(p->vao, static_cast<GLuint>(slot), b->name, static_cast<GLintptr>(off),
                                      static_cast<GLsizei>(p->vertex_buffers[slot].stride));
    }
    // A checking call ends here, before the program and the remaining draw state are touched.
    if (!apply) return true;
    glUseProgram(p->program);
    glBindVertexArray(p->vao);
    for (size_t i = 0; i < p->targets.size(); ++i) {
        const GLuint idx = static_cast<GLuint>(i);
        // Color masks and blending are context state kept for each draw buffer. Setting both for
        // every target keeps an earlier pass or other GL code from showing through.
        glColorMaski(idx, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (const auto& b = p->targets[i].blend) {
            glEnablei(GL_BLEND, idx);
            glBlendEquationSeparatei(idx, GL_FUNC_ADD, GL_FUNC_ADD);
            glBlendFuncSeparatei(idx, gl_blend_factor(b->color.src), gl_blend_factor(b->color.dst),
                                 gl_blend_factor(b->alpha.src), gl_blend_factor(b->alpha.dst));
        } else {
            glDisablei(GL_BLEND, idx);
        }
    }
    // The rectangle needs no vertical flip, as the pass state already counts rows from the top.
    glScissor(static_cast<GLint>(d.scissor[0]), static_cast<GLint>(d.scissor[1]),
              static_cast<GLsizei>(d.scissor[2]), static_cast<GLsizei>(d.scissor[3]));
    return true;
}

// Framebuffers are cached on the device under the texture name, level and layer of each
// attachment, in order. GL may reuse the name of a deleted texture, so an entry is valid only
// while its textures live. Returns 0 when the attachments cannot be used together; that result is
// not cached, so the next such pass tries and reports again.
GLuint framebuffer_for(const RenderPass::Recorded& pass) {
    DeviceState& dev = *pass.dev;
    DeviceState::FboKey key;
    for (size_t i = 0; i < pass.targets.size(); ++i)
        key.push_back({pass.targets[i]->name, pass.levels[i], pass.layers[i]});
    if (auto it = dev.fbos.find(key); it != dev.fbos.end()) return it->second;
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    std::vector<GLenum> bufs;
    for (size_t i = 0; i < pass.targets.size(); ++i) {
        const auto& t = pass.targets[i];
        const GLenum att = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        // An array texture is attached by a single layer, as attaching it whole would make the
        // framebuffer layered.
        if (t->target == GL_TEXTURE_2D_ARRAY)
            glNamedFramebufferTextureLayer(fbo, att, t->name, static_cast<GLint>(pass.levels[i]),
                                           static_cast<GLint>(pass.layers[i]));
        else
            glNamedFramebufferTexture(fbo, att, t->name, static_cast<GLint>(pass.levels[i]));
        bufs.push_back(att);
    }
    // A new framebuffer writes to attachment 0 alone; this list sends fragment output i to
    // attachment i.
    glNamedFramebufferDrawBuffers(fbo, static_cast<GLsizei>(bufs.size()), bufs.data());
    if (glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        dev.report(ErrorKind::Validation, "render pass \"" + pass.label + "\": doel niet bruikbaar");
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    dev.fbos.emplace(std::move(key), fbo);
    return fbo;
}

// The fixed state every pass relies on, set again each time since the window's GUI renderer
// shares the context and changes what it likes. Row 0 at the top: clip y = +1 lands on texel
// row 0 and the fragment position's y counts rows, exactly as a WebGPU render target does.
void reset_pass_state() {
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Without sRGB encoding and dithering, GL writes the shader's values as they are, apart from
    // the conversion to the target's format.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
}

// Runs at submit time in fixed stages: check all draws, see to the textures' storage, find the
// framebuffer, clear, draw. Checking everything first means that a fault in the last draw is found
// before the first has changed a pixel.
void run_pass(const RenderPass::Recorded& pass) {
    DeviceState& dev = *pass.dev;
    // A pass with a draw that cannot run has no effect at all, its clears included.
    for (const auto& d : pass.draws)
        if (!bind_draw(dev, pass, pass.label, pass.targets, d, false)) return;
    // Targets come before framebuffer_for, because a texture without storage cannot make a
    // framebuffer complete.
    for (const auto& t : pass.targets)
        store(*t);
    // Sampled textures are seen to here as well, before any drawing state is set. Null entries are
    // possible, since a draw may leave out groups that its pipeline does not use.
    for (const auto& d : pass.draws)
        for (const auto& [g, offsets] : d.groups)
            if (g)
                for (const auto& t : g->textures)
                    store(*t.texture);
    const GLuint fbo = framebuffer_for(pass);
    if (!fbo) return;
    reset_pass_state();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewport(0, 0, static_cast<GLsizei>(pass.width), static_cast<GLsizei>(pass.height));
    // Clears obey the scissor test and the color mask, so the test is turned off and the mask
    // opened for them; a leftover of either would leave part of the target uncleared. Clears run
    // even when the pass has no draws.
    glDisable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < pass.targets.size(); ++i) {
        if (!pass.clears[i]) continue;
        const Color& c = *pass.clears[i];
        const GLfloat v[4] = {static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                              static_cast<GLfloat>(c.a)};
        glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearNamedFramebufferfv(fbo, GL_COLOR, static_cast<GLint>(i), v);
    }
    glEnable(GL_SCISSOR_TEST);
    // A draw that samples its own target reads what was written there before it only after
    // the barrier; within the draw each fragment reads the texel it writes, which is defined.
    const auto samples_target = [&](const RenderPass::Recorded::Draw& d) {
        // Outside an in-place pass the check has already refused such draws, so the search can be
        // skipped.
        if (!pass.in_place) return false;
        for (const auto& [g, offsets] : d.groups)
            if (g)
                for (const auto& t : g->textures)
                    if (std::find(pass.targets.begin(), pass.targets.end(), t.texture) != pass.targets.end())
                        return true;
        return false;
    };
    for (const auto& d : pass.draws) {
        // An empty draw has been checked like the others, but costs no barrier and no binding.
        if (d.vertex_count == 0 || d.instance_count == 0 || d.scissor[2] == 0 || d.scissor[3] == 0) continue;
        if (samples_target(d)) glTextureBarrier();
        // The result can be ignored: the same checks passed before the clears, and this call is
        // for the binding.
        bind_draw(dev, pass, pass.label, pass.targets, d, true);
        glDrawArraysInstancedBaseInstance(GL_TRIANGLES, static_cast<GLint>(d.first_vertex),
                                          static_cast<GLsizei>(d.vertex_count),
                                          static_cast<GLsizei>(d.instance_count), d.first_instance);
    }
    // The scissor test and the framebuffer are put back to GL's defaults for whatever uses the
    // context next.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

} // namespace

// Queues the pass; no GL runs until submit. A second call does nothing, so an explicit end
// followed by the destructor is fine. The pass takes its place in the command order here, not
// where it began: a copy recorded while it was open runs before it. The set and draw calls use the
// record unchecked and must come earlier.
void RenderPass::end() {
    if (!enc_ || !rec_) return;
    // A shared pointer makes the lambda copyable, which one holding the unique pointer would not
    // be.
    std::shared_ptr<Recorded> rec(std::move(rec_));
    if (rec->ok) enc_->buf_.commands_.push_back([rec] { run_pass(*rec); });
    --enc_->open_passes_;
    enc_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Copies

namespace {
// Shared by the copies, the clear and the texture write. Depth counts array layers, and sums are
// made in 64 bits so that they cannot wrap. In a level 256 wide, x = 200 with width 56 just fits
// and 57 does not; an empty region right at the edge passes.
bool check_region(DeviceState& dev, const std::string& what, const TextureObj* t, uint32_t level, Origin3D o,
                  Extent3D s) {
    auto fail = [&](const std::string& why) {
        dev.report(ErrorKind::Validation, what + ": " + why);
        return false;
    };
    if (!t || !t->name) return fail("ongeldige textuur");
    if (level >= t->desc.mip_levels) return fail("mipniveau buiten \"" + t->desc.label + "\"");
    if (uint64_t{o.x} + s.width > mip_side(t->desc.width, level) ||
        uint64_t{o.y} + s.height > mip_side(t->desc.height, level) ||
        uint64_t{o.z} + s.depth > t->desc.layers)
        return fail("gebied buiten \"" + t->desc.label + "\"");
    return true;
}
} // namespace

// All checks happen while recording, so a bad copy is reported at the call that made it and leaves
// the other commands alone.
void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& src, const TexelCopyTextureInfo& dst,
                                             Extent3D size) {
    auto s = Access::obj(src.texture), d = Access::obj(dst.texture);
    DeviceState& dev = *dev_;
    if (!check_region(dev, "kopie", s.get(), src.mip_level, src.origin, size) ||
        !check_region(dev, "kopie", d.get(), dst.mip_level, dst.origin, size))
        return;
    if (!(s->desc.usage & TextureUsage::COPY_SRC) || !(d->desc.usage & TextureUsage::COPY_DST)) {
        dev.report(ErrorKind::Validation, "kopie van \"" + s->desc.label + "\" naar \"" + d->desc.label +
                                              "\": COPY_SRC of COPY_DST ontbreekt");
        return;
    }
    // Within one level the layer ranges may not overlap, wherever the rectangles lie. Copying
    // layer 0 to layer 1 with depth 1 is allowed, since 1 < 0 + 1 fails; with depth 2 both tests
    // hold and it is refused.
    if (s == d && src.mip_level == dst.mip_level && src.origin.z < dst.origin.z + size.depth &&
        dst.origin.z < src.origin.z + size.depth) {
        dev.report(ErrorKind::Validation, "kopie binnen hetzelfde niveau van \"" + s->desc.label + "\"");
        return;
    }
    // GL would accept some differing but compatible formats here; this layer asks for the same
    // internal format.
    if (gl_format(s->desc.format).internal != gl_format(d->desc.format).internal) {
        dev.report(ErrorKind::Validation, "kopie tussen verschillende formaten");
        return;
    }
    // An empty copy is still validated, but records nothing.
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    // The lambda holds the texture objects themselves, so they outlive the caller's handles until
    // the command buffer is gone.
    buf_.commands_.push_back([s, d, src, dst, size] {
        store(*s);
        store(*d);
        glCopyImageSubData(s->name, s->target, static_cast<GLint>(src.mip_level),
                           static_cast<GLint>(src.origin.x), static_cast<GLint>(src.origin.y),
                           static_cast<GLint>(src.origin.z), d->name, d->target,
                           static_cast<GLint>(dst.mip_level), static_cast<GLint>(dst.origin.x),
                           static_cast<GLint>(dst.origin.y), static_cast<GLint>(dst.origin.z),
                           static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                           static_cast<GLsizei>(size.depth));
    });
}

// Records a read of texels into a buffer at the given row layout. The texels are in the buffer
// only once the GPU has carried the command out, which a fence made after the submit can tell.
void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& src, const Buffer& dst,
                                            TexelCopyBufferLayout layout, Extent3D size) {
    auto s = Access::obj(src.texture);
    auto b = Access::obj(dst);
    DeviceState& dev = *dev_;
    if (!check_region(dev, "uitlezen", s.get(), src.mip_level, src.origin, size)) return;
    if (!b || !b->name) {
        dev.report(ErrorKind::Validation, "uitlezen naar een ongeldige buffer");
        return;
    }
    if (!(s->desc.usage & TextureUsage::COPY_SRC) || !(b->desc.usage & BufferUsage::COPY_DST)) {
        dev.report(ErrorKind::Validation,
                   "uitlezen van \"" + s->desc.label + "\": COPY_SRC of COPY_DST ontbreekt");
        return;
    }
    const GlFormat f = gl_format(s->desc.format);
    const uint64_t row = uint64_t{size.width} * f.bytes;
    // Zero means that the images follow each other without spare rows.
    const uint32_t rows = layout.rows_per_image ? layout.rows_per_image : size.height;
    if (layout.bytes_per_row % COPY_BYTES_PER_ROW_ALIGNMENT != 0 || layout.bytes_per_row < row ||
        rows < size.height) {
        dev.report(ErrorKind::Validation, "uitlezen: rijen niet op 256 bytes of te kort");
        return;
    }
    // Must come before the size sum, where height - 1 and depth - 1 would go below zero.
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    // The last image needs no spare rows and the last row no padding. For 100 by 10 texels of 4
    // bytes at 512 bytes a row, one layer needs 512 * 9 + 400 = 5008 bytes, and a second adds 512
    // * 10 for 10128.
    const uint64_t need = layout.offset + uint64_t{layout.bytes_per_row} * rows * (size.depth - 1) +
                          uint64_t{layout.bytes_per_row} * (size.height - 1) + row;
    if (need > b->desc.size) {
        dev.report(ErrorKind::Validation, "uitlezen: buffer \"" + b->desc.label + "\" te klein");
        return;
    }
    buf_.commands_.push_back([s, b, src, layout, size, rows, f] {
        store(*s);
        // With a pack buffer bound, GL takes the final pointer of the read as a byte offset into
        // that buffer.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, b->name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL counts the row length in texels, not bytes: 512 bytes a row at 4 bytes a texel gives
        // 128.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / f.bytes));
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, static_cast<GLint>(rows));
        glGetTextureSubImage(s->name, static_cast<GLint>(src.mip_level), static_cast<GLint>(src.origin.x),
                             static_cast<GLint>(src.origin.y), static_cast<GLint>(src.origin.z),
                             static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                             static_cast<GLsizei>(size.depth), f.format, f.type,
                             static_cast<GLsizei>(b->desc.size - layout.offset),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(layout.offset)));
        // Pack state belongs to the context, so it goes back to the defaults, and the buffer is
        // unbound; a later read to plain memory would otherwise land in this buffer.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    });
}

// Sets a region to zero, which the null data pointer at the end asks for. Unlike the copies it
// requires no usage flag of the texture.
void CommandEncoder::clear_texture_region(const TexelCopyTextureInfo& texture, Extent3D size) {
    auto t = Access::obj(texture.texture);
    if (!check_region(*dev_, "wissen", t.get(), texture.mip_level, texture.origin, size)) return;
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    buf_.commands_.push_back([t, texture, size] {
        store(*t);
        const GlFormat f = gl_format(t->desc.format);
        glClearTexSubImage(t->name, static_cast<GLint>(texture.mip_level),
                           static_cast<GLint>(texture.origin.x), static_cast<GLint>(texture.origin.y),
                           static_cast<GLint>(texture.origin.z), static_cast<GLsizei>(size.width),
                           static_cast<GLsizei>(size.height), static_cast<GLsizei>(size.depth), f.format,
                           f.type, nullptr);
    });
}

CommandBuffer CommandEncoder::finish() {
    if (open_passes_ != 0) {
        // What the open pass records later would be lost; drop the whole submission instead.
        dev_->report(ErrorKind::Validation, "opdrachten afgesloten terwijl een render pass open is");
        return {};
    }
    // The commands move out together with the references they hold, so the encoder does not keep
    // those textures and buffers alive.
    return std::move(buf_);
}

// ---------------------------------------------------------------------------------------------
// Queue

void Queue::submit(std::vector<CommandBuffer> buffers) const {
    // Commands run right here on the calling thread, buffer by buffer in the order recorded, so
    // the device's context must be current on it.
    for (auto& b : buffers)
        for (auto& c : b.commands_)
            c();
}

void Queue::submit(CommandBuffer buffer) const {
    for (auto& c : buffer.commands_)
        c();
}

// The fence covers GL commands issued before it in this context, so it belongs after the submit it
// should follow. If GL gives none, the returned fence holds a null sync and the error is reported.
Fence Queue::fence() const {
    Fence f;
    f.obj_ = std::make_shared<FenceObj>();
    f.obj_->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!f.obj_->sync) dev_->report(ErrorKind::Internal, "GPU-merkteken niet gemaakt");
    return f;
}

// Writes at once instead of recording. Commands recorded earlier but submitted later therefore see
// the new bytes, and of two writes to the same place before one submit only the second is seen.
void Queue::write_buffer(const Buffer& b, uint64_t offset, std::span<const uint8_t> data) const {
    auto o = Access::obj(b);
    if (!o || !o->name) {
        dev_->report(ErrorKind::Validation, "schrijven naar een ongeldige buffer");
        return;
    }
    // Offset and length must both be multiples of 4: offset 6 is refused, and so is a write of 10
    // bytes. Every fault here gives the same message.
    if (!(o->desc.usage & BufferUsage::COPY_DST) || offset + data.size() > o->desc.size || offset % 4 ||
        data.size() % 4) {
        dev_->report(ErrorKind::Validation,
                     "schrijven naar buffer \"" + o->desc.label + "\" buiten bereik of zonder COPY_DST");
        return;
    }
    if (!data.empty())
        glNamedBufferSubData(o->name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()),
                             data.data());
}

// Like write_buffer this takes effect at the call, ahead of commands not yet submitted. GL has
// read the caller's bytes when it returns, so they may be freed then.
void Queue::write_texture(const TexelCopyTextureInfo& dst, std::span<const uint8_t> data,
                          TexelCopyBufferLayout layout, Extent3D size) const {
    auto t = Access::obj(dst.texture);
    if (!check_region(*dev_, "textuur schrijven", t.get(), dst.mip_level, dst.origin, size)) return;
    if (!(t->desc.usage & TextureUsage::COPY_DST)) {
        dev_->report(ErrorKind::Validation, "textuur \"" + t->desc.label + "\" zonder COPY_DST");
        return;
    }
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    const GlFormat f = gl_format(t->desc.format);
    const uint64_t row = uint64_t{size.width} * f.bytes;
    // Zero asks for tightly packed rows. Here rows need no 256 byte alignment, unlike when reading
    // back to a buffer.
    const uint32_t bpr = layout.bytes_per_row ? layout.bytes_per_row : static_cast<uint32_t>(row);
    const uint32_t rows = layout.rows_per_image ? layout.rows_per_image : size.height;
    const uint64_t need =
        layout.offset + uint64_t{bpr} * rows * (size.depth - 1) + uint64_t{bpr} * (size.height - 1) + row;
    // A row must be whole texels, because GL is given its length in texels. With 3 texels of 4
    // bytes, 12 or 16 bytes a row will do, while 14 is refused; two rows at 16 need 16 + 12 = 28
    // bytes of data.
    if (bpr < row || bpr % f.bytes || rows < size.height || need > data.size()) {
        dev_->report(ErrorKind::Validation,
                     "textuur \"" + t->desc.label + "\" schrijven: te weinig bytes of rijen te kort");
        return;
    }
    store(*t);
    // With an unpack buffer still bound, GL would take the data pointer for an offset into it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The default alignment of 4 could make GL expect padding after rows whose size is not a
    // multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bpr / f.bytes));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(rows));
    const uint8_t* p = data.data() + layout.offset;
    if (t->target == GL_TEXTURE_2D_ARRAY)
        glTextureSubImage3D(t->name, static_cast<GLint>(dst.mip_level), static_cast<GLint>(dst.origin.x),
                            static_cast<GLint>(dst.origin.y), static_cast<GLint>(dst.origin.z),
                            static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                            static_cast<GLsizei>(size.depth), f.format, f.type, p);
    else
        glTextureSubImage2D(t->name, static_cast<GLint>(dst.mip_level), static_cast<GLint>(dst.origin.x),
                            static_cast<GLint>(dst.origin.y), static_cast<GLsizei>(size.width),
                            static_cast<GLsizei>(size.height), f.format, f.type, p);
    // Back to the defaults, so that other uploads in the shared context do not inherit this row
    // layout.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

} // namespace gpu
