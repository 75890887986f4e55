// What cloud sync does without the network: the state file, manifests and their hashes, the
// name rules, the plan of a run, its summary and the names of copies.
#include "sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

#include "fake_system.h"
#include "i18n.h"
#include "store.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "update.h"

namespace fs = std::filesystem;
using sync_::Json;

namespace {

// Every test gets its own temporary folder. The member order matters: data and root are built from
// dir.path, so dir has to be declared, and thereby initialised, before them.
struct SyncLocal : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    fs::path data = dir.path / "data";
    fs::path root = dir.path / "tekeningen";

    // The body runs after the members are ready and before the test itself. The sync state stays
    // loaded in the process between calls, so it is forgotten here; otherwise a test would start
    // with the records of the one before it.
    SyncLocal() {
        system.set("XDG_DATA_HOME", data.string());
        system.set("HOSTNAME", "KEUKEN");
        store::reset_for_test();
        sync_::forget_loaded_state();
        fs::create_directories(root);
    }
    // Runs while the members still exist, because they are destroyed after this body. The loaded
    // state is thus dropped before the temporary folder it belongs to goes.
    ~SyncLocal() override {
        sync_::forget_loaded_state();
        store::reset_for_test();
    }
    // Worked out at each call instead of kept as a member: member initialisers run before the
    // constructor body sets XDG_DATA_HOME, so a stored path would be taken from the environment as
    // it was before.
    fs::path state_file() const { return update::app_data_dir() / "sync" / "state.json"; }
    // A drawing folder with a document.json of that name and the extra files given.
    fs::path drawing(const std::string& id, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        const fs::path folder = root / id;
        fs::create_directories(folder);
        // The fixed modified_ms gives manifests a modified time of 1000 whatever the file's own
        // time is. A test about the fallback to the file time has to write its document.json by
        // hand.
        write_file(folder / "document.json", Json{{"name", name}, {"modified_ms", 1000}}.dump());
        for (const auto& [rel, content] : extra) {
            // rel may hold folders, as in "tiles/0/t.bin", so its parent is made first. For a
            // plain name the parent is the drawing folder itself and nothing happens.
            fs::create_directories((folder / rel).parent_path());
            write_file(folder / rel, content);
        }
        return folder;
    }
};

// Has the length of a SHA-256 in hex. It reads as a valid hash just when c is a digit or a small
// letter a to f; hash64('r') serves where a manifest is built directly and not read from JSON.
std::string hash64(char c) {
    return std::string(64, c);
}

// Fills the struct directly, without the checks of from_json, so names and hashes need not be
// valid. Each file gets size 10, which counts in doc_hash; a name given twice keeps its last hash.
sync_::DocManifest manifest_of(std::initializer_list<std::pair<std::string, std::string>> files) {
    sync_::DocManifest m;
    for (const auto& [name, hash] : files)
        m.files[name] = sync_::FileEntry{hash, 10};
    return m;
}

// utimes takes the access time first and the modification time second; both are set alike. Whole
// seconds make the expected milliseconds exact: 1'600'000'000 becomes 1'600'000'000'000. The
// ASSERT leaves just this helper on failure; the calling test runs on, marked as failed.
void set_mtime(const fs::path& p, std::int64_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(p.c_str(), times), 0);
}

TEST_F(SyncLocal, AMissingStateIsEmptyAndTheFirstAccessWritesItCompactAndSorted) {
    // The callback's value comes back through with_state. Merely reading is enough to create the
    // file, which the next check depends on.
    EXPECT_EQ(sync_::with_state([](sync_::LocalSyncState& s) { return s.cursor; }), 0);
    ASSERT_TRUE(fs::exists(state_file()));
    EXPECT_EQ(read_file(state_file()), R"({"cursor":0,"known":{},"pending":{}})");

    // b goes in before a, so the expected text shows that the order comes from the keys and not
    // from the order of the calls.
    sync_::set_known("b.dabo", std::pair{std::int64_t{3}, hash64('b')});
    sync_::set_known("a.dabo", std::pair{std::int64_t{2}, hash64('a')});
    // The second argument is the new cursor, stored together with the records. This record has no
    // manifest, which is accepted because it is a deletion; LoadingDropsWhatDoesNotRead shows the
    // same lack dropping a record that is not deleted.
    sync_::store_changes({Json{{"rev", 4}, {"doc", "c.dabo"}, {"deleted", true}, {"device", "T"}, {"updated", 9}}},
                         Json(17));
    EXPECT_EQ(read_file(state_file()),
              R"({"cursor":17,"known":{"a.dabo":[2,")" + hash64('a') + R"("],"b.dabo":[3,")" + hash64('b') +
                  R"("]},"pending":{"c.dabo":{"deleted":true,"device":"T","doc":"c.dabo","rev":4,"updated":9}}})")
        << "one line, members in byte order, a deleted record without manifest";

    // The file is what a new process reads.
    sync_::forget_loaded_state();
    // The lambda returns the state by value, so the checks below work on a copy and not on a
    // reference that outlives the call.
    const auto s = sync_::with_state([](sync_::LocalSyncState& st) { return st; });
    EXPECT_EQ(s.cursor, 17);
    EXPECT_EQ(s.known.at("b.dabo").rev, 3);
    EXPECT_TRUE(s.pending.at("c.dabo").deleted);
}

