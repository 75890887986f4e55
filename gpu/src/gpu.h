// Our own thin GPU layer in the shape of WebGPU, on OpenGL 4.5 core, and the engine's GPU
// context with its shader library.
//
// What WebGPU promises and plain OpenGL does not, this layer makes true:
// - new textures read as zero (every mip level is cleared when its memory is first used,
//   unless the caller promised to write all of it first: `skip_first_clear`, or a
//   `TextureDescriptor::recycled` one);
// - row 0 is the top of a texture everywhere: uploads, render targets (clip y = +1 is row 0,
//   the fragment position's y is the row) and read-backs all use memory row 0 = texel row 0;
// - command encoders only record; their copies and passes run at `Queue::submit`, so queue
//   writes made before a submission land before its commands, in call order;
// - errors that no caller captured go to the device's uncaptured-error handler.
//
// Beyond WebGPU, a pass that says so (`RenderPassDescriptor::in_place`) may sample the texture
// it renders into, as long as each fragment reads only the texel it writes; its draws see
// everything written there before them. That lets a chain of passes build a picture in place
// without a second canvas to ping-pong with. Any other pass that samples its target is refused.
//
// Objects are reference-counted handles: copies share the same GL object, which lives until
// the last handle (including a recorded command that uses it) is gone. Everything runs on the
// thread that made the context current.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gpu {

struct DeviceState;
struct TextureObj;
struct BufferObj;
struct SamplerObj;
struct BindGroupLayoutObj;
struct BindGroupObj;
struct ShaderModuleObj;
struct PipelineObj;
struct InstanceObj;
struct FenceObj;

// ---------------------------------------------------------------------------------------------
// Formats and usages (WebGPU names and bit values)

enum class TextureFormat : uint32_t { R8Unorm, Rgba8Unorm, Bgra8Unorm, R16Float, Rgba16Float };

// The format's name as the log prints it ("R16Float").
std::string_view format_name(TextureFormat f);
uint32_t bytes_per_texel(TextureFormat f);

namespace TextureUsage {
inline constexpr uint32_t COPY_SRC = 1;
inline constexpr uint32_t COPY_DST = 2;
inline constexpr uint32_t TEXTURE_BINDING = 4;
inline constexpr uint32_t STORAGE_BINDING = 8;
inline constexpr uint32_t RENDER_ATTACHMENT = 16;
} // namespace TextureUsage

namespace BufferUsage {
inline constexpr uint32_t MAP_READ = 1;
inline constexpr uint32_t MAP_WRITE = 2;
inline constexpr uint32_t COPY_SRC = 4;
inline constexpr uint32_t COPY_DST = 8;
inline constexpr uint32_t INDEX = 16;
inline constexpr uint32_t VERTEX = 32;
inline constexpr uint32_t UNIFORM = 64;
} // namespace BufferUsage

// Rows of texture-to-buffer copies and uniform dynamic offsets are aligned to this.
inline constexpr uint32_t COPY_BYTES_PER_ROW_ALIGNMENT = 256;
inline constexpr uint32_t UNIFORM_OFFSET_ALIGNMENT = 256;

enum class TextureDimension : uint32_t { D2, D2Array };

// ---------------------------------------------------------------------------------------------
// Errors

enum class ErrorKind : uint32_t { Validation, OutOfMemory, Internal, DeviceLost };

struct Error {
    ErrorKind kind = ErrorKind::Validation;
    std::string message;
};

using ErrorHandler = std::function<void(const Error&)>;

// ---------------------------------------------------------------------------------------------
// Resources

struct TextureDescriptor {
    std::string label;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t layers = 1; // array layers; the texture is a 2-D array when dimension says so
    uint32_t mip_levels = 1;
    uint32_t sample_count = 1;
    TextureDimension dimension = TextureDimension::D2;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    uint32_t usage = 0;
    // Written whole before anything reads it (an undo copy): it is not cleared first, and when
    // it is released its memory stays with the device for the next such texture of its shape,
    // which then takes no fresh pages.
    bool recycled = false;
};

