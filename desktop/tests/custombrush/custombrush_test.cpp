/*
 * Runs the custom brush code from its store file up to its editor, and checks results as exact
 * file bytes, exact Dutch messages and pixel values. Most tests use a fixture that points the data
 * folder at a temporary directory and drops cached state, so a reset in the middle of a test
 * stands for starting the program again. Helpers build the input in memory: brushes from a preset,
 * masks from a formula, zip packs through libzip and Photoshop files byte by byte. The GUI tests
 * add a frame on top of that fixture, find widgets by sweeping the mouse over the window, then
 * press and release on what they found.
 */
#include "custombrush.h"

#include <gtest/gtest.h>
#include <zip.h>


#include <bit>
#include <cstring>

#include "abr.h"
#include "docs.h"
#include "engine.h"
#include "fake_system.h"
#include "full_disk.h"
#include "gui_test_context.h"

#include "files.h"
#include "gpu.h"
#include "hash.h"
#include "i18n.h"
#include "image.h"
#include "probe.h"
#include "store.h"
#include "temp_dir.h"
#include "tips.h"
#include "tool_run.h"
#include "ui.h"

namespace fs = std::filesystem;
using brush::Json;

namespace {

// Starts from the preset "round_hard" and changes only key, name, category and tip, so tests can
// count on the preset's value in the other fields. The preset is dereferenced unchecked and has to
// exist. own("A") is named "Eigen A" and has no tip.
BrushParams own(std::string key, std::string tip = "") {
    BrushParams b = *brush::preset_by_key("round_hard");
    b.key = std::move(key);
    b.name = "Eigen " + b.key;
    b.category = "Mijn penselen";
    b.tip = std::move(tip);
    return b;
}

// Keeps the list's order, so comparing the result checks the order of the brushes as well as which
// ones are there.
std::vector<std::string> keys_of(const std::vector<BrushParams>& list) {
    std::vector<std::string> out;
    for (const auto& b : list)
        out.push_back(b.key);
    return out;
}

// Since 7 and 256 share no factor, 256 pixels in a row take 256 different values, and another seed
// changes the value at every pixel. Pixel 1000 is 89 with seed 1 (7001 % 256) and 90 with seed 2,
// so one pixel is enough to tell two masks apart.
tips::TipMask gradient_mask(uint8_t seed) {
    tips::TipMask m(tips::TIP_PIXELS);
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>((i * 7 + seed) % 256);
    return m;
}

std::vector<uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The context is made at the first call and then shared by the tests of this process. Failure
// aborts, because a function that returns a reference has nothing to return without a context, and
// the ASSERT macros work only in functions returning void.
gpu::GpuContext& context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

} // namespace

// Every test starts as a fresh run with an empty data folder.
class CustomBrush : public ::testing::Test {
  protected:
    // Has to stay above "data" and "file": members are initialised in the order they are declared,
    // and both paths are built from dir.path.
    TempDir dir;
    FakeSystem system;
    fs::path data = dir.path / "Dabo";
    fs::path file = data / "penselen.json";

    // Sets the folders before dropping cached state, so whatever is read from disk afterwards
    // comes from this test's own directory and not from the user's real one.
    void SetUp() override {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("HOME", (dir.path / "home").string());
        custombrush::reset_for_test();
        store::reset_for_test();
    }
    // Drops the state again, so that brushes read from this directory, which is about to go, do
    // not show up in the next test.
    void TearDown() override {
        custombrush::reset_for_test();
        store::reset_for_test();
    }
    // A new run with `content` in "penselen.json".
    void start_with(std::string_view content) {
        // SetUp only names the data folder without making it, so it has to be created before the
        // file can be written.
        fs::create_directories(data);
        write_file(file, content);
        // The reset comes after the write. Lists already in memory would otherwise hide the new
        // content, because the file is read again only after a reset.
        custombrush::reset_for_test();
    }
    // Everything the store holds on disk, for "nothing changed" checks.
    std::map<std::string, std::string> disk() {
        // Maps the path relative to the data folder to the file's bytes. Two snapshots are equal
        // only when the same files hold the same bytes; directories without files do not count.
        std::map<std::string, std::string> out;
        // The directory iterator throws on a path that does not exist, so a missing folder is
        // answered as an empty store.
        if (!fs::exists(data)) return out;
        for (const auto& e : fs::recursive_directory_iterator(data))
            if (e.is_regular_file()) out[fs::relative(e.path(), data).string()] = read_file(e.path());
        return out;
    }
};

// ---------------------------------------------------------------------------------------------
// Store file

TEST_F(CustomBrush, WithoutAFileLookupsFallBackToPresetsAndTheFirstSaveCreatesIt) {
    EXPECT_TRUE(custombrush::own_brushes().empty());
    // A preset can be looked up with brush_by_key, but only a stored brush counts as custom.
    EXPECT_FALSE(custombrush::is_custom_brush("pencil_hb"));
    ASSERT_TRUE(custombrush::brush_by_key("pencil_hb"));
    EXPECT_EQ(custombrush::brush_by_key("pencil_hb")->name, "HB-potlood");
    EXPECT_FALSE(custombrush::brush_by_key("niemand"));
    // With the folder gone as well, deleting an unknown key still succeeds and writes the store,
    // which means the save has to recreate the folder itself.
    fs::remove_all(data);
    ASSERT_TRUE(custombrush::delete_brush("niemand"));
    // Fixes the layout to the byte: two spaces of indentation, empty lists on one line and no
    // newline at the end.
    EXPECT_EQ(read_file(file), "{\n  \"brushes\": [],\n  \"tips\": []\n}");
}

TEST_F(CustomBrush, StoreFileIsSortedPrettyAndReadsBack) {
    BrushParams b = own("custom_1", "abr:00000000:0");
    // 0.9 has no exact float. Widened to double, the stored value prints as 0.8999999761581421,
    // the text expected below, and it reads back to the same float.
    b.hardness = 0.9f;
    // Gives the record a nested object, so the check on key order further down also covers a
    // second depth.
    b.dual = DualBrush{};
    ASSERT_TRUE(custombrush::save_brush(b));
    ASSERT_TRUE(custombrush::store_tip("abr:00000000:0", "Krijtje", gradient_mask(1)));
    const std::string text = read_file(file);
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find("\n      \"hardness\": 0.8999999761581421,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"shape_count\": 1,"), std::string::npos);
    EXPECT_NE(text.find("\"tips\": [\n    {\n      \"key\": \"abr:00000000:0\",\n      \"name\": "
                        "\"Krijtje\"\n    }\n  ]\n}"),
              std::string::npos);
    // Keys in byte order at every depth: the record starts with "angle_offset", ends with "wet_mix".
    const Json parsed = *brush::parse_json(text);
    const Json& record = parsed.find("brushes")->items.at(0);
    EXPECT_EQ(record.members.front().key, "angle_offset");
    EXPECT_EQ(record.members.back().key, "wet_mix");
    for (const Json* obj : {&record, record.find("dual")})
        EXPECT_TRUE(std::ranges::is_sorted(obj->members, {}, &brush::JsonMember::key));

    // Without this reset the comparisons below would look at the lists still in memory and say
    // nothing about reading the file.
    custombrush::reset_for_test();
    ASSERT_EQ(custombrush::own_brushes().size(), 1u);
    EXPECT_EQ(custombrush::own_brushes()[0], b);
    EXPECT_EQ(custombrush::own_tips(), (std::vector<custombrush::TipEntry>{{"abr:00000000:0", "Krijtje"}}));
    // What was read is written back byte for byte.
    ASSERT_TRUE(custombrush::add_brushes({}));
    // Adding an empty list changes no brush, so a difference in the text could only come from
    // reading a value and writing it differently.
    EXPECT_EQ(read_file(file), text);
}

TEST_F(CustomBrush, SavingMovesTheBrushToTheEndAndOwnBrushesHidePresets) {
    ASSERT_TRUE(custombrush::save_brush(own("A")));
    ASSERT_TRUE(custombrush::save_brush(own("B")));
    // Saving a key that is already stored takes the old record out and appends the new one. A, B,
    // A therefore ends as B, A and not as A, B, A.
    ASSERT_TRUE(custombrush::save_brush(own("A")));
    EXPECT_EQ(keys_of(custombrush::own_brushes()), (std::vector<std::string>{"B", "A"}));
    // Uses the key of an existing preset on purpose: lookups must now give the stored brush, and
    // the key must count as custom.
    BrushParams mine = own("round_hard");
    mine.name = "Mijn ronde";
    ASSERT_TRUE(custombrush::save_brush(mine));
    EXPECT_EQ(custombrush::brush_by_key("round_hard")->name, "Mijn ronde");
    EXPECT_TRUE(custombrush::is_custom_brush("round_hard"));
}

