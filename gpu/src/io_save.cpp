// Saving the open drawing into its folder: the dirty tiles, the description, the selection
// mask and the thumbnail. A small save can run in the background: the event-loop thread reads
// the dirty tiles back and goes on, a thread of the save's own waits for the workers and the
// disk threads, the syncs and the description, and the event-loop thread records the outcome
// when it is done.
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>

#include "engine.h"
#include "files.h"
#include "io.h"
#include "io_internal.h"
#include "logging.h"
#include "pool.h"
#include "uitext.h"

namespace io {

using detail::encode_into;
using detail::PngError;

namespace {
// The folders whose entries (files renamed into place, folders created) changed in this save
// and are not yet lasting. Each is synced once, before the step that relies on it.
struct PendingFolders {
    std::vector<std::filesystem::path> folders;

    void add(const std::filesystem::path& p) {
        const std::filesystem::path f = p.empty() ? "." : p;
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    }
    // The syncs wait on the disk, not the processor: several folders are synced side by side.
    std::expected<void, std::string> sync(pool::Pool& disk) {
        std::vector<int> errors(folders.size(), 0);
        disk.parallel_for(0, folders.size(), [&](std::size_t i) {
            if (auto r = files::sync_folder(folders[i]); !r) errors[i] = r.error();
        });
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (errors[i] != 0)
                return std::unexpected("schrijven mislukt (" + folders[i].string() +
                                       "): " + files::system_text(errors[i]));
        folders.clear();
        return {};
    }
};

// Creates the folder with its parents. A link in its place is refused: a copied or synced
// drawing folder could point it anywhere, and the save writes and deletes inside it. The
// parent of every folder made here gets a new entry to sync.
std::expected<void, std::string> own_folder(const std::filesystem::path& p, PendingFolders& pending) {
    std::error_code ec;
    std::vector<std::filesystem::path> made;
    for (std::filesystem::path q = p.has_filename() ? p : p.parent_path();
         q.has_relative_path() && !std::filesystem::exists(std::filesystem::symlink_status(q, ec));
         q = q.parent_path())
        made.push_back(q);
    std::filesystem::create_directories(p, ec);
    if (ec) return std::unexpected("map aanmaken mislukt: " + ec.message());
    if (std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::directory)
        return std::unexpected("map aanmaken mislukt: " + p.string() + " is geen gewone map");
    for (const std::filesystem::path& q : made)
        pending.add(q.parent_path());
    return {};
}

bool remove_file(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove(p, ec);
    return !ec;
}

// What the reader never opens: it reads only the "<tx>_<ty>.png" files the description lists.
constexpr std::string_view ASIDE = ".beschadigd";

// Moves a tile file that could not be loaded out of the way under a name of its own, so that
// writing the tile loses nothing; a file that is not there needs nothing.
std::expected<void, std::string> keep_aside(const std::filesystem::path& path) {
    std::filesystem::path aside = path.string() + std::string(ASIDE);
    std::error_code ec;
    for (int n = 2;
         std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n)
        aside = path.string() + std::string(ASIDE) + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT)
        return std::unexpected("beschadigde tegel niet apart te zetten (" + path.string() +
                               "): " + files::system_text(errno));
    return {};
}

// Removes the folder of a layer that went, except the files of tiles that could not be loaded:
// those stay, kept aside.
void remove_layer_folder(const std::filesystem::path& folder, uint32_t id,
                         const std::set<std::pair<uint32_t, uint32_t>>* unloaded) {
    const std::filesystem::path dir = folder / "layers" / std::to_string(id);
    std::error_code ec;
    if (!unloaded || unloaded->empty()) {
        std::filesystem::remove_all(dir, ec);
        return;
    }
    for (auto [tx, ty] : *unloaded)
        if (!keep_aside(tile_path(folder, id, tx, ty))) return; // keep everything rather than lose one
    if (std::filesystem::is_symlink(dir, ec)) return;
    std::vector<std::filesystem::path> gone;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().filename().string().find(ASIDE) == std::string::npos) gone.push_back(entry.path());
    for (const auto& p : gone)
        std::filesystem::remove_all(p, ec);
}