class Texture {
  public:
    Texture() = default;
    bool valid() const { return obj_ != nullptr; }
    const TextureDescriptor& desc() const;
    uint32_t width() const { return desc().width; }
    uint32_t height() const { return desc().height; }
    TextureFormat format() const { return desc().format; }
    uint32_t usage() const { return desc().usage; }
    uint32_t gl_name() const;
    bool operator==(const Texture& o) const { return obj_ == o.obj_; }

  private:
    friend struct Access;
    std::shared_ptr<TextureObj> obj_;
};

// A view of a whole texture: every level and every layer.
struct TextureView {
    Texture texture;
    TextureDimension dimension = TextureDimension::D2;
    bool valid() const { return texture.valid(); }
};

// A texture with its default view and (through the texture) a copy of its description.
struct TextureRecord {
    Texture texture;
    TextureView view;
    uint32_t width() const { return texture.width(); }
    uint32_t height() const { return texture.height(); }
};

struct BufferDescriptor {
    std::string label;
    uint64_t size = 0;
    uint32_t usage = 0;
};

// The bytes of a read-mapped buffer, seen in place: no copy is made. Keeps the buffer alive;
// a later copy into the buffer changes what it shows.
class MappedRange {
  public:
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

  private:
    friend class Buffer;
    MappedRange(std::shared_ptr<BufferObj> keep, const uint8_t* data, std::size_t size)
        : keep_(std::move(keep)), data_(data), size_(size) {}
    std::shared_ptr<BufferObj> keep_;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// A mark in the queue after everything submitted before it; lets a caller see, without
// waiting, whether the GPU has finished that work.
class Fence {
  public:
    Fence() = default;
    bool valid() const { return obj_ != nullptr; }
    // Never waits. An invalid fence has passed.
    bool passed() const;

  private:
    friend class Queue;
    friend class Buffer;
    std::shared_ptr<FenceObj> obj_;
};

class Buffer {
  public:
    Buffer() = default;
    bool valid() const { return obj_ != nullptr; }
    const BufferDescriptor& desc() const;
    uint64_t size() const { return desc().size; }
    uint32_t usage() const { return desc().usage; }

    // Waits until every submitted command has finished and shows the buffer's bytes where
    // they lie (MAP_READ buffers stay mapped for their whole life). Only for MAP_READ buffers.
    std::expected<MappedRange, std::string> map_read() const;
    // The same after the copies before `done` only: waits for that fence, not for the whole
    // queue, and not at all once it has passed.
    std::expected<MappedRange, std::string> map_read(const Fence& done) const;

  private:
    friend struct Access;
    std::shared_ptr<BufferObj> obj_;
};

enum class FilterMode : uint32_t { Nearest, Linear };

struct SamplerDescriptor {
    std::string label;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    // Addressing is always clamp to edge; nothing here needs another mode.
};

class Sampler {
  public:
    Sampler() = default;
    bool valid() const { return obj_ != nullptr; }
    bool operator==(const Sampler& o) const { return obj_ == o.obj_; }

  private:
    friend struct Access;
    std::shared_ptr<SamplerObj> obj_;
};

// ---------------------------------------------------------------------------------------------
// Bindings. Binding numbers are the GLSL binding numbers: a uniform binding N is uniform
// block binding N, a texture binding N is texture unit N. A filterable texture is sampled
// through the group's filtering sampler; an unfiltered one is read with texel loads.

struct UniformBinding {
    bool has_dynamic_offset = false;
};
struct TextureBinding {
    bool filterable = true;
    TextureDimension dimension = TextureDimension::D2;
};
struct SamplerBinding {
    bool filtering = true;
};

struct BindGroupLayoutEntry {
    uint32_t binding = 0;
    std::variant<UniformBinding, TextureBinding, SamplerBinding> type;
};

class BindGroupLayout {
  public:
    BindGroupLayout() = default;
    bool valid() const { return obj_ != nullptr; }
    bool operator==(const BindGroupLayout& o) const { return obj_ == o.obj_; }