TEST_F(CustomBrush, DamagedStoreIsKeptAsideNotSilentlyDropped) {
    // One file content, with the number of brushes that can still be read from it.
    struct Case {
        std::string content;
        std::size_t brushes_read;
    };
    const std::string good = custombrush::store_text(std::vector{own("goed")}, {});
    // Only the second record is unreadable, as its spacing is a string. The first survives
    // although it has nothing but a key, so one brush is read, yet the whole file is still copied
    // aside because part of it was lost.
    const std::string one_bad =
        "{\"brushes\": [{\"key\": \"goed\"}, {\"key\": \"slecht\", \"spacing\": \"veel\"}]}";
    for (const Case& c :
         {Case{"[1, 2]", 0}, Case{"{\"brushes\": [", 0}, Case{"\xff\xfe", 0}, Case{one_bad, 1}}) {
        start_with(c.content);
        // Removes the copy of the previous round, so that the copy checked below must come from
        // this content. In the first round there is nothing to remove, which fs::remove accepts.
        fs::remove(data / "penselen-beschadigd.json");
        // This lookup is what loads the file and makes the copy, so it has to come before the copy
        // is read.
        EXPECT_EQ(custombrush::own_brushes().size(), c.brushes_read) << c.content;
        EXPECT_EQ(read_file(data / "penselen-beschadigd.json"), c.content);
        // The save replaces "penselen.json" with the brushes that were read plus the new one. From
        // here on the copy is the only place that still holds the old content.
        ASSERT_TRUE(custombrush::save_brush(own("nieuw")));
        EXPECT_EQ(read_file(data / "penselen-beschadigd.json"), c.content) << "the copy survives the save";
    }
    // A store that reads whole leaves no copy.
    start_with(good);
    // The last round of the loop left its copy behind; it has to go before its absence can be
    // checked.
    fs::remove(data / "penselen-beschadigd.json");
    EXPECT_EQ(custombrush::own_brushes().size(), 1u);
    EXPECT_FALSE(fs::exists(data / "penselen-beschadigd.json"));
}