TEST_F(SyncLocal, LoadingDropsWhatDoesNotRead) {
    // Nothing has touched the state yet in this test, so its folder is made by hand. The file must
    // be there before the first with_state, which is the call that loads it.
    fs::create_directories(state_file().parent_path());
    // One sound manifest is shared by the pending records, so that "dotdot" and "long" can fail on
    // their doc id alone and "nomanifest" on the missing manifest.
    const Json good_manifest = Json{{"files", {{"document.json", Json::array({hash64('d'), 12})}}}};
    write_file(state_file(),
               Json{{"cursor", 2.5},
                    {"known", {{"x.dabo", Json::array({"alleen tekst"})}, {"y.dabo", 7}}},
                    {"pending",
                     {{"dotdot", {{"doc", ".."}, {"rev", 1}, {"manifest", good_manifest}}},
                      {"long", {{"doc", std::string(65, 'a')}, {"rev", 1}, {"manifest", good_manifest}}},
                      {"nomanifest", {{"doc", "n.dabo"}, {"rev", 1}, {"deleted", false}}},
                      {"good", {{"doc", "g.dabo"}, {"rev", 5}, {"manifest", good_manifest}}}}}}
                   .dump());
    const auto s = sync_::with_state([](sync_::LocalSyncState& st) { return st; });
    EXPECT_EQ(s.cursor, 0) << "a fractional cursor counts as none";
    // Known entries that do not read are kept, not dropped: an array whose first item is text and
    // a bare number both become revision 0 with an empty hash. Pending records are treated more
    // strictly and disappear.
    ASSERT_EQ(s.known.size(), 2u);
    EXPECT_EQ(s.known.at("x.dabo").rev, 0);
    EXPECT_EQ(s.known.at("x.dabo").hash, "");
    EXPECT_EQ(s.known.at("y.dabo").rev, 0);
    ASSERT_EQ(s.pending.size(), 1u);
    // The record's own doc is "g.dabo", yet it is filed under the member name "good" from the JSON
    // object.
    EXPECT_EQ(s.pending.begin()->first, "good") << "the member's name is the key";

    // Valid JSON of the wrong type: an array instead of an object gives an empty state, not an
    // error. The loaded state must be forgotten next, or the new text would never be read.
    write_file(state_file(), "[]");
    sync_::forget_loaded_state();
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& st) { return st.known.empty() && st.pending.empty(); }));
}

TEST_F(SyncLocal, PendingRecordsKeepTheHighestRevision) {
    auto change = [](int rev) {
        // The file entry holds a hash but no size, which is how the size of 0 further down comes
        // about.
        return Json{{"doc", "k.dabo"}, {"rev", rev}, {"manifest", {{"files", {{"document.json", Json::array({hash64('e')})}}}}}};
    };
    sync_::store_changes({change(0)}, Json());
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.pending.empty(); })) << "rev 0 is dropped";
    sync_::store_changes({change(5)}, Json(3));
    // Same revision, different device: the device is the one field that tells which of the two
    // records was kept.
    Json same = change(5);
    same["device"] = "ander";
    // The text "10" would be higher than the stored 3 if it were converted, so the cursor staying
    // at 3 shows that text is not read as a number.
    sync_::store_changes({same}, Json("10"));
    auto s = sync_::with_state([](sync_::LocalSyncState& st) { return st; });
    EXPECT_EQ(s.pending.at("k.dabo").device, "") << "an equal revision keeps the old record";
    EXPECT_EQ(s.cursor, 3) << "a text cursor leaves it";
    sync_::store_changes({change(6)}, Json(4));
    s = sync_::with_state([](sync_::LocalSyncState& st) { return st; });
    EXPECT_EQ(s.pending.at("k.dabo").rev, 6);
    EXPECT_EQ(s.pending.at("k.dabo").manifest->files.at("document.json").size, 0u) << "a missing size is 0";

    // Clearing names the revision that was handled. With 6 pending, a call for 5 leaves the
    // record, so a newer change that came in meanwhile is not lost; the call for 6 then removes
    // it.
    sync_::clear_pending("k.dabo", 5);
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& st) { return st.pending.contains("k.dabo"); }));
    sync_::clear_pending("k.dabo", 6);
    EXPECT_FALSE(sync_::with_state([](sync_::LocalSyncState& st) { return st.pending.contains("k.dabo"); }));
}

TEST_F(SyncLocal, AFailedWriteLeavesTheStateInMemory) {
    // This first write succeeds and makes the folder and the file that are tampered with below.
    sync_::set_known("a.dabo", std::pair{std::int64_t{1}, hash64('a')});
    // A folder where the file should be: the rename cannot replace it (root can't either).
    fs::remove(state_file());
    fs::create_directories(state_file() / "blokkeer");
    sync_::set_known("b.dabo", std::pair{std::int64_t{2}, hash64('b')});
    EXPECT_TRUE(fs::exists(state_file().parent_path() / "state.json.tmp")) << "the temporary file stays";
    // Both a.dabo and b.dabo are counted: the change is made in memory and is not taken back when
    // saving fails. The next successful write can then still store it.
    EXPECT_EQ(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.size(); }), 2u);
}