  private:
    friend struct Access;
    std::shared_ptr<BindGroupLayoutObj> obj_;
};

struct BufferBinding {
    Buffer buffer;
    uint64_t offset = 0;
    uint64_t size = 0; // 0: to the end of the buffer
};

struct BindGroupEntry {
    uint32_t binding = 0;
    std::variant<BufferBinding, TextureView, Sampler> resource;
};

class BindGroup {
  public:
    BindGroup() = default;
    bool valid() const { return obj_ != nullptr; }

  private:
    friend struct Access;
    std::shared_ptr<BindGroupObj> obj_;
};

// ---------------------------------------------------------------------------------------------
// Shaders and pipelines. A module is GLSL 4.50 text without a #version line that holds all its
// entry points: each entry is compiled on its own with the macro ENTRY_<name> defined (and
// STAGE_VERTEX or STAGE_FRAGMENT), so a program is one vertex entry plus one fragment entry.
// Vertex entries read WebGPU's instance index (first instance included) as INSTANCE_INDEX;
// gl_VertexID already counts from the first vertex.

class ShaderModule {
  public:
    ShaderModule() = default;
    bool valid() const { return obj_ != nullptr; }
    const std::string& label() const;

  private:
    friend struct Access;
    std::shared_ptr<ShaderModuleObj> obj_;
};

enum class VertexFormat : uint32_t { Float32x4 };
enum class VertexStepMode : uint32_t { Vertex, Instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32x4;
    uint64_t offset = 0;
    uint32_t location = 0;
};

struct VertexBufferLayout {
    uint64_t stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : uint32_t {
    Zero,
    One,
    Src,
    OneMinusSrc,
    SrcAlpha,
    OneMinusSrcAlpha,
    Dst,
    OneMinusDst,
    DstAlpha,
    OneMinusDstAlpha,
};

// The operation is always addition.
struct BlendComponent {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::Zero;
};

struct BlendState {
    BlendComponent color;
    BlendComponent alpha;
};

struct ColorTargetState {
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend; // none: replace
};

struct RenderPipelineDescriptor {
    std::string label;
    std::vector<BindGroupLayout> layout; // group 0, 1, ...
    ShaderModule module;
    std::string vertex_entry;
    std::vector<VertexBufferLayout> vertex_buffers;
    ShaderModule fragment_module; // the vertex module when not valid
    std::string fragment_entry;
    std::vector<ColorTargetState> targets;
};

class RenderPipeline {
  public:
    RenderPipeline() = default;
    bool valid() const { return obj_ != nullptr; }
    // False when its shaders did not compile or link; passes that use it draw nothing.
    bool usable() const;
    const std::string& label() const;
    bool operator==(const RenderPipeline& o) const { return obj_ == o.obj_; }

  private:
    friend struct Access;
    std::shared_ptr<PipelineObj> obj_;
};

// ---------------------------------------------------------------------------------------------
// Commands

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
};

struct ColorAttachment {
    TextureView view;
    uint32_t mip_level = 0;
    uint32_t layer = 0;
    std::optional<Color> clear; // none: load the contents
};

struct RenderPassDescriptor {
    std::string label;
    std::vector<ColorAttachment> color_attachments;
    // Its draws may sample a target, each fragment reading only the texel it writes.
    bool in_place = false;
};

struct Origin3D {
    uint32_t x = 0, y = 0, z = 0; // z is the array layer
};
struct Extent3D {
    uint32_t width = 0, height = 0, depth = 1;
};

struct TexelCopyTextureInfo {
    Texture texture;
    uint32_t mip_level = 0;
    Origin3D origin;
};

struct TexelCopyBufferLayout {
    uint64_t offset = 0;
    uint32_t bytes_per_row = 0;
    uint32_t rows_per_image = 0;
};

class CommandEncoder;

class CommandBuffer {
  public:
    CommandBuffer() = default;

  private:
    friend class CommandEncoder;
    friend class RenderPass;
    friend class Queue;
    std::vector<std::function<void()>> commands_;
};

class RenderPass {
  public:
    RenderPass(RenderPass&&) noexcept;
    RenderPass& operator=(RenderPass&&) = delete;
    ~RenderPass();