TEST_F(CustomBrush, FailedWritesAreReportedAndLeaveTheOldFile) {
    ASSERT_TRUE(custombrush::save_brush(own("A")));
    const std::string before = read_file(file);
    {
        // Writes fail while this object lives. The inner block ends it, so the later save in this
        // test can succeed.
        FullDisk full;
        const auto r = custombrush::save_brush(own("B"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Bewaren lukte niet");
        EXPECT_FALSE(custombrush::store_tip("t", "T", gradient_mask(0)));
    }
    EXPECT_EQ(read_file(file), before);
    // A tip that could not be stored leaves neither an image nor a list entry. That differs from a
    // brush, which stays in memory after a failed write.
    EXPECT_FALSE(fs::exists(custombrush::tip_path("t")));
    EXPECT_TRUE(custombrush::own_tips().empty());
    // The memory copy stays ahead and the next save catches up.
    EXPECT_EQ(keys_of(custombrush::own_brushes()), (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(custombrush::save_brush(own("C")));
    // Forces the list to come from disk, which shows that saving "C" wrote the whole list,
    // including the "B" that failed before.
    custombrush::reset_for_test();
    EXPECT_EQ(keys_of(custombrush::own_brushes()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(CustomBrush, DeletingKeepsTipsOtherBrushesShare) {
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    // A and B share the stored tip, C uses a built-in one and D has none. Deleting A leaves B as a
    // user, and deleting C and D has nothing to do with the tip, so the image and its entry may go
    // only when B goes.
    ASSERT_TRUE(custombrush::add_brushes(
        {own("A", "eigen:1"), own("B", "eigen:1"), own("C", "builtin:ster"), own("D")}));
    const fs::path image = custombrush::tip_path("eigen:1");
    ASSERT_TRUE(custombrush::delete_brush("A"));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_EQ(custombrush::own_tips().size(), 1u);
    ASSERT_TRUE(custombrush::delete_brush("C"));
    ASSERT_TRUE(custombrush::delete_brush("D"));
    EXPECT_EQ(custombrush::own_tips().size(), 1u);
    ASSERT_TRUE(custombrush::delete_brush("B"));
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(custombrush::own_tips().empty());
    EXPECT_TRUE(custombrush::own_brushes().empty());
}

TEST_F(CustomBrush, TipImagesAreGreyPngsUnderFileSafeNames) {
    EXPECT_EQ(custombrush::file_safe_key("abr:1a2b3c4d:0"), "abr_1a2b3c4d_0");
    // Letters, digits, '-' and '_' stay, and other characters become '_'. The é takes two bytes in
    // UTF-8 but gives one underscore, so the replacement goes by character and not by byte.
    EXPECT_EQ(custombrush::file_safe_key("a b/c.d-e_f\xc3\xa9z"), "a_b_c_d-e_f_z");
    EXPECT_EQ(custombrush::tip_path("abr:1a2b3c4d:0"), data / "vormen" / "abr_1a2b3c4d_0.png");
    // A mask that does not have the full number of pixels is refused; here 100 bytes stand in for
    // 256 x 256.
    EXPECT_FALSE(custombrush::store_tip("kort", "Kort", std::vector<uint8_t>(100)));
    ASSERT_TRUE(custombrush::store_tip("a:b", "Eerste", gradient_mask(1)));
    // Both keys become the file name "a_b", so the second image overwrites the first while the
    // list keeps two entries. That is why "a:b" decodes to the second mask below.
    ASSERT_TRUE(custombrush::store_tip("a.b", "Tweede", gradient_mask(2)));
    EXPECT_EQ(custombrush::tip_path("a:b"), custombrush::tip_path("a.b"));
    // Lets a separate program judge the PNG, so an error shared by the project's own encoder and
    // decoder would still show. The tool has to be installed at this path.
    const auto check = run_tool("/usr/bin/pngcheck", {"-v", custombrush::tip_path("a.b").string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_NE(check.out.find("256 x 256 image, 8-bit grayscale, non-interlaced"), std::string::npos)
        << check.out;
    const auto decoded = io::decode_png_rgba(bytes_of(read_file(custombrush::tip_path("a:b"))));
    ASSERT_TRUE(decoded);
    // The decoder gives four bytes per pixel and grey has equal red, green and blue, so the red
    // byte of pixel 1000 is the mask value: 90 for seed 2, where the first mask would give 89.
    EXPECT_EQ(decoded->pixels[4 * 1000], gradient_mask(2)[1000]);
    EXPECT_EQ(custombrush::own_tips().size(), 2u);
}

TEST_F(CustomBrush, TipRecordsReadLeniently) {
    const auto read = [](std::string_view text) {
        return custombrush::read_tip_record(*brush::parse_json(text));
    };
    // Unknown members are ignored, and a name that is missing or not a string becomes "Vorm". The
    // key has no such fallback: without a string key, or when the value is not an object, there is
    // no record.
    EXPECT_EQ(read(R"({"key":"k","name":"N","x":1})"), (custombrush::TipEntry{"k", "N"}));
    EXPECT_EQ(read(R"({"key":"k"})")->name, "Vorm");
    EXPECT_EQ(read(R"({"key":"k","name":3})")->name, "Vorm");
    EXPECT_FALSE(read(R"({"name":"N"})"));
    EXPECT_FALSE(read(R"({"key":1})"));
    EXPECT_FALSE(read(R"(["k","N"])"));
}

// ---------------------------------------------------------------------------------------------
// Tips in the canvas engine

TEST_F(CustomBrush, TipsUploadOncePerGenerationAndDeletedOnesGiveTheirSlotBack) {
    Engine engine = Engine::new_(context());
    // The tip generation this engine was last brought up to. The caller keeps it next to the
    // engine; upload_tips compares it with the store's generation and updates it.
    uint32_t seen = 0;
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    ASSERT_TRUE(custombrush::add_brushes({own("A", "eigen:1")}));
    // A tip put into "vormen" by hand at 512 x 512 is fitted into the mask.
    std::vector<uint8_t> big(512 * 512, 255);
    // Written straight to the tip's path because store_tip accepts only masks of the fixed size.
    // The image has no list entry yet; the store text below supplies one.
    ASSERT_TRUE(files::replace(custombrush::tip_path("groot"), *io::encode_png_gray(512, 512, big)));
    write_file(custombrush::tip_path("kapot"), "geen plaatje");
    // Replaces only "penselen.json", so the image of "eigen:1" stored earlier is still in "vormen"
    // when the new run looks for it.
    start_with(custombrush::store_text(
        std::vector{own("A", "eigen:1"), own("B", "groot")},
        std::vector<custombrush::TipEntry>{{"eigen:1", "Een"}, {"groot", "Groot"}, {"kapot", "Kapot"}}));

    custombrush::upload_tips(engine, seen);
    EXPECT_EQ(seen, custombrush::tip_generation());
    EXPECT_TRUE(engine.has_brush_tip("eigen:1"));
    EXPECT_TRUE(engine.has_brush_tip("groot"));
    EXPECT_FALSE(engine.has_brush_tip("kapot"));
    // The 22 built-in tips plus "eigen:1" and "groot". With the 40 slots reported free on the next
    // line, that makes 64 in all.
    EXPECT_EQ(engine.brush_tip_count(), 24u);
    EXPECT_EQ(custombrush::free_tip_slots(&engine), 40u);
    // Without an engine there is nowhere to put a tip, so the answer is zero and not the full
    // number of slots.
    EXPECT_EQ(custombrush::free_tip_slots(nullptr), 0u);
    // Nothing was stored since: the next call does nothing, even when the engine lost a tip.
    engine.free_unused_tips(std::vector<std::string>{"eigen:1"});
    custombrush::upload_tips(engine, seen);
    EXPECT_FALSE(engine.has_brush_tip("groot"));

    // Deleting the brush also removes its tip, which moves the generation on. The next upload
    // therefore does its work: it takes "eigen:1" out and puts "groot" back, giving 22 + 1 = 23.
    ASSERT_TRUE(custombrush::delete_brush("A"));
    custombrush::upload_tips(engine, seen);
    EXPECT_FALSE(engine.has_brush_tip("eigen:1")) << "the deleted brush's tip left the atlas";
    EXPECT_TRUE(engine.has_brush_tip("groot"));
    EXPECT_EQ(engine.brush_tip_count(), 23u);
}

// ---------------------------------------------------------------------------------------------
// Brush packs

namespace {

// One file for make_zip. With "link" set the entry is marked as a symbolic link, and its data is
// the path the link points to.
struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;
};

// Builds the archive in a memory buffer and returns its bytes. libzip does not copy the entry data
// here and reads it only in zip_close, so "entries" must stay alive and unchanged until then.
std::vector<uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // Takes an extra reference, because zip_close drops the one the archive holds. Without it the
    // buffer would be freed before its bytes could be read back.
    zip_source_keep(buffer);
    for (const ZipEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_OVERWRITE);
        EXPECT_GE(i, 0) << e.name;
        // On Unix the upper 16 bits of the external attributes hold the file mode, and 0120777 is
        // the mode of a symbolic link.
        if (e.link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             (0120777u) << 16);
    }
    EXPECT_EQ(zip_close(z), 0);
    // The size can be asked only now, since the archive is written to the buffer when it is
    // closed.
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    std::vector<uint8_t> out(st.size);
    zip_source_open(buffer);
    zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    // Gives up the extra reference taken above, which frees the buffer.
    zip_source_free(buffer);
    return out;
}

// Both lists are pasted in as raw JSON, so a caller can put in records of the wrong shape. The
// version is 7 where build_pack writes 1, so the imports that succeed with this manifest also show
// that another version number is accepted.
std::string manifest(std::string_view brushes, std::string_view tips = "[]",
                     std::string_view format = "Brimlet-penselen") {
    return "{\"format\":\"" + std::string(format) +
           "\",\"version\":7,\"name\":\"Set\",\"brushes\":" + std::string(brushes) +
           ",\"tips\":" + std::string(tips) + "}";
}

std::string png_text(const tips::TipMask& mask) {
    const auto png = *io::encode_png_gray(256, 256, mask);
    return {png.begin(), png.end()};
}

// Prefixes each name with its index, as in "0 Brimlet-penselen.json", so the order of the entries
// is part of the key and two entries with the same name would not merge. Bytes that do not open as
// an archive give an empty map.
std::map<std::string, std::string> unzip(std::span<const uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* s = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* z = zip_open_from_source(s, ZIP_RDONLY, &error);
    std::map<std::string, std::string> out;
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[std::to_string(i) + " " + st.name] = data;
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return out;
}

} // namespace

TEST_F(CustomBrush, PackHoldsTheManifestAndEachOwnTipOnce) {
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    ASSERT_TRUE(custombrush::store_tip("eigen:2", "Twee", gradient_mask(2)));
    // A and C share a tip, which must be packed once. D uses a built-in tip, which gets neither an
    // entry nor a place in the list, and E names a tip that was never stored.
    std::vector brushes{own("A", "eigen:1"), own("B", "eigen:2"), own("C", "eigen:1"),
                        own("D", "builtin:ster"), own("E", "weg")};
    const std::vector<uint8_t> pack = custombrush::build_pack("Mijn penselen", brushes);
    // Saved to disk so that the unzip program can test the archive independently of libzip.
    const fs::path saved = dir.path / "pak.blpenseel";
    write_file(saved, std::string(pack.begin(), pack.end()));
    const auto test = run_tool("/usr/bin/unzip", {"-t", saved.string()});
    EXPECT_EQ(test.exit_code, 0) << test.out << test.err;

    const auto entries = unzip(pack);
    // The manifest and two images, for five brushes.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("1 vormen/eigen_1.png"), read_file(custombrush::tip_path("eigen:1")));
    EXPECT_EQ(entries.at("2 vormen/eigen_2.png"), read_file(custombrush::tip_path("eigen:2")));
    const std::string text = entries.at("0 Brimlet-penselen.json");
    EXPECT_TRUE(text.starts_with("{\n  \"brushes\": [\n")) << text.substr(0, 40);
    EXPECT_NE(text.back(), '\n');
    const Json m = *brush::parse_json(text);
    std::vector<std::string> keys;
    for (const auto& member : m.members)
        keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"brushes", "format", "name", "tips", "version"}));
    EXPECT_EQ(m.find("version")->uint, 1u);
    EXPECT_EQ(m.find("brushes")->items.size(), 5u);
    // The tip whose image is gone stays listed, named "Vorm", without an entry.
    EXPECT_EQ(brush::write_json(*m.find("tips")),
              R"([{"file":"vormen/eigen_1.png","key":"eigen:1","name":"Een"},)"
              R"({"file":"vormen/eigen_2.png","key":"eigen:2","name":"Twee"},)"
              R"({"file":"vormen/weg.png","key":"weg","name":"Vorm"}])");
    // The fixed date: DOS date 0x0021, time 0, in every local header.
    EXPECT_EQ(pack[10], 0);
    EXPECT_EQ(pack[11], 0);
    // A DOS date counts years from 1980 in the top bits, then months times 32, then days. 1
    // January 1980 is 0 + 32 + 1 = 33, or 0x21, stored low byte first.
    EXPECT_EQ(pack[12], 0x21);
    EXPECT_EQ(pack[13], 0);
    // In a local header the signature (4 bytes), version (2) and flags (2) come first, which puts
    // the method at offset 8, the time at 10 and the date at 12. Method 8 is DEFLATE.
    EXPECT_EQ(pack[8], 8) << "DEFLATE";

    // Nothing to share still makes a pack: the manifest alone.
    const auto none = unzip(custombrush::build_pack("Mijn penselen", {}));
    ASSERT_EQ(none.size(), 1u);
    const Json empty = *brush::parse_json(none.at("0 Brimlet-penselen.json"));
    EXPECT_TRUE(empty.find("brushes")->items.empty());
    EXPECT_EQ(empty.find("name")->string, "Mijn penselen");
}

TEST_F(CustomBrush, PackRoundTripsIntoAnotherStore) {
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    BrushParams a = own("A", "eigen:1");
    a.jitter_hue = 0.3f;
    const std::vector<uint8_t> pack =
        custombrush::build_pack("Set", std::vector{a, own("B", "builtin:ster")});
    // Elsewhere: a fresh data folder.
    system.set("XDG_DATA_HOME", (dir.path / "elders").string());
    // The folder has changed, but the old lists are still in memory. Without the reset the import
    // would add to the first store's brushes.
    custombrush::reset_for_test();
    EXPECT_EQ(custombrush::import_brush_file(pack, "Set.blpenseel", 10), "2 penselen ingelezen uit \"Set\"");
    // Compares whole brushes, so the changed hue jitter has to survive the way through JSON as
    // exactly the same float.
    EXPECT_EQ(custombrush::own_brushes(), (std::vector{a, own("B", "builtin:ster")}));
    EXPECT_EQ(custombrush::own_tips(), (std::vector<custombrush::TipEntry>{{"eigen:1", "Een"}}));
    const auto image = io::decode_png_rgba(bytes_of(read_file(custombrush::tip_path("eigen:1"))));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels[4 * 777], gradient_mask(1)[777]);
}

TEST_F(CustomBrush, PackImportFollowsItsLimits) {
    const std::string tip = png_text(gradient_mask(3));
    // With two free tips, t1 is stored, the built-in key is skipped, and t2 is stored under the
    // fallback name "Vorm". That fills the limit, so t4 stays out although its picture is there;
    // t3 names a file the archive does not hold.
    const std::string tips3 =
        R"([{"key":"t1","file":"a.png","name":"Een"},{"key":"builtin:ster","file":"a.png"},)"
        R"({"key":"t2","file":"a.png"},{"key":"t3","file":"weg.png"},{"key":"t4","file":"a.png"}])";
    // With two free tips the first two that succeed are stored; all brushes come in.
    const auto pack = make_zip(
        {{"Brimlet-penselen.json", manifest(R"([{"key":"x","tip":"builtin:ster"},{"key":"y"}])", tips3)},
         {"a.png", tip}});
    // The last argument is the number of tips that may still be added. It does not limit the
    // brushes, and the name in the message comes from the manifest, as the file here is called
    // "p".
    EXPECT_EQ(custombrush::import_brush_file(pack, "p.blpenseel", 2), "2 penselen ingelezen uit \"Set\"");
    EXPECT_EQ(custombrush::own_tips(), (std::vector<custombrush::TipEntry>{{"t1", "Een"}, {"t2", "Vorm"}}));
    EXPECT_FALSE(fs::exists(custombrush::tip_path("builtin:ster")));

    // 250 records: the first 200 count, an unreadable one among them included.
    std::string records = "[";
    for (int i = 0; i < 250; ++i) {
        if (i) records += ",";
        // Record 5 has a string where a number belongs. It is dropped but still uses up one of the
        // 200 places, so 199 brushes come in, k199 is the last of them and k200 is left out.
        records += i == 5 ? std::string(R"({"key":"k5","hardness":"hard"})")
                          : std::string("{\"key\":\"k").append(std::to_string(i)).append("\"}");
    }
    records += "]";
    const auto many = make_zip({{"Brimlet-penselen.json", manifest(records)}});
    EXPECT_EQ(custombrush::import_brush_file(many, "p.blpenseel", 0), "199 penselen ingelezen uit \"Set\"");
    EXPECT_TRUE(custombrush::is_custom_brush("k199"));
    EXPECT_FALSE(custombrush::is_custom_brush("k200"));

    // Tip pictures of another size are fitted; what is no picture is skipped.
    std::vector<uint8_t> wide(512 * 300, 200);
    const auto wide_png = *io::encode_png_gray(512, 300, wide);
    std::vector<uint8_t> photo_rgba(64 * 48 * 4, 255);
    const auto photo = *image::encode_jpeg(64, 48, photo_rgba, 90);
    const auto odd = make_zip(
        {{"Brimlet-penselen.json",
          manifest(
              "[]",
              R"([{"key":"breed","file":"b.png"},{"key":"kapot","file":"c.png"},{"key":"foto","file":"d.jpg"}])")},
         {"b.png", std::string(wide_png.begin(), wide_png.end())},
         {"c.png", "geen plaatje"},
         {"d.jpg", std::string(photo.begin(), photo.end())}});
    // The message is not checked because the manifest lists no brushes; tips are stored even then,
    // and those are what this part looks at.
    custombrush::import_brush_file(odd, "p.blpenseel", 5);
    const auto fitted = io::decode_png_rgba(bytes_of(read_file(custombrush::tip_path("breed"))));
    ASSERT_TRUE(fitted);
    std::vector<uint8_t> mask(tips::TIP_PIXELS);
    for (std::size_t p = 0; p < mask.size(); ++p)
        mask[p] = fitted->pixels[4 * p];
    // PNG loses nothing, so the stored mask must equal what tip_from_image makes of the raw 512 x
    // 300 pixels. The JPEG does lose detail, which is why for "foto" only the file's existence is
    // checked.
    EXPECT_EQ(mask, tips::tip_from_image(wide, 512, 300));
    EXPECT_FALSE(fs::exists(custombrush::tip_path("kapot")));
    EXPECT_TRUE(fs::exists(custombrush::tip_path("foto")));

    // A folder entry is allowed, and the manifest need not be the first entry. A pack that reads
    // well but has no brushes gets its own message, different from the one for unreadable packs.
    const auto empty = make_zip({{"map/", ""}, {"Brimlet-penselen.json", manifest("[]")}});
    EXPECT_EQ(custombrush::import_brush_file(empty, "p.blpenseel", 5), "Geen penselen in dit pakket");
}

TEST_F(CustomBrush, HostilePacksAreRefusedAndChangeNothing) {
    ASSERT_TRUE(custombrush::save_brush(own("bestaand")));
    // A manifest that would import without trouble. Most cases below pair it with one bad trait,
    // so that the refusal can only come from that trait.
    const std::string ok = manifest(R"([{"key":"x"}])", R"([{"key":"t","file":"a.png"}])");
    const std::string tip = png_text(gradient_mask(4));
    std::vector<ZipEntry> too_many{{"Brimlet-penselen.json", ok}};
    // Together with the manifest this makes 1,002 entries.
    for (int i = 0; i < 1001; ++i)
        too_many.push_back({std::string("x").append(std::to_string(i)), ""});
    // 40 MiB of zeros inflate from a few dozen kilobytes.
    const std::string zeros(40 << 20, '\0');
    std::vector<uint8_t> lying = make_zip({{"Brimlet-penselen.json", ok}, {"bom", zeros}});
    // The same bomb declaring a small size in both of its headers.
    for (std::size_t i = 0; i + 4 <= lying.size(); ++i) {
        // The size can start at any offset, so it is copied out with memcpy and not read through a
        // cast pointer. The comparison relies on the machine being little-endian, like the zip
        // headers.
        uint32_t v;
        std::memcpy(&v, lying.data() + i, 4);
        if (v == zeros.size()) {
            const uint32_t small = 100;
            std::memcpy(lying.data() + i, &small, 4);
        }
    }
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases{
        {"not a zip", bytes_of("PK\x03\x04 kapot")},
        {"dot-dot", make_zip({{"Brimlet-penselen.json", ok}, {"../a.png", tip}})},
        {"dot-dot inside", make_zip({{"Brimlet-penselen.json", ok}, {"vormen/../../a.png", tip}})},
        {"absolute", make_zip({{"Brimlet-penselen.json", ok}, {"/etc/a.png", tip}})},
        {"backslash", make_zip({{"Brimlet-penselen.json", ok}, {"..\\a.png", tip}})},
        {"link", make_zip({{"Brimlet-penselen.json", ok}, {"a.png", "/etc/passwd", true}})},
        {"too many entries", make_zip(too_many)},
        {"zip bomb", make_zip({{"Brimlet-penselen.json", ok}, {"bom", zeros}})},
        {"lying sizes", lying},
        {"no manifest", make_zip({{"a.png", tip}})},
        {"manifest not json", make_zip({{"Brimlet-penselen.json", "{kapot"}})},
        {"manifest not an object", make_zip({{"Brimlet-penselen.json", "[]"}})},
        {"wrong format", make_zip({{"Brimlet-penselen.json", manifest("[]", "[]", "Brimlet-palet")}})},
    };
    const auto before = disk();
    for (const auto& [what, bytes] : cases) {
        // The bytes begin with "PK" while the name ends in ".abr", and the answer is still the one
        // for packs. The content decides which reader is used, not the extension.
        EXPECT_EQ(custombrush::import_brush_file(bytes, "p.abr", 10), "Dit penseelpakket kan ik niet lezen")
            << what;
        // A refusal covers the whole pack: the readable manifest and tip in it must not leave a
        // file behind either.
        EXPECT_EQ(disk(), before) << what;
        EXPECT_EQ(keys_of(custombrush::own_brushes()), (std::vector<std::string>{"bestaand"})) << what;
    }
    // The folder above the data folder is where "../a.png" would land if entry names were followed
    // from there.
    EXPECT_FALSE(fs::exists(dir.path / "a.png"));
}

TEST_F(CustomBrush, ImportFileRefusesLargeAndUnreadableFiles) {
    const fs::path big = dir.path / "groot.abr";
    { std::ofstream(big).close(); }
    // Growing an empty file gives it the length without writing that many bytes, and the new part
    // reads as zeros.
    fs::resize_file(big, custombrush::MAX_IMPORT_FILE + 1);
    EXPECT_EQ(custombrush::import_file(big, 10),
              "Inlezen mislukt: bestand is te groot voor een penseelbestand");
    // A file of exactly the maximum size is let through. It then fails later, in the reader, which
    // finds zeros where the version should be and reports version 0.
    fs::resize_file(big, custombrush::MAX_IMPORT_FILE);
    EXPECT_EQ(custombrush::import_file(big, 10),
              "Inlezen mislukt: deze .abr-versie (0) wordt nog niet ondersteund");
    EXPECT_EQ(custombrush::import_file(dir.path / "weg.abr", 10), "Inlezen mislukt: kan bestand niet lezen");
    // A single byte is less than the two-byte version number at the start of a Photoshop brush
    // file.
    EXPECT_EQ(custombrush::import_brush_file(bytes_of("x"), "x.abr", 10),
              "Inlezen mislukt: bestand is te kort of beschadigd");
    // Cuts off only the last extension. A name that is nothing but an extension stays whole, and
    // an empty name becomes "Penselen", so there is text to show in each of these cases.
    EXPECT_EQ(custombrush::import_stem("Krijt.abr"), "Krijt");
    EXPECT_EQ(custombrush::import_stem("a.b.abr"), "a.b");
    EXPECT_EQ(custombrush::import_stem(".abr"), ".abr");
    EXPECT_EQ(custombrush::import_stem("Krijt"), "Krijt");
    EXPECT_EQ(custombrush::import_stem(""), "Penselen");
}

// ---------------------------------------------------------------------------------------------
// Photoshop brushes

namespace {

// Writes Photoshop brush files as the format lays them out, big-endian.
struct AbrWriter {
    // The bytes written so far. The methods append to the end, so the order of the calls is the
    // layout of the file.
    std::vector<uint8_t> b;
    // Keeps the low eight bits, which lets u16 and u32 pass shifted values without masking them:
    // u16(0x1234) writes 0x12 and then 0x34.
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void tag(std::string_view t) { b.insert(b.end(), t.begin(), t.end()); }
    void bytes(std::span<const uint8_t> s) { b.insert(b.end(), s.begin(), s.end()); }
    // Writes the number of 16-bit units, counting the closing zero, and then the units. "ab" gives
    // 3, 0x0061, 0x0062, 0; an empty string gives 1 and a single zero. Each input byte becomes one
    // unit, so this holds for ASCII only.
    void unicode(std::string_view ascii) {
        u32(static_cast<uint32_t>(ascii.size() + 1));
        for (char c : ascii)
            u16(static_cast<uint8_t>(c));
        u16(0);
    }
    // A key of four characters is written with length 0, and any other key with its real length:
    // "Brsh" follows a 0, "brushPreset" follows an 11.
    void key(std::string_view k) {
        u32(k.size() == 4 ? 0 : static_cast<uint32_t>(k.size()));
        tag(k);
    }
    void f64(double d) {
        const auto v = std::bit_cast<uint64_t>(d);
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
};

// One brush for abr_v6. The image holds width x height bytes whatever the depth; a 16-bit sample
// gets its low bytes while it is written. Without a spacing, the file leaves that field out
// altogether.
struct SourceTip {
    uint32_t width, height;
    std::vector<uint8_t> image; // 8-bit grey
    uint16_t depth;             // 8 or 16
    uint8_t compression;        // 0 raw, 1 PackBits
    std::string name;
    std::optional<double> spacing;
};

std::vector<uint8_t> packbits_row(std::span<const uint8_t> row) {
    // Alternates a literal run of up to 3 bytes and a repeat, to use both kinds of header.
    std::vector<uint8_t> out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t same = 1;
        // A run stops at 128 because its header is 257 - length: 2 gives 255 and 128 gives 129. A
        // run of 129 would give 128, which PackBits treats as a header that does nothing.
        while (i + same < row.size() && row[i + same] == row[i] && same < 128)
            ++same;
        if (same >= 2) {
            out.push_back(static_cast<uint8_t>(257 - same));
            out.push_back(row[i]);
            i += same;
        } else {
            // A literal header is the length minus one. The three bytes may include the start of a
            // run, which is still valid and only packs less tightly. The row 0, 0, 60 becomes 255,
            // 0, 0, 60.
            const std::size_t n = std::min<std::size_t>(3, row.size() - i);
            out.push_back(static_cast<uint8_t>(n - 1));
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                       row.begin() + static_cast<std::ptrdiff_t>(i + n));
            i += n;
        }
    }
    return out;
}

// Version 6, sub-version 2: a "desc" section with one preset per tip, then the "samp" section.
std::vector<uint8_t> abr_v6(const std::vector<SourceTip>& tips) {
    // Describes the presets. Each one refers to its picture by an id, and the section built after
    // it holds the pictures under those ids.
    AbrWriter desc;
    desc.u32(16); // descriptor version
    desc.unicode("");
    desc.key("null");
    desc.u32(1);
    desc.key("Brsh");
    desc.tag("VlLs");
    desc.u32(static_cast<uint32_t>(tips.size()));
    for (std::size_t i = 0; i < tips.size(); ++i) {
        desc.tag("Objc");
        desc.unicode("");
        desc.key("brushPreset");
        desc.u32(2);
        desc.key("Nm  ");
        desc.tag("TEXT");
        desc.unicode(tips[i].name);
        desc.key("Brsh");
        desc.tag("Objc");
        desc.unicode("");
        desc.key("sampledBrush");
        // This count has to match the number of fields that follow: the sample's id, plus the
        // spacing when there is one.
        desc.u32(tips[i].spacing ? 2 : 1);
        desc.key("sampledData");
        desc.tag("TEXT");
        // The preset refers to its sample with a "$" in front, while the sample itself carries the
        // plain id: "$id0" belongs to "id0".
        desc.unicode("$id" + std::to_string(i));
        if (tips[i].spacing) {
            desc.key("Spcn");
            desc.tag("UntF");
            desc.tag("#Prc");
            desc.f64(*tips[i].spacing);
        }
    }

    AbrWriter samp;
    for (std::size_t i = 0; i < tips.size(); ++i) {
        const SourceTip& t = tips[i];
        AbrWriter item;
        const std::string id = "id" + std::to_string(i);
        item.u8(static_cast<uint32_t>(id.size()));
        item.tag(id);
        // Fills with zeros up to offset 301, where the bounds start. The id and its length byte
        // must fit before that point, as resize would cut off anything longer.
        item.b.resize(301, 0);
        // The bounds do not start at zero, so a reader has to take the difference of the edges to
        // get the size; using bottom and right as they stand would give 10 rows and 20 columns too
        // many.
        item.u32(10); // top
        item.u32(20); // left
        item.u32(10 + t.height);
        item.u32(20 + t.width);
        item.u16(t.depth);
        item.u8(t.compression);
        if (t.compression == 1) {
            std::vector<std::vector<uint8_t>> rows;
            for (uint32_t y = 0; y < t.height; ++y) {
                const auto row = std::span(t.image).subspan(y * t.width, t.width);
                // 16-bit rows hold each pixel's high byte, then a low byte the reader drops.
                std::vector<uint8_t> wide;
                for (uint8_t v : row) {
                    wide.push_back(v);
                    // 0x5A is 90, a value that picture() never produces, so neighbouring bytes in
                    // a 16-bit row always differ and the row is packed with literals only. A
                    // reader that kept the low byte by mistake would show a different mask.
                    if (t.depth == 16) wide.push_back(0x5A);
                }
                rows.push_back(packbits_row(wide));
            }
            // The lengths of all rows come before the first row's data, which is why the rows are
            // packed and collected first.
            for (const auto& r : rows)
                item.u16(static_cast<uint32_t>(r.size()));
            for (const auto& r : rows)
                item.bytes(r);
        } else {
            for (uint8_t v : t.image) {
                item.u8(v);
                if (t.depth == 16) item.u8(0x5A); // the low byte, which the reader drops
            }
        }
        // The stated size leaves out the padding, so a reader has to round it up to a multiple of
        // four to find the next sample.
        samp.u32(static_cast<uint32_t>(item.b.size()));
        samp.bytes(item.b);
        while (samp.b.size() % 4)
            samp.u8(0);
    }

    AbrWriter file;
    file.u16(6);
    file.u16(2);
    for (const auto& [key, payload] : {std::pair{"desc", &desc.b}, std::pair{"samp", &samp.b}}) {
        file.tag("8BIM");
        file.tag(key);
        // Here too the size is that of the payload alone; an odd payload is followed by one zero
        // byte that is not counted.
        file.u32(static_cast<uint32_t>(payload->size()));
        file.bytes(*payload);
        if (payload->size() % 2) file.u8(0);
    }
    return file.b;
}

// Takes the five values 0, 60, 120, 180 and 240 in runs of four pixels, shifting every three rows.
// With seed 0 the first row starts with four times 0 and then four times 60. The seed shifts the
// pattern, so the test pictures differ.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> p(std::size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p[y * w + x] = static_cast<uint8_t>(((x / 4 + y / 3 + seed) % 5) * 60); // runs and edges
    return p;
}

// Eight digits with leading zeros, plus the closing zero, fill the nine characters. The tests use
// it to work out the keys an import must give.
std::string fnv_hex(std::span<const uint8_t> bytes) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash::fnv1a32(bytes));
    return hex;
}

