// The save makes its renames last: each folder whose entries changed is synced once, before the
// step that relies on it. The system calls are watched by standing in for them in this program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine.h"
#include "gpu_fixture.h"
#include "io.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    std::string kind; // "fsync" (of a folder), "rename" (its target) or "remove"
    fs::path path;
};

// The save writes and syncs from the engine's worker threads too.
std::atomic<bool> watching = false;
std::mutex calls_lock;
std::vector<Call> calls;

void note(const char* kind, const fs::path& path) {
    if (!watching) return;
    std::lock_guard l(calls_lock);
    calls.push_back({kind, path});
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    struct stat st {};
    if (watching && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        char target[4096];
        const ssize_t n =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        note("fsync", n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?"));
    }
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    note("rename", to);
    return next(from, to);
}

extern "C" int remove(const char* path) {
    static const auto next = real<int (*)(const char*)>("remove");
    note("remove", path);
    return next(path);
}

namespace {

class Sync : public ::testing::Test {
  protected:
    void SetUp() override {
        char t[] = "/tmp/brimlet-fsync-XXXXXX";
        root = fs::canonical(mkdtemp(t));
        dir = root / "tekening.dabo";
    }
    void TearDown() override {
        watching = false;
        fixture::engine().close_document();
        fs::remove_all(root);
    }
    // Saves with the calls watched.
    std::vector<Call> save(Engine& e) {
        calls.clear();
        watching = true;
        const auto r = e.save();
        watching = false;
        EXPECT_TRUE(r.has_value()) << r.error();
        return calls;
    }
    fs::path root, dir;
};

void paint_one_pixel(Engine& e, std::size_t n, int32_t x, int32_t y) {
    const std::vector<uint8_t> px = {9, 9, 9, 9};
    io::upload_rect(e.gpu, e.drawing.doc->layers[n].texture.texture, {x, y, x + 1, y + 1}, px);
    e.mark_tiles_dirty(n, {x, y, x + 1, y + 1});
}

// Position of the first call of that kind on that path; calls.size() when there is none.
std::size_t first(const std::vector<Call>& calls, std::string_view kind, const fs::path& path) {
    const auto it = std::find_if(calls.begin(), calls.end(),
                                 [&](const Call& c) { return c.kind == kind && c.path == path; });
    return static_cast<std::size_t>(it - calls.begin());
}

std::size_t count(const std::vector<Call>& calls, std::string_view kind, const fs::path& path) {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind && c.path == path; }));
}

} // namespace

TEST_F(Sync, EachChangedFolderIsSyncedOnceBeforeWhatReliesOnIt) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 300, 64, dir).has_value());
    const uint32_t second = e.add_layer().value();
    const uint32_t third = e.add_layer().value();
    paint_one_pixel(e, 0, 1, 1);
    paint_one_pixel(e, 2, 1, 1);

    // The first save makes every folder: each new entry lasts before the description names it.
    auto c = save(e);
    const std::size_t description = first(c, "rename", dir / "document.json");
    ASSERT_LT(description, c.size());
    for (const fs::path& f :
         {root, dir, dir / "layers", dir / "layers" / "1", dir / "layers" / std::to_string(third)})
        EXPECT_LT(first(c, "fsync", f), description) << f;

    // Later saves: the tile folders once, before the description; the drawing's folder once,
    // after the description, the selection and the thumbnail, and before a removed layer goes.
    paint_one_pixel(e, 0, 1, 1);
    paint_one_pixel(e, 0, 290, 1);
    paint_one_pixel(e, 1, 1, 1);
    ASSERT_TRUE(e.delete_layer(third));
    std::vector<uint8_t> mask(300 * 64, 0);
    mask[5] = 255;
    e.upload_selection(mask);
    c = save(e);
    for (const fs::path& f : {dir, dir / "layers" / "1", dir / "layers" / std::to_string(second)})
        EXPECT_EQ(count(c, "fsync", f), 1u) << f;
    EXPECT_EQ(count(c, "fsync", dir / "layers"), 0u);
    EXPECT_EQ(count(c, "fsync", root), 0u);
    const std::size_t layer1 = first(c, "fsync", dir / "layers" / "1");
    EXPECT_LT(first(c, "rename", io::tile_path(dir, 1, 1, 0)), layer1);
    EXPECT_LT(layer1, first(c, "rename", dir / "document.json"));
    EXPECT_LT(first(c, "fsync", dir / "layers" / std::to_string(second)),
              first(c, "rename", dir / "document.json"));
    const std::size_t folder = first(c, "fsync", dir);
    for (const char* name : {"document.json", "selectie.png", "thumb.png"})
        EXPECT_LT(first(c, "rename", dir / name), folder);
    const auto removed = std::find_if(c.begin(), c.end(), [&](const Call& k) {
        return k.kind == "remove" &&
               k.path.string().starts_with((dir / "layers" / std::to_string(third)).string());
    });
    ASSERT_NE(removed, c.end());
    EXPECT_GT(static_cast<std::size_t>(removed - c.begin()), folder);
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(third)));
}
