#include "gpu.h"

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

namespace {

constexpr std::string_view LOG_TARGET = "dabo_gpu::gpu";

struct GlFormat {
    GLenum internal, format, type;
    uint32_t bytes;
};

GlFormat gl_format(TextureFormat f) {
    switch (f) {
    case TextureFormat::R8Unorm:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
    case TextureFormat::Rgba8Unorm:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case TextureFormat::Bgra8Unorm:
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case TextureFormat::R16Float:
        return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
    case TextureFormat::Rgba16Float:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
    }
    panic::fail("onbekende GPU-opsomming");
}

GLenum gl_blend_factor(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::Src:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst:
        return GL_DST_COLOR;
    case BlendFactor::OneMinusDst:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    panic::fail("onbekende GPU-opsomming");
}

uint32_t max_mips(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t s = std::max(w, h); s > 1; s >>= 1)
        ++n;
    return n;
}

uint32_t mip_side(uint32_t side, uint32_t level) {
    return std::max<uint32_t>(side >> level, 1);
}

// MAP_READ buffers are mapped once, for good; coherent, so finished copies need no barrier.
constexpr GLbitfield READ_MAPPING = GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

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

uint64_t staging_class(uint64_t size) {
    return size > STAGING_BUDGET ? size : std::bit_ceil(std::max(size, STAGING_MIN));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Internal objects

struct InstanceObj {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool adopted = false; // the context belongs to the window layer, which keeps it current
    ~InstanceObj() {
        // The display is shared by every instance of the process, so it is not terminated.
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
    }
};

struct DeviceState {
    std::shared_ptr<InstanceObj> inst;
    std::string label;
    ErrorHandler handler;
    uint64_t errors = 0;
    bool lost = false;
    uint32_t max_side = 0;
    uint32_t max_layers = 0;
    bool base_instance_builtin = false;
    GLuint nearest_sampler = 0;
    // Framebuffers by their attachments (texture, level, layer), made once and kept until one
    // of their textures goes: switching framebuffers is far cheaper than making them.
    using FboKey = std::vector<std::array<GLuint, 3>>;
    std::map<FboKey, GLuint> fbos;
    // Read-back buffers that no handle holds, kept mapped for the next read-back of their
    // size class; the least recently used go first when the budget is reached.
    struct StagingBuffer {
        GLuint name;
        uint64_t size;
        const uint8_t* bytes;
        uint64_t last_use;
    };
    std::vector<StagingBuffer> staging;
    uint64_t staging_clock = 0;

    void keep_staging(GLuint name, uint64_t size, const uint8_t* bytes);

    void forget_texture(GLuint name) {
        for (auto it = fbos.begin(); it != fbos.end();) {
            const bool uses =
                std::any_of(it->first.begin(), it->first.end(), [&](auto& a) { return a[0] == name; });
            if (uses) {
                glDeleteFramebuffers(1, &it->second);
                it = fbos.erase(it);
            } else {
                ++it;
            }
        }
    }

    void report(ErrorKind kind, std::string message) {
        ++errors;
        if (kind == ErrorKind::DeviceLost) lost = true;
        Error e{kind, std::move(message)};
        if (handler) handler(e);
    }
    ~DeviceState() {
        void* user = nullptr;
        glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &user);
        if (user == this) glDebugMessageCallback(nullptr, nullptr);
        if (nearest_sampler) glDeleteSamplers(1, &nearest_sampler);
        for (auto& [key, fbo] : fbos)
            glDeleteFramebuffers(1, &fbo);
        for (const StagingBuffer& b : staging)
            glDeleteBuffers(1, &b.name);
    }
};

struct TextureObj {
    std::shared_ptr<DeviceState> dev;
    TextureDescriptor desc;
    GLuint name = 0; // 0 when creation was refused
    GLenum target = GL_TEXTURE_2D;
    ~TextureObj() {
        if (!name) return;
        if (desc.usage & TextureUsage::RENDER_ATTACHMENT) dev->forget_texture(name);
        glDeleteTextures(1, &name);
    }
};

