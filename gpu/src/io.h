// The one way between GPU textures and memory, and the drawing folder on disk: tiles, the
// description, the selection mask and the thumbnail, with the PNG reader and writer they use.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc.h"
#include "geom.h"
#include "gpu.h"

struct Engine;

namespace pool {
class Pool;
}

// Width, height and width x height x 4 bytes of RGBA, rows top to bottom, no padding.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

namespace io {

// The rectangle's texels as the texture holds them, tightly packed, rows top to bottom
// (4 bytes per pixel for the colour textures). An empty rectangle gives no bytes. A copy
// the GPU refused, or a device error while it ran, gives "uitlezen mislukt" instead of
// bytes that only look like pixels.
std::expected<std::vector<uint8_t>, std::string> read_back(const gpu::GpuContext& ctx,
                                                           const gpu::Texture& texture, IRect rect);
// The same into the caller's buffer, which must hold exactly the rectangle's bytes (else
// "uitlezen mislukt"); a buffer kept from one read-back to the next costs no fresh memory.
std::expected<void, std::string> read_back_into(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                IRect rect, std::span<uint8_t> out);

// A read-back on its way: the copy is submitted and its bytes can be taken once `ready()`,
// without waiting. Lets the event loop hand the GPU a read and take the bytes on a later pass.
struct PendingRead {
    gpu::Buffer buffer;
    gpu::Fence fence;
    std::size_t row = 0, stride = 0, rows = 0;
    bool ready() const { return fence.passed(); }
};
// Submits the copy of the rectangle; refused copies give "uitlezen mislukt" here.
std::expected<PendingRead, std::string> start_read_back(const gpu::GpuContext& ctx,
                                                        const gpu::Texture& texture, IRect rect);
// The bytes as `read_back` gives them; waits for the copy when it is not ready yet. They go
// into `reuse`, whose memory, when it has room, costs no fresh pages.
std::expected<std::vector<uint8_t>, std::string> finish_read_back(const PendingRead& read,
                                                                  std::vector<uint8_t> reuse = {});

// Writes tightly packed texels into the rectangle with one queue write; an empty rectangle
// writes nothing. `bytes` must hold exactly the rectangle.
void upload_rect(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect,
                 std::span<const uint8_t> bytes);

// F/"layers"/<id>/<tx>_<ty>.png
std::filesystem::path tile_path(const std::filesystem::path& folder, uint32_t layer_id, int64_t tx,
                                int64_t ty);

// The clipped canvas rectangle of tile (tx, ty); empty when the tile lies outside the canvas.
IRect tile_rect(uint32_t width, uint32_t height, int64_t tx, int64_t ty);

// Writes the bytes to the target's name with the extension "tmp" (document.tmp for
// "document.json"), flushes them to the disk and renames that file onto the target. A failed
// rename leaves the temporary file. A link in the temporary file's place is replaced, never
// written through.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path,
                                              std::span<const uint8_t> bytes);

// Reads a whole regular file of at most `limit` bytes; links and other kinds of file are refused.
std::expected<std::vector<uint8_t>, std::string> read_file(const std::filesystem::path& path, uint64_t limit);

// Any PNG widened to 8-bit RGBA; alpha keeps the meaning the file gave it. Images that
// would need more than 64 MiB of decoder memory (before the widening) are refused. Ancillary
// chunks other than transparency are skipped unread, whatever length they claim.
std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const uint8_t> png);

// 8-bit RGBA, not interlaced; fast compression unless `best`.
std::expected<std::vector<uint8_t>, std::string> encode_png(uint32_t width, uint32_t height,
                                                            std::span<const uint8_t> rgba, bool best);
// The rectangle of a premultiplied colour texture as a PNG of straight RGBA (the compression
// as `encode_png` chooses it), encoded where the read-back buffer holds the pixels, a row at a
// time: the picture is never copied into memory of its own.
std::expected<std::vector<uint8_t>, std::string>
read_back_png(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect, bool best);
// 8-bit greyscale, one byte per pixel, fast compression.
std::expected<std::vector<uint8_t>, std::string> encode_png_gray(uint32_t width, uint32_t height,
                                                                 std::span<const uint8_t> grey);

// In place, rounding to nearest; alpha is never changed.
void premultiply_rgba(std::span<uint8_t> rgba);
void unpremultiply_rgba(std::span<uint8_t> rgba);
// The same spread over the workers, for whole canvases.
void unpremultiply_rgba(std::span<uint8_t> rgba, pool::Pool& workers);

// The description a new drawing starts with: one transparent layer, named `first_layer`, on
// paper white.
DocMeta new_doc_meta(std::string name, uint32_t width, uint32_t height, uint64_t now_ms, std::string first_layer);

// Milliseconds since 1970-01-01 UTC; 0 for a clock before that.
uint64_t now_ms();

// F/"document.json" read and checked.
std::expected<DocMeta, std::string> read_document(const std::filesystem::path& folder);

// How many files the save writes and syncs at once: a sync waits on the disk, not the
// processor, and a file system takes several syncs at once in one journal commit.
inline constexpr unsigned DISK_THREADS = 8;

// Writes what changed since the last save into the drawing's folder: the dirty tiles, the
// description, the selection when it changed and the thumbnail. Whatever fails, nothing
// that was on disk before is lost: a tile is recorded only once its file is in place, and
// files of removed layers go only once the description that no longer names them is. Each
// folder whose entries changed is synced once, before the step that relies on it, so that a
// power loss cannot undo one rename and keep a later one. A link inside the folder is never
// written through. A tile file that could not be loaded is neither overwritten nor deleted:
// once the tile was changed it is renamed to "<tx>_<ty>.png.beschadigd" before the tile is
// written, and it stays when its layer's folder goes.
std::expected<void, std::string> save_drawing(Engine& e);

// The same save, but when what changed is small (the usual autosave after a few strokes) only
// the read-back of the dirty tiles runs on the calling thread and the rest goes on in the
// background: the workers store the tiles, the save's own thread syncs them and writes the
// description. The drawing counts as saved while it runs; changes made meanwhile stay dirty
// for the next save. A big save runs to its end here, as `save_drawing` does. A save still
// running is settled first.
std::expected<void, std::string> start_save(Engine& e);
// Whether a background save is running for the open drawing.
bool save_running(const Engine& e);
// Once the background save has finished: records it in the open drawing and gives its
// result. None while it runs or when there is none. Never waits.
std::optional<std::expected<void, std::string>> poll_save(Engine& e);
// Waits for the background save, if any, and records it: what it could not write is dirty
// again and the drawing modified.
std::expected<void, std::string> settle_save(Engine& e);

// A background save; the open drawing holds it until it is recorded. Ending it waits for its
// thread.
struct SaveJob;
struct SaveJobEnd {
    void operator()(SaveJob* job) const;
};

// Fills the layer textures of the just-installed drawing from its tile files. Missing, damaged
// and misfitting tiles stay transparent (with a warning) and are recorded as unloaded, and so
// are tiles that only a link inside the folder ("layers", "layers"/<id> or the tile itself)
// would reach; every other tile is loaded.
std::expected<void, std::string> load_tiles(Engine& e);

// Installs F/"selectie.png" as the selection when it is a readable mask of the canvas size.
void load_selection(Engine& e);

} // namespace io
