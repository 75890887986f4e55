/*
 * Puts a WebGPU-like device layer on top of OpenGL 4.5, with EGL for the context. An Instance
 * gives an Adapter and that gives a Device, whose handles share objects that mostly point back to
 * one DeviceState with its limits, pools and error reports. Costly work is put off: a texture gets
 * its memory, clear and fill in store at first use, and a deferred pipeline its program in
 * build_pipeline. Read-back buffers and recycled textures go through pools with a budget. The GL
 * calls act on the current context, so an adapter must be requested before the device is made and
 * used.
 */
#include "gpu.h"
#include "gpu_contents.h"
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
#include <utility>

namespace gpu {

using namespace detail;

namespace {

constexpr std::string_view LOG_TARGET = "dabo_gpu::gpu";

// The length of a full mip chain down to 1 x 1, which depends on the longer side alone: 5 x 3
// halves as 5, 2, 1 and gives 3, and 4096 x 1000 gives 13.
uint32_t max_mips(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t s = std::max(w, h); s > 1; s >>= 1)
        ++n;
    return n;
}

// MAP_READ buffers are mapped once, for good; coherent, so finished copies need no barrier.
constexpr GLbitfield READ_MAPPING = GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

// Maps the whole buffer, whose storage must have been made with the READ_MAPPING flags, or GL
// refuses and the result is null. The pointer stays valid until the buffer is deleted.
const uint8_t* map_for_reading(GLuint name, uint64_t size) {
    return static_cast<const uint8_t*>(
        glMapNamedBufferRange(name, 0, static_cast<GLsizeiptr>(size), READ_MAPPING));
}

// Read-back buffers come in powers of two from 64 KiB. The pool keeps two free buffers of a
// class and no more than four 4096 x 4096 canvases' worth in all, so the memory of a huge
// canvas's read-back goes back once it is done; such a buffer is made at its exact size.
constexpr uint64_t STAGING_MIN = 64 << 10;
constexpr uint64_t STAGING_BUDGET = 256ull << 20;
constexpr std::ptrdiff_t STAGING_PER_CLASS = 2;
// Released recycled textures: two of a shape, and two 4096 x 4096 canvases' worth in all (the
// two undo copies of a whole-canvas step).
constexpr uint64_t SPARE_TEXTURE_BUDGET = 128ull << 20;
constexpr std::ptrdiff_t SPARE_TEXTURES_PER_SHAPE = 2;
// Textures whose memory helpers make: past a 2048 x 2048 canvas, which the software driver
// takes from its heap. Up to that size a helper made a first open no faster on three
// processors and slower on two.
constexpr uint64_t MADE_AHEAD_MIN_BYTES = (16ull << 20) + 1;

// Compares what determines the storage and its use. The label and the recycled flag are left out,
// so a kept texture can serve again under another label.
bool same_shape(const TextureDescriptor& a, const TextureDescriptor& b) {
    return a.width == b.width && a.height == b.height && a.layers == b.layers &&
           a.mip_levels == b.mip_levels && a.sample_count == b.sample_count && a.dimension == b.dimension &&
           a.format == b.format && a.usage == b.usage;
}

// Adds up the mip levels, where a side never drops below 1: 4 x 2 with three levels is 8 + 2 + 1 =
// 11 texels, or 44 bytes at 4 bytes a texel. The sum is in 64 bits, as a large canvas with layers
// goes past 32.
uint64_t texture_bytes(const TextureDescriptor& d) {
    uint64_t n = 0;
    for (uint32_t level = 0; level < d.mip_levels; ++level)
        n += uint64_t{std::max<uint32_t>(d.width >> level, 1)} * std::max<uint32_t>(d.height >> level, 1);
    return n * d.layers * bytes_per_texel(d.format);
}

// 1000 bytes give 64 KiB and 100,000 bytes give 131,072. The budget is itself a power of two, so
// rounding up never takes a size past it.
uint64_t staging_class(uint64_t size) {
    return size > STAGING_BUDGET ? size : std::bit_ceil(std::max(size, STAGING_MIN));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Small accessors

std::string_view format_name(TextureFormat f) {
    switch (f) {
    case TextureFormat::R8Unorm:
        return "R8Unorm";
    case TextureFormat::Rgba8Unorm:
        return "Rgba8Unorm";
    case TextureFormat::Bgra8Unorm:
        return "Bgra8Unorm";
    case TextureFormat::R16Float:
        return "R16Float";
    case TextureFormat::Rgba16Float:
        return "Rgba16Float";
    }
    return "?";
}

uint32_t bytes_per_texel(TextureFormat f) {
    return gl_format(f).bytes;
}

std::string_view device_type_name(DeviceType t) {
    switch (t) {
    case DeviceType::Other:
        return "Other";
    case DeviceType::IntegratedGpu:
        return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
        return "DiscreteGpu";
    case DeviceType::VirtualGpu:
        return "VirtualGpu";
    case DeviceType::Cpu:
        return "Cpu";
    }
    return "Other";
}

const TextureDescriptor& Texture::desc() const {
    return obj_->desc;
}
uint32_t Texture::gl_name() const {
    if (!obj_) return 0;
    // Whoever takes the name may read or draw into it.
    store(*obj_);
    return obj_->name;
}
const BufferDescriptor& Buffer::desc() const {
    return obj_->desc;
}
const std::string& ShaderModule::label() const {
    return obj_->label;
}
// Asking builds a pipeline that is still pending, so the first call may compile shaders and report
// their errors.
bool RenderPipeline::usable() const {
    return obj_ && build_pipeline(*obj_);
}
const std::string& RenderPipeline::label() const {
    return obj_->label;
}

// An empty fence has nothing to wait for and counts as passed.
bool Fence::passed() const {
    if (!obj_ || !obj_->sync) return true;
    // A timeout of 0 only polls. The flush bit sends the fence on to the GPU; without it, a caller
    // that polls in a loop could wait for a fence that was never submitted.
    return glClientWaitSync(obj_->sync, GL_SYNC_FLUSH_COMMANDS_BIT, 0) != GL_TIMEOUT_EXPIRED;
}

std::expected<MappedRange, std::string> Buffer::map_read() const {
    return map_read(Fence{});
}

// Waits for the copies to finish and hands out the mapping made with the buffer; nothing is mapped
// or unmapped here. Without a fence it cannot tell which work to wait for, so it waits for all of
// it with glFinish.
std::expected<MappedRange, std::string> Buffer::map_read(const Fence& done) const {
    if (!obj_ || !obj_->name) return std::unexpected("buffer bestaat niet");
    if (!(obj_->desc.usage & BufferUsage::MAP_READ)) {
        obj_->dev->report(ErrorKind::Validation,
                          "buffer \"" + obj_->desc.label + "\" is niet leesbaar (MAP_READ)");
        return std::unexpected("buffer niet leesbaar");
    }
    // Null when mapping the buffer failed at its creation.
    if (!obj_->mapped) return std::unexpected("buffer niet leesbaar");
    // The mapping is coherent: once the copies into it have finished, their bytes are there.
    if (!done.obj_ || !done.obj_->sync) {
        glFinish();
    } else if (!done.passed()) {
        // Waits in slices of one second until the fence is signalled or the wait itself fails; a
        // slow GPU is no error.
        GLenum r = GL_TIMEOUT_EXPIRED;
        while (r == GL_TIMEOUT_EXPIRED)
            r = glClientWaitSync(done.obj_->sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        if (r == GL_WAIT_FAILED) {
            obj_->dev->report(ErrorKind::Internal, "wachten op de GPU mislukt");
            return std::unexpected("buffer niet leesbaar");
        }
    }
    return MappedRange(obj_, obj_->mapped, obj_->desc.size);
}

// ---------------------------------------------------------------------------------------------
// Instance, adapter, device

std::shared_ptr<Instance> create_instance() {
    // Touches neither EGL nor GL; the context is made in request_adapter.
    auto inst = std::make_shared<Instance>();
    inst->obj_ = std::make_shared<InstanceObj>();
    return inst;
}

// For a program that has its own GL context, such as one from a toolkit. That context must be
// current when request_adapter is called and during later GL work, as nothing here makes it
// current.
std::shared_ptr<Instance> adopt_current_context() {
    auto inst = create_instance();
    inst->obj_->adopted = true;
    return inst;
}

// The first successful call makes the context, and later calls only make it current again. After a
// failure the context is still EGL_NO_CONTEXT, so the next call tries from the start. The surface
// plays no part in the choice.
std::expected<Adapter, std::string> Instance::request_adapter(const Surface*) const {
    InstanceObj& o = *obj_;
    if (o.adopted) {
        // The code relies on the direct state access functions, such as glCreateTextures, which
        // are core from OpenGL 4.5.
        if (epoxy_gl_version() < 45 || !epoxy_is_desktop_gl())
            return std::unexpected("geen OpenGL 4.5-context");
        Adapter a;
        a.inst_ = obj_;
        return a;
    }
    if (o.context == EGL_NO_CONTEXT) {
        // The surfaceless platform needs no window system. It is a client extension, so it is
        // looked up without a display.
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return std::unexpected("EGL zonder surfaceless-platform");
        o.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (o.display == EGL_NO_DISPLAY || !eglInitialize(o.display, &major, &minor))
            return std::unexpected("EGL-display niet beschikbaar");
        // Must come before eglCreateContext: EGL's default API is OpenGL ES, and the context would
        // be of that kind.
        if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected("EGL kent geen OpenGL");
        const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                4,
                                EGL_CONTEXT_MINOR_VERSION,
                                5,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                EGL_NONE};
        // Made without a config, since the context is made current without a surface and draws
        // only into framebuffer objects.
        o.context = eglCreateContext(o.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
        if (o.context == EGL_NO_CONTEXT) return std::unexpected("geen OpenGL 4.5-context");
    }
    if (!eglMakeCurrent(o.display, EGL_NO_SURFACE, EGL_NO_SURFACE, o.context))
        return std::unexpected("OpenGL-context niet te activeren");
    Adapter a;
    a.inst_ = obj_;
    return a;
}

// Derives the device type from words in the renderer's name, as GL has no query for it. The order
// of the tests counts: a name with "radeon graphics" must be taken as integrated before plain
// "radeon" makes it discrete. A name that matches nothing keeps the default type.
AdapterInfo Adapter::info() const {
    AdapterInfo i;
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    i.name = r ? r : "";
    i.backend = "Gl";
    std::string low = i.name;
    // The character passes as unsigned char because std::tolower is undefined for negative values.
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&](const char* s) { return low.find(s) != std::string::npos; };
    if (has("llvmpipe") || has("softpipe") || has("swrast") || has("software"))
        i.device_type = DeviceType::Cpu;
    else if (has("virgl") || has("svga") || has("virtio"))
        i.device_type = DeviceType::VirtualGpu;
    else if (has("intel") || has("apu") || has("vega 8") || has("radeon graphics"))
        i.device_type = DeviceType::IntegratedGpu;
    else if (has("nvidia") || has("geforce") || has("radeon") || has("amd"))
        i.device_type = DeviceType::DiscreteGpu;
    return i;
}

// The starting zeros remain when a query fails, and request_device turns down a side of 0.
Limits Adapter::limits() const {
    GLint side = 0, layers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
    return {static_cast<uint32_t>(std::clamp(side, 0, 16384)), static_cast<uint32_t>(std::max(layers, 0))};
}

// The answers start at "no", so a query the driver does not know leaves the usage out. Only full
// support counts; GL's caveat support, which may be slow, does not.
FormatFeatures Adapter::format_features(TextureFormat f) const {
    const GLenum internal = gl_format(f).internal;
    GLint tex = GL_NONE, render = GL_FALSE, blend = GL_NONE;
    glGetInternalformativ(GL_TEXTURE_2D, internal, GL_FRAGMENT_TEXTURE, 1, &tex);
    glGetInternalformativ(GL_TEXTURE_2D, internal, GL_COLOR_RENDERABLE, 1, &render);
    glGetInternalformativ(GL_TEXTURE_2D, internal, GL_FRAMEBUFFER_BLEND, 1, &blend);
    FormatFeatures out;
    out.allowed_usages = TextureUsage::COPY_SRC | TextureUsage::COPY_DST;
    if (tex == GL_FULL_SUPPORT) out.allowed_usages |= TextureUsage::TEXTURE_BINDING;
    if (render == GL_TRUE) out.allowed_usages |= TextureUsage::RENDER_ATTACHMENT;
    out.blendable = blend == GL_FULL_SUPPORT;
    return out;
}

namespace {
// Passes on errors and messages of high severity, and drops the rest, such as performance hints.
void GLAPIENTRY debug_callback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                               const GLchar* msg, const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
    auto* dev = static_cast<DeviceState*>(const_cast<void*>(user));
    // A negative length means that the text ends in a zero byte.
    std::string text(msg, length >= 0 ? static_cast<size_t>(length) : std::strlen(msg));
    std::string low = text;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
    // The kind of error is read from the text, as GL's message type does not set running out of
    // memory apart.
    dev->report(low.find("out of memory") != std::string::npos ? ErrorKind::OutOfMemory
                                                               : ErrorKind::Validation,
                "GL: " + text);
}
} // namespace

// Needs a current context, which request_adapter leaves behind. The limits are read once here, and
// refusal checks each texture against them.
std::expected<Device, std::string> Adapter::request_device(std::string label) const {
    auto st = std::make_shared<DeviceState>();
    st->inst = inst_;
    st->label = std::move(label);
    const Limits lim = limits();
    st->max_side = lim.max_texture_dimension_2d;
    st->max_layers = lim.max_texture_array_layers;
    if (st->max_side == 0) return std::unexpected("OpenGL meldt geen textuurgrootte");
    // Decides whether compile_stage can add the draw's first instance to gl_InstanceID.
    st->base_instance_builtin = epoxy_has_gl_extension("GL_ARB_shader_draw_parameters");

    glEnable(GL_DEBUG_OUTPUT);
    // Makes the callback run inside the GL call at fault and on the same thread, so an error is
    // reported before the next call starts.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // The callback gets a plain pointer, which does not keep the DeviceState alive.
    glDebugMessageCallback(debug_callback, st.get());
    glCreateSamplers(1, &st->nearest_sampler);
    glSamplerParameteri(st->nearest_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(st->nearest_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glSamplerParameteri(st->nearest_sampler, w, GL_CLAMP_TO_EDGE);
    Device d;
    d.dev_ = st;
    return d;
}

Queue Device::queue() const {
    Queue q;
    q.dev_ = dev_;
    return q;
}

void Device::set_uncaptured_error_handler(ErrorHandler h) const {
    dev_->handler = std::move(h);
}
uint64_t Device::error_count() const {
    return dev_->errors;
}
bool Device::lost() const {
    // The driver is asked only as long as no loss is on record.
    if (!dev_->lost && glGetGraphicsResetStatus() != GL_NO_ERROR)
        dev_->report(ErrorKind::DeviceLost, "GPU-apparaat verloren");
    return dev_->lost;
}
void Device::inject_error(ErrorKind kind, std::string message) const {
    dev_->report(kind, std::move(message));
}
void Device::poll_wait() const {
    glFinish();
}

// ---------------------------------------------------------------------------------------------
// Resource creation

namespace {

// Why the device refuses a texture of that descriptor; empty when it makes it.
std::string refusal(const DeviceState& dev, const TextureDescriptor& d) {
    if (d.width == 0 || d.height == 0 || d.layers == 0) return "grootte 0";
    if (d.width > dev.max_side || d.height > dev.max_side) return "groter dan de grootste textuurzijde";
    if (d.layers > 1 && d.dimension != TextureDimension::D2Array) return "lagen zonder arraydimensie";
    if (d.layers > dev.max_layers) return "te veel lagen";
    // The chain may be shorter than full but not longer: 300 x 200 allows up to 9 levels.
    if (d.mip_levels == 0 || d.mip_levels > max_mips(d.width, d.height)) return "ongeldig aantal mipniveaus";
    if (d.sample_count != 1) return "alleen 1 sample";
    return {};
}

GLenum gl_target(const TextureDescriptor& d) {
    return d.dimension == TextureDimension::D2Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

void label_texture(const TextureObj& t) {
    if (!t.desc.label.empty())
        glObjectLabel(GL_TEXTURE, t.name, static_cast<GLsizei>(t.desc.label.size()), t.desc.label.data());
}

} // namespace

// Hands back a texture in every case. A refused one keeps the name 0, which store,
// clear_at_next_use and the other helpers take as nothing to do. Otherwise the name comes from the
// spare textures, from those made ahead, or is new and still without memory.
Texture Device::create_texture(const TextureDescriptor& d) const {
    auto obj = std::make_shared<TextureObj>();
    obj->dev = dev_;
    obj->desc = d;
    obj->target = gl_target(d);
    Texture t;
    Access::obj(t) = obj;

    if (const std::string why = refusal(*dev_, d); !why.empty()) {
        dev_->report(ErrorKind::Validation, "textuur \"" + d.label + "\": " + why);
        return t;
    }
    // A recycled texture is written whole by its first user, so it takes no clear either.
    obj->written_whole = d.recycled;
    if (d.recycled) obj->name = dev_->take_spare_texture(d);
    if (obj->name) {
        // A spare texture still has its memory, so store finds no first use ahead and leaves its
        // old contents in place.
        obj->stored = true;
    } else if (std::optional<DeviceState::MadeAhead> ahead = dev_->take_made_ahead(d)) {
        obj->name = ahead->name;
        // The helper may still be at work on this name; store waits for the ticket before the
        // texture is used.
        obj->ahead = std::move(ahead->ticket);
        return t; // labelled once the helper is done with it
    } else {
        // Makes only the name. The memory comes with the first use, so a texture that is never
        // used takes none.
        glCreateTextures(obj->target, 1, &obj->name);
    }
    label_texture(*obj);
    return t;
}

// Has helpers make the memory of count textures that create_texture will ask for later with the
// same shape. Recycled textures are left out because they come from the spare pool, and small or
// refused ones because they gain nothing.
void Device::make_ahead(const TextureDescriptor& d, uint32_t count) const {
    DeviceState& dev = *dev_;
    if (count == 0 || d.recycled || texture_bytes(d) < MADE_AHEAD_MIN_BYTES || !refusal(dev, d).empty())
        return;
    // The exchange notes the attempt, not its success: when start gives no maker, later calls
    // return below without trying again.
    if (!std::exchange(dev.maker_started, true)) dev.maker = TextureMaker::start(*dev.inst);
    if (!dev.maker) return;
    const GLenum target = gl_target(d);
    std::vector<GLuint> names(count);
    glCreateTextures(target, static_cast<GLsizei>(count), names.data());
    // The helpers' contexts may use the names only once their making is complete.
    glFinish();
    for (GLuint name : names)
        dev.made_ahead.push_back({name, d, dev.maker->make(name, target, d)});
}

// Takes the first entry of this shape, which is the one made earliest, and removes it so that no
// two textures get the same name.
std::optional<DeviceState::MadeAhead> DeviceState::take_made_ahead(const TextureDescriptor& desc) {
    const auto it = std::find_if(made_ahead.begin(), made_ahead.end(),
                                 [&](const MadeAhead& t) { return same_shape(t.desc, desc); });
    if (it == made_ahead.end()) return std::nullopt;
    MadeAhead t = std::move(*it);
    made_ahead.erase(it);
    return t;
}

namespace {

// Whether the texture's first use is still to come: it has no memory yet, or what it held was
// let go (`clear_at_next_use`).
bool first_use_ahead(const TextureObj& t) {
    return t.name && (!t.stored || t.clear_due);
}

} // namespace

// Makes a texture ready for its first use, in a fixed order: wait for the helper, allocate if
// there is still no memory, clear, then fill. Afterwards the flags make further calls return at
// once. Code that hands out the GL name has to call this first, as gl_name does.
void store(TextureObj& t) {
    if (!first_use_ahead(t)) return;
    const TextureDescriptor& d = t.desc;
    // Memory that a helper made reads as zero already.
    bool zero = false;
    if (t.ahead) {
        // Empties t.ahead and waits for the helper. A false result means it made no memory, and
        // the texture is then allocated here like any other.
        zero = std::exchange(t.ahead, {})->wait();
        t.stored = zero;
        label_texture(t);
    }
    if (!t.stored) {
        t.stored = true;
        allocate_storage(t.name, t.target, d);
    }
    // Reset before the fill runs: the fill gets this same texture and may ask for its name, which
    // calls store again. With stored set and nothing due, that inner call returns at once.
    t.clear_due = false;
    // A new texture reads as zero, whatever the driver left in the memory.
    if (!t.written_whole && !zero) clear_levels(t.name, d);
    if (t.fill) {
        Texture self;
        Access::obj(self) = t.shared_from_this();
        // Taken out of the texture before it is called, so the fill runs once and what it captured
        // is let go afterwards.
        std::exchange(t.fill, {})(self);
    }
}

// Puts off writing the first contents until the texture is used, so one that is never used costs
// no upload. A second fill set before that use replaces the first.
void fill_on_first_use(const Texture& texture, std::function<void(const Texture&)> fill) {
    const auto& t = Access::obj(texture);
    if (!t || !fill) return;
    if (!first_use_ahead(*t)) {
        // In use already, or refused: what it holds is written now, as any write would be.
        fill(texture);
        return;
    }
    t->fill = std::move(fill);
}

// For a caller that writes every texel itself. Whatever it leaves unwritten shows what was in the
// memory before. After the first use this has no effect.
void skip_first_clear(const Texture& texture) {
    const auto& t = Access::obj(texture);
    if (t && first_use_ahead(*t)) t->written_whole = true;
}

// Lets go of the contents without clearing now. A pending fill belonged to the old contents and is
// dropped too. To spare the clear as well, skip_first_clear has to come after this call, since
// written_whole is reset here.
void clear_at_next_use(const Texture& texture) {
    const auto& t = Access::obj(texture);
    if (!t || !t->name) return;
    // Without memory there is nothing old to clear; store clears a new texture anyway.
    t->clear_due = t->stored;
    t->written_whole = false;
    t->fill = {};
}

// A buffer of size 0 is reported and comes back with the name 0, for which map_read returns an
// error.
Buffer Device::create_buffer(const BufferDescriptor& d) const {
    auto obj = std::make_shared<BufferObj>();
    obj->dev = dev_;
    obj->desc = d;
    Buffer b;
    Access::obj(b) = obj;
    if (d.size == 0) {
        dev_->report(ErrorKind::Validation, "buffer \"" + d.label + "\": grootte 0");
        return b;
    }
    glCreateBuffers(1, &obj->name);
    const bool readable = d.usage & BufferUsage::MAP_READ;
    // The size is fixed from here on. The dynamic flag allows later writes from the CPU, and the
    // mapping flags must be given now for the buffer to stay mapped while the GPU copies into it.
    glNamedBufferStorage(obj->name, static_cast<GLsizeiptr>(d.size), nullptr,
                         GL_DYNAMIC_STORAGE_BIT | (readable ? READ_MAPPING : 0));
    // Null data fills with zeros, so a new buffer reads as zero and not as what the memory held.
    glClearNamedBufferData(obj->name, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    if (readable) obj->mapped = map_for_reading(obj->name, d.size);
    if (!d.label.empty())
        glObjectLabel(GL_BUFFER, obj->name, static_cast<GLsizei>(d.label.size()), d.label.data());
    return b;
}

// Gives a buffer of at least the size asked for; its descriptor holds the size of the class, so
// 100,000 bytes come as 131,072. A reused buffer still has the bytes of its last read-back, so
// only what has been copied in since counts.
Buffer Device::readback_buffer(uint64_t size) const {
    const uint64_t cls = staging_class(size);
    auto obj = std::make_shared<BufferObj>();
    obj->dev = dev_;
    obj->desc = {"readback", cls, BufferUsage::MAP_READ | BufferUsage::COPY_DST};
    obj->staging = true;
    auto& pool = dev_->staging;
    const auto free = std::find_if(pool.begin(), pool.end(), [&](const auto& s) { return s.size == cls; });
    if (free != pool.end()) {
        obj->name = free->name;
        // The mapping moves along with the name, so reuse saves both the allocation and the
        // mapping.
        obj->mapped = free->bytes;
        pool.erase(free);
    } else {
        glCreateBuffers(1, &obj->name);
        glNamedBufferStorage(obj->name, static_cast<GLsizeiptr>(cls), nullptr, READ_MAPPING);
        obj->mapped = map_for_reading(obj->name, cls);
        glObjectLabel(GL_BUFFER, obj->name, -1, "readback");
    }
    Buffer b;
    Access::obj(b) = obj;
    return b;
}

// Frees the read-back buffers that wait in the pool; those in use are not in it and stay. Deleting
// a mapped buffer also ends its mapping. The spare textures are kept.
void Device::release_idle_memory() const {
    for (const DeviceState::StagingBuffer& s : dev_->staging)
        glDeleteBuffers(1, &s.name);
    dev_->staging.clear();
    dev_->let_go_of_deleted_textures();
}

void DeviceState::let_go_of_deleted_textures() {
    // Mesa's software driver keeps the textures of the last draw alive past their deletion
    // until a later draw binds other ones; a draw that binds none drops them. After some draws
    // (a thumbnail's downscale) the scene that draw goes into still holds them, until a clear
    // of another target starts the next one. Unbinding units, a read-back, a clear of the
    // draw's own target or glFinish do not.
    if (!let_go.program) {
        // The smallest program that can draw: one point at a fixed position, without vertex data
        // or textures. It is built on the first call and kept.
        const char* vertex = "#version 450\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }";
        const char* fragment = "#version 450\nout vec4 c;\nvoid main() { c = vec4(0.0); }";
        const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(vs, 1, &vertex, nullptr);
        glShaderSource(fs, 1, &fragment, nullptr);
        glCompileShader(vs);
        glCompileShader(fs);
        let_go.program = glCreateProgram();
        glAttachShader(let_go.program, vs);
        glAttachShader(let_go.program, fs);
        glLinkProgram(let_go.program);
        // The program still holds the shaders, so this only marks them to go when it goes.
        glDeleteShader(vs);
        glDeleteShader(fs);
        // The core profile draws nothing without a vertex array bound, even when the shader reads
        // no attributes.
        glCreateVertexArrays(1, &let_go.vao);
        glCreateTextures(GL_TEXTURE_2D, 2, let_go.targets);
        glCreateFramebuffers(2, let_go.fbos);
        for (int i = 0; i < 2; ++i) {
            glTextureStorage2D(let_go.targets[i], 1, GL_RGBA8, 1, 1);
            glNamedFramebufferTexture(let_go.fbos[i], GL_COLOR_ATTACHMENT0, let_go.targets[i], 0);
        }
    }
    // The draw goes into the first target and the clear below into the second; it is the change of
    // target that starts a new scene. The viewport, program and vertex array stay changed
    // afterwards, and the default draw framebuffer is bound, so later draws must set their own.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, let_go.fbos[0]);
    glViewport(0, 0, 1, 1);
    glUseProgram(let_go.program);
    glBindVertexArray(let_go.vao);
    glDrawArrays(GL_POINTS, 0, 1);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLfloat zero[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(let_go.fbos[1], GL_COLOR, 0, zero);
}

// Takes over the buffer: it ends up in the pool or is deleted, and the caller must not use the
// name again. Too large a size, two idle buffers of the same class or a missing mapping lead to
// deletion.
void DeviceState::keep_staging(GLuint name, uint64_t size, const uint8_t* bytes) {
    const auto idle_of_class =
        std::count_if(staging.begin(), staging.end(), [&](const auto& s) { return s.size == size; });
    if (size > STAGING_BUDGET || idle_of_class >= STAGING_PER_CLASS || !bytes) {
        glDeleteBuffers(1, &name);
        return;
    }
    const auto total = [&] {
        uint64_t t = 0;
        for (const StagingBuffer& s : staging)
            t += s.size;
        return t;
    };
    // Makes room by dropping the buffers released longest ago. With 128 and 64 MiB idle and 128
    // coming in, the sum of 320 is over 256, so the oldest goes. The loop cannot empty the pool
    // and go on, because size alone fits the budget.
    while (total() + size > STAGING_BUDGET) {
        const auto oldest =
            std::min_element(staging.begin(), staging.end(),
                             [](const auto& a, const auto& b) { return a.last_use < b.last_use; });
        glDeleteBuffers(1, &oldest->name);
        staging.erase(oldest);
    }
    // The clock only counts up, so the lowest value marks the buffer released first.
    staging.push_back({name, size, bytes, ++staging_clock});
}

// Takes over a released texture in the way keep_staging does a buffer. Its contents stay as they
// are; whoever gets it next must write it whole.
void DeviceState::keep_texture(GLuint name, const TextureDescriptor& desc) {
    const uint64_t bytes = texture_bytes(desc);
    const auto of_shape = std::count_if(spare_textures.begin(), spare_textures.end(),
                                        [&](const SpareTexture& t) { return same_shape(t.desc, desc); });
    if (bytes > SPARE_TEXTURE_BUDGET || of_shape >= SPARE_TEXTURES_PER_SHAPE) {
        glDeleteTextures(1, &name);
        return;
    }
    // Counts the newcomer from the start, so the loop below ends at the latest when the pool is
    // empty: by then only its own bytes are left, and these fit.
    uint64_t total = bytes;
    for (const SpareTexture& t : spare_textures)
        total += t.bytes;
    while (total > SPARE_TEXTURE_BUDGET) {
        const auto oldest =
            std::min_element(spare_textures.begin(), spare_textures.end(),
                             [](const auto& a, const auto& b) { return a.released < b.released; });
        total -= oldest->bytes;
        glDeleteTextures(1, &oldest->name);
        spare_textures.erase(oldest);
    }
    spare_textures.push_back({name, desc, bytes, ++spare_clock});
}

// Returns 0, which is never a texture's name, when no spare has this shape. Otherwise the name
// leaves the pool and belongs to the caller.
GLuint DeviceState::take_spare_texture(const TextureDescriptor& desc) {
    const auto it = std::find_if(spare_textures.begin(), spare_textures.end(),
                                 [&](const SpareTexture& t) { return same_shape(t.desc, desc); });
    if (it == spare_textures.end()) return 0;
    const GLuint name = it->name;
    spare_textures.erase(it);
    return name;
}

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    auto obj = std::make_shared<SamplerObj>();
    obj->dev = dev_;
    glCreateSamplers(1, &obj->name);
    const bool min_lin = d.min_filter == FilterMode::Linear, mip_lin = d.mipmap_filter == FilterMode::Linear;
    // GL has one setting for what WebGPU splits in two: the filter within a level and the one
    // between levels. Linear within and nearest between gives GL_LINEAR_MIPMAP_NEAREST.
    const GLenum min = min_lin ? (mip_lin ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                               : (mip_lin ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(obj->name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glSamplerParameteri(obj->name, GL_TEXTURE_MAG_FILTER,
                        d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glSamplerParameteri(obj->name, w, GL_CLAMP_TO_EDGE);
    glSamplerParameterf(obj->name, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(obj->name, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    if (!d.label.empty())
        glObjectLabel(GL_SAMPLER, obj->name, static_cast<GLsizei>(d.label.size()), d.label.data());
    Sampler s;
    Access::obj(s) = obj;
    return s;
}

BindGroupLayout Device::create_bind_group_layout(std::string label,
                                                 std::vector<BindGroupLayoutEntry> entries) const {
    // Sorted by binding, so a bind group lists its uniforms in that order, which is also the order
    // in which WebGPU takes dynamic offsets.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.binding < b.binding; });
    auto obj = std::make_shared<BindGroupLayoutObj>();
    obj->label = std::move(label);
    obj->entries = std::move(entries);
    BindGroupLayout l;
    Access::obj(l) = obj;
    return l;
}

// Checks the entries against the layout and sorts them into uniforms and textures. It always hands
// back a group; the first mismatch is reported and sets ok to false, and the lists may then be
// partly filled.
BindGroup Device::create_bind_group(std::string label, const BindGroupLayout& layout,
                                    std::vector<BindGroupEntry> entries) const {
    auto obj = std::make_shared<BindGroupObj>();
    obj->layout = Access::obj(layout);
    BindGroup g;
    Access::obj(g) = obj;
    auto fail = [&](const std::string& why) {
        obj->ok = false;
        dev_->report(ErrorKind::Validation, "bind group \"" + label + "\": " + why);
        return g;
    };
    const auto& lentries = obj->layout->entries;
    if (entries.size() != lentries.size()) return fail("aantal bindingen past niet bij de layout");
    // GL pairs a sampler with each texture unit, whereas the layout has samplers as bindings of
    // their own. The group's sampler is therefore found first and attached to its filterable
    // textures. With more than one, the last in binding order is used.
    std::shared_ptr<SamplerObj> filtering;
    for (const auto& le : lentries)
        if (std::holds_alternative<SamplerBinding>(le.type))
            for (const auto& e : entries)
                if (e.binding == le.binding && std::holds_alternative<Sampler>(e.resource))
                    filtering = Access::obj(std::get<Sampler>(e.resource));
    for (const auto& le : lentries) {
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.binding == le.binding; });
        if (it == entries.end()) return fail("binding " + std::to_string(le.binding) + " ontbreekt");
        if (auto* u = std::get_if<UniformBinding>(&le.type)) {
            auto* bb = std::get_if<BufferBinding>(&it->resource);
            if (!bb || !bb->buffer.valid())
                return fail("binding " + std::to_string(le.binding) + " wil een buffer");
            auto bo = Access::obj(bb->buffer);
            if (!(bo->desc.usage & BufferUsage::UNIFORM))
                return fail("buffer \"" + bo->desc.label + "\" zonder UNIFORM");
            // Size 0 means the rest of the buffer: 256 bytes from offset 64 leave 192. The
            // std::min keeps the subtraction from wrapping when the offset is past the end; offset
            // 300 gives size 0, and the next test refuses it as 300 > 256.
            const uint64_t size = bb->size ? bb->size : bo->desc.size - std::min(bb->offset, bo->desc.size);
            if (bb->offset + size > bo->desc.size) return fail("bufferbereik buiten de buffer");
            obj->uniforms.push_back({le.binding, u->has_dynamic_offset, bo, bb->offset, size});
        } else if (auto* t = std::get_if<TextureBinding>(&le.type)) {
            auto* v = std::get_if<TextureView>(&it->resource);
            if (!v || !v->valid()) return fail("binding " + std::to_string(le.binding) + " wil een textuur");
            auto to = Access::obj(v->texture);
            if (!(to->desc.usage & TextureUsage::TEXTURE_BINDING))
                return fail("textuur \"" + to->desc.label + "\" zonder TEXTURE_BINDING");
            if (to->desc.dimension != t->dimension)
                return fail("textuur \"" + to->desc.label + "\" heeft de verkeerde dimensie");
            // A texture that is not filterable goes in without a sampler.
            obj->textures.push_back({le.binding, to, t->filterable ? filtering : nullptr});
        } else {
            if (!std::holds_alternative<Sampler>(it->resource))
                return fail("binding " + std::to_string(le.binding) + " wil een sampler");
        }
    }
    return g;
}

// Only stores the text. Errors in it come out when a pipeline that uses the module is built.
ShaderModule Device::create_shader_module(std::string label, std::string glsl) const {
    auto obj = std::make_shared<ShaderModuleObj>();
    obj->label = std::move(label);
    obj->source = std::move(glsl);
    ShaderModule m;
    Access::obj(m) = obj;
    return m;
}

namespace {
// Compiles one stage of a module. The source holds both stages and several entry points, and the
// macros put in front select the part that counts. Returns 0 after reporting a failure.
GLuint compile_stage(DeviceState& dev, GLenum stage, const ShaderModuleObj& m, const std::string& entry) {
    // The version has to be the first thing in a shader, so it stands here, and a module's source
    // must not have its own.
    std::string head = "#version 450 core\n";
    if (stage == GL_VERTEX_SHADER) {
        head += "#define STAGE_VERTEX 1\n";
        // WebGPU's instance index counts from the draw's first instance; gl_InstanceID does not.
        head += dev.base_instance_builtin ? "#extension GL_ARB_shader_draw_parameters : require\n"
                                            "#define INSTANCE_INDEX (gl_InstanceID + gl_BaseInstanceARB)\n"
                                          : "#define INSTANCE_INDEX gl_InstanceID\n";
    } else {
        head += "#define STAGE_FRAGMENT 1\n";
    }
    // The entry point's name becomes a macro, so "main" defines ENTRY_main. The line directive
    // restarts the count, which makes line numbers in the driver's log match the module's own
    // text.
    head += "#define ENTRY_" + entry + " 1\n#line 1\n";
    const char* parts[] = {head.c_str(), m.source.c_str()};
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // At least one character, so there is room even when the driver gives no log. Reading it
        // through c_str() below stops at the first zero byte.
        std::string log(static_cast<size_t>(std::max(n, 1)), '\0');
        glGetShaderInfoLog(s, n, nullptr, log.data());
        dev.report(ErrorKind::Validation, "shader \"" + m.label + "\" " + entry + ": " + log.c_str());
        glDeleteShader(s);
        return 0;
    }
    const std::string name = m.label + ":" + entry;
    glObjectLabel(GL_SHADER, s, static_cast<GLsizei>(name.size()), name.data());
    return s;
}
} // namespace

namespace {

// The pipeline object with everything but its program; the program's stages are left pending.
RenderPipeline pipeline_shell(const std::shared_ptr<DeviceState>& dev, const RenderPipelineDescriptor& d) {
    auto obj = std::make_shared<PipelineObj>();
    obj->dev = dev;
    obj->label = d.label;
    obj->vertex_buffers = d.vertex_buffers;
    obj->targets = d.targets;
    for (const auto& l : d.layout)
        obj->layouts.push_back(Access::obj(l));
    RenderPipeline p;
    Access::obj(p) = obj;

    GLint max_targets = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_targets);
    // Returns before the stages are set: with nothing pending and no program, build_pipeline
    // answers false for this pipeline from then on.
    if (d.targets.empty() || d.targets.size() > static_cast<size_t>(max_targets)) {
        dev->report(ErrorKind::Validation, "pipeline \"" + d.label + "\": ongeldig aantal doelen");
        return p;
    }
    const auto& vm = Access::obj(d.module);
    // Without a module of its own, the fragment stage comes from the vertex stage's module.
    const auto& fm = d.fragment_module.valid() ? Access::obj(d.fragment_module) : vm;
    obj->pending = PipelineObj::Stages{vm, fm, d.vertex_entry, d.fragment_entry};
    return p;
}

} // namespace

// Turns the pending stages into a program and a vertex array, and returns whether the pipeline can
// be used. Once tried, it only gives the earlier result.
bool build_pipeline(PipelineObj& p) {
    if (!p.pending) return p.program != 0;
    const PipelineObj::Stages stages = std::move(*p.pending);
    // Cleared before compiling, so a pipeline that fails is reported once and not compiled again
    // at each use.
    p.pending.reset();
    DeviceState& dev = *p.dev;
    GLuint vs = compile_stage(dev, GL_VERTEX_SHADER, *stages.vertex, stages.vertex_entry);
    // Compiled even when the vertex stage has failed, so the errors of both stages are reported in
    // one go.
    GLuint fs = compile_stage(dev, GL_FRAGMENT_SHADER, *stages.fragment, stages.fragment_entry);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // The linked program no longer needs its shaders; detaching them lets the deletes below take
    // effect at once.
    glDetachShader(prog, vs);
    glDetachShader(prog, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &n);
        std::string log(static_cast<size_t>(std::max(n, 1)), '\0');
        glGetProgramInfoLog(prog, n, nullptr, log.data());
        dev.report(ErrorKind::Validation, "pipeline \"" + p.label + "\": " + log.c_str());
        glDeleteProgram(prog);
        return false;
    }
    // One program per entry point, named by it.
    glObjectLabel(GL_PROGRAM, prog, static_cast<GLsizei>(stages.fragment_entry.size()),
                  stages.fragment_entry.data());
    p.program = prog;
    glCreateVertexArrays(1, &p.vao);
    for (size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
        const auto& vb = p.vertex_buffers[slot];
        // A divisor of 1 moves on to the next element once per instance, and 0 once per vertex.
        glVertexArrayBindingDivisor(p.vao, static_cast<GLuint>(slot),
                                    vb.step_mode == VertexStepMode::Instance ? 1 : 0);
        for (const auto& a : vb.attributes) {
            glEnableVertexArrayAttrib(p.vao, a.location);
            // Each attribute is read as four floats, so the vertex data must be laid out that way.
            // The vertex array holds only the format; no buffer is attached to its slots here.
            glVertexArrayAttribFormat(p.vao, a.location, 4, GL_FLOAT, GL_FALSE, static_cast<GLuint>(a.offset));
            glVertexArrayAttribBinding(p.vao, a.location, static_cast<GLuint>(slot));
        }
    }
    return true;
}

// Returns without compiling, so that start-up does not wait for shaders. The build follows when
// the pipeline is first asked for, for example through usable, and shader errors are reported only
// then.
RenderPipeline deferred_render_pipeline(const Device& device, const RenderPipelineDescriptor& d) {
    return pipeline_shell(Access::state(device), d);
}

// Builds at once. A failure is reported, not returned; usable tells the caller afterwards.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    RenderPipeline p = pipeline_shell(dev_, d);
    build_pipeline(*Access::obj(p));
    return p;
}

CommandEncoder Device::create_command_encoder() const {
    CommandEncoder e;
    e.dev_ = dev_;
    return e;
}

} // namespace gpu