struct BufferObj {
    std::shared_ptr<DeviceState> dev;
    BufferDescriptor desc;
    GLuint name = 0;
    const uint8_t* mapped = nullptr; // MAP_READ buffers: mapped for their whole life
    bool staging = false;            // from the read-back pool, and back to it at the end
    ~BufferObj() {
        if (name && staging)
            dev->keep_staging(name, desc.size, mapped);
        else if (name)
            glDeleteBuffers(1, &name);
    }
};

struct FenceObj {
    GLsync sync = nullptr;
    ~FenceObj() {
        if (sync) glDeleteSync(sync);
    }
};

struct SamplerObj {
    std::shared_ptr<DeviceState> dev;
    GLuint name = 0;
    ~SamplerObj() {
        if (name) glDeleteSamplers(1, &name);
    }
};

struct BindGroupLayoutObj {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries; // sorted by binding
};

struct BindGroupObj {
    std::shared_ptr<BindGroupLayoutObj> layout;
    bool ok = true;
    struct Uniform {
        uint32_t binding;
        bool dynamic;
        std::shared_ptr<BufferObj> buffer;
        uint64_t offset, size;
    };
    struct Tex {
        uint32_t binding;
        std::shared_ptr<TextureObj> texture;
        std::shared_ptr<SamplerObj> sampler; // none: the device's nearest sampler
    };
    std::vector<Uniform> uniforms; // sorted by binding, so dynamic offsets apply in that order
    std::vector<Tex> textures;
};

struct ShaderModuleObj {
    std::string label;
    std::string source;
};

