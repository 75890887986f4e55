#pragma once
// What the GPU layer's source files share: the OpenGL spellings of its enumerations and the
// objects behind its handles.
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <deque>
#include <optional>

#include "gpu.h"
#include "gpu_ahead.h"
#include "panic.h"

namespace gpu {

namespace detail {

struct GlFormat {
    GLenum internal, format, type;
    uint32_t bytes;
};

inline GlFormat gl_format(TextureFormat f) {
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

inline GLenum gl_blend_factor(BlendFactor f) {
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

inline uint32_t mip_side(uint32_t side, uint32_t level) {
    return std::max<uint32_t>(side >> level, 1);
}

} // namespace detail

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

    // What the draw that makes the driver give up deleted textures draws with, and the target
    // cleared after it, made on their first use.
    struct LetGo {
        GLuint program = 0, vao = 0, targets[2] = {}, fbos[2] = {};
    } let_go;
    void let_go_of_deleted_textures();

    // Released recycled textures with their memory, for the next recycled texture of the same
    // descriptor (label aside); the least recently released go first when the budget is reached.
    struct SpareTexture {
        GLuint name;
        TextureDescriptor desc;
        uint64_t bytes;
        uint64_t released;
    };
    std::vector<SpareTexture> spare_textures;
    uint64_t spare_clock = 0;

    void keep_texture(GLuint name, const TextureDescriptor& desc);
    GLuint take_spare_texture(const TextureDescriptor& desc);

    // Textures asked for ahead (`Device::make_ahead`) and not yet taken, in the order asked,
    // and the helpers that make them, started at the first request.
    struct MadeAhead {
        GLuint name;
        TextureDescriptor desc;
        std::shared_ptr<AheadTicket> ticket;
    };
    std::deque<MadeAhead> made_ahead;
    std::unique_ptr<TextureMaker> maker;
    bool maker_started = false;
    std::optional<MadeAhead> take_made_ahead(const TextureDescriptor& desc);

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
        // The helpers end first: nothing they still make may be deleted under them.
        maker.reset();
        for (const MadeAhead& t : made_ahead)
            glDeleteTextures(1, &t.name);
        for (auto& [key, fbo] : fbos)
            glDeleteFramebuffers(1, &fbo);
        for (const StagingBuffer& b : staging)
            glDeleteBuffers(1, &b.name);
        for (const SpareTexture& t : spare_textures)
            glDeleteTextures(1, &t.name);
        if (let_go.program) {
            glDeleteFramebuffers(2, let_go.fbos);
            glDeleteTextures(2, let_go.targets);
            glDeleteVertexArrays(1, &let_go.vao);
            glDeleteProgram(let_go.program);
        }
    }
};

struct TextureObj : std::enable_shared_from_this<TextureObj> {
    std::shared_ptr<DeviceState> dev;
    TextureDescriptor desc;
    GLuint name = 0; // 0 when creation was refused
    GLenum target = GL_TEXTURE_2D;
    // Whether its memory is there: a texture takes it (and is cleared) at its first use, so
    // working textures that a session never needs cost nothing.
    bool stored = false;
    // Its first user writes all of it (`skip_first_clear`): no clear when its memory comes.
    bool written_whole = false;
    // It has memory, but what it held was let go: its next use clears it as a new one's first.
    bool clear_due = false;
    // The contents it takes right after its memory (`fill_on_first_use`).
    std::function<void(const Texture&)> fill;
    // Its memory as a helper makes it (`Device::make_ahead`): until that is done, nothing on
    // the device's context touches the texture, not even its label.
    std::shared_ptr<AheadTicket> ahead;
    ~TextureObj() {
        if (!name) return;
        if (ahead) stored = ahead->wait();
        if (desc.usage & TextureUsage::RENDER_ATTACHMENT) dev->forget_texture(name);
        if (desc.recycled && stored)
            dev->keep_texture(name, desc);
        else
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
    // What a deferred pipeline compiles on its first use; none once it was compiled (or
    // failed to).
    struct Stages {
        std::shared_ptr<ShaderModuleObj> vertex, fragment;
        std::string vertex_entry, fragment_entry;
    };
    std::optional<Stages> pending;
    ~PipelineObj() {
        if (program) glDeleteProgram(program);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

// Gives the texture its memory, cleared to zero, unless it has it already; every use of its
// contents (a pass, a copy, a write, the GL name handed out) comes after this.
void store(TextureObj& t);

// Compiles a deferred pipeline now; false when its shaders did not compile or link.
bool build_pipeline(PipelineObj& p);

// A pipeline whose shaders are compiled on its first use (a draw that runs, or `usable`),
// on the thread of the context as every other call: at start only the pipelines that the
// first frames draw with are compiled.
RenderPipeline deferred_render_pipeline(const Device& device, const RenderPipelineDescriptor& d);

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
    static const std::shared_ptr<DeviceState>& state(const Device& d) { return d.dev_; }
};

} // namespace gpu