// A download stopped hard leaves its staging folder and maybe the drawing set aside for its swap:
// the staging folder goes, a set-aside drawing goes back when its place is empty and goes when
// the new one stands there.
TEST_F(SyncLocal, LeftoversOfAStoppedDownloadAreSettled) {
    const fs::path sync = update::app_data_dir() / "sync";
    // Three leftovers are set up: a half-received "vis", an old "kat" whose new version already
    // stands in root, and an old "hond" with nothing in its place.
    fs::create_directories(sync / "in" / "vis.dabo");
    write_file(sync / "in" / "vis.dabo" / "document.json", "{}");
    drawing("kat.dabo", "Kat nieuw");
    fs::create_directories(sync / "old" / "kat.dabo");
    write_file(sync / "old" / "kat.dabo" / "document.json", R"({"name":"Kat oud"})");
    // No drawing("hond.dabo") is made in root, so this copy is the last one there is; deleting it
    // with the rest would lose the drawing.
    fs::create_directories(sync / "old" / "hond.dabo");
    write_file(sync / "old" / "hond.dabo" / "document.json", R"({"name":"Hond"})");
    sync_::settle_leftovers(root);
    // The in and old folders themselves remain, just emptied: is_empty throws on a path that does
    // not exist.
    EXPECT_TRUE(fs::is_empty(sync / "in"));
    EXPECT_TRUE(fs::is_empty(sync / "old"));
    EXPECT_EQ(Json::parse(read_file(root / "kat.dabo" / "document.json"))["name"], "Kat nieuw");
    EXPECT_EQ(read_file(root / "hond.dabo" / "document.json"), R"({"name":"Hond"})") << "back in its place";
}

TEST_F(SyncLocal, NameRules) {
    for (const char* id : {"1a2b3c4d-0e0f.dabo", "a", "A_b-c.d"})
        EXPECT_TRUE(sync_::valid_doc_id(id)) << id;
    // Refused are an empty id, a dash or dot in front, two dots in a row, 65 characters, a slash
    // and a space. Single dots and dashes further on are fine, as "A_b-c.d" shows.
    for (std::string id : {std::string(""), std::string("-a"), std::string(".a"), std::string("a..b"),
                           std::string(65, 'a'), std::string("a/b"), std::string("a b")})
        EXPECT_FALSE(sync_::valid_doc_id(id)) << id;
    // A name may have up to three parts: "a/b/c" passes here and "a/b/c/d" is refused below.
    for (const char* name : {"document.json", "thumb.png", "tiles/0/1.bin", "a/b/c", "x.par"})
        EXPECT_TRUE(sync_::valid_file_name(name)) << name;
    // The rules hold for each part and not just for the whole: "tiles/.hidden" fails on its second
    // part and "a/./b.png" on its middle one. An empty part fails too, which rules out "a//b" and
    // "/abs".
    for (const char* name : {".spel", "_x", "a.tmp", "a.new", "a.part", "../x", "a/../b", "a/b/c/d", "a//b",
                             "a b", "/abs", "tiles/.hidden", "./document.json", "a/./b.png"})
        EXPECT_FALSE(sync_::valid_file_name(name)) << name;
    EXPECT_TRUE(sync_::valid_file_name(".part") == false);
    // Only the save's tile files count as layers that must decode.
    for (const char* name : {"layers/3/0_1.png", "layers/12/10_-1.png"})
        EXPECT_TRUE(sync_::layer_file(name)) << name;
    for (const char* name : {"layers/1.png", "layers/3/a_1.png", "layers/3/0_1.png.beschadigd", "thumb.png",
                             "layers/3/0_1_2.png", "layers//0_1.png"})
        EXPECT_FALSE(sync_::layer_file(name)) << name;
}

TEST_F(SyncLocal, ManifestsCarryOnlyTheFilesSyncMay) {
    // Of these five extra files two may go along. "_geheim" fails on its first character,
    // "half.part" on its ending and "a/b/c/d" on its depth.
    const fs::path folder = drawing("1a2b3c4d-0e0f.dabo", "Kat",
                                    {{"thumb.png", "png"},
                                     {"tiles/0/t.bin", "tegel"},
                                     {"_geheim", "x"},
                                     {"half.part", "x"},
                                     {"a/b/c/d", "te diep"}});
    // A link to a file outside the drawing never enters it.
    write_file(dir.path / "buiten.txt", "privé");
    fs::create_symlink(dir.path / "buiten.txt", folder / "link.txt");
    // Nor does a pipe, whose open would wait for a writer for ever.
    ASSERT_EQ(::mkfifo((folder / "tiles" / "pijp.bin").c_str(), 0600), 0);
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    std::vector<std::string> names;
    for (const auto& [name, entry] : m->files)
        names.push_back(name);
    // The files come out in byte order of their names, which both the document hash and the JSON
    // text build on.
    EXPECT_EQ(names, (std::vector<std::string>{"document.json", "thumb.png", "tiles/0/t.bin"}));
    EXPECT_EQ(m->name, "Kat");
    EXPECT_EQ(m->modified, 1000);
    EXPECT_EQ(m->files.at("thumb.png").hash, update::sha256_hex("png"));
    EXPECT_EQ(m->files.at("thumb.png").size, 3u);

    // The ".spel" file is empty: its presence alone marks a game, and a game gets no manifest at
    // all.
    const fs::path game = drawing("spel.dabo", "Spel", {{".spel", ""}});
    EXPECT_FALSE(sync_::build_manifest(game));
    const fs::path dirdoc = root / "map.dabo";
    // Here document.json is a folder. The name exists, but without a regular file there is no
    // document, so no manifest.
    fs::create_directories(dirdoc / "document.json");
    EXPECT_FALSE(sync_::build_manifest(dirdoc));
    EXPECT_FALSE(sync_::build_manifest(root / "bestaat-niet.dabo"));
}