// Version 2: per brush its spacing and a name, 8-bit raw samples.
std::vector<uint8_t> abr_v2(const std::vector<std::pair<std::string, uint16_t>>& brushes) {
    AbrWriter f;
    f.u16(2);
    f.u16(static_cast<uint32_t>(brushes.size()));
    for (const auto& [name, spacing] : brushes) {
        // Built apart from the file because its length has to be written in front of it.
        AbrWriter body;
        body.u32(0);
        body.u16(spacing);
        body.unicode(name);
        body.u8(1);
        for (int i = 0; i < 4; ++i)
            body.u16(0);
        // Top, left, bottom and right of a 2 x 2 sample, followed by its depth of 8 bits, no
        // compression and four pixel bytes.
        body.u32(0);
        body.u32(0);
        body.u32(2);
        body.u32(2);
        body.u16(8);
        body.u8(0);
        body.bytes(std::vector<uint8_t>{0, 255, 255, 0});
        f.u16(2);
        f.u32(static_cast<uint32_t>(body.b.size()));
        f.bytes(body.b);
    }
    return f.b;
}

} // namespace

TEST_F(CustomBrush, PhotoshopFileWithSampledTipsImportsTheirMasks) {
    // Covers both depths, each raw and packed, with a picture that is not square, a missing
    // spacing and a name made of spaces among them.
    const std::vector<SourceTip> source{
        {40, 30, picture(40, 30, 0), 8, 1, "Krijt grof", 25.0},
        {300, 120, picture(300, 120, 1), 8, 0, "Spons", std::nullopt},
        {64, 64, picture(64, 64, 2), 16, 0, "   ", 1.0},
        {16, 16, picture(16, 16, 3), 16, 1, "Krijt fijn", 50.0}, // 16-bit PackBits
    };
    const std::vector<uint8_t> file = abr_v6(source);
    // Reads the file directly first, so that a fault in the writer above shows as the reader's own
    // error text and not as a confusing import result.
    const auto read = abr::read_abr(file);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 4u);

    const std::string text = custombrush::import_brush_file(file, "Krijt.abr", 40);
    EXPECT_EQ(text, "4 penselen ingelezen onder \"Ingelezen: Krijt\"");
    // Brush and tip keys contain the hash of the file's bytes and the brush's position. Importing
    // the same file again therefore gives the same keys.
    const std::string h = fnv_hex(file);
    const auto brushes = custombrush::own_brushes();
    ASSERT_EQ(brushes.size(), 4u);
    // The blank name is replaced by the file's stem and the position counted from one, so the
    // third brush is "Krijt 3".
    const std::vector<std::string> names{"Krijt grof", "Spons", "Krijt 3", "Krijt fijn"};
    // The file gives percentages: 25 becomes 0.25 and 50 becomes 0.5. The brush without a spacing
    // gets 0.15, and 1 percent is raised to the lower limit of 0.02.
    const std::vector<float> spacing{0.25f, 0.15f, 0.02f, 0.5f};
    for (std::size_t i = 0; i < 4; ++i) {
        const BrushParams& b = brushes[i];
        EXPECT_EQ(b.key, "custom_abr_" + h + "_" + std::to_string(i));
        EXPECT_EQ(b.tip, "abr:" + h + ":" + std::to_string(i));
        EXPECT_EQ(b.name, names[i]);
        EXPECT_EQ(b.category, "Ingelezen: Krijt");
        EXPECT_FLOAT_EQ(b.spacing, spacing[i]);
        EXPECT_EQ(b.hardness, 0.9f);
        EXPECT_EQ(b.max_size, 800.0f);
        EXPECT_EQ(b.default_opacity, 1.0f) << "the rest stays round_hard's";
        const auto image = io::decode_png_rgba(bytes_of(read_file(custombrush::tip_path(b.tip))));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 256u);
        std::vector<uint8_t> mask(tips::TIP_PIXELS);
        for (std::size_t p = 0; p < mask.size(); ++p)
            mask[p] = image->pixels[4 * p];
        // For the 16-bit samples the source image holds only the high bytes, so equality also
        // proves that the low bytes were dropped.
        EXPECT_EQ(mask, tips::tip_from_image(source[i].image, source[i].width, source[i].height)) << i;
    }
    // The same file again replaces the brushes in place of adding copies.
    EXPECT_EQ(custombrush::import_brush_file(file, "Krijt.abr", 37), text);
    EXPECT_EQ(custombrush::own_brushes().size(), 4u);
    EXPECT_EQ(custombrush::own_tips().size(), 4u);
}