// What became of one dirty tile on a worker.
struct TileOutcome {
    enum class Kind { Outside, Written, Removed, Failed };
    Kind kind = Kind::Failed;
    bool set_aside = false; // the file that could not be loaded was moved out of its place
    std::string error;
};

// One tile of a read-back block made ready for the disk on a worker: rows of `stride` bytes
// from `first` on. A tile without a visible pixel is not encoded: it loses its file.
struct EncodedTile {
    bool empty = true;
    std::vector<uint8_t> png;
    std::optional<std::string> error;
};

EncodedTile encode_tile(IRect r, const uint8_t* first, std::size_t stride) {
    EncodedTile t;
    const std::size_t row = std::size_t(r.width()) * 4;
    for (int32_t y = 0; y < r.height() && t.empty; ++y) {
        const uint8_t* p = first + stride * std::size_t(y);
        for (std::size_t i = 3; i < row; i += 4)
            if (p[i] != 0) {
                t.empty = false;
                break;
            }
    }
    if (t.empty) return t;
    PngError err;
    if (!encode_into(static_cast<uint32_t>(r.width()), static_cast<uint32_t>(r.height()),
                     PNG_COLOR_TYPE_RGB_ALPHA, first, stride, 1, err, t.png))
        t.error = err.message;
    return t;
}

// Puts the encoded tile in place, on a disk thread.
TileOutcome place_tile(const std::filesystem::path& path, const EncodedTile& t, bool unloaded) {
    TileOutcome o;
    // The tile was changed since it failed to load: what the painter sees is written, the file
    // that could not be read is kept.
    if (unloaded) {
        if (auto k = keep_aside(path); !k) {
            o.error = k.error();
            return o;
        }
        o.set_aside = true;
    }
    if (t.empty) {
        remove_file(path);
        o.kind = TileOutcome::Kind::Removed;
        return o;
    }
    if (t.error) {
        o.error = *t.error;
        return o;
    }
    if (auto w = write_atomic(path, t.png); !w) {
        o.error = w.error();
        return o;
    }
    o.kind = TileOutcome::Kind::Written;
    return o;
}

// One layer's dirty tiles: read back in one block on the event-loop thread, encoded by the
// workers, written by the disk threads, recorded on the event-loop thread again.
struct LayerBatch {
    std::size_t layer = 0; // the layer's position when the save began
    uint32_t id = 0;
    uint64_t rev = 0; // the layer's revision when its tiles were read back
    std::vector<std::pair<uint32_t, uint32_t>> tiles;
    std::vector<TileOutcome> outcomes;
    IRect all = IRect::EMPTY;
    // The block's rows, `stride` bytes apart from `pixels` on: in `block` for a small block,
    // in the read-back buffer itself (`mapped`) for a big one.
    const uint8_t* pixels = nullptr;
    std::size_t stride = 0;
    std::vector<uint8_t> block;
    std::optional<detail::MappedRead> mapped;
    // The writes, which the encoding tasks hand on: it goes after them.
    std::unique_ptr<pool::Group> disk_group;
    // Last, so that its tasks have finished before the block they read goes.
    std::unique_ptr<pool::Group> group;

    // Returns once every tile is encoded and in place (or failed).
    void wait() {
        if (group) group->wait();
        if (disk_group) disk_group->wait();
    }
};

// Records the batch's tiles in the layer's description in their order up to the first that
// failed, with the layer revision the pixels were read at; gives how many were recorded.
// Every tile from the failed one on stays unrecorded and dirty for the next save.
std::size_t record_tiles(LayerMeta& meta, const LayerBatch& b, uint64_t rev, PendingFolders* pending,
                         const std::filesystem::path& folder) {
    std::size_t n = 0;
    for (; n < b.tiles.size(); ++n) {
        const auto [tx, ty] = b.tiles[n];
        const TileOutcome& o = b.outcomes[n];
        if (o.kind == TileOutcome::Kind::Failed) break;
        const auto same_tile = [&](const TileEntry& t) { return t[0] == tx && t[1] == ty; };
        if (o.kind == TileOutcome::Kind::Removed) std::erase_if(meta.tiles, same_tile);
        if (o.kind == TileOutcome::Kind::Written) {
            if (pending) pending->add(tile_path(folder, meta.id, tx, ty).parent_path());
            std::erase_if(meta.tiles, same_tile);
            meta.tiles.push_back({tx, ty, rev});
        }
    }
    std::sort(meta.tiles.begin(), meta.tiles.end());
    return n;
}

