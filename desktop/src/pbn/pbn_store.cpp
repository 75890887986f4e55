// The stored game: "plaat.bin" and "stand.json" in the folder "pbn" of the data folder,
// written by a thread of the store's own, and the PNG of a solved plate.
//
// A tap must not wait for the disk, and a plate is several megabytes: so saves are collected
// for a moment and written together, the plate only once per plate, each file under a
// temporary name that is renamed into place, so a crash never leaves half a file.
#include <png.h>
#include <pthread.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "files.h"
#include "i18n.h"
#include "logging.h"
#include "main.h"
#include "pbn.h"
#include "update.h"

namespace pbn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "Dabo::pbn";

std::string failure_text(const files::Failure& f) {
    return files::system_text(f.error);
}

} // namespace

fs::path folder() {
    // The path is joined anew at each call; the store takes it once, in store_of, and keeps that
    // copy for its lifetime.
    return update::app_data_dir() / FOLDER;
}

// ---- The writer

struct Store::State {
    // Guards the fields of this struct other than `io` and `thread`. Where both locks are held,
    // `io` is taken first and this one inside it; the opposite order could deadlock with the
    // writer.
    std::mutex lock;
    // Tells the writer that a save was queued, a flush asked for or the store is closing.
    std::condition_variable wake;
    // Tells flush that a round of writing has ended.
    std::condition_variable idle;
    // What the next write puts on disk.
    std::shared_ptr<const PbnPlate> plate;
    // Goes with `plate` and is compared with `written` to decide whether the plate has to be
    // written at all.
    std::uint64_t generation = 0;
    std::string stand;
    bool waiting = false; // a save is queued
    // The moment the queued save may go to disk; later saves that join it do not move it.
    std::chrono::steady_clock::time_point due;
    // True while the writer works on its own copies with the lock released. `waiting` is already
    // false by then, so flush has to look at both.
    bool writing = false;
    bool flush_now = false;
    bool stop = false;
    // The plate generation that "plaat.bin" holds; 0: none known.
    std::uint64_t written = 0;
    // The last failure, held until take_error fetches it. A later success does not clear it, a
    // later failure replaces it.
    std::optional<std::string> error;
    std::mutex io; // held while files change
    std::thread thread;
};

namespace {

// Runs on the writer thread without `lock`, which it takes for moments only. A failed plate does
// not keep the stand from being written; when both fail, the message about the stand is the one
// kept for take_error.
void write_files(Store::State& s, const fs::path& dir, const std::shared_ptr<const PbnPlate>& plate,
                 std::uint64_t generation, const std::string& stand) {
    std::lock_guard io(s.io);
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::optional<std::string> error;
    if (plate) {
        bool plate_current;
        {
            // The lock covers the comparison alone, as turning a plate into bytes takes long and a
            // tap in save would wait for it. Example: with `written` 0, a save of generation 3
            // writes the plate and sets 3; the next taps on generation 3 write only the stand.
            std::lock_guard g(s.lock);
            plate_current = s.written == generation;
        }
        if (!plate_current) {
            const std::vector<std::uint8_t> bytes = plate->to_bytes();
            if (auto w = files::replace(dir / PLATE_FILE, bytes); !w) {
                error = failure_text(w.error());
                logging::warn(TARGET,
                              "plaat bewaren mislukt: " + (dir / PLATE_FILE).string() + ": " + *error);
            } else {
                std::lock_guard g(s.lock);
                // Set after success only, so a plate that failed is tried again with the next
                // save.
                s.written = generation;
            }
        }
    }
    if (auto w = files::replace(dir / STAND_FILE, stand); !w) {
        error = failure_text(w.error());
        logging::warn(TARGET, "stand bewaren mislukt: " + (dir / STAND_FILE).string() + ": " + *error);
    }
    (void)files::sync_folder(dir);
    if (error) {
        std::lock_guard g(s.lock);
        s.error = i18n::trf("Kleuren op nummer bewaren lukte niet: %1$s", *error);
    }
}

// Holds its own reference to the state. The loop looks at all conditions afresh after each
// wake-up, so a spurious one, or a save that remove_plate has cancelled meanwhile, does no harm.
void writer(std::shared_ptr<Store::State> state, fs::path dir) {
    pthread_setname_np(pthread_self(), "pbn-opslaan");
    Store::State& s = *state;
    std::unique_lock g(s.lock);
    for (;;) {
        if (!s.waiting) {
            // Looked at only when nothing is queued: a save made just before closing still reaches
            // the disk.
            if (s.stop) return;
            s.wake.wait(g);
            continue;
        }
        // A flush or the closing of the store cuts the delay short.
        if (!s.flush_now && !s.stop && std::chrono::steady_clock::now() < s.due) {
            s.wake.wait_until(g, s.due);
            continue;
        }
        // Copies, so that a save arriving during the write can replace the fields without touching
        // what is being written.
        auto plate = s.plate;
        const std::uint64_t generation = s.generation;
        const std::string stand = s.stand;
        // Cleared before the lock is released. Cleared after the write, it would wipe out a save
        // that came in meanwhile.
        s.waiting = false;
        s.writing = true;
        g.unlock();
        write_files(s, dir, plate, generation, stand);
        g.lock();
        s.writing = false;
        // Stays set when another save was queued during the write: a flush still waiting then gets
        // that round without the delay too.
        if (!s.waiting) s.flush_now = false;
        s.idle.notify_all();
    }
}

} // namespace