TEST_F(CustomBrush, HostilePhotoshopFilesAreRefusedAndChangeNothing) {
    ASSERT_TRUE(custombrush::save_brush(own("bestaand")));
    const auto before = disk();
    // A count of 65,535 brushes with nothing behind it.
    AbrWriter counted;
    // Version 2, then the count, and the file ends there. The reader may not take the count as a
    // promise that the data exists.
    counted.u16(2);
    counted.u16(65535);
    // A 10,000 x 10,000 PackBits sample whose rows all claim zero bytes.
    AbrWriter item;
    item.u8(0);
    item.b.resize(301, 0);
    for (uint32_t v : {0u, 0u, 10000u, 10000u})
        item.u32(v);
    item.u16(8);
    item.u8(1);
    // Ten thousand row lengths of zero take 20,000 bytes, while the bounds announce 100 million
    // pixels. The row lengths agree with the file, so only unpacking or a limit on size can reveal
    // that the pixels are not there.
    for (int y = 0; y < 10000; ++y)
        item.u16(0);
    AbrWriter huge;
    huge.u16(6);
    huge.u16(2);
    huge.tag("8BIM");
    huge.tag("samp");
    // The section holds the sample and the four bytes of its length: the sample is 20,320 bytes,
    // so the section is 20,324.
    huge.u32(static_cast<uint32_t>(item.b.size() + 4));
    huge.u32(static_cast<uint32_t>(item.b.size()));
    huge.bytes(item.b);
    for (const auto& file : {counted.b, huge.b}) {
        const std::string text = custombrush::import_brush_file(file, "Boos.abr", 40);
        EXPECT_TRUE(text.starts_with("Inlezen mislukt: ")) << text;
        EXPECT_EQ(disk(), before);
    }
}

