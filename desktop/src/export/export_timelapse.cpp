// The time-lapse frames of a drawing: their folder, list and numbers, and storing a frame on
// the writer's thread.
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "export.h"
#include "files.h"
#include "hash.h"
#include "image.h"
#include "logger.h"

namespace export_ {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LOG_TARGET = "Dabo::export";

// The frame number a file name stands for: its stem in decimal digits only.
std::optional<uint64_t> frame_number(const fs::path& frame) {
    const std::string stem = frame.stem().string();
    // Eighteen digits fit in 64 bits with room to spare, so the caller can add one to the result
    // without overflow.
    if (stem.empty() || stem.size() > 18) return std::nullopt;
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
    // Parsing stops at the first character that is no digit; a stem such as "12a" is refused here
    // because the end was not reached.
    if (error != std::errc() || end != stem.data() + stem.size()) return std::nullopt;
    return n;
}

} // namespace

fs::path timelapse_dir(const fs::path& drawing_folder) {
    return drawing_folder / "timelapse";
}

// A missing or unreadable folder gives an empty list, not an error. Sorting by path puts frames in
// recording order because their numbers are padded with zeros to six digits.
std::vector<fs::path> list_timelapse_frames(const fs::path& drawing_folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(timelapse_dir(drawing_folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".jpg") out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// Counts on from the highest number and leaves gaps alone: 000000 and 000007 give 8. Names that
// are no number are passed over, no numbered frame gives 0, and reaching TIMELAPSE_LAST gives
// none.
std::optional<uint32_t> next_timelapse_number(std::span<const fs::path> frames) {
    std::optional<uint64_t> highest;
    for (const fs::path& f : frames)
        if (const auto n = frame_number(f)) highest = std::max(highest.value_or(0), *n);
    if (!highest) return 0u;
    if (*highest >= TIMELAPSE_LAST) return std::nullopt;
    return static_cast<uint32_t>(*highest + 1);
}

std::string timelapse_frame_name(uint32_t number) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%06u.jpg", number);
    return buf;
}

uint64_t timelapse_hash(std::span<const uint8_t> pixels) {
    hash::SipHash13 h;
    h.write_u64_le(pixels.size());
    h.write(pixels);
    return h.finish();
}

// Returns true for a stored frame, false when the picture equals the last one stored for the same
// folder, and a text on failure.
std::expected<bool, std::string> record_timelapse_frame(TimelapseRecorder& recorder,
                                                        const fs::path& drawing_folder, uint32_t width,
                                                        uint32_t height, std::span<const uint8_t> rgba) {
    const uint64_t h = timelapse_hash(rgba);
    if (recorder.last_folder && recorder.last_folder->compare(drawing_folder) == 0 && recorder.last_hash == h)
        return false;
    const fs::path dir = timelapse_dir(drawing_folder);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message());
    const auto number = next_timelapse_number(list_timelapse_frames(drawing_folder));
    if (!number)
        return std::unexpected("de time-lapse is vol (" + timelapse_frame_name(TIMELAPSE_LAST) + ")");
    auto jpeg = image::encode_jpeg(width, height, rgba, TIMELAPSE_QUALITY);
    if (!jpeg) return std::unexpected(jpeg.error());
    if (auto written = files::replace(dir / timelapse_frame_name(*number), *jpeg); !written)
        return std::unexpected(files::system_text(written.error().error));
    // The memory of the last frame changes only after the file is written, so a picture that
    // failed is tried again when it is offered once more.
    recorder.last_folder = drawing_folder;
    recorder.last_hash = h;
    return true;
}

TimelapseWriter::TimelapseWriter() = default;

TimelapseWriter::~TimelapseWriter() {
    {
        // The flag is set under the lock so that the thread cannot miss it between testing its
        // condition and going to sleep. The lock is released before the join, because run() needs
        // it to finish.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TimelapseWriter::submit(fs::path drawing_folder, RgbaImage premultiplied) {
    {
        std::lock_guard guard(lock_);
        // At most one job waits. A newer picture replaces one not yet started, whose pixel buffer
        // is kept for reuse.
        if (waiting_) spare_ = std::move(waiting_->picture.pixels);
        waiting_ = Job{std::move(drawing_folder), std::move(premultiplied)};
        // The thread starts with the first job, and the check is under the lock so that two
        // submits cannot both start one.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

std::vector<uint8_t> TimelapseWriter::spare_pixels() {
    std::lock_guard guard(lock_);
    std::vector<uint8_t> v = std::move(spare_);
    spare_ = {};
    // Clearing drops the contents but keeps the capacity, which is what the caller is after.
    v.clear();
    return v;
}

void TimelapseWriter::wait_idle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !waiting_ && !busy_; });
}

void TimelapseWriter::forget() {
    std::unique_lock guard(lock_);
    // The thread uses recorder_ without the lock while busy_ is set, so it may be touched here
    // only once nothing waits or runs.
    idle_.wait(guard, [this] { return !waiting_ && !busy_; });
    recorder_ = {};
}

TimelapseRecorder TimelapseWriter::recorder() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !waiting_ && !busy_; });
    return recorder_;
}

void TimelapseWriter::run() {
    // Linux allows 15 characters for a thread name; this one has 13.
    pthread_setname_np(pthread_self(), "dabo-tijdfilm");
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return waiting_ || stopping_; });
        // A job still waiting at shutdown is stored first, as this return needs an empty slot.
        if (!waiting_) return; // stopping with nothing left to store
        Job job = std::move(*waiting_);
        waiting_.reset();
        // Set under the same lock that emptied waiting_, so a waiter cannot see both unset while a
        // job is in hand.
        busy_ = true;
        // Encoding and writing run without the lock, so submit() does not have to wait for the
        // disk.
        guard.unlock();
        io::unpremultiply_rgba(job.picture.pixels);
        const auto stored = record_timelapse_frame(recorder_, job.folder, job.picture.width,
                                                   job.picture.height, job.picture.pixels);
        if (!stored) logger::warn(LOG_TARGET, "time-lapse: " + stored.error());
        guard.lock();
        // Of the two buffers the one with more capacity is kept.
        if (job.picture.pixels.capacity() > spare_.capacity()) spare_ = std::move(job.picture.pixels);
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace export_