Store::Store(fs::path dir) : folder_(std::move(dir)), state_(std::make_shared<State>()) {
    // Started in the body, when the folder and the state that the thread receives are both in
    // place.
    state_->thread = std::thread(writer, state_, folder_);
}

Store::~Store() {
    {
        std::lock_guard g(state_->lock);
        // Set under the lock, otherwise the writer could miss it between its check and its wait,
        // and the join would hang.
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
}

// Replaces whatever is still queued, so the newest state wins. The generation must change with the
// plate, since an equal number means the file is taken as current, and it must not be 0, which
// stands for no known file.
void Store::save(std::shared_ptr<const PbnPlate> plate, std::uint64_t generation, std::string stand) {
    {
        std::lock_guard g(state_->lock);
        state_->plate = std::move(plate);
        state_->generation = generation;
        state_->stand = std::move(stand);
        // The first of a run of taps sets the moment; the later ones join it.
        if (!state_->waiting) state_->due = std::chrono::steady_clock::now() + SAVE_DELAY;
        state_->waiting = true;
    }
    state_->wake.notify_all();
}

// Blocks until nothing is queued or being written. It returns after a failed write as well; the
// failure is then found through take_error.
void Store::flush() {
    std::unique_lock g(state_->lock);
    if (state_->waiting) state_->flush_now = true;
    state_->wake.notify_all();
    state_->idle.wait(g, [&] { return !state_->waiting && !state_->writing; });
}

// Drops the queued save and deletes the plate file. The stand file stays, but loading starts with
// the plate and stops when that is missing.
void Store::remove_plate() {
    {
        std::lock_guard g(state_->lock);
        state_->waiting = false;
        state_->plate.reset();
    }
    // A write under way finishes first, so its plate cannot come back after the removal.
    std::lock_guard io(state_->io);
    std::error_code ec;
    fs::remove(folder_ / PLATE_FILE, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        logging::warn(TARGET, "plaat weggooien mislukt: " + ec.message());
    std::lock_guard g(state_->lock);
    // Otherwise the next save of the same generation would count the plate as present and write
    // the stand alone.
    state_->written = 0;
}

// For a plate that was just read from the file: the next save can then leave the plate alone.
void Store::mark_written(std::uint64_t generation) {
    std::lock_guard g(state_->lock);
    state_->written = generation;
}

std::optional<std::string> Store::take_error() {
    std::lock_guard g(state_->lock);
    // Hands the message over and empties the field, so each failure is reported once.
    return std::exchange(state_->error, std::nullopt);
}

Store& store_of(PbnGame& game) {
    // The first use makes the store and with it the writer thread.
    if (!game.store) game.store = std::make_shared<Store>(folder());
    return *game.store;
}

// ---- Progress

std::string stand_json(const PbnGame& game) {
    nlohmann::json j = nlohmann::json::object();
    j["hints"] = game.hints;
    j["order"] = game.order;
    j["title"] = game.title;
    // A title with invalid UTF-8 gets replacement characters here; the default handler would
    // throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void save_progress(main_::App& app) {
    PbnGame& game = app.pbn_game;
    if (!game.plate) return;
    // The stand becomes text on the caller's thread, so the writer never reads the game while it
    // changes.
    store_of(game).save(game.plate, game.plate_generation, stand_json(game));
}

namespace {

std::expected<PbnPlate, std::string> read_plate(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::unexpected(i18n::trf("Geen bewaarde plaat: %1$s", ec.message()));
    // Checked before the buffer is made, as the file's size decides how much memory is asked for.
    if (size > MAX_PLATE_FILE) return std::unexpected(std::string(i18n::tr("De bewaarde plaat is te groot")));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::unexpected(i18n::trf("Geen bewaarde plaat: %1$s", std::string("lezen mislukt")));
    // The sides are checked before the record's pixels are weighed.
    if (bytes.size() >= 12) {
        // Reads four bytes, lowest first: 0x20 0x03 0x00 0x00 gives 32 + 3 * 256 = 800.
        const auto u32 = [&](std::size_t at) {
            return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                   std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
        };
        if (u32(4) > MAX_STORED_SIDE || u32(8) > MAX_STORED_SIDE)
            return std::unexpected(std::string(i18n::tr("De bewaarde plaat is te groot")));
    }
    auto plate = PbnPlate::from_bytes(bytes);
    if (!plate) return std::unexpected(i18n::trf("De bewaarde plaat is beschadigd: %1$s", plate.error()));
    if (plate->width == 0 || plate->height == 0 || !playable(*plate))
        return std::unexpected(std::string(i18n::tr("De bewaarde plaat heeft geen genummerde vlakken")));
    return plate;
}

} // namespace

// Fails only on the plate, and then leaves the game as it was. A missing or damaged stand is no
// error: the plate starts without progress or title.
std::expected<void, std::string> load_progress_from(PbnGame& game, const fs::path& dir,
                                                    Clock::time_point now) {
    auto plate = read_plate(dir / PLATE_FILE);
    if (!plate) {
        logging::warn(TARGET, "plaat laden: " + plate.error());
        return std::unexpected(plate.error());
    }
    std::ifstream in(dir / STAND_FILE, std::ios::binary);
    nlohmann::json stand;
    // With exceptions off, bad JSON yields a discarded value, which is no object, just like the
    // null left when the file did not open.
    if (in) stand = nlohmann::json::parse(in, nullptr, false);
    if (!stand.is_object()) {
        game.set_plate(std::move(*plate), "");
        return {};
    }
    const auto title = stand.find("title");
    game.set_plate(std::move(*plate),
                   title != stand.end() && title->is_string() ? title->get<std::string>() : "");
    const auto hints = stand.find("hints");
    if (hints != stand.end() && hints->is_number_unsigned())
        game.hints = static_cast<std::uint32_t>(hints->get<std::uint64_t>());
    const auto order = stand.find("order");
    if (order != stand.end() && order->is_array()) {
        const std::size_t count = game.plate->regions.size();
        // The fills are replayed through fill_region instead of copied. Entries that are no index
        // into this plate's regions are skipped: with 40 regions, 39 is tried and 40 is not.
        for (const nlohmann::json& e : *order) {
            if (!e.is_number_unsigned()) continue;
            const std::uint64_t index = e.get<std::uint64_t>();
            if (index >= count) continue;
            // Each fill is made with the region's own colour chosen.
            game.colour = game.plate->regions[index].colour;
            (void)game.fill_region(static_cast<std::uint32_t>(index));
        }
    }
    // The replay leaves the last region's colour selected; this undoes that.
    game.colour = 0;
    // A plate stored with its last region filled ends as if that fill had just happened.
    if (game.order.size() >= game.numbered_regions()) {
        game.finished = true;
        game.finished_at = now;
    }
    return {};
}

std::expected<void, std::string> load_progress(main_::App& app) {
    PbnGame& game = app.pbn_game;
    Store& store = store_of(game);
    // A queued save must be on disk first, or the load would bring back older progress.
    store.flush();
    auto loaded = load_progress_from(game, store.folder(), app.now());
    if (loaded) store.mark_written(game.plate_generation);
    return loaded;
}

bool saved_plate_exists() {
    // Looking makes no folder.
    const fs::path plate = update::app_data_read_dir() / FOLDER / PLATE_FILE;
    std::error_code ec;
    (void)fs::status(plate, ec);
    return !ec && fs::exists(plate, ec);
}

void delete_saved_plate(main_::App& app) {
    store_of(app.pbn_game).remove_plate();
}

// ---- PNG

namespace {

// Carries the state that the libpng callbacks reach by pointer, and frees the libpng structs on
// every way out of write_png_file, the jump after an error included.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void png_error_fn(png_structp png, png_const_charp message) {
    static_cast<PngWriter*>(png_get_error_ptr(png))->error = message;
    // libpng requires that an error handler does not return; this lands at the setjmp in
    // write_png_file with the message already stored.
    png_longjmp(png, 1);
}
void png_warning_fn(png_structp, png_const_charp) {}
void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto& out = static_cast<PngWriter*>(png_get_io_ptr(png))->bytes;
    out.insert(out.end(), data, data + length);
}
// The bytes gather in memory, so there is nothing to flush.
void png_no_flush(png_structp) {}

} // namespace