TEST_F(CustomBrush, PhotoshopImportStopsAtTheFreeTips) {
    std::vector<std::pair<std::string, uint16_t>> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back({std::string("B").append(std::to_string(i)), 10});
    // Each brush in such a file brings a tip of its own, so 40 free tips let the first 40 of the
    // 50 brushes in, and the message names both numbers.
    EXPECT_EQ(custombrush::import_brush_file(abr_v2(fifty), "Vijftig.abr", 40),
              "40 van 50 penselen ingelezen (maximum bereikt)");
    EXPECT_EQ(custombrush::own_brushes().size(), 40u);
    EXPECT_EQ(custombrush::import_brush_file(abr_v2(fifty), "Vijftig.abr", 0),
              "Geen penselen ingelezen (vormen vol? Verwijder eerst ingelezen penselen)");
    // Version 2 keeps the spacing with the brush: 1 → 0.02, 250 → 0.9, 0 → 0.15.
    custombrush::reset_for_test();
    // With memory reset and the folder gone, the next import starts from an empty store and the
    // list below holds only its three brushes.
    fs::remove_all(data);
    EXPECT_EQ(custombrush::import_brush_file(abr_v2({{"a", 1}, {"b", 250}, {"c", 0}}), "V.abr", 10),
              "3 penselen ingelezen onder \"Ingelezen: V\"");
    const auto b = custombrush::own_brushes();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].spacing, 0.02f);
    EXPECT_EQ(b[1].spacing, 0.9f);
    EXPECT_EQ(b[2].spacing, 0.15f);
}

// ---------------------------------------------------------------------------------------------
// Parameter table

TEST(ParamTable, ValuesAreWrittenByUnit) {
    using U = custombrush::ParamUnit;
    // Halves round away from zero: 0.005 shows as 1%, 2.5 as 3 px and -2.5 as -3 px. A value far
    // beyond the integer range is held at the largest int, because converting it directly would be
    // undefined.
    const std::vector<std::tuple<float, U, std::string>> cases{
        {1.0f, U::Percent, "100%"},          {0.05f, U::Percent, "5%"},    {0.1f, U::Percent, "10%"},
        {0.8f, U::Percent, "80%"},           {0.005f, U::Percent, "1%"},   {2.0f, U::Decimal, "2.0"},
        {1.5f, U::Decimal, "1.5"},           {0.5f, U::Times, "0.5×"},     {1.5708f, U::Degrees, "90°"},
        {-1.5708f, U::Degrees, "-90°"},      {0.7854f, U::Degrees, "45°"}, {40.0f, U::Pixels, "40 px"},
        {600.0f, U::Pixels, "600 px"},       {2.5f, U::Pixels, "3 px"},    {-2.5f, U::Pixels, "-3 px"},
        {1e30f, U::Pixels, "2147483647 px"},
    };
    for (const auto& [v, unit, text] : cases)
        EXPECT_EQ(custombrush::format_param(v, unit), text) << v;
}

TEST(ParamTable, RowsNameFieldsAndInvertedRowsShowTheOtherWayRound) {
    std::size_t rows = 0;
    BrushParams b = *brush::preset_by_key("round_hard");
    for (const auto& section : custombrush::PARAM_SECTIONS)
        for (const auto& row : section.rows) {
            ++rows;
            // Row keys are plain text, so a misspelt one would still compile. Each must lead to a
            // number inside the brush and also be a known field name.
            EXPECT_NE(custombrush::param_slot(b, row.key), nullptr) << row.key;
            EXPECT_NE(BrushParams::field_index(row.key), BrushParams::FIELD_COUNT) << row.key;
        }
    EXPECT_EQ(rows, 27u);
    // "key" is a member of the brush, but it is text and has no number for a slider to change.
    EXPECT_EQ(custombrush::param_slot(b, "key"), nullptr);
    // Sections and rows are picked by index here and below, so moving rows in the table means
    // changing these numbers too.
    const custombrush::ParamRow& pressure_size = custombrush::PARAM_SECTIONS[4].rows[0];
    // An inverted row shows one minus the stored value: 0.25 reads as 75%, and setting the shown
    // value to 1 stores 0.
    b.size_min = 0.25f;
    EXPECT_EQ(custombrush::row_text(b, pressure_size), "Druk → dikte: 75%");
    custombrush::set_shown_value(b, pressure_size, 1.0f);
    EXPECT_EQ(b.size_min, 0.0f);
    b.flow_min = 1.0f;
    EXPECT_EQ(custombrush::shown_value(b, custombrush::PARAM_SECTIONS[4].rows[1]), 0.0f);
    b.spacing = 0.8f; // out of its row's range, as read from a file
    EXPECT_EQ(custombrush::row_text(b, custombrush::PARAM_SECTIONS[0].rows[2]),
              "Afstand tussen stempels: 80%");
}