struct PipelineObj {
    std::shared_ptr<DeviceState> dev;
    std::string label;
    GLuint program = 0; // 0 when the shaders failed
    GLuint vao = 0;
    std::vector<VertexBufferLayout> vertex_buffers;
    std::vector<ColorTargetState> targets;
    std::vector<std::shared_ptr<BindGroupLayoutObj>> layouts;
    ~PipelineObj() {
        if (program) glDeleteProgram(program);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

struct Access {
    static std::shared_ptr<TextureObj>& obj(Texture& t) { return t.obj_; }
    static const std::shared_ptr<TextureObj>& obj(const Texture& t) { return t.obj_; }
    static std::shared_ptr<BufferObj>& obj(Buffer& b) { return b.obj_; }
    static const std::shared_ptr<BufferObj>& obj(const Buffer& b) { return b.obj_; }
    static std::shared_ptr<SamplerObj>& obj(Sampler& s) { return s.obj_; }
    static const std::shared_ptr<SamplerObj>& obj(const Sampler& s) { return s.obj_; }
    static std::shared_ptr<BindGroupLayoutObj>& obj(BindGroupLayout& l) { return l.obj_; }
    static const std::shared_ptr<BindGroupLayoutObj>& obj(const BindGroupLayout& l) { return l.obj_; }
    static std::shared_ptr<BindGroupObj>& obj(BindGroup& g) { return g.obj_; }
    static const std::shared_ptr<BindGroupObj>& obj(const BindGroup& g) { return g.obj_; }
    static std::shared_ptr<ShaderModuleObj>& obj(ShaderModule& m) { return m.obj_; }
    static const std::shared_ptr<ShaderModuleObj>& obj(const ShaderModule& m) { return m.obj_; }
    static std::shared_ptr<PipelineObj>& obj(RenderPipeline& p) { return p.obj_; }
    static const std::shared_ptr<PipelineObj>& obj(const RenderPipeline& p) { return p.obj_; }
};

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
    return obj_ ? obj_->name : 0;
}
const BufferDescriptor& Buffer::desc() const {
    return obj_->desc;
}
const std::string& ShaderModule::label() const {
    return obj_->label;
}
bool RenderPipeline::usable() const {
    return obj_ && obj_->program != 0;
}
const std::string& RenderPipeline::label() const {
    return obj_->label;
}

bool Fence::passed() const {
    if (!obj_ || !obj_->sync) return true;
    return glClientWaitSync(obj_->sync, GL_SYNC_FLUSH_COMMANDS_BIT, 0) != GL_TIMEOUT_EXPIRED;
}

std::expected<MappedRange, std::string> Buffer::map_read() const {
    return map_read(Fence{});
}

std::expected<MappedRange, std::string> Buffer::map_read(const Fence& done) const {
    if (!obj_ || !obj_->name) return std::unexpected("buffer bestaat niet");
    if (!(obj_->desc.usage & BufferUsage::MAP_READ)) {
        obj_->dev->report(ErrorKind::Validation,
                          "buffer \"" + obj_->desc.label + "\" is niet leesbaar (MAP_READ)");
        return std::unexpected("buffer niet leesbaar");
    }
    if (!obj_->mapped) return std::unexpected("buffer niet leesbaar");
    // The mapping is coherent: once the copies into it have finished, their bytes are there.
    if (!done.obj_ || !done.obj_->sync) {
        glFinish();
    } else if (!done.passed()) {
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
    auto inst = std::make_shared<Instance>();
    inst->obj_ = std::make_shared<InstanceObj>();
    return inst;
}

std::shared_ptr<Instance> adopt_current_context() {
    auto inst = create_instance();
    inst->obj_->adopted = true;
    return inst;
}

std::expected<Adapter, std::string> Instance::request_adapter(const Surface*) const {
    InstanceObj& o = *obj_;
    if (o.adopted) {
        if (epoxy_gl_version() < 45 || !epoxy_is_desktop_gl())
            return std::unexpected("geen OpenGL 4.5-context");
        Adapter a;
        a.inst_ = obj_;
        return a;
    }
    if (o.context == EGL_NO_CONTEXT) {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return std::unexpected("EGL zonder surfaceless-platform");
        o.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (o.display == EGL_NO_DISPLAY || !eglInitialize(o.display, &major, &minor))
            return std::unexpected("EGL-display niet beschikbaar");
        if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected("EGL kent geen OpenGL");
        const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                4,
                                EGL_CONTEXT_MINOR_VERSION,
                                5,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                EGL_NONE};
        o.context = eglCreateContext(o.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
        if (o.context == EGL_NO_CONTEXT) return std::unexpected("geen OpenGL 4.5-context");
    }
    if (!eglMakeCurrent(o.display, EGL_NO_SURFACE, EGL_NO_SURFACE, o.context))
        return std::unexpected("OpenGL-context niet te activeren");
    Adapter a;
    a.inst_ = obj_;
    return a;
}

AdapterInfo Adapter::info() const {
    AdapterInfo i;
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    i.name = r ? r : "";
    i.backend = "Gl";
    std::string low = i.name;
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

Limits Adapter::limits() const {
    GLint side = 0, layers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
    return {static_cast<uint32_t>(std::clamp(side, 0, 16384)), static_cast<uint32_t>(std::max(layers, 0))};
}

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
void GLAPIENTRY debug_callback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                               const GLchar* msg, const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
    auto* dev = static_cast<DeviceState*>(const_cast<void*>(user));
    std::string text(msg, length >= 0 ? static_cast<size_t>(length) : std::strlen(msg));
    std::string low = text;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
    dev->report(low.find("out of memory") != std::string::npos ? ErrorKind::OutOfMemory
                                                               : ErrorKind::Validation,
                "GL: " + text);
}
} // namespace

std::expected<Device, std::string> Adapter::request_device(std::string label) const {
    auto st = std::make_shared<DeviceState>();
    st->inst = inst_;
    st->label = std::move(label);
    const Limits lim = limits();
    st->max_side = lim.max_texture_dimension_2d;
    st->max_layers = lim.max_texture_array_layers;
    if (st->max_side == 0) return std::unexpected("OpenGL meldt geen textuurgrootte");
    st->base_instance_builtin = epoxy_has_gl_extension("GL_ARB_shader_draw_parameters");

    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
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

Texture Device::create_texture(const TextureDescriptor& d) const {
    auto obj = std::make_shared<TextureObj>();
    obj->dev = dev_;
    obj->desc = d;
    obj->target = d.dimension == TextureDimension::D2Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    Texture t;
    Access::obj(t) = obj;

    std::string why;
    if (d.width == 0 || d.height == 0 || d.layers == 0)
        why = "grootte 0";
    else if (d.width > dev_->max_side || d.height > dev_->max_side)
        why = "groter dan de grootste textuurzijde";
    else if (d.layers > 1 && d.dimension != TextureDimension::D2Array)
        why = "lagen zonder arraydimensie";
    else if (d.layers > dev_->max_layers)
        why = "te veel lagen";
    else if (d.mip_levels == 0 || d.mip_levels > max_mips(d.width, d.height))
        why = "ongeldig aantal mipniveaus";
    else if (d.sample_count != 1)
        why = "alleen 1 sample";
    if (!why.empty()) {
        dev_->report(ErrorKind::Validation, "textuur \"" + d.label + "\": " + why);
        return t;
    }
    const GlFormat f = gl_format(d.format);
    glCreateTextures(obj->target, 1, &obj->name);
    if (obj->target == GL_TEXTURE_2D_ARRAY)
        glTextureStorage3D(obj->name, static_cast<GLsizei>(d.mip_levels), f.internal,
                           static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height),
                           static_cast<GLsizei>(d.layers));
    else
        glTextureStorage2D(obj->name, static_cast<GLsizei>(d.mip_levels), f.internal,
                           static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
    if (!d.label.empty())
        glObjectLabel(GL_TEXTURE, obj->name, static_cast<GLsizei>(d.label.size()), d.label.data());
    // A new texture reads as zero, whatever the driver left in the memory.
    for (uint32_t level = 0; level < d.mip_levels; ++level)
        glClearTexImage(obj->name, static_cast<GLint>(level), f.format, f.type, nullptr);
    return t;
}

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
    glNamedBufferStorage(obj->name, static_cast<GLsizeiptr>(d.size), nullptr,
                         GL_DYNAMIC_STORAGE_BIT | (readable ? READ_MAPPING : 0));
    glClearNamedBufferData(obj->name, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    if (readable) obj->mapped = map_for_reading(obj->name, d.size);
    if (!d.label.empty())
        glObjectLabel(GL_BUFFER, obj->name, static_cast<GLsizei>(d.label.size()), d.label.data());
    return b;
}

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
    while (total() + size > STAGING_BUDGET) {
        const auto oldest =
            std::min_element(staging.begin(), staging.end(),
                             [](const auto& a, const auto& b) { return a.last_use < b.last_use; });
        glDeleteBuffers(1, &oldest->name);
        staging.erase(oldest);
    }
    staging.push_back({name, size, bytes, ++staging_clock});
}

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    auto obj = std::make_shared<SamplerObj>();
    obj->dev = dev_;
    glCreateSamplers(1, &obj->name);
    const bool min_lin = d.min_filter == FilterMode::Linear, mip_lin = d.mipmap_filter == FilterMode::Linear;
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
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.binding < b.binding; });
    auto obj = std::make_shared<BindGroupLayoutObj>();
    obj->label = std::move(label);
    obj->entries = std::move(entries);
    BindGroupLayout l;
    Access::obj(l) = obj;
    return l;
}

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
            obj->textures.push_back({le.binding, to, t->filterable ? filtering : nullptr});
        } else {
            if (!std::holds_alternative<Sampler>(it->resource))
                return fail("binding " + std::to_string(le.binding) + " wil een sampler");
        }
    }
    return g;
}