    void set_pipeline(const RenderPipeline& p);
    void set_bind_group(uint32_t index, const BindGroup& g, std::span<const uint32_t> dynamic_offsets = {});
    void set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset = 0);
    // Rows counted from the top like everything else.
    void set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
              uint32_t first_instance = 0);
    // Hands the recorded pass to its encoder; the destructor does it when not called.
    void end();

    struct Recorded; // what the pass recorded; private to the GPU layer

  private:
    friend class CommandEncoder;
    RenderPass(CommandEncoder* enc, std::unique_ptr<Recorded> rec);
    CommandEncoder* enc_ = nullptr;
    std::unique_ptr<Recorded> rec_;
};

// Records copies and passes for one submission. A pass must end before `finish`.
class CommandEncoder {
  public:
    CommandEncoder(const CommandEncoder&) = delete;
    CommandEncoder& operator=(const CommandEncoder&) = delete;
    CommandEncoder(CommandEncoder&&) = default;
    CommandEncoder& operator=(CommandEncoder&&) = default;

    RenderPass begin_render_pass(const RenderPassDescriptor& desc);
    void copy_texture_to_texture(const TexelCopyTextureInfo& src, const TexelCopyTextureInfo& dst,
                                 Extent3D size);
    void copy_texture_to_buffer(const TexelCopyTextureInfo& src, const Buffer& dst,
                                TexelCopyBufferLayout layout, Extent3D size);
    // Sets the region of one level to zero in every channel; a render pass clears its whole
    // target, which costs the whole texture when only a corner of it was drawn.
    void clear_texture_region(const TexelCopyTextureInfo& texture, Extent3D size);
    CommandBuffer finish();

  private:
    friend class Device;
    friend class RenderPass;
    CommandEncoder() = default;
    std::shared_ptr<DeviceState> dev_;
    CommandBuffer buf_;
    uint32_t open_passes_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Device and queue

class Queue {
  public:
    Queue() = default;
    void submit(std::vector<CommandBuffer> buffers) const;
    void submit(CommandBuffer buffer) const;
    // Marks everything submitted so far.
    Fence fence() const;
    void write_buffer(const Buffer& b, uint64_t offset, std::span<const uint8_t> data) const;
    void write_texture(const TexelCopyTextureInfo& dst, std::span<const uint8_t> data,
                       TexelCopyBufferLayout layout, Extent3D size) const;

  private:
    friend class Device;
    std::shared_ptr<DeviceState> dev_;
};

struct FormatFeatures {
    uint32_t allowed_usages = 0;
    bool blendable = false;
};

enum class DeviceType : uint32_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
std::string_view device_type_name(DeviceType t);

struct AdapterInfo {
    std::string name;
    std::string backend; // "Gl": OpenGL is the one backend
    DeviceType device_type = DeviceType::Other;
};

struct Limits {
    uint32_t max_texture_dimension_2d = 0;
    uint32_t max_texture_array_layers = 0;
};

class Device {
  public:
    Device() = default;
    bool valid() const { return dev_ != nullptr; }
    Queue queue() const;

    Texture create_texture(const TextureDescriptor& d) const;
    // Has the memory of `count` textures of the descriptor's shape made ahead, cleared, on
    // helper threads with contexts of their own shared with this one, where the device can
    // have them: the next textures of that shape created (label aside) are those, in the
    // order asked, and the first use of one waits only for what is still being made. For
    // work about to fill several large textures at once, whose fresh memory would otherwise
    // be made here one texture after another. Where no helpers can be had, and for textures
    // no larger than a 2048 x 2048 canvas, nothing changes.
    // What is never taken goes when the device ends.
    void make_ahead(const TextureDescriptor& d, uint32_t count) const;
    Buffer create_buffer(const BufferDescriptor& d) const;
    // A MAP_READ | COPY_DST buffer of at least `size` bytes to read textures back through.
    // It comes from a small pool of mapped buffers by size class, so a read-back neither
    // allocates nor clears one when its class has a free buffer; it returns to the pool when
    // its last handle goes. Unlike a created buffer it is not zeroed: its bytes are what earlier
    // copies left, so read only what your own copy wrote.
    Buffer readback_buffer(uint64_t size) const;
    // Gives back the memory of the pool's free read-back buffers and of deleted textures that
    // the driver still holds, for when another drawing opens: none of those sizes is likely
    // to come again soon. Buffers still held are kept.
    void release_idle_memory() const;
    Sampler create_sampler(const SamplerDescriptor& d) const;
    BindGroupLayout create_bind_group_layout(std::string label,
                                             std::vector<BindGroupLayoutEntry> entries) const;
    BindGroup create_bind_group(std::string label, const BindGroupLayout& layout,
                                std::vector<BindGroupEntry> entries) const;
    ShaderModule create_shader_module(std::string label, std::string glsl) const;
    RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& d) const;
    CommandEncoder create_command_encoder() const;