// Files are read in large pieces, a small one by a single read: around a piece's size and
// past it, every hash is the file's, and a long document.json still gives its name.
TEST_F(SyncLocal, FilesOfEverySizeAroundAReadPieceHashWhole) {
    constexpr std::size_t MiB = 1u << 20;
    std::vector<std::pair<std::string, std::string>> files;
    // Empty, one byte, one below, exactly at and one above a mebibyte, and a size that needs
    // several reads and ends in a short piece of 5 bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, MiB - 1, MiB, MiB + 1, 3 * MiB + 5}) {
        std::string bytes(size, '\0');
        // The bytes vary with their position, so a piece skipped or read twice changes the hash.
        // The shift comes after the product and the cast keeps bits 13 to 20; the factor is odd,
        // so moving on by 2^20 flips bit 20, the top bit of the byte. Neighbouring mebibytes
        // therefore differ throughout.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 2654435761u >> 13);
        files.emplace_back("layers/1/" + std::to_string(size) + "_0.png", bytes);
    }
    const fs::path folder = drawing("stukken.dabo", "Stukken", files);
    // The padding pushes document.json past one mebibyte, so its closing brace lies beyond the
    // first piece. A reader that parsed just that piece would have broken JSON and no name.
    const std::string long_doc = Json{{"name", "Lang"}, {"pad", std::string(MiB + 100, 'x')}}.dump();
    write_file(folder / "document.json", long_doc);
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(m->files.at(name).hash, update::sha256_hex(bytes)) << name;
        EXPECT_EQ(m->files.at(name).size, bytes.size()) << name;
    }
    EXPECT_EQ(m->files.at("document.json").hash, update::sha256_hex(long_doc));
    EXPECT_EQ(m->name, "Lang");
    // The last entry is the largest, 3 MiB + 5 bytes, so hashing a single file outside a manifest
    // is also checked over several pieces.
    EXPECT_EQ(sync_::file_sha256(folder / files.back().first), update::sha256_hex(files.back().second));
}

// A linked folder is not walked, and a ".spel" that is only a dangling link still marks a game.
TEST_F(SyncLocal, LinkedFoldersAreNotWalkedAndAnyGameMarkCounts) {
    const fs::path outside = dir.path / "buiten";
    fs::create_directories(outside);
    write_file(outside / "geheim.png", "privé");
    const fs::path folder = drawing("links.dabo", "Links", {{"layers/1/0_0.png", "tegel"}});
    // The linked folder is named like a real layer folder and its file has an allowed name, so the
    // link is the one reason to leave it out.
    fs::create_directory_symlink(outside, folder / "layers" / "2");
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    // The two are document.json and the real tile. Had the link been followed,
    // "layers/2/geheim.png" would be a third.
    EXPECT_EQ(m->files.size(), 2u);
    EXPECT_TRUE(m->files.contains("layers/1/0_0.png"));

    // The target does not exist, so a check that follows links, such as fs::exists, would report
    // no mark here. The link itself has to be looked at.
    fs::create_symlink(dir.path / "nergens", folder / ".spel");
    EXPECT_FALSE(sync_::build_manifest(folder));
}

TEST_F(SyncLocal, FilesOverThirtyTwoMebibytesAreLeftOut) {
    const fs::path folder = drawing("groot.dabo", "Groot");
    // 32 x 1024 x 1024 is 33554432: exactly the limit still goes along, one byte more does not.
    // The large file is left out by itself and the drawing keeps its manifest.
    for (const auto& [name, size] : {std::pair{"precies.bin", std::uintmax_t{33554432}},
                                      std::pair{"te-groot.bin", std::uintmax_t{33554433}}}) {
        write_file(folder / name, "");
        // Growing an empty file fills it with zero bytes, so no 32 MiB text has to be built in
        // memory.
        fs::resize_file(folder / name, size);
    }
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->files.contains("precies.bin"));
    EXPECT_FALSE(m->files.contains("te-groot.bin"));
}