ShaderModule Device::create_shader_module(std::string label, std::string glsl) const {
    auto obj = std::make_shared<ShaderModuleObj>();
    obj->label = std::move(label);
    obj->source = std::move(glsl);
    ShaderModule m;
    Access::obj(m) = obj;
    return m;
}

namespace {
GLuint compile_stage(DeviceState& dev, GLenum stage, const ShaderModuleObj& m, const std::string& entry) {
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

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    auto obj = std::make_shared<PipelineObj>();
    obj->dev = dev_;
    obj->label = d.label;
    obj->vertex_buffers = d.vertex_buffers;
    obj->targets = d.targets;
    for (const auto& l : d.layout)
        obj->layouts.push_back(Access::obj(l));
    RenderPipeline p;
    Access::obj(p) = obj;

    const auto& vm = Access::obj(d.module);
    const auto& fm = d.fragment_module.valid() ? Access::obj(d.fragment_module) : vm;
    GLint max_targets = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_targets);
    if (d.targets.empty() || d.targets.size() > static_cast<size_t>(max_targets)) {
        dev_->report(ErrorKind::Validation, "pipeline \"" + d.label + "\": ongeldig aantal doelen");
        return p;
    }
    GLuint vs = compile_stage(*dev_, GL_VERTEX_SHADER, *vm, d.vertex_entry);
    GLuint fs = compile_stage(*dev_, GL_FRAGMENT_SHADER, *fm, d.fragment_entry);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return p;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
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
        dev_->report(ErrorKind::Validation, "pipeline \"" + d.label + "\": " + log.c_str());
        glDeleteProgram(prog);
        return p;
    }
    // One program per entry point, named by it.
    glObjectLabel(GL_PROGRAM, prog, static_cast<GLsizei>(d.fragment_entry.size()), d.fragment_entry.data());
    obj->program = prog;
    glCreateVertexArrays(1, &obj->vao);
    for (size_t slot = 0; slot < d.vertex_buffers.size(); ++slot) {
        const auto& vb = d.vertex_buffers[slot];
        glVertexArrayBindingDivisor(obj->vao, static_cast<GLuint>(slot),
                                    vb.step_mode == VertexStepMode::Instance ? 1 : 0);
        for (const auto& a : vb.attributes) {
            glEnableVertexArrayAttrib(obj->vao, a.location);
            glVertexArrayAttribFormat(obj->vao, a.location, 4, GL_FLOAT, GL_FALSE,
                                      static_cast<GLuint>(a.offset));
            glVertexArrayAttribBinding(obj->vao, a.location, static_cast<GLuint>(slot));
        }
    }
    return p;
}