// Tiles whose unreadable file was moved aside are readable again: their files went.
void forget_set_aside(CanvasDoc& d, uint32_t id, const LayerBatch& b) {
    const auto u = d.unloaded_tiles.find(id);
    if (u == d.unloaded_tiles.end()) return;
    for (std::size_t i = 0; i < b.tiles.size(); ++i)
        if (b.outcomes[i].set_aside) u->second.erase(b.tiles[i]);
}

// The first failure among the batch's tiles, in their order.
std::optional<std::string> first_failure(const LayerBatch& b, std::size_t recorded) {
    if (recorded == b.tiles.size()) return std::nullopt;
    return b.outcomes[recorded].error;
}

// Waits for the batch's tiles and records them in the open drawing: what went in place leaves
// the dirty set. Gives the first failure.
std::optional<std::string> record_batch(CanvasDoc& d, LayerBatch& b, PendingFolders& pending,
                                        const std::filesystem::path& folder) {
    b.wait();
    GpuLayer& layer = d.layers[b.layer];
    LayerMeta& meta = d.meta.layers[b.layer];
    forget_set_aside(d, meta.id, b);
    const std::size_t recorded = record_tiles(meta, b, meta.rev, &pending, folder);
    for (std::size_t i = 0; i < recorded; ++i)
        layer.dirty_tiles.erase(b.tiles[i]);
    return first_failure(b, recorded);
}

// The selection as the save found it, and what storing it came to.
struct SelectionSave {
    std::optional<std::vector<uint8_t>> mask;
    uint64_t hash = 0;
    bool attempted = false;
    std::expected<void, std::string> stored;
};

void store_selection(SelectionSave& s, const std::filesystem::path& folder, uint32_t width, uint32_t height,
                     uint64_t saved_hash, bool described) {
    s.hash = engine::selection_hash(s.mask);
    if (s.hash == saved_hash && described) return;
    s.attempted = true;
    s.stored = std::unexpected("selectie past niet bij het canvas");
    std::error_code ec;
    if (!s.mask) {
        std::filesystem::remove(folder / "selectie.png", ec);
        if (ec)
            s.stored = std::unexpected(files::system_text(ec.value()));
        else
            s.stored = {};
    } else if (s.mask->size() == std::size_t{width} * height) {
        auto png = encode_png_gray(width, height, *s.mask);
        s.stored = png ? write_atomic(folder / "selectie.png", *png) : std::unexpected(png.error());
    }
}

// Everything a save needs before the first tile is read back.
struct SaveStart {
    std::filesystem::path folder;
    bool described = false;
    std::optional<DownscaledImage> thumb;
    PendingFolders pending;
};