TEST_F(SyncLocal, TheHashCacheIsReusedWhileSizeAndTimeMatch) {
    const fs::path folder = drawing("c.dabo", "Cache", {{"laag.bin", "AAAA"}});
    // A fixed whole second can be put back exactly later on; the time of an ordinary write could
    // not be repeated so simply.
    set_mtime(folder / "laag.bin", 1'600'000'000);
    const auto first = sync_::build_manifest(folder);
    ASSERT_TRUE(first);
    const fs::path cache = update::app_data_dir() / "sync" / "hash" / "c.dabo.json";
    const Json cached = Json::parse(read_file(cache));
    // A cache entry is size, modification time in milliseconds and hash. "AAAA" gives 4 and the
    // time set above times 1000.
    EXPECT_EQ(cached["laag.bin"], Json::array({4, 1'600'000'000'000LL, update::sha256_hex("AAAA")}));

    // New bytes of the same size under the old time: the cache's hash is taken, the file unread.
    write_file(folder / "laag.bin", "BBBB");
    set_mtime(folder / "laag.bin", 1'600'000'000);
    const auto second = sync_::build_manifest(folder);
    ASSERT_TRUE(second);
    // The file now holds "BBBB" while the manifest still carries the hash of "AAAA". This is the
    // price of the cache: a change that keeps both size and time goes unnoticed.
    EXPECT_EQ(*second, *first);

    // A touch (new time) makes it be hashed again.
    set_mtime(folder / "laag.bin", 1'600'000'100);
    const auto third = sync_::build_manifest(folder);
    EXPECT_EQ(third->files.at("laag.bin").hash, update::sha256_hex("BBBB"));
    // Without the cache the result is the same.
    fs::remove(cache);
    EXPECT_EQ(*sync_::build_manifest(folder), *third);
}

// The cache is compact JSON whose keys stand in byte order ("-" before "/", capitals before
// small letters), as a JSON library writes it; a cache folder removed meanwhile is made again.
TEST_F(SyncLocal, TheHashCacheIsCompactJsonInNameOrder) {
    // The names are picked for their order. A walk that sorts folder by folder would visit "1"
    // before "1-a", but as whole names "layers/1-a/" comes before "layers/1/".
    const fs::path folder = drawing("orde.dabo", "Orde",
                                    {{"thumb.png", "t"},
                                     {"Z.png", "z"},
                                     {"layers/1/0_0.png", "a"},
                                     {"layers/1-a/0_0.png", "b"},
                                     {"layers/10/0_0.png", "c"}});
    const fs::path cache = update::app_data_dir() / "sync" / "hash" / "orde.dabo.json";
    // Takes away the whole sync folder, not just the cache file, so build_manifest has to make the
    // parent folders again before it can write.
    fs::remove_all(update::app_data_dir() / "sync");
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    const std::string text = read_file(cache);
    const Json cached = Json::parse(text);
    // Parsing and dumping gives compact text with sorted keys, so the two are equal just when the
    // file was already written that way.
    EXPECT_EQ(text, cached.dump());
    std::vector<std::string> names;
    for (const auto& [name, entry] : m->files) {
        names.push_back(name);
        EXPECT_EQ(cached[name], Json::array({entry.size, sync_::modified_ms(folder / name), entry.hash})) << name;
    }
    // Equal counts, after each manifest file was found in the cache, mean that the cache holds no
    // other names.
    EXPECT_EQ(cached.size(), names.size());
    // In bytes "Z" is 0x5A and "d" 0x64, so the capital leads. After "layers/1" come "-" (0x2D),
    // "/" (0x2F) and "0" (0x30), which gives 1-a, 1, 10.
    EXPECT_EQ(names, (std::vector<std::string>{"Z.png", "document.json", "layers/1-a/0_0.png", "layers/1/0_0.png",
                                               "layers/10/0_0.png", "thumb.png"}));
}

TEST_F(SyncLocal, AMissingModifiedTimeIsTheDocumentsFileTime) {
    const fs::path folder = root / "t.dabo";
    fs::create_directories(folder);
    // Written without drawing(), which would add a modified_ms. The second of the two layers is
    // private, and one such layer is enough to mark the whole manifest.
    write_file(folder / "document.json", R"({"name":"Tijd","layers":[{"private":false},{"private":true}]})");
    set_mtime(folder / "document.json", 1'700'000'000);
    const auto m = sync_::build_manifest(folder);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->modified, 1'700'000'000'000LL);
    EXPECT_TRUE(m->private_);
    // A file that is not there gives 0 instead of an error.
    EXPECT_EQ(sync_::modified_ms(folder / "geen"), 0);
    // Text that does not parse counts as having no private layers, and so does a 1 where a boolean
    // true is expected.
    EXPECT_FALSE(sync_::has_private_layers("{kapot"));
    EXPECT_FALSE(sync_::has_private_layers(R"({"layers":[{"private":1}]})"));
}

TEST_F(SyncLocal, ManifestJsonReadsAllOrNothing) {
    // "t.png" comes without a size, and meta holds a member that is not expected back: the text
    // written below has an empty meta.
    const Json good{{"files", {{"document.json", Json::array({hash64('a'), 12})}, {"t.png", Json::array({hash64('b')})}}},
                    {"name", "Kat"}, {"modified", 5}, {"private", true}, {"meta", {{"x", 1}}}};
    const auto m = sync_::DocManifest::from_json(good);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->files.at("t.png").size, 0u);
    EXPECT_EQ(m->to_json().dump(),
              R"({"files":{"document.json":[")" + hash64('a') + R"(",12],"t.png":[")" + hash64('b') +
                  R"(",0]},"meta":{},"modified":5,"name":"Kat","private":true})");
    // One wrong entry among good ones refuses the manifest as a whole. The hashes fail by being 63
    // long, by capitals and by a letter that is not hex; the others have a sound hash and fail on
    // their name.
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{
             {".verborgen", Json::array({hash64('a')})},
             {"../uit", Json::array({hash64('a')})},
             {"kort", Json::array({std::string(63, 'a')})},
             {"hoofdletters", Json::array({std::string(64, 'A')})},
             {"geenhex", Json::array({std::string(64, 'g')})},
             {"./document.json", Json::array({hash64('c')})},
             {"a/./b.png", Json::array({hash64('c')})}}) {
        // Starts from a fresh copy of the good manifest each time, so a refusal is due to this one
        // entry and not to an earlier case.
        Json bad = good;
        bad["files"][name] = value;
        EXPECT_FALSE(sync_::DocManifest::from_json(bad)) << name;
    }
    Json no_doc = good;
    no_doc["files"].erase("document.json");
    EXPECT_FALSE(sync_::DocManifest::from_json(no_doc));
}