CommandEncoder Device::create_command_encoder() const {
    CommandEncoder e;
    e.dev_ = dev_;
    return e;
}

// ---------------------------------------------------------------------------------------------
// Render passes

struct RenderPass::Recorded {
    std::shared_ptr<DeviceState> dev;
    std::string label;
    std::vector<std::shared_ptr<TextureObj>> targets;
    std::vector<uint32_t> levels, layers;
    std::vector<std::optional<Color>> clears;
    uint32_t width = 0, height = 0;
    bool ok = true;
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
RenderPass::RenderPass(RenderPass&& o) noexcept : enc_(o.enc_), rec_(std::move(o.rec_)) {
    o.enc_ = nullptr;
}
RenderPass::~RenderPass() {
    end();
}

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
    auto rec = std::make_unique<RenderPass::Recorded>();
    rec->dev = dev_;
    rec->label = desc.label;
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
    rec->current.scissor = {0, 0, rec->width, rec->height};
    ++open_passes_;
    return RenderPass(this, std::move(rec));
}

void RenderPass::set_pipeline(const RenderPipeline& p) {
    rec_->current.pipeline = Access::obj(p);
}

void RenderPass::set_bind_group(uint32_t index, const BindGroup& g,
                                std::span<const uint32_t> dynamic_offsets) {
    auto& groups = rec_->current.groups;
    if (groups.size() <= index) groups.resize(index + 1);
    groups[index] = {Access::obj(g), std::vector<uint32_t>(dynamic_offsets.begin(), dynamic_offsets.end())};
}

void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset) {
    auto& vbs = rec_->current.vertex_buffers;
    if (vbs.size() <= slot) vbs.resize(slot + 1);
    vbs[slot] = {Access::obj(b), offset};
}

