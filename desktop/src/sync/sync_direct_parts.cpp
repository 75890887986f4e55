// The sender's stream cut into sealed part files while it is made. Reading a drawing's files,
// sealing and writing the parts overlap: the thread that walks the drawings fills 1 MiB
// pieces, a few sealing threads encrypt each full piece where it lies and write it out. New
// file pages are what a part costs most, and several writers get them faster than one.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "pool.h"
#include "sync.h"
#include "sys.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t PIECE_CAPACITY = PIECE_BYTES + TAG_BYTES;

} // namespace

std::size_t transfer_writers() {
    // At least two: with one, the reader and the writer wait for each other in turn and a
    // small machine's second core is idle part of the time.
    return std::clamp<std::size_t>(pool::cores(), 2, 4);
}

struct PartWriter::Shared {
    TransferKey key;
    std::optional<std::string> ad;
    fs::path folder;
    std::mutex lock;
    // Sealers wait for pieces, the walker for room: each is woken only for what it waits for.
    std::condition_variable work;
    std::condition_variable room;
    std::deque<std::pair<std::uint64_t, Piece>> queue;
    std::size_t busy = 0; // pieces taken by a sealer and not yet written
    std::vector<std::unique_ptr<unsigned char[]>> spare;
    std::map<std::uint64_t, std::string> failed; // part number -> error text
    bool closing = false;
    std::vector<std::thread> sealers;

    void seal_loop() {
        std::unique_lock guard(lock);
        while (true) {
            work.wait(guard, [&] { return closing || !queue.empty(); });
            if (queue.empty()) return;
            auto [number, piece] = std::move(queue.front());
            queue.pop_front();
            ++busy;
            guard.unlock();
            std::optional<std::string> error;
            unsigned char* bytes = piece.bytes.get();
            if (!ad || !gcm(true, key, *ad, number, bytes, piece.size, bytes, bytes + piece.size))
                error = "Versleutelen lukte niet.";
            else if (auto w = write_part_file(folder, number,
                                              {reinterpret_cast<const char*>(bytes), piece.size + TAG_BYTES});
                     !w)
                error = w.error();
            guard.lock();
            --busy;
            if (error) failed.emplace(number, std::move(*error));
            spare.push_back(std::move(piece.bytes));
            room.notify_one();
        }
    }
};

PartWriter::PartWriter(const TransferKey& key, std::string_view id, fs::path folder)
    : shared_(std::make_unique<Shared>()) {
    shared_->key = key;
    shared_->ad = transfer_ad(id);
    shared_->folder = std::move(folder);
    for (std::size_t i = 0; i < transfer_writers(); ++i)
        shared_->sealers.emplace_back([s = shared_.get()] { s->seal_loop(); });
}

PartWriter::~PartWriter() {
    {
        std::lock_guard guard(shared_->lock);
        shared_->closing = true;
    }
    shared_->work.notify_all();
    for (std::thread& t : shared_->sealers)
        if (t.joinable()) t.join();
}

PartWriter::Piece PartWriter::fresh_piece() {
    std::unique_lock guard(shared_->lock);
    // Few pieces wait for a sealer: the reader does not run far ahead of the writers.
    const std::size_t limit = 2 * shared_->sealers.size();
    shared_->room.wait(guard, [&] { return shared_->queue.size() + shared_->busy < limit; });
    Piece p;
    if (!shared_->spare.empty()) {
        p.bytes = std::move(shared_->spare.back());
        shared_->spare.pop_back();
    } else {
        p.bytes = std::make_unique_for_overwrite<unsigned char[]>(PIECE_CAPACITY);
        // All its pages in one call instead of one fault a page: on a virtual machine every
        // fault is a costly exit. A system without MADV_POPULATE_WRITE faults them as before.
        sys::advise_whole_pages(p.bytes.get(), PIECE_CAPACITY, MADV_POPULATE_WRITE);
    }
    return p;
}

void PartWriter::ship(std::size_t count) {
    {
        std::lock_guard guard(shared_->lock);
        for (std::size_t i = 0; i < count; ++i)
            shared_->queue.emplace_back(next_++, std::move(open_[i]));
    }
    open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        shared_->work.notify_one();
}

void PartWriter::ship_full() {
    std::size_t full = 0;
    while (full < open_.size() && open_[full].size == PIECE_BYTES)
        ++full;
    ship(full);
}

void PartWriter::append(std::string_view bytes) {
    while (!bytes.empty()) {
        if (open_.empty() || open_.back().size == PIECE_BYTES) {
            ship_full();
            open_.push_back(fresh_piece());
        }
        Piece& p = open_.back();
        const std::size_t n = std::min(bytes.size(), PIECE_BYTES - p.size);
        std::copy_n(bytes.data(), n, p.bytes.get() + p.size);
        p.size += n;
        bytes.remove_prefix(n);
    }
    ship_full();
}

std::optional<std::uint64_t> PartWriter::append_file(std::string_view name, const fs::path& path,
                                                     std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Where the record begins, to take it back whole when the file fails half-way.
    const std::size_t mark_pieces = open_.size();
    const std::size_t mark_size = open_.empty() ? 0 : open_.back().size;
    std::string head = file_record(name, {});
    head.resize(head.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        head.push_back(static_cast<char>((size >> shift) & 0xFF));
    // Not `append`: nothing of this record may be handed on before the file was read whole.
    auto put = [&](auto&& fill) {
        if (open_.empty() || open_.back().size == PIECE_BYTES) open_.push_back(fresh_piece());
        Piece& p = open_.back();
        return fill(p.bytes.get() + p.size, PIECE_BYTES - p.size, p.size);
    };
    for (std::string_view h = head; !h.empty();)
        put([&](unsigned char* to, std::size_t room, std::size_t& filled) {
            const std::size_t n = std::min(room, h.size());
            std::copy_n(h.data(), n, to);
            filled += n;
            h.remove_prefix(n);
            return true;
        });
    bool whole = true;
    for (std::uint64_t left = size; left > 0 && whole;)
        whole = put([&](unsigned char* to, std::size_t room, std::size_t& filled) {
            const ssize_t n = ::read(fd, to, static_cast<std::size_t>(std::min<std::uint64_t>(room, left)));
            if (n < 0 && errno == EINTR) return true;
            if (n <= 0) return false; // unreadable, or shorter than it said
            filled += static_cast<std::size_t>(n);
            left -= static_cast<std::uint64_t>(n);
            return true;
        });
    ::close(fd);
    if (!whole) {
        std::lock_guard guard(shared_->lock);
        for (std::size_t i = mark_pieces; i < open_.size(); ++i)
            shared_->spare.push_back(std::move(open_[i].bytes));
        open_.resize(mark_pieces);
        if (!open_.empty()) open_.back().size = mark_size;
        return std::nullopt;
    }
    ship_full();
    return size;
}

std::optional<std::string> PartWriter::failure() const {
    std::lock_guard guard(shared_->lock);
    if (!shared_->ad) return std::string("Versleutelen lukte niet.");
    if (shared_->failed.empty()) return std::nullopt;
    return shared_->failed.begin()->second;
}

std::expected<std::uint64_t, std::string> PartWriter::finish() {
    if (!open_.empty() && open_.back().size == 0) open_.pop_back();
    ship(open_.size());
    {
        std::unique_lock guard(shared_->lock);
        shared_->room.wait(guard, [&] { return shared_->queue.empty() && shared_->busy == 0; });
    }
    if (auto error = failure()) return std::unexpected(std::move(*error));
    return next_;
}

} // namespace sync_