TEST_F(SyncLocal, DocumentHashAgreesWithPython) {
    // manifest_of gives each file size 10, so the size is set to 12 afterwards to match the number
    // in the script.
    sync_::DocManifest m = manifest_of({{"document.json", update::sha256_hex("doc")}});
    m.files["document.json"].size = 12;
    m.files["tiles/0/a.bin"] = sync_::FileEntry{update::sha256_hex("tegel"), 123456};
    // Rebuilds the hashed text independently: for each file the name, a NUL, the hash, a NUL, the
    // decimal size and a newline. The list stands in byte order like the map. The backslashes are
    // doubled so that Python, not C++, turns them into NULs and newlines; a real NUL would cut the
    // argument short.
    const std::string script =
        "import hashlib,sys\n"
        "files=[('document.json','" + m.files["document.json"].hash + "',12),('tiles/0/a.bin','" +
        m.files["tiles/0/a.bin"].hash + "',123456)]\n"
        "t=b''.join(n.encode()+b'\\0'+h.encode()+b'\\0'+str(s).encode()+b'\\n' for n,h,s in files)\n"
        "sys.stdout.write(hashlib.sha256(t).hexdigest())\n";
    EXPECT_EQ(sync_::doc_hash(m), tool_out("/usr/bin/python3", {"-c", script}));
    // Only the files count.
    sync_::DocManifest renamed = m;
    renamed.name = "Anders";
    renamed.private_ = true;
    EXPECT_EQ(sync_::doc_hash(renamed), sync_::doc_hash(m));
    EXPECT_EQ(sync_::doc_hash(sync_::DocManifest{}), update::sha256_hex(""));
}

TEST_F(SyncLocal, SizeTexts) {
    EXPECT_EQ(sync_::size_text(1023), "1023 bytes");
    EXPECT_EQ(sync_::size_text(1024), "1 kB");
    // 1572864 is 1.5 times 1024 x 1024: megabytes are rounded to whole numbers, so 1.5 shows as 2.
    // Gigabytes keep one decimal, even when it is zero.
    EXPECT_EQ(sync_::size_text(1572864), "2 MB");
    EXPECT_EQ(sync_::size_text(1610612736), "1,5 GB");
    EXPECT_EQ(sync_::size_text(1073741824), "1,0 GB");
    EXPECT_EQ(sync_::question_box("abc"), update::sha256_hex("vraag|abc"));
    // In the language's own number format and plural form.
    system.set("DABO_LANG", "en");
    // Setting DABO_LANG is followed by this reset each time, so that the language is chosen anew
    // and not kept from the earlier texts.
    i18n::reset_for_test();
    EXPECT_EQ(sync_::size_text(1073741824), "1.0 GB");
    EXPECT_EQ(sync_::size_text(1), "1 byte");
    EXPECT_EQ(sync_::received_text(1), "✓ 1 drawing is now in your gallery.");
    system.set("DABO_LANG", "fr");
    i18n::reset_for_test();
    // French uses the singular for zero, where Dutch and English would take the plural.
    EXPECT_EQ(sync_::size_text(0), "0 octet");
    i18n::reset_for_test();
}