void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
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
    auto fail = [&](const std::string& why) {
        dev.report(ErrorKind::Validation, "render pass \"" + label + "\": " + why);
        return false;
    };
    const PipelineObj* p = d.pipeline.get();
    if (!p) return fail("tekenen zonder pipeline");
    if (!p->program) return false; // already reported when it was built
    if (p->targets.size() != targets.size())
        return fail("pipeline \"" + p->label + "\" past niet bij de doelen");
    for (size_t i = 0; i < targets.size(); ++i)
        if (p->targets[i].format != targets[i]->desc.format)
            return fail("pipeline \"" + p->label + "\": doelformaat verschilt");
    if (d.groups.size() < p->layouts.size())
        return fail("pipeline \"" + p->label + "\": bind group ontbreekt");
    for (size_t gi = 0; gi < p->layouts.size(); ++gi) {
        const auto& [g, offsets] = d.groups[gi];
        if (!g) return fail("bind group " + std::to_string(gi) + " ontbreekt");
        if (!g->ok) return false;
        if (g->layout != p->layouts[gi])
            return fail("bind group \"" + g->layout->label + "\" past niet bij de pipeline");
        size_t next = 0;
        for (const auto& u : g->uniforms) {
            uint64_t off = u.offset;
            if (u.dynamic) {
                if (next >= offsets.size()) return fail("dynamische offset ontbreekt");
                const uint32_t o = offsets[next++];
                if (o % UNIFORM_OFFSET_ALIGNMENT != 0) return fail("dynamische offset niet op 256 bytes");
                off += o;
                if (off + u.size > u.buffer->desc.size) return fail("dynamische offset buiten de buffer");
            }
            if (apply)
                glBindBufferRange(GL_UNIFORM_BUFFER, u.binding, u.buffer->name, static_cast<GLintptr>(off),
                                  static_cast<GLsizeiptr>(u.size));
        }
        if (next != offsets.size()) return fail("te veel dynamische offsets");
        for (const auto& t : g->textures) {
            for (const auto& target : targets)
                if (target == t.texture)
                    return fail("textuur \"" + t.texture->desc.label + "\" is doel en bron tegelijk");
            if (!apply) continue;
            glBindTextureUnit(t.binding, t.texture->name);
            glBindSampler(t.binding, t.sampler ? t.sampler->name : dev.nearest_sampler);
        }
    }
    for (size_t slot = 0; slot < p->vertex_buffers.size(); ++slot) {
        if (slot >= d.vertex_buffers.size() || !d.vertex_buffers[slot].first)
            return fail("vertexbuffer " + std::to_string(slot) + " ontbreekt");
        const auto& [b, off] = d.vertex_buffers[slot];
        if (!(b->desc.usage & BufferUsage::VERTEX))
            return fail("buffer \"" + b->desc.label + "\" zonder VERTEX");
        if (apply)
            glVertexArrayVertexBuffer(p->vao, static_cast<GLuint>(slot), b->name, static_cast<GLintptr>(off),
                                      static_cast<GLsizei>(p->vertex_buffers[slot].stride));
    }
    if (!apply) return true;
    glUseProgram(p->program);
    glBindVertexArray(p->vao);
    for (size_t i = 0; i < p->targets.size(); ++i) {
        const GLuint idx = static_cast<GLuint>(i);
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
    glScissor(static_cast<GLint>(d.scissor[0]), static_cast<GLint>(d.scissor[1]),
              static_cast<GLsizei>(d.scissor[2]), static_cast<GLsizei>(d.scissor[3]));
    return true;
}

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
        if (t->target == GL_TEXTURE_2D_ARRAY)
            glNamedFramebufferTextureLayer(fbo, att, t->name, static_cast<GLint>(pass.levels[i]),
                                           static_cast<GLint>(pass.layers[i]));
        else
            glNamedFramebufferTexture(fbo, att, t->name, static_cast<GLint>(pass.levels[i]));
        bufs.push_back(att);
    }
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
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
}