// The checks every save makes and what it sets up; none when there is nothing to save.
std::expected<std::optional<SaveStart>, std::string> start(Engine& e) {
    if (!e.drawing.doc) return std::unexpected("geen document");
    if (!e.drawing.doc->folder) return std::unexpected("tekening heeft geen opslagmap");
    SaveStart s;
    s.folder = *e.drawing.doc->folder;
    std::error_code ec;
    s.described = std::filesystem::exists(s.folder / "document.json", ec);
    if (!e.drawing.doc->modified && s.described) return std::nullopt;
    // After a lost device the textures may hold zeros that only look like erased pixels;
    // writing them would delete good tiles. Any other error only counts when it hits the
    // save's own read-backs, which then fail; the rest were logged where they happened.
    if (e.gpu.device.lost())
        return std::unexpected(
            "opslaan geweigerd: de GPU is weggevallen, de tekening op schijf blijft zoals ze was");

    s.thumb = e.thumbnail_all_frames(512);
    CanvasDoc& d = *e.drawing.doc;
    // Without a description the folder went away or never held this drawing: the tiles the
    // description will name are written again, or it would name files that are not there.
    if (!s.described)
        for (std::size_t n = 0; n < d.layers.size() && n < d.meta.layers.size(); ++n)
            for (const TileEntry& t : d.meta.layers[n].tiles)
                if (t[0] <= UINT32_MAX && t[1] <= UINT32_MAX) {
                    const std::pair tile{static_cast<uint32_t>(t[0]), static_cast<uint32_t>(t[1])};
                    const auto u = d.unloaded_tiles.find(d.meta.layers[n].id);
                    if (u == d.unloaded_tiles.end() || !u->second.contains(tile))
                        d.layers[n].dirty_tiles.insert(tile);
                }
    if (auto r = own_folder(s.folder / "layers", s.pending); !r) return std::unexpected(r.error());
    return s;
}

// The canvas rectangle that holds all of the layer's dirty tiles.
IRect dirty_area(const CanvasDoc& d, std::size_t n) {
    IRect all = IRect::EMPTY;
    for (auto [tx, ty] : d.layers[n].dirty_tiles)
        all = IRect::union_(all, tile_rect(d.meta.width, d.meta.height, tx, ty));
    return all;
}

// A block this big is stored by the workers straight from the read-back buffer: copying it
// out would cost fresh memory (its page faults and zeroing) and a second pass over the bytes.
// Smaller blocks are copied out, so that the read-back buffer goes back to be reused at once
// and an autosave of many layers does not hold one of them for each.
constexpr std::size_t MAPPED_BLOCK = std::size_t{4} << 20;

// Reads the layer's dirty tiles back in one block (on the event-loop thread: the GPU context
// is its own, and so is the read-back buffer, which goes when the batch does).
std::expected<std::unique_ptr<LayerBatch>, std::string>
read_batch(Engine& e, std::size_t n, const std::filesystem::path& folder, PendingFolders& pending) {
    CanvasDoc& d = *e.drawing.doc;
    const LayerMeta& meta = d.meta.layers[n];
    if (auto r = own_folder(folder / "layers" / std::to_string(meta.id), pending); !r)
        return std::unexpected(r.error());
    auto batch = std::make_unique<LayerBatch>();
    batch->layer = n;
    batch->id = meta.id;
    batch->rev = meta.rev;
    batch->tiles.assign(d.layers[n].dirty_tiles.begin(), d.layers[n].dirty_tiles.end());
    batch->outcomes.resize(batch->tiles.size());
    batch->all = dirty_area(d, n);
    if (batch->all.is_empty()) return batch;
    const gpu::Texture& texture = d.layers[n].texture.texture;
    const std::size_t row = std::size_t(batch->all.width()) * 4;
    if (row * std::size_t(batch->all.height()) >= MAPPED_BLOCK) {
        auto m = detail::read_back_mapped(e.gpu, texture, batch->all);
        if (!m) return std::unexpected(m.error());
        batch->mapped = std::move(*m);
        batch->pixels = batch->mapped->data();
        batch->stride = batch->mapped->stride;
    } else {
        auto px = read_back(e.gpu, texture, batch->all);
        if (!px) return std::unexpected(px.error());
        batch->block = std::move(*px);
        batch->pixels = batch->block.data();
        batch->stride = row;
    }
    return batch;
}