    void set_uncaptured_error_handler(ErrorHandler h) const;
    // Every error reported so far, captured or not; lets callers refuse work after a failure.
    uint64_t error_count() const;
    // Whether the device was lost (a GPU reset, or an error of kind DeviceLost): from then on
    // the contents of every texture are undefined. It stays lost.
    bool lost() const;
    // Reports an error as if the GPU had raised it, handler and count included.
    void inject_error(ErrorKind kind, std::string message) const;
    // Blocks until the GPU has finished everything submitted.
    void poll_wait() const;

  private:
    friend class Adapter;
    friend struct Access;
    std::shared_ptr<DeviceState> dev_;
};

class Adapter {
  public:
    Adapter() = default;
    bool valid() const { return inst_ != nullptr; }
    AdapterInfo info() const;
    Limits limits() const;
    FormatFeatures format_features(TextureFormat f) const;
    std::expected<Device, std::string> request_device(std::string label) const;

  private:
    friend class Instance;
    std::shared_ptr<InstanceObj> inst_;
};

// The window's surface. The off-screen paths pass none.
struct Surface {
    TextureFormat format = TextureFormat::Rgba8Unorm;
};

class Instance {
  public:
    Instance() = default;
    bool valid() const { return obj_ != nullptr; }
    // Makes the GL context current on this thread and describes it.
    std::expected<Adapter, std::string> request_adapter(const Surface* compatible_surface) const;

  private:
    friend std::shared_ptr<Instance> create_instance();
    friend std::shared_ptr<Instance> adopt_current_context();
    // An instance over the GL 4.5 core context that is current on this thread (the window's);
    // the caller keeps that context current and alive for as long as the instance is used.
    std::shared_ptr<Instance> adopt_current_context();
    std::shared_ptr<InstanceObj> obj_;
};

// The off-screen instance: a GL 4.5 core context on Mesa's surfaceless EGL platform. The
// context is made on the first adapter request.
std::shared_ptr<Instance> create_instance();
// An instance over the GL 4.5 core context that is current on this thread (the window's);
// the caller keeps that context current and alive for as long as the instance is used.
std::shared_ptr<Instance> adopt_current_context();

// ---------------------------------------------------------------------------------------------
// The engine's GPU context and shader library

inline constexpr std::size_t FILTER_COUNT = 24;
extern const std::array<std::string_view, FILTER_COUNT> FILTER_ENTRIES;

struct DisplayCache {
    std::mutex lock;
    std::map<TextureFormat, RenderPipeline> pipelines;
};

struct ShaderLibrary {
    BindGroupLayout dab_layout;
    RenderPipeline dab;
    RenderPipeline dab_color;
    BindGroupLayout smudge_layout;
    RenderPipeline smudge;
    BindGroupLayout layer_layout;
    RenderPipeline layer;
    BindGroupLayout commit_layout;
    RenderPipeline commit_paint;
    RenderPipeline commit_erase;
    RenderPipeline commit_dye_mul;
    RenderPipeline commit_dye_add;
    RenderPipeline commit_lock;
    BindGroupLayout blit_layout;
    RenderPipeline blit;
    BindGroupLayout display_layout;
    BindGroupLayout filter_layout;
    std::array<RenderPipeline, FILTER_COUNT> filters; // in the order of FILTER_ENTRIES
    ShaderModule display_module;
    std::vector<BindGroupLayout> display_pipeline_layout;
    Sampler linear;
    std::shared_ptr<DisplayCache> display_cache;

    // The filter pipeline of that entry point; an unknown name is a broken invariant.
    const RenderPipeline& filter(std::string_view entry) const;
};