TEST_F(CustomBrush, TipChoicesAreTheBuiltInOnesThenTheStoresOwn) {
    auto choices = custombrush::tip_choices();
    // The plain round tip, whose key is empty, and the 22 built-in ones.
    ASSERT_EQ(choices.size(), 23u);
    EXPECT_EQ(choices.front(), (custombrush::TipEntry{"", "Rond"}));
    for (std::size_t i = 1; i < 23; ++i)
        EXPECT_EQ(choices[i].key, tips::BUILTIN_IDS[i - 1]);
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    choices = custombrush::tip_choices();
    ASSERT_EQ(choices.size(), 24u);
    EXPECT_EQ(choices.back(), (custombrush::TipEntry{"eigen:1", "Een"}));
}

// ---------------------------------------------------------------------------------------------
// Brush editor

TEST_F(CustomBrush, EditorStartsOnANewCopyOrOnTheOwnBrush) {
    const BrushParams pencil = *brush::preset_by_key("pencil_hb");
    // Without an edited key this makes a new brush: the number given becomes part of its key, the
    // name gets a suffix, and the other settings are copied from the base.
    const custombrush::BrushEditor fresh =
        custombrush::start_custom_brush(pencil, std::nullopt, 1765800000123);
    EXPECT_EQ(fresh.brush.key, "custom_1765800000123");
    EXPECT_EQ(fresh.brush.name, "HB-potlood (eigen)");
    EXPECT_EQ(fresh.brush.category, "Mijn penselen");
    EXPECT_FALSE(fresh.edited_key);
    EXPECT_TRUE(fresh.preview_dirty);
    EXPECT_EQ(fresh.brush.hardness, pencil.hardness);

    BrushParams mine = own("custom_5");
    mine.category = "Ingelezen: X";
    // With an edited key the brush keeps its key and name, and the number 99 is not used. The
    // category still changes, so an imported brush moves to "Mijn penselen" once it is edited.
    const auto edit = custombrush::start_custom_brush(mine, std::string("custom_5"), 99);
    EXPECT_EQ(edit.brush.key, "custom_5");
    EXPECT_EQ(edit.brush.name, mine.name);
    EXPECT_EQ(edit.brush.category, "Mijn penselen");
    EXPECT_EQ(edit.edited_key, "custom_5");
}

// The copy is named as the list shows the brush, in the user's language; an own brush's name is
// the user's and stays as it is.
TEST_F(CustomBrush, ANewCopyIsNamedInTheUsersLanguage) {
    system.set("DABO_LANG", "en");
    // Makes the language setting just given take effect; a language chosen earlier would otherwise
    // stay in use.
    i18n::reset_for_test();
    const BrushParams pencil = *brush::preset_by_key("pencil_hb");
    EXPECT_EQ(custombrush::shown_brush_name(pencil), "HB pencil");
    EXPECT_EQ(custombrush::start_custom_brush(pencil, std::nullopt, 1).brush.name, "HB pencil (own)");
    BrushParams mine = own("custom_5");
    mine.name = "Zee";
    ASSERT_TRUE(custombrush::save_brush(mine));
    EXPECT_EQ(custombrush::shown_brush_name(mine), "Zee");
    EXPECT_EQ(custombrush::start_custom_brush(mine, std::nullopt, 2).brush.name, "Zee (own)");
    // Forgets the English choice, as the other tests compare Dutch texts.
    i18n::reset_for_test();
}

TEST_F(CustomBrush, SavingTheEditorTidiesAndReplacesTheStoredBrush) {
    ASSERT_TRUE(custombrush::save_brush(own("custom_5")));
    ASSERT_TRUE(custombrush::save_brush(own("custom_6")));
    auto editor = custombrush::start_custom_brush(own("custom_5"), std::string("custom_5"), 0);
    editor.brush.name = "   ";
    // The default size is above the maximum on purpose. Saving raises the maximum to 500 and
    // leaves the default alone.
    editor.brush.default_size = 500.0f;
    editor.brush.max_size = 300.0f;
    const auto saved = custombrush::save_editor(editor);
    EXPECT_EQ(saved.key, "custom_5");
    EXPECT_EQ(saved.toast, "Penseel bewaard onder Mijn penselen");
    const auto list = custombrush::own_brushes();
    EXPECT_EQ(keys_of(list), (std::vector<std::string>{"custom_6", "custom_5"}));
    EXPECT_EQ(list.back().name, "Mijn penseel");
    EXPECT_EQ(list.back().max_size, 500.0f);
    // Spaces around a name are trimmed. A name of spaces only, as in the first save, has nothing
    // left after that and becomes "Mijn penseel".
    editor.brush.name = "  Streep ";
    custombrush::save_editor(editor);
    EXPECT_EQ(custombrush::own_brushes().back().name, "Streep");
    EXPECT_EQ(custombrush::own_brushes().size(), 2u);
    {
        FullDisk full;
        EXPECT_EQ(custombrush::save_editor(editor).toast, "Bewaren lukte niet");
    }
}

TEST_F(CustomBrush, BrushListAppendsOwnBrushesAndNewCategories) {
    const auto presets = brush::builtin_presets();
    const auto categories = brush::preset_categories();
    ASSERT_TRUE(custombrush::add_brushes({own("custom_1"), own("custom_2")}));
    BrushParams basis = own("custom_3");
    // Uses a category that the presets already have. Of the three own brushes only "Mijn penselen"
    // is new, and it is added once although two brushes use it, so the list grows by one category.
    basis.category = "Basis";
    ASSERT_TRUE(custombrush::save_brush(basis));
    const auto list = custombrush::brush_list();
    ASSERT_EQ(list.brushes.size(), presets.size() + 3);
    EXPECT_EQ(list.brushes.front().key, "pencil_hb");
    EXPECT_EQ(list.brushes.back().key, "custom_3");
    ASSERT_EQ(list.categories.size(), categories.size() + 1);
    EXPECT_EQ(list.categories.back(), "Mijn penselen");
}

TEST_F(CustomBrush, PreviewRendersOnlyWhenDueAndKeepsTheOldOneWithoutAnEngine) {
    auto editor = custombrush::start_custom_brush(own("custom_1"), std::nullopt, 1);
    uint32_t seen = 0;
    // Without an engine there is no new image, but the request is still marked as handled, so the
    // caller goes on showing its old sample.
    EXPECT_FALSE(custombrush::refresh_preview(editor, nullptr, seen));
    EXPECT_FALSE(editor.preview_dirty);
    Engine engine = Engine::new_(context());
    ASSERT_TRUE(custombrush::store_tip("eigen:1", "Een", gradient_mask(1)));
    editor.brush.tip = "eigen:1";
    // Changing the brush directly does not ask for a new sample; the flag has to be set along with
    // it.
    editor.preview_dirty = true;
    const auto image = custombrush::refresh_preview(editor, &engine, seen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 480u);
    EXPECT_EQ(image->height, 80u);
    EXPECT_TRUE(engine.has_brush_tip("eigen:1")) << "own tips reach the engine first";
    EXPECT_FALSE(custombrush::refresh_preview(editor, &engine, seen)) << "nothing changed since";
}

// The editor and the buttons drawn in a GUI frame of their own.
class EditorFrame : public CustomBrush {
  protected:
    // Optional, so that the GUI can start after the base SetUp and end before the base TearDown,
    // while the folders and the fake system are in place.
    std::optional<GuiTestScope> gui;
    void SetUp() override {
        CustomBrush::SetUp();
        gui.emplace();
        // Tall enough to show the whole editor without scrolling. The mouse sweeps below cover the
        // same 4000 pixels, so the two have to change together.
        ImGui::GetIO().DisplaySize = {420.0f, 4000.0f};
    }
    void TearDown() override {
        gui.reset();
        CustomBrush::TearDown();
    }
    std::optional<ImVec2> find(custombrush::BrushEditor& editor, const char* id, float x);
    std::optional<ImVec2> find(const std::function<void()>& body, const char* id, float x);
    // The lowest point of the column at `x` that lies on an item.
    std::optional<ImVec2> lowest_item(custombrush::BrushEditor& editor, float x);
    template <class F> void frame(F body) { panel_frame("paneel", body, {}, 0); }
};

TEST_F(EditorFrame, EditorFrameWithoutEngineKeepsItsStateOpen) {
    auto editor = custombrush::start_custom_brush(own("custom_1"), std::nullopt, 1);
    custombrush::EditorOutcome outcome;
    frame([&] { outcome = custombrush::brush_editor_ui(editor, {}); });
    EXPECT_FALSE(outcome.closed);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.new_preview);
    EXPECT_FALSE(editor.preview_dirty);
    EXPECT_TRUE(custombrush::own_brushes().empty());
}

// Points the mouse at every height of the column at `x` until the item `id` is under it.
std::optional<ImVec2> EditorFrame::find(const std::function<void()>& body, const char* id, float x) {
    // What lies under the mouse is known only after drawing, so each step costs a whole frame.
    // Steps of three pixels find any item at least that high.
    for (float y = 0.0f; y < 4000.0f; y += 3.0f) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        ImGuiID wanted = 0;
        frame([&] {
            // An id depends on the window it is asked in, so it is computed inside the frame,
            // before the body can open scopes of its own.
            wanted = ImGui::GetID(id);
            body();
        });
        // Returns with the mouse still over the item, so a caller can press the button straight
        // away without moving there again.
        if (ui::probe::hovered_id() == wanted) return ImVec2{x, y};
    }
    return std::nullopt;
}