void run_pass(const RenderPass::Recorded& pass) {
    DeviceState& dev = *pass.dev;
    // A pass with a draw that cannot run has no effect at all, its clears included.
    for (const auto& d : pass.draws)
        if (!bind_draw(dev, pass, pass.label, pass.targets, d, false)) return;
    const GLuint fbo = framebuffer_for(pass);
    if (!fbo) return;
    reset_pass_state();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewport(0, 0, static_cast<GLsizei>(pass.width), static_cast<GLsizei>(pass.height));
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
    for (const auto& d : pass.draws) {
        if (d.vertex_count == 0 || d.instance_count == 0 || d.scissor[2] == 0 || d.scissor[3] == 0) continue;
        bind_draw(dev, pass, pass.label, pass.targets, d, true);
        glDrawArraysInstancedBaseInstance(GL_TRIANGLES, static_cast<GLint>(d.first_vertex),
                                          static_cast<GLsizei>(d.vertex_count),
                                          static_cast<GLsizei>(d.instance_count), d.first_instance);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

} // namespace

void RenderPass::end() {
    if (!enc_ || !rec_) return;
    std::shared_ptr<Recorded> rec(std::move(rec_));
    if (rec->ok) enc_->buf_.commands_.push_back([rec] { run_pass(*rec); });
    --enc_->open_passes_;
    enc_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Copies

namespace {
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
    if (s == d && src.mip_level == dst.mip_level && src.origin.z < dst.origin.z + size.depth &&
        dst.origin.z < src.origin.z + size.depth) {
        dev.report(ErrorKind::Validation, "kopie binnen hetzelfde niveau van \"" + s->desc.label + "\"");
        return;
    }
    if (gl_format(s->desc.format).internal != gl_format(d->desc.format).internal) {
        dev.report(ErrorKind::Validation, "kopie tussen verschillende formaten");
        return;
    }
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    buf_.commands_.push_back([s, d, src, dst, size] {
        glCopyImageSubData(s->name, s->target, static_cast<GLint>(src.mip_level),
                           static_cast<GLint>(src.origin.x), static_cast<GLint>(src.origin.y),
                           static_cast<GLint>(src.origin.z), d->name, d->target,
                           static_cast<GLint>(dst.mip_level), static_cast<GLint>(dst.origin.x),
                           static_cast<GLint>(dst.origin.y), static_cast<GLint>(dst.origin.z),
                           static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                           static_cast<GLsizei>(size.depth));
    });
}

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
    const uint32_t rows = layout.rows_per_image ? layout.rows_per_image : size.height;
    if (layout.bytes_per_row % COPY_BYTES_PER_ROW_ALIGNMENT != 0 || layout.bytes_per_row < row ||
        rows < size.height) {
        dev.report(ErrorKind::Validation, "uitlezen: rijen niet op 256 bytes of te kort");
        return;
    }
    if (size.width == 0 || size.height == 0 || size.depth == 0) return;
    const uint64_t need = layout.offset + uint64_t{layout.bytes_per_row} * rows * (size.depth - 1) +
                          uint64_t{layout.bytes_per_row} * (size.height - 1) + row;
    if (need > b->desc.size) {
        dev.report(ErrorKind::Validation, "uitlezen: buffer \"" + b->desc.label + "\" te klein");
        return;
    }
    buf_.commands_.push_back([s, b, src, layout, size, rows, f] {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, b->name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / f.bytes));
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, static_cast<GLint>(rows));
        glGetTextureSubImage(s->name, static_cast<GLint>(src.mip_level), static_cast<GLint>(src.origin.x),
                             static_cast<GLint>(src.origin.y), static_cast<GLint>(src.origin.z),
                             static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                             static_cast<GLsizei>(size.depth), f.format, f.type,
                             static_cast<GLsizei>(b->desc.size - layout.offset),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(layout.offset)));
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    });
}

CommandBuffer CommandEncoder::finish() {
    if (open_passes_ != 0) {
        // What the open pass records later would be lost; drop the whole submission instead.
        dev_->report(ErrorKind::Validation, "opdrachten afgesloten terwijl een render pass open is");
        return {};
    }
    return std::move(buf_);
}

// ---------------------------------------------------------------------------------------------
// Queue

void Queue::submit(std::vector<CommandBuffer> buffers) const {
    for (auto& b : buffers)
        for (auto& c : b.commands_)
            c();
}

void Queue::submit(CommandBuffer buffer) const {
    for (auto& c : buffer.commands_)
        c();
}

Fence Queue::fence() const {
    Fence f;
    f.obj_ = std::make_shared<FenceObj>();
    f.obj_->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!f.obj_->sync) dev_->report(ErrorKind::Internal, "GPU-merkteken niet gemaakt");
    return f;
}

void Queue::write_buffer(const Buffer& b, uint64_t offset, std::span<const uint8_t> data) const {
    auto o = Access::obj(b);
    if (!o || !o->name) {
        dev_->report(ErrorKind::Validation, "schrijven naar een ongeldige buffer");
        return;
    }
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
    const uint32_t bpr = layout.bytes_per_row ? layout.bytes_per_row : static_cast<uint32_t>(row);
    const uint32_t rows = layout.rows_per_image ? layout.rows_per_image : size.height;
    const uint64_t need =
        layout.offset + uint64_t{bpr} * rows * (size.depth - 1) + uint64_t{bpr} * (size.height - 1) + row;
    if (bpr < row || bpr % f.bytes || rows < size.height || need > data.size()) {
        dev_->report(ErrorKind::Validation,
                     "textuur \"" + t->desc.label + "\" schrijven: te weinig bytes of rijen te kort");
        return;
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

} // namespace gpu