std::expected<void, std::string> write_png_file(const fs::path& path, std::uint32_t width,
                                                std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // The first factor is widened, so the product is not formed in 32 bits: 40000 by 40000 pixels
    // need 6.4 billion bytes. Rows are expected without padding.
    if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4)
        return std::unexpected(std::string("geen beeld"));
    PngWriter out;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, png_error_fn, png_warning_fn);
    if (!out.png) return std::unexpected(std::string("png"));
    out.info = png_create_info_struct(out.png);
    if (!out.info) return std::unexpected(std::string("png"));
    // Has to precede the calls below, which jump back here on an error. `out` is made before it
    // and so outlives the jump.
    if (setjmp(png_jmpbuf(out.png))) return std::unexpected(out.error);
    png_set_write_fn(out.png, &out, png_append, png_no_flush);
    png_set_IHDR(out.png, out.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(out.png, rgba.data() + std::size_t{y} * width * 4);
    png_write_end(out.png, out.info);
    // Under a temporary name, so a full disk leaves no broken picture behind.
    if (auto w = files::replace(path, out.bytes); !w)
        return std::unexpected(files::system_text(w.error().error));
    return {};
}

fs::path free_png_path(const fs::path& dir, std::string_view stem) {
    fs::path target = dir / (std::string(stem) + ".png");
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to nowhere also counts as taken. With
    // "a.png" and "a (2).png" present, the result is "a (3).png". The name is only chosen, not
    // reserved.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 10000; ++n)
        target = dir / (std::string(stem) + " (" + std::to_string(n) + ").png");
    return target;
}

} // namespace pbn