// Hands the batch's tiles to the workers, which hand each encoded tile to the disk threads.
// Once a tile failed (`stop` set) the tiles not yet begun are left for the next save, as the
// later layers of a save read back one by one are.
void store_batch(LayerBatch& b, const CanvasDoc& d, const std::filesystem::path& folder, pool::Pool& workers,
                 pool::Pool& disk, std::atomic<bool>* stop = nullptr) {
    const auto u = d.unloaded_tiles.find(b.id);
    const std::size_t stride = b.stride;
    b.disk_group = std::make_unique<pool::Group>(disk);
    b.group = std::make_unique<pool::Group>(workers);
    for (std::size_t i = 0; i < b.tiles.size(); ++i) {
        const auto [tx, ty] = b.tiles[i];
        const IRect r = tile_rect(d.meta.width, d.meta.height, tx, ty);
        if (r.is_empty()) {
            b.outcomes[i].kind = TileOutcome::Kind::Outside;
            continue;
        }
        const uint8_t* first =
            b.pixels + std::size_t(r.y0 - b.all.y0) * stride + std::size_t(r.x0 - b.all.x0) * 4;
        const bool unloaded = u != d.unloaded_tiles.end() && u->second.contains({tx, ty});
        b.group->submit([out = &b.outcomes[i], path = tile_path(folder, b.id, tx, ty), r, first, stride,
                         unloaded, stop, writes = b.disk_group.get()]() mutable {
            if (stop && *stop) {
                out->error = uitext::nl("overgeslagen na een mislukte tegel");
                return;
            }
            writes->submit(
                [out, path = std::move(path), tile = encode_tile(r, first, stride), unloaded, stop] {
                    *out = place_tile(path, tile, unloaded);
                    if (stop && out->kind == TileOutcome::Kind::Failed) *stop = true;
                });
        });
    }
}

// The thumbnail and the selection need nothing of the tiles: the workers store them while the
// tiles go out. Neither is named by the description, which comes last.
struct SideFiles {
    std::optional<DownscaledImage> thumb;
    std::expected<void, std::string> thumb_stored;
    SelectionSave selection;
    std::unique_ptr<pool::Group> group;

    void submit(const std::filesystem::path& folder, const CanvasDoc& d, bool described,
                pool::Pool& workers) {
        group = std::make_unique<pool::Group>(workers);
        if (thumb)
            group->submit([this, folder] {
                unpremultiply_rgba(thumb->pixels);
                auto png = encode_png(thumb->width, thumb->height, thumb->pixels, false);
                thumb_stored = png ? write_atomic(folder / "thumb.png", *png) : std::unexpected(png.error());
            });
        group->submit([this, folder, w = d.meta.width, h = d.meta.height, saved = d.saved_selection_hash,
                       described] { store_selection(selection, folder, w, h, saved, described); });
    }
    // Waits for both; a selection or thumbnail that could not be written makes the save
    // incomplete, so the drawing stays modified and the next save tries again.
    std::optional<std::string> wait() {
        group->wait();
        if (selection.attempted && !selection.stored)
            return "selectie.png niet opgeslagen: " + selection.stored.error();
        if (thumb && !thumb_stored) return "thumb.png niet opgeslagen: " + thumb_stored.error();
        return std::nullopt;
    }
    void record(CanvasDoc& d) const {
        if (selection.attempted && selection.stored) d.saved_selection_hash = selection.hash;
    }
};