std::optional<ImVec2> EditorFrame::lowest_item(custombrush::BrushEditor& editor, float x) {
    // Goes from the bottom up, so the first item met is the lowest one. It serves where the item's
    // id is not known to the test.
    for (float y = 4000.0f; y > 0.0f; y -= 3.0f) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        frame([&] { custombrush::brush_editor_ui(editor, {}); });
        if (ui::probe::hovered_id() != 0) return ImVec2{x, y};
    }
    return std::nullopt;
}

std::optional<ImVec2> EditorFrame::find(custombrush::BrushEditor& editor, const char* id, float x) {
    return find([&] { custombrush::brush_editor_ui(editor, {}); }, id, x);
}

TEST_F(EditorFrame, SlidersWriteTheFieldAndAskForASampleOnlyWhenLetGo) {
    auto editor = custombrush::start_custom_brush(*brush::preset_by_key("round_hard"), std::nullopt, 1);
    custombrush::EditorOutcome outcome;
    // Queues the input first and then draws one frame that handles it. An argument left empty
    // keeps the button or the mouse as it was, which makes a drag a press followed by moves alone.
    const auto step = [&](std::optional<bool> down, std::optional<ImVec2> to) {
        if (to) ImGui::GetIO().AddMousePosEvent(to->x, to->y);
        if (down) ImGui::GetIO().AddMouseButtonEvent(0, *down);
        frame([&] { outcome = custombrush::brush_editor_ui(editor, {}); });
    };
    const auto at = find(editor, "##hardness", 200.0f);
    ASSERT_TRUE(at);
    EXPECT_FALSE(editor.preview_dirty);
    step(true, ImVec2{at->x, at->y});
    step(std::nullopt, ImVec2{20.0f, at->y});
    step(std::nullopt, ImVec2{25.0f, at->y});
    EXPECT_LT(editor.brush.hardness, 0.2f);
    EXPECT_FALSE(editor.preview_dirty) << "no sample while dragging";
    step(false, std::nullopt);
    EXPECT_TRUE(editor.preview_dirty) << "one sample when let go";

    // The inverted row: the right end shows 100% and stores 0.
    const auto pressure = find(editor, "##size_min", 200.0f);
    ASSERT_TRUE(pressure);
    // Near the right edge of the 420 pixel wide window, which is the slider's far end.
    step(true, ImVec2{410.0f, pressure->y});
    step(false, std::nullopt);
    EXPECT_EQ(editor.brush.size_min, 0.0f);

    // "Bewaren" stores the brush under "Mijn penselen" and closes the editor.
    // "Bewaren" is the editor's last item, at the right end of its bottom row.
    const auto save = lowest_item(editor, 405.0f);
    ASSERT_TRUE(save);
    step(true, *save);
    // The button acts when the mouse is let go over it, so the outcome checked next is the one
    // from this second frame.
    step(false, std::nullopt);
    ASSERT_TRUE(outcome.saved);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.saved->key, "custom_1");
    ASSERT_EQ(custombrush::own_brushes().size(), 1u);
    EXPECT_EQ(custombrush::own_brushes()[0].category, "Mijn penselen");
    EXPECT_EQ(custombrush::own_brushes()[0].size_min, 0.0f);
}

TEST_F(EditorFrame, OwnBrushButtonsShowOnlyForExperts) {
    // Without the level "Expert" the row draws nothing: the window stays empty.
    const auto items = [&] {
        // Nothing is drawn exactly when the cursor has not moved down, so the result is 1 or 0 and
        // not a real count of items.
        int n = 0;
        frame([&] {
            const float before = ImGui::GetCursorPosY();
            custombrush::my_brushes_ui("pencil_hb", false);
            n = ImGui::GetCursorPosY() > before ? 1 : 0;
        });
        return n;
    };
    EXPECT_EQ(items(), 0);
    // One level below the one needed, to show where the limit lies.
    store::set("niveau", 2);
    EXPECT_EQ(items(), 0);
    store::set("niveau", 3);
    EXPECT_EQ(items(), 1);
    // A demo recording finds "+ Eigen" by its anchor.
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    items();
    // The sink holds a reference to "anchors", so it is taken away as soon as the frame has been
    // drawn.
    ui::set_anchor_sink({});
    ASSERT_TRUE(anchors.contains("penseel:eigen"));
    EXPECT_GT(anchors.at("penseel:eigen").width(), 20.0f);
    // "Importeren" closes the panel and queues the import of the chosen file; cancelling queues nothing.
    std::vector<std::optional<fs::path>> answers{dir.path / "Krijt.abr", std::nullopt};
    std::vector<docs::FileDialogRequest> asked;
    docs::ScopedFileDialog dialog([&](const docs::FileDialogRequest& r) {
        asked.push_back(r);
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    custombrush::OwnButtonsOutcome outcome;
    const auto buttons = [&] { outcome = custombrush::my_brushes_ui("pencil_hb", false); };
    for (int round = 0; round < 2; ++round) {
        // Leaves the mouse on the button, so the press and the release that follow need no
        // position.
        const auto at = find(buttons, "Importeren", 150.0f);
        ASSERT_TRUE(at);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame(buttons);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame(buttons);
        EXPECT_TRUE(outcome.close_panel);
        if (round == 0) {
            ASSERT_TRUE(outcome.queue);
            const auto* import = std::get_if<main_::Action::ImportBrushes>(&outcome.queue->kind);
            ASSERT_NE(import, nullptr);
            EXPECT_EQ(import->path, dir.path / "Krijt.abr");
        } else {
            EXPECT_FALSE(outcome.queue);
        }
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].extensions, docs::open_request(docs::OpenKind::Brushes).extensions);

    // An unknown key falls back to the pencil preset, so a new brush always has a base; the key of
    // an own brush gives that brush.
    EXPECT_EQ(custombrush::base_for_new_brush("niemand").key, "pencil_hb");
    ASSERT_TRUE(custombrush::save_brush(own("custom_1")));
    EXPECT_EQ(custombrush::base_for_new_brush("custom_1").name, "Eigen custom_1");
}

// ---------------------------------------------------------------------------------------------
// Techniques and wet paints

TEST(Technique, StrokesAndLayersSetTheirWords) {
    custombrush::TechniqueUse t;
    t.note_stroke("finger_smear", "Vegen & mengen", true, 0.5f, true, true, true);
    EXPECT_EQ(t, custombrush::TechniqueUse{}) << "erasing sets nothing";
    // The limit for opacity is exclusive: a stroke at 0.8 does not count as see-through, one at
    // 0.79 does.
    t.note_stroke("x", "Basis", false, 0.8f, false, false, false);
    EXPECT_FALSE(t.opacity);
    t.note_stroke("x", "Basis", false, 0.79f, false, false, false);
    EXPECT_TRUE(t.opacity);
    t = {};
    t.fill = true;
    // The brush's key is enough to set "vegen", as the category is empty here.
    t.note_stroke("finger_smear", "", false, 1.0f, false, false, false);
    EXPECT_EQ(t.words(), (std::vector<std::string_view>{"vullen", "vegen"}));
    t = {};
    t.note_stroke("k", "Aquarel", false, 1.0f, true, true, false);
    t.note_stroke("k", "Houtskool", false, 1.0f, false, false, false);
    // The words come in a fixed order and not in the order of the strokes: "aquarel" is last
    // although its stroke came first.
    EXPECT_EQ(t.words(), (std::vector<std::string_view>{"spiegel", "textuur", "binnen", "aquarel"}));

    custombrush::TechniqueUse l;
    const std::vector<custombrush::LayerLook> four{{1.0f, true}, {0.95f, true}, {1.0f, true}, {1.0f, true}};
    // Four layers where the work started with two make two extra. An opacity of 0.95 still counts
    // as full, so no word is set for it.
    l.note_layers(2, four);
    EXPECT_EQ(l.extra_layers, 2);
    EXPECT_FALSE(l.opacity);
    // With fewer layers than at the start, the earlier result of two is kept and does not go down.
    // An opacity of 0.94 is below the limit, and the false flag sets the word for blend mode.
    l.note_layers(2, std::vector<custombrush::LayerLook>{{0.94f, false}});
    EXPECT_EQ(l.extra_layers, 2);
    EXPECT_EQ(l.words(), (std::vector<std::string_view>{"lagen", "dekking", "mengmodus"}));
    custombrush::TechniqueUse one;
    one.note_layers(2, std::vector<custombrush::LayerLook>{{1.0f, true}});
    EXPECT_TRUE(one.words().empty());
}

TEST(Technique, WetPaints) {
    // "finger_" alone is enough, so those brushes match by the start of the key. The other names
    // must match in full and in lower case: "oil" is wet, "oil_pastel" and "Oil" are not.
    for (std::string_view k : {"finger_smear", "finger_", "oil", "acrylic", "blend_paint", "palette_knife"})
        EXPECT_TRUE(custombrush::is_wet_paint_brush(k)) << k;
    for (std::string_view k : {"Oil", "finger", "oil_pastel", ""})
        EXPECT_FALSE(custombrush::is_wet_paint_brush(k)) << k;
}