TEST_F(SyncLocal, TheDecisionTable) {
    using K = sync_::SyncAction::Kind;
    // h1 stands for the content at the last sync and h2 for a later edit: a local hash equal to
    // the known one means unchanged here.
    const std::string h1 = hash64('1'), h2 = hash64('2');
    sync_::LocalSyncState s;
    auto pend = [](std::string id, int rev, bool deleted, std::optional<sync_::DocManifest> m) {
        sync_::SyncPending p;
        p.doc = id;
        p.rev = rev;
        p.deleted = deleted;
        p.manifest = std::move(m);
        return p;
    };
    const sync_::DocManifest remote = manifest_of({{"document.json", hash64('r')}});
    const std::string r = sync_::doc_hash(remote);
    // The drawings on this device with their current hash. "gone", "delgone" and "fetch" are
    // missing on purpose: they have no folder here.
    std::map<std::string, std::string> local{{"new", h1}, {"same", h1}, {"edited", h2}, {"delhere", h1},
                                             {"deledited", h2}, {"adopt", r}, {"update", h1}, {"conflict", h2},
                                             {"old-pending", h2}, {"open", h2}};
    // These were synced before at revision 4 with content h1. "new", "adopt", "delgone" and
    // "fetch" stay unknown, so nothing tells what they were at a last sync.
    for (const char* id : {"same", "edited", "gone", "delhere", "deledited", "update", "conflict", "old-pending"})
        s.known[id] = sync_::KnownDoc{4, h1};
    s.pending["delhere"] = pend("delhere", 5, true, std::nullopt);
    // Deleted elsewhere but edited here (h2 against h1): the edit wins and is uploaded on top of
    // revision 5. "delhere" is unchanged here, so it is removed instead.
    s.pending["deledited"] = pend("deledited", 5, true, std::nullopt);
    s.pending["delgone"] = pend("delgone", 5, true, std::nullopt);
    // Not known, yet the local hash equals that of the remote manifest: no transfer is needed and
    // revision 2 is simply taken over.
    s.pending["adopt"] = pend("adopt", 2, false, remote);
    s.pending["update"] = pend("update", 5, false, remote);
    s.pending["conflict"] = pend("conflict", 5, false, remote);
    s.pending["fetch"] = pend("fetch", 1, false, remote);
    // Revision 4 is no higher than the known 4, so this record does not count. What remains is a
    // local edit, uploaded on base 4, and not a conflict.
    s.pending["old-pending"] = pend("old-pending", 4, false, remote);
    // By its hashes this would be an upload, since h2 differs from the known h1. Its absence from
    // the plan is thus due to the set of open drawings passed below.
    s.known["open"] = sync_::KnownDoc{1, h1};
    const auto plan = sync_::plan_actions(local, {"open"}, s);
    std::vector<std::string> got;
    // An action becomes text such as "edited:<kind>:4", so a mismatch shows the ids at once. The
    // kind is a number from the enum, and at() builds the expected texts the same way.
    for (const auto& a : plan)
        got.push_back(a.id + ":" + std::to_string(static_cast<int>(a.kind)) + ":" + std::to_string(a.base));
    auto at = [](std::string id, K k, int base) {
        return id + ":" + std::to_string(static_cast<int>(k)) + ":" + std::to_string(base);
    };
    // "delhere" gives two actions in a fixed order: first the folder goes, then the record of it.
    // "same" has nothing to do and gives none.
    EXPECT_EQ(got, (std::vector<std::string>{
                       at("adopt", K::Adopt, 2), at("conflict", K::Conflict, 0), at("deledited", K::Upload, 5),
                       at("delgone", K::Forget, 0), at("delhere", K::RemoveLocal, 0), at("delhere", K::Forget, 0),
                       at("edited", K::Upload, 4), at("fetch", K::Fetch, 0), at("gone", K::DeleteRemote, 4),
                       at("new", K::Upload, 0), at("old-pending", K::Upload, 4), at("update", K::Update, 0)}))
        << "ids in byte order; the open drawing takes no part; a pending change not above the known "
           "revision is ignored";
}

TEST_F(SyncLocal, SummaryTexts) {
    // The counts are uploaded, downloaded, deleted and kept as a copy; the flag says the cloud is
    // full. Parts with a zero count are left out, and "all up to date" appears when nothing at all
    // is left to tell.
    EXPECT_EQ(sync_::summary_text(0, 0, 0, 0, false), "Alles is bijgewerkt.");
    EXPECT_EQ(sync_::summary_text(2, 1, 0, 0, false), "2 geüpload, 1 gedownload.");
    EXPECT_EQ(sync_::summary_text(0, 1, 3, 1, true),
              "1 gedownload, 3 gewist, 1 als kopie bewaard (op twee toestellen veranderd), cloud vol: niet alles kon "
              "mee.");
    // The same phrase stands in small letters after a comma above. The capital is put on the
    // finished sentence, not on its parts.
    EXPECT_EQ(sync_::summary_text(0, 0, 0, 0, true), "Cloud vol: niet alles kon mee.");
    // One letter can become two: "ß" turns into "SS" while the second one in the word stays. In
    // UTF-8 "é" is two bytes, so changing the first byte alone would not do.
    EXPECT_EQ(sync_::capitalize("ßtraße"), "SStraße");
    EXPECT_EQ(sync_::capitalize("émile"), "Émile");
    EXPECT_EQ(sync_::capitalize(""), "");
}

TEST_F(SyncLocal, ConflictCopiesAreNamedAfterThisDevice) {
    // language stands last because of its default, so most cases can leave it out and run in
    // Dutch.
    struct Case {
        std::string name;
        std::string device;
        std::string expected;
        std::string language = "nl";
    };
    // 130 letters are cut to 101. With the 19 characters of " (kopie van KEUKEN)" that makes 120:
    // the name gives way and the device stays readable.
    const std::string long_name(130, 'k');
    // The copy is named in the user's language; earlier copies in any language count as the drawing.
    for (const Case& c : {Case{"Kat", "KEUKEN", "Kat (kopie van KEUKEN)"},
                          Case{"Kat kopie kopie", "KEUKEN", "Kat (kopie van KEUKEN)"},
                          Case{"   ", "KEUKEN", "Tekening (kopie van KEUKEN)"},
                          Case{long_name, "KEUKEN", std::string(101, 'k') + " (kopie van KEUKEN)"},
                          Case{"Kat kopie", "KEUKEN", "Kat (copy from KEUKEN)", "en"},
                          Case{"Chat copie Kopie", "KEUKEN", "Chat (copy from KEUKEN)", "en"},
                          Case{"   ", "KEUKEN", "Dessin (copie de KEUKEN)", "fr"}}) {
        system.set("DABO_LANG", c.language);
        // Has to come before the copy is made, since the copy's name takes its words from the
        // language in force.
        i18n::reset_for_test();
        system.set("HOSTNAME", c.device);
        const fs::path folder = drawing("kat.dabo", c.name, {{"thumb.png", "plaatje"}});
        const auto copy = sync_::keep_conflict_copy(root, "kat.dabo");
        ASSERT_TRUE(copy) << c.name;
        EXPECT_NE(*copy, folder);
        const Json doc = Json::parse(read_file(*copy / "document.json"));
        EXPECT_EQ(doc["name"], c.expected);
        EXPECT_EQ(read_file(*copy / "thumb.png"), "plaatje");
        EXPECT_EQ(Json::parse(read_file(folder / "document.json"))["name"], c.name) << "the original is untouched";
        // Each case uses the id kat.dabo again, so both folders go and the next one starts without
        // leftovers.
        fs::remove_all(*copy);
        fs::remove_all(folder);
    }
    EXPECT_FALSE(sync_::keep_conflict_copy(root, "bestaat-niet.dabo"));
    i18n::reset_for_test();
}