ShaderLibrary build_pipelines(const Device& device, TextureFormat mask_format);
RenderPipeline display_pipeline(const ShaderLibrary& lib, const Device& device, TextureFormat surface_format);

struct GpuContext {
    ShaderLibrary pipelines;
    std::shared_ptr<Instance> instance;
    Adapter adapter;
    Device device;
    Queue queue;
    uint32_t max_texture_side = 0;
    TextureFormat mask_format = TextureFormat::Rgba8Unorm;

    // `new` in the GPU layer's own words: adapter, device, error handler, mask format, pipelines.
    static std::expected<GpuContext, std::string> new_(std::shared_ptr<Instance> instance,
                                                       const Surface* surface = nullptr);
};

// The first of r16float, rgba16float that can be sampled, rendered to and blended, else rgba8unorm.
TextureFormat choose_mask_format(const std::function<FormatFeatures(TextureFormat)>& features);

// Logs one uncaptured GPU error; installed by GpuContext::new_.
void on_device_error(const Error& e);

TextureRecord render_texture(const Device& device, std::string label, uint32_t width, uint32_t height,
                             TextureFormat format, uint32_t extra_usage);

// The GLSL text of a shader module ("common", "paper", "dab", "layer", "commit", "display",
// "blit", "smudge", "filter"); empty for an unknown name.
std::string_view shader_source(std::string_view name);

// The whole text a module is made from: the common prelude, the paper functions for the
// shaders that use them (dab, layer, commit), then the module's own text.
std::string shader_program(std::string_view name);

// A texture record with its default view.
TextureRecord make_texture(const Device& device, const TextureDescriptor& d);

} // namespace gpu

// ---------------------------------------------------------------------------------------------
// Uniform records shared byte for byte by the engine and the shaders (GLSL std140 blocks of
// the same names). Every field is 4 bytes; vec2 and vec4 are arrays of f32.

using Vec2f = std::array<float, 2>;
using Vec4f = std::array<float, 4>;

struct DabU {
    Vec2f canvas;
    float hardness, grain, grain_scale;
    uint32_t seed;
    float paper, tooth;
    int32_t tip, grain_tip; // atlas layers, -1 = round tip / noise grain
    uint32_t grain_moving, _p2;
    float grain_rot, grain_contrast, grain_bright;
    uint32_t grain_invert;
    int32_t dual_mode; // -1 = no second tip
    uint32_t _q0, _q1, _q2;
};
static_assert(sizeof(DabU) == 80);

struct SU {
    Vec2f canvas;
    float hardness, strength;
    Vec4f paint;
    float charge, blur, pigment, fade;
    std::array<Vec4f, 8> load;
    Vec4f load_info;
};
static_assert(sizeof(SU) == 192);

// `view` maps the target's texel q to the canvas texel q * max(step, 1) + (x, y) that the layers
// are read at, as (x, y, step, 0); all zero for the canvas itself.
struct LU {
    Vec4f bg, color;
    float opacity;
    uint32_t blend, flags, paper;
    float paper_strength, _q0, _q1, _q2;
    std::array<int32_t, 4> view;
};
static_assert(sizeof(LU) == 80);

struct CU {
    Vec4f color;
    std::array<uint32_t, 4> flags;
};
static_assert(sizeof(CU) == 32);

struct DU {
    Vec4f inv;
    Vec2f t, canvas, screen;
    float scale;
    uint32_t flags;
    Vec4f hover, workspace, g0, g1, g2, g3, clone;
    // The canvas rectangle the bound picture covers, as (x, y, width, height).
    Vec4f source;
};
static_assert(sizeof(DU) == 176);

struct BU {
    Vec2f src, dst;
};
static_assert(sizeof(BU) == 16);

struct FU {
    Vec4f m;
    Vec2f t, c, size;
    uint32_t flags, _p;
    Vec4f params;
    // Where texel (0, 0) of the first texture lies on the target, so that a copy of a rectangle
    // of a layer is read at the layer's own points.
    int32_t a_x, a_y;
    uint32_t _q0, _q1;
};
static_assert(sizeof(FU) == 80);