// The description names the tiles just put in place: they must last before it does. Gives the
// written description's revision and time, and adds the drawing folder to sync.
std::expected<void, std::string> describe(DocMeta& meta, const std::filesystem::path& folder,
                                          PendingFolders& pending, pool::Pool& disk) {
    if (auto r = pending.sync(disk); !r) return r;
    const uint64_t old_rev = meta.rev, old_modified = meta.modified_ms;
    meta.rev += 1;
    meta.modified_ms = now_ms();
    const std::string json = doc::write_document_json(meta);
    if (auto w = write_atomic(folder / "document.json",
                              {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
        !w) {
        meta.rev = old_rev;
        meta.modified_ms = old_modified;
        return w;
    }
    pending.add(folder);
    return {};
}

// Only once the description that no longer names the removed layers lasts do their tiles go;
// a layer that came back (by undo) since keeps its folder.
void remove_gone_layers(CanvasDoc& d, const std::set<uint32_t>& removed) {
    for (uint32_t id : removed) {
        d.removed_layers.erase(id);
        if (d.meta.layer_index(id)) continue;
        const auto u = d.unloaded_tiles.find(id);
        remove_layer_folder(*d.folder, id, u == d.unloaded_tiles.end() ? nullptr : &u->second);
        if (u != d.unloaded_tiles.end()) d.unloaded_tiles.erase(u);
    }
}

// Beyond this many bytes of dirty tiles a save reads them back layer by layer while the
// workers store the layer before, instead of holding them all for a background save.
constexpr std::size_t BACKGROUND_BYTES = std::size_t{64} << 20;

// The save in one go on the calling thread, for saves too big to hold at once.
std::expected<void, std::string> save_pipelined(Engine& e, SaveStart s) {
    CanvasDoc& d = *e.drawing.doc;
    pool::Pool& workers = *e.workers;
    pool::Pool& disk = *e.disk;
    SideFiles side{std::move(s.thumb), {}, {e.selection_to_save(), 0, false, {}}, nullptr};
    side.submit(s.folder, d, s.described, workers);

    // Layer by layer: while the workers store one layer's tiles, the next one is read back.
    std::unique_ptr<LayerBatch> running;
    const auto finish_running = [&]() -> std::optional<std::string> {
        if (!running) return std::nullopt;
        auto failed = record_batch(d, *running, s.pending, s.folder);
        running.reset();
        return failed;
    };
    const auto fail = [&](std::string error) -> std::expected<void, std::string> {
        if (auto earlier = finish_running()) error = std::move(*earlier);
        side.wait();
        side.record(d);
        return std::unexpected(std::move(error));
    };
    for (std::size_t n = 0; n < d.layers.size(); ++n) {
        if (d.layers[n].dirty_tiles.empty()) continue;
        auto batch = read_batch(e, n, s.folder, s.pending);
        if (!batch) return fail(batch.error());
        if (auto failed = finish_running()) return fail(std::move(*failed));
        store_batch(**batch, d, s.folder, workers, disk);
        running = std::move(*batch);
    }
    if (auto failed = finish_running()) return fail(std::move(*failed));
    if (auto r = describe(d.meta, s.folder, s.pending, disk); !r) return fail(r.error());

    const std::optional<std::string> incomplete = side.wait();
    side.record(d);
    // One sync of the folder for the description, the selection and the thumbnail.
    if (auto r = s.pending.sync(disk); !r) return r;
    const std::set<uint32_t> removed = d.removed_layers;
    remove_gone_layers(d, removed);
    d.modified = incomplete.has_value();
    if (incomplete) return std::unexpected(*incomplete);
    return {};
}

} // namespace

// A save in the background. The event-loop thread made it and records it; its own thread only
// touches what the job owns.
struct SaveJob {
    std::filesystem::path folder;
    DocMeta meta; // the description as it will be written
    std::set<uint32_t> removed;
    PendingFolders pending;
    std::vector<std::unique_ptr<LayerBatch>> batches;
    SideFiles side;
    // What the job's thread came to.
    std::optional<std::string> failed;
    std::optional<std::string> incomplete;
    bool described = false;
    std::atomic<bool> tile_failed{false};
    std::atomic<bool> done{false};
    std::thread thread;

    void run(pool::Pool& disk) {
        for (auto& b : batches) {
            b->wait();
            if (failed) continue;
            LayerMeta& m = meta.layers[*meta.layer_index(b->id)];
            failed = first_failure(*b, record_tiles(m, *b, b->rev, &pending, folder));
        }
        if (!failed) {
            if (auto r = describe(meta, folder, pending, disk); !r)
                failed = r.error();
            else
                described = true;
        }
        incomplete = side.wait();
        if (described)
            if (auto r = pending.sync(disk); !r) failed = r.error();
        done = true;
    }
};

void SaveJobEnd::operator()(SaveJob* job) const {
    if (job && job->thread.joinable()) job->thread.join();
    delete job;
}

namespace {

// Records a finished background save in the open drawing, if it is still the one saved.
std::expected<void, std::string> record_job(Engine& e, SaveJob& job) {
    if (job.thread.joinable()) job.thread.join();
    std::expected<void, std::string> result;
    if (job.failed)
        result = std::unexpected(*job.failed);
    else if (job.incomplete)
        result = std::unexpected(*job.incomplete);
    if (!e.drawing.doc || e.drawing.doc->folder != job.folder) return result;
    CanvasDoc& d = *e.drawing.doc;
    job.side.record(d);
    // The tiles left the dirty sets when they were read back; what did not go in place is
    // dirty again. Tiles changed since are dirty anyway.
    // After the first layer with a failed tile nothing is recorded.
    bool failed_before = false;
    for (const auto& b : job.batches) {
        const auto n = d.meta.layer_index(b->id);
        if (!n) continue;
        forget_set_aside(d, b->id, *b);
        const std::size_t recorded =
            failed_before ? 0 : record_tiles(d.meta.layers[*n], *b, b->rev, nullptr, job.folder);
        failed_before = failed_before || recorded < b->tiles.size();
        for (std::size_t i = recorded; i < b->tiles.size(); ++i)
            d.layers[*n].dirty_tiles.insert(b->tiles[i]);
    }
    if (job.described) {
        d.meta.rev = job.meta.rev;
        d.meta.modified_ms = job.meta.modified_ms;
    }
    if (job.described && !job.failed) remove_gone_layers(d, job.removed);
    if (!result) d.modified = true;
    return result;
}

} // namespace

std::expected<void, std::string> start_save(Engine& e) {
    if (auto r = settle_save(e); !r) logging::warn("dabo_gpu::io", "opslaan op de achtergrond: " + r.error());
    auto s = start(e);
    if (!s) return std::unexpected(s.error());
    if (!*s) return {};
    CanvasDoc& d = *e.drawing.doc;
    std::size_t bytes = 0;
    for (std::size_t n = 0; n < d.layers.size(); ++n)
        if (!d.layers[n].dirty_tiles.empty()) {
            const IRect a = dirty_area(d, n);
            bytes += std::size_t(a.width()) * std::size_t(a.height()) * 4;
        }
    if (bytes > BACKGROUND_BYTES) return save_pipelined(e, std::move(**s));

    std::unique_ptr<SaveJob, SaveJobEnd> job(new SaveJob);
    job->folder = (*s)->folder;
    job->pending = std::move((*s)->pending);
    for (std::size_t n = 0; n < d.layers.size(); ++n) {
        if (d.layers[n].dirty_tiles.empty()) continue;
        auto batch = read_batch(e, n, job->folder, job->pending);
        if (!batch) return std::unexpected(batch.error());
        job->batches.push_back(std::move(*batch));
    }
    // Nothing has changed in the drawing so far; from here on the job owns the save.
    pool::Pool& workers = *e.workers;
    job->meta = d.meta;
    job->removed = d.removed_layers;
    job->described = false;
    job->side.thumb = std::move((*s)->thumb);
    job->side.selection = {e.selection_to_save(), 0, false, {}};
    job->side.submit(job->folder, d, (*s)->described, workers);
    for (auto& b : job->batches) {
        store_batch(*b, d, job->folder, workers, *e.disk, &job->tile_failed);
        for (const auto& t : b->tiles)
            d.layers[b->layer].dirty_tiles.erase(t);
    }
    // Changes made while the job runs mark the drawing modified again; a failed job does too.
    d.modified = false;
    job->thread = std::thread([j = job.get(), &disk = *e.disk] { j->run(disk); });
    e.drawing.save_job = std::move(job);
    return {};
}

bool save_running(const Engine& e) {
    return e.drawing.save_job != nullptr;
}

std::optional<std::expected<void, std::string>> poll_save(Engine& e) {
    if (!e.drawing.save_job || !e.drawing.save_job->done) return std::nullopt;
    return settle_save(e);
}

std::expected<void, std::string> settle_save(Engine& e) {
    if (!e.drawing.save_job) return {};
    auto job = std::move(e.drawing.save_job);
    return record_job(e, *job);
}

std::expected<void, std::string> save_drawing(Engine& e) {
    // What a background save could not write is dirty again and goes now.
    (void)settle_save(e);
    if (auto r = start_save(e); !r) return r;
    return settle_save(e);
}

} // namespace io