TEST_F(SyncLocal, ReceivedDrawingsArePlacedOrRenamed) {
    // Makes the incoming folder anew at the same path for each call, because placing it takes it
    // away. The thumbnail's text is what makes two drawings of the same name differ in content.
    auto staged = [&](const std::string& name, const std::string& extra) {
        const fs::path s = dir.path / "binnen" / "x.dabo";
        fs::remove_all(s);
        fs::create_directories(s);
        write_file(s / "document.json", Json{{"name", name}}.dump());
        write_file(s / "thumb.png", extra);
        return s;
    };
    std::vector<fs::path> placed;
    sync_::place_received_doc(root, staged("Kat", "1"), "x.dabo", "Tablet", placed);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], root / "x.dabo") << "a free id is taken as it is";
    EXPECT_EQ(Json::parse(read_file(root / "x.dabo" / "document.json"))["name"], "Kat");

    sync_::place_received_doc(root, staged("Kat", "1"), "x.dabo", "Tablet", placed);
    ASSERT_EQ(placed.size(), 2u);
    // The path is added to placed even though nothing new was stored, so the caller still learns
    // where the drawing is.
    EXPECT_EQ(placed[1], root / "x.dabo") << "the same content is already here";

    // The thumbnail differs, so the same id now holds another drawing: the new one gets its own
    // id. An empty device name gives "ander toestel" in its title.
    sync_::place_received_doc(root, staged("Kat", "2"), "x.dabo", "", placed);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NE(placed[2], root / "x.dabo");
    EXPECT_EQ(Json::parse(read_file(placed[2] / "document.json"))["name"], "Kat (van ander toestel)");
    EXPECT_EQ(read_file(root / "x.dabo" / "thumb.png"), "1") << "the local drawing is unchanged";

    sync_::place_received_doc(root, staged("", "3"), "x.dabo", "Tablet", placed);
    EXPECT_EQ(Json::parse(read_file(placed.back() / "document.json"))["name"], "Tekening (van Tablet)");

    const fs::path empty = dir.path / "leeg";
    fs::create_directories(empty);
    sync_::place_received_doc(root, empty, "y.dabo", "Tablet", placed);
    // Still the four from the calls above: nothing is added for a folder without a document.
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_FALSE(fs::exists(empty)) << "without document.json it is discarded";
}

TEST_F(SyncLocal, FolderCopyAndMove) {
    const fs::path src = dir.path / "bron";
    fs::create_directories(src / "sub");
    write_file(src / "a.txt", "a");
    write_file(src / "sub" / "b.txt", "b");
    ASSERT_TRUE(sync_::copy_dir(src, dir.path / "kopie"));
    EXPECT_EQ(read_file(dir.path / "kopie" / "sub" / "b.txt"), "b");
    // The target is in the same temporary folder as the source, so a plain rename can do this one.
    EXPECT_TRUE(sync_::move_dir(src, dir.path / "verplaatst"));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(read_file(dir.path / "verplaatst" / "a.txt"), "a");
    // Onto another file system the rename fails; the copy and removal take over.
    if (fs::is_directory("/dev/shm")) {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        const fs::path shm = fs::path("/dev/shm") / ("brimlet-sync-" + std::to_string(::getpid()));
        fs::create_directories(shm / "d");
        write_file(shm / "d" / "c.txt", "c");
        EXPECT_TRUE(sync_::move_dir(shm / "d", dir.path / "van-shm"));
        EXPECT_EQ(read_file(dir.path / "van-shm" / "c.txt"), "c");
        EXPECT_FALSE(fs::exists(shm / "d"));
        // This folder lies outside the fixture's temporary folder, so it has to be removed by
        // hand.
        fs::remove_all(shm);
    }
}

TEST_F(SyncLocal, TransferStatusRecord) {
    auto record = std::make_shared<sync_::TransferState>();
    // A weak pointer watches the record without keeping it alive; a second shared one would make
    // the last check fail.
    std::weak_ptr<sync_::TransferState> watch = record;
    // The job holds its own shared pointer, so it can go on writing to the record after the owner
    // has let go.
    std::thread job([r = record] {
        r->set_text("Bezig…");
        r->fail("Mislukt.");
    });
    record.reset(); // the window closed first
    // Must come before the check: until the job has ended, its copy may still hold the record.
    job.join();
    EXPECT_TRUE(watch.expired()) << "released when the job ends";

    sync_::TransferState s;
    s.opened = "/tmp/x.dabo";
    EXPECT_EQ(s.take_opened(), fs::path("/tmp/x.dabo"));
    // Taking the path also empties the field, so asking again gives nothing and the same drawing
    // is not opened twice.
    EXPECT_EQ(s.take_opened(), std::nullopt) << "a result is taken once";
}

} // namespace
