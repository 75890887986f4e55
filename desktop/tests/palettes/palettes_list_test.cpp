// The App's palette list and what the palette dialogs do with their answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "colorpanel.h"
#include "fake_system.h"
#include "i18n.h"
#include "image.h"
#include "palettes.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using palettes::DialogAnswer;
using palettes::Palette;
using palettes::PaletteDialogs;
using palettes::PaletteList;
using Colours = std::vector<std::uint32_t>;

// P1 is the active palette, and select(1) also loads its colour into `working`. Tests that push
// onto or replace list.working are therefore editing P1, not P0.
PaletteList three() {
    PaletteList list;
    list.palettes = {{"P0", {0x000000}}, {"P1", {0x111111}}, {"P2", {0x222222}}};
    list.select(1);
    return list;
}

// Flattens the list to its names, so one comparison checks order and membership together.
std::vector<std::string> names(const PaletteList& list) {
    std::vector<std::string> out;
    for (const Palette& p : list.palettes)
        out.push_back(p.name);
    return out;
}

// The answers a dialog can get: NOTHING while the user has not reacted yet, BACKDROP for a press
// outside the dialog, and button(i) for the button at index i, counted from 0.
const DialogAnswer NOTHING{};
const DialogAnswer BACKDROP{std::nullopt, true};
DialogAnswer button(std::size_t i) {
    return {i, false};
}

TEST(PaletteList, LoadsStoredPalettesOrBuiltinsWithTheLegacyPalette) {
    // The middle entry has a name but no "c" array, so loading drops it and two palettes remain.
    // The active index is held against that shorter list.
    const auto stored =
        nlohmann::json::parse(R"([{"c":[16711680,255],"n":"Rood"},{"n":"kapot"},{"c":[65280],"n":"Groen"}])");
    // A whole number past the end is clamped to the last palette (99 gives 1). Negative,
    // fractional and string values all fall back to 0.
    for (const auto& [active, want] : std::vector<std::pair<std::string, std::size_t>>{
             {"1", 1}, {"99", 1}, {"-1", 0}, {"0.5", 0}, {"\"1\"", 0}}) {
        const auto index = nlohmann::json::parse(active);
        const PaletteList list = PaletteList::load(&stored, &index, {});
        EXPECT_EQ(names(list), (std::vector<std::string>{"Rood", "Groen"})) << active;
        EXPECT_EQ(list.active, want) << active;
        // Rood has two colours and Groen one, so the size shows that `working` was filled from the
        // palette that ended up active.
        EXPECT_EQ(list.working.size(), list.palettes[want].colors.size());
    }
    // No usable list: the built-in palettes, first active.
    const auto empty = nlohmann::json::parse(R"([{"n":"x"}])");
    const PaletteList builtin = PaletteList::load(&empty, nullptr, {});
    EXPECT_EQ(builtin.palettes, palettes::builtin_palettes());
    EXPECT_EQ(builtin.active, 0u);
    // `working` holds float channels while palettes hold packed 0xRRGGBB values, hence the
    // conversion before comparing.
    EXPECT_EQ(colorpanel::to_packed(builtin.working[6]), 0xC0262Du);
    // The untouched older default is no palette of the user's; anything else is "Mijn palet".
    EXPECT_EQ(PaletteList::load(nullptr, nullptr, palettes::legacy_default_colors()).palettes.size(), 14u);
    std::vector<Rgb> changed = palettes::legacy_default_colors();
    // One changed colour is enough to make the older list the user's own. The channel 0.5 becomes
    // 127.5 and rounds up to 128, which gives the 0xFF8000 expected below.
    changed[3] = {1.0f, 0.5f, 0.0f};
    const PaletteList legacy = PaletteList::load(nullptr, nullptr, changed);
    // The legacy colours go in front of the 14 built-in palettes and become active, with all 18 of
    // them in `working`.
    ASSERT_EQ(legacy.palettes.size(), 15u);
    EXPECT_EQ(legacy.palettes[0].name, "Mijn palet");
    EXPECT_EQ(legacy.palettes[0].colors[3], 0xFF8000u);
    EXPECT_EQ(legacy.active, 0u);
    EXPECT_EQ(legacy.working.size(), 18u);
}

TEST(PaletteList, SettingsKeysRoundTrip) {
    PaletteList list = three();
    // Only `working` turns red here; palettes[1] still holds 0x111111. The dump must show 16711680
    // (0xFF0000) for P1, so settings_keys has to take the active palette's colours from `working`.
    list.working = {{1, 0, 0}};
    const nlohmann::json keys = list.settings_keys();
    // nlohmann::json keeps object keys sorted by name, so the dumped text is stable and can be
    // compared whole.
    EXPECT_EQ(keys.dump(), R"({"palette_active":1,"palettes":[{"b":false,"c":[0],"n":"P0"},)"
                           R"({"b":false,"c":[16711680],"n":"P1"},{"b":false,"c":[2236962],"n":"P2"}]})");
    const PaletteList back = PaletteList::load(&keys["palettes"], &keys["palette_active"], {});
    EXPECT_EQ(back.palettes, list.snapshot());
    EXPECT_EQ(back.active, 1u);
    EXPECT_EQ(back.working, list.working);
}

TEST(PaletteList, OperationsWriteTheWorkingColoursBack) {
    PaletteList list = three();
    list.working.push_back({1, 0, 0});
    // Leaving P1 is what stores the pushed red in palettes[1]. Without that write-back the edit
    // would be lost as soon as `working` is refilled from P2.
    list.select(99); // clamped to the last
    EXPECT_EQ(list.active, 2u);
    EXPECT_EQ(list.palettes[1].colors, (Colours{0x111111, 0xFF0000}));

    std::vector<std::uint32_t> many(75);
    for (std::uint32_t i = 0; i < 75; ++i)
        many[i] = i;
    list.working[0] = {0, 0, 1};
    // add cuts the name to 40 characters and the colours to 60, puts the new palette at index 0
    // and makes it active. The palettes behind it move up one, so P2, whose blue edit was still
    // only in `working`, is looked up at index 3 below.
    list.add(std::string(50, 'n'), many);
    EXPECT_EQ(list.palettes[0].name, std::string(40, 'n'));
    EXPECT_EQ(list.palettes[0].colors.size(), 60u);
    EXPECT_EQ(list.active, 0u);
    EXPECT_EQ(list.working.size(), 60u);
    EXPECT_EQ(list.palettes[3].colors, Colours{0x0000FF}); // the edit of P2 was kept

    // The snapshot carries the working colours and leaves the list as it is.
    list.working.clear();
    EXPECT_TRUE(list.snapshot()[0].colors.empty());
    EXPECT_EQ(list.palettes[0].colors.size(), 60u);
}

TEST(PaletteList, RemovingKeepsTheActivePaletteActive) {
    // Removing a palette before the active one lowers the active index, so P1 stays active.
    // Removing the active one hands over to its successor (P1 to P2), or to the new last palette
    // when there is none (P2 to P1).
    const struct {
        std::size_t active, removed;
        std::string now_active;
    } cases[] = {{1, 0, "P1"}, {1, 1, "P2"}, {1, 2, "P1"}, {2, 2, "P1"}};
    for (const auto& c : cases) {
        PaletteList list = three();
        list.select(c.active);
        EXPECT_TRUE(list.remove(c.removed));
        EXPECT_EQ(list.palettes[list.active].name, c.now_active) << c.active << " " << c.removed;
        // Each palette has one colour, so a size of 1 shows that `working` was neither emptied nor
        // added to by the removal.
        EXPECT_EQ(list.working.size(), 1u);
    }
    PaletteList list = three();
    // P1 is active with an edit that exists only in `working`. Removing P0 moves P1 to index 0,
    // where the white must have arrived.
    list.working = {{1, 1, 1}};
    EXPECT_TRUE(list.remove(0));
    EXPECT_EQ(list.palettes[0].colors, Colours{0xFFFFFF}); // written back before the removal
    // An index past the end is refused and not clamped, unlike in select. A clamped index would
    // delete a palette nobody pointed at.
    EXPECT_FALSE(list.remove(5));
    EXPECT_TRUE(list.remove(1));
    EXPECT_FALSE(list.remove(0)); // the last palette stays
    EXPECT_EQ(list.palettes.size(), 1u);
}

TEST(PaletteList, PicturesAndBuiltinsReportWhatTheyDid) {
    FakeSystem system;
    // The list is never handed `system`, yet the date in the new palette's name follows this
    // clock. The fake must therefore exist, with its time set, before a picture is added.
    system.set_clock(sys::Clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14)));
    PaletteList list = three();
    // A picture without usable colours leaves the list alone, and only the message tells the user
    // so.
    EXPECT_EQ(list.add_from_picture({}, "foto"), "Geen kleuren gevonden");
    EXPECT_EQ(list.palettes.size(), 3u);
    // The second argument is the word that ends the message, and the noun follows the count: "2
    // kleuren" here, "1 kleur" further down.
    EXPECT_EQ(list.add_from_picture(Colours{0x102030, 0x405060}, "foto"),
              "Nieuw palet met 2 kleuren uit de foto");
    EXPECT_EQ(list.palettes[0].name, "Uit foto · 14 dec");
    EXPECT_EQ(list.active, 0u);
    EXPECT_EQ(list.add_from_picture(Colours{0x102030}, "foto"), "Nieuw palet met 1 kleur uit de foto");
    // Three palettes and two from pictures make five. Dropping the newest leaves four, with the
    // two-colour picture palette active at index 0.
    list.remove(0);
    list.working.push_back({1, 1, 1});
    EXPECT_EQ(list.restore_builtins(), "14 paletten teruggezet");
    // The four palettes left plus 14 built-ins make 18. The built-ins go in at the end, so the
    // active index stays valid.
    EXPECT_EQ(list.palettes.size(), 18u);
    EXPECT_EQ(list.palettes[0].colors.size(), 3u); // the edit is in the list now
    EXPECT_EQ(list.restore_builtins(), "Alle standaardpaletten zijn er al");
}

TEST(PaletteList, ImportActionAddsTheFilesPaletteOrSaysWhyNot) {
    TempDir dir;
    PaletteList list = three();
    // There is no "Name:" line in this file, so the palette is named after the file without its
    // extension.
    write_file(dir.path / "Mijn kleuren.gpl", "GIMP Palette\n255 0 0\n0 0 255\n");
    EXPECT_EQ(palettes::import_palette_action(list, dir.path / "Mijn kleuren.gpl"),
              "Palet \"Mijn kleuren\" toegevoegd (2 kleuren)");
    EXPECT_EQ(list.palettes[0].name, "Mijn kleuren");
    EXPECT_EQ(list.active, 0u);
    write_file(dir.path / "Rood.gpl", "GIMP Palette\n255 0 0\n");
    EXPECT_EQ(palettes::import_palette_action(list, dir.path / "Rood.gpl"), "Palet \"Rood\" toegevoegd (1 kleur)");
    write_file(dir.path / "leeg.txt", "geen kleuren");
    EXPECT_EQ(palettes::import_palette_action(list, dir.path / "leeg.txt"),
              "Dit bestand kan ik niet als palet lezen");
    // The two good files added one palette each to the three, and the unreadable one added none.
    EXPECT_EQ(list.palettes.size(), 5u);
}

// Only the palettes the program ships are shown translated: a user's palette that bears the
// Dutch name of one ("Zee") is shown as it is, also after the settings file's round trip.
TEST(PaletteList, OnlyBuiltInNamesAreTranslated) {
    FakeSystem sys;
    // The variable has to be set before the reset, so that the language is looked up again and
    // comes out as English.
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    TempDir dir;
    PaletteList list = PaletteList::defaults();
    write_file(dir.path / "zee.gpl", "GIMP Palette\nName: Zee\n255 0 0\n");
    (void)palettes::import_palette_action(list, dir.path / "zee.gpl");
    // The "Name:" line wins over the file name, which would have given "zee" in lower case.
    ASSERT_EQ(list.palettes[0].name, "Zee");
    EXPECT_EQ(palettes::shown_name(list.palettes[0]), "Zee");
    // Two palettes are called "Zee" now and the imported one comes first, so a search by name
    // alone would find the wrong one. The `builtin` mark tells them apart.
    const auto shipped = std::find_if(list.palettes.begin(), list.palettes.end(),
                                      [](const Palette& p) { return p.builtin && p.name == "Zee"; });
    ASSERT_NE(shipped, list.palettes.end());
    EXPECT_EQ(palettes::shown_name(*shipped), "Sea");
    // The import took index 0 and pushed "Basis" to index 1.
    EXPECT_EQ(palettes::shown_name(list.palettes[1]), "Basic");

    // The mark travels in the "b" key. With only the name stored, the user's "Zee" would come back
    // as a built-in and be shown as "Sea".
    const nlohmann::json keys = list.settings_keys();
    const PaletteList back = PaletteList::load(&keys["palettes"], &keys["palette_active"], {});
    EXPECT_EQ(palettes::shown_name(back.palettes[0]), "Zee");
    EXPECT_EQ(palettes::shown_name(back.palettes[1]), "Basic");
    // Written before the mark was kept: a shipped palette's name counts as shipped.
    EXPECT_TRUE(palettes::palette_from_json({{"c", {1}}, {"n", "Basis"}})->builtin);
    EXPECT_FALSE(palettes::palette_from_json({{"c", {1}}, {"n", "Mijn palet"}})->builtin);
    // Drops the English choice again, because the other tests compare messages in Dutch.
    i18n::reset_for_test();
}

TEST(PaletteList, PhotoActionTakesThePhotosColours) {
    TempDir dir;
    FakeSystem system;
    system.set_clock(sys::Clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 3 / 9)));
    // A photo of 400 x 300: the top half orange, the bottom half dark blue.
    std::vector<std::uint8_t> pixels;
    // Both halves are the same size, so neither colour can fall under the share that extraction
    // demands.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool top = y < 150;
            pixels.insert(pixels.end(), {std::uint8_t(top ? 255 : 10), std::uint8_t(top ? 136 : 20),
                                         std::uint8_t(top ? 0 : 90), 255});
        }
    const auto jpeg = image::encode_jpeg(400, 300, pixels, 95);
    // An ASSERT, because the encoded bytes are dereferenced right after it.
    ASSERT_TRUE(jpeg) << jpeg.error();
    write_file(dir.path / "foto.jpg", std::string(jpeg->begin(), jpeg->end()));
    PaletteList list = three();
    EXPECT_EQ(palettes::photo_palette_action(list, dir.path / "foto.jpg"),
              "Nieuw palet met 2 kleuren uit de foto");
    EXPECT_EQ(list.palettes[0].name, "Uit foto · 9 mrt");
    ASSERT_EQ(list.palettes[0].colors.size(), 2u);
    // JPEG is lossy, so the colours come back slightly changed. Each channel may differ by up to 6
    // from the wanted one: 0xFF8800 still matches 0xFA8E06 but not 0xF88800.
    const auto near = [](std::uint32_t got, std::uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(got >> shift & 255) - int(want >> shift & 255)) > 6) return false;
        return true;
    };
    // The dark blue of the lower half comes first because extracted colours are sorted dark to
    // light, not by their place in the photo.
    EXPECT_TRUE(near(list.palettes[0].colors[0], 0x0A145A)) << std::hex << list.palettes[0].colors[0];
    EXPECT_TRUE(near(list.palettes[0].colors[1], 0xFF8800)) << std::hex << list.palettes[0].colors[1];
    // Not a picture: the loader's text, and no palette.
    write_file(dir.path / "kapot.png", "geen plaatje");
    EXPECT_FALSE(palettes::photo_palette_action(list, dir.path / "kapot.png").empty());
    EXPECT_EQ(list.palettes.size(), 4u);
}

TEST(PaletteDialogs, RemoveColourAndMenu) {
    PaletteList list = three();
    list.working = {{1, 0, 0}, {0, 1, 0}};
    PaletteDialogs d;
    // The field is an optional index, so 0 means "open for the first colour". The checks on it ask
    // whether it holds a value, not whether that value is nonzero.
    d.remove_color = 0;
    EXPECT_FALSE(palettes::answer_remove_color(d, list, NOTHING));
    EXPECT_TRUE(d.remove_color); // stays open while nothing was pressed
    // Button 1 confirms. It erases from `working`, the colours of the active palette, and the
    // returned text is what the user gets to see.
    EXPECT_EQ(palettes::answer_remove_color(d, list, button(1)), "Verwijderd uit palet");
    EXPECT_FALSE(d.remove_color);
    ASSERT_EQ(list.working.size(), 1u);
    // Only one colour is left, so index 5 points at nothing. The answer must check the range
    // before erasing, and it reports nothing.
    d.remove_color = 5; // stale
    EXPECT_FALSE(palettes::answer_remove_color(d, list, button(1)));
    d.remove_color = 0;
    // A press on the backdrop counts as cancelling: the index is valid here, yet the colour stays.
    EXPECT_FALSE(palettes::answer_remove_color(d, list, BACKDROP));
    EXPECT_EQ(list.working.size(), 1u);

    d.menu = 2;
    // The menu's buttons are rename, copy, delete and share, from 0 to 3. Rename, delete and share
    // only open the next dialog by setting its field to the same palette index; the copy is made
    // at once.
    palettes::answer_menu(d, list, button(0));
    ASSERT_TRUE(d.rename);
    EXPECT_EQ(d.rename->palette, 2u);
    // The rename field starts with the current name, so the user edits it instead of typing it
    // anew.
    EXPECT_EQ(d.rename->text, "P2");
    d.menu = 1;
    palettes::answer_menu(d, list, button(2));
    EXPECT_EQ(d.remove, 1u);
    d.menu = 0;
    palettes::answer_menu(d, list, button(3));
    EXPECT_EQ(d.share, 0u);
    EXPECT_FALSE(d.menu);
    // A copy takes the working colours of the active palette and comes first, active.
    d.menu = 1;
    palettes::answer_menu(d, list, button(1));
    EXPECT_EQ(names(list), (std::vector<std::string>{"P1 (kopie)", "P0", "P1", "P2"}));
    EXPECT_EQ(list.active, 0u);
    EXPECT_EQ(list.palettes[0].colors, Colours{0x00FF00});
    // A menu index past the end makes no copy, so the count stays at four.
    d.menu = 9;
    palettes::answer_menu(d, list, button(1));
    EXPECT_EQ(list.palettes.size(), 4u);
}

TEST(PaletteDialogs, RenameAndDelete) {
    PaletteList list = three();
    PaletteDialogs d;
    // Opens the rename dialog for palette 0 with the given text, answers it, checks that this
    // closed it, and returns the name the palette has afterwards. The calls below build on each
    // other's result.
    const auto rename = [&](std::string text, DialogAnswer a) {
        d.rename = PaletteDialogs::Rename{0, std::move(text)};
        palettes::answer_rename(d, list, a);
        EXPECT_FALSE(d.rename);
        return list.palettes[0].name;
    };
    // A text of only blanks keeps the old name, even when confirmed.
    EXPECT_EQ(rename("   ", button(1)), "P0");
    EXPECT_EQ(rename("  Zee  ", button(0)), "P0"); // "Annuleren"
    EXPECT_EQ(rename("  Zee  ", BACKDROP), "P0");
    // Only button 1 renames, and the blanks around the text are trimmed first.
    EXPECT_EQ(rename("  Zee  ", button(1)), "Zee");
    EXPECT_EQ(rename(std::string(50, 'z'), button(1)), std::string(40, 'z'));
    d.rename = PaletteDialogs::Rename{0, "typed"};
    palettes::answer_rename(d, list, NOTHING);
    EXPECT_EQ(d.rename->text, "typed"); // kept while open

    d.remove = 2;
    // Button 0 cancels. A deletion that succeeds gives no message either, so the list itself has
    // to be checked to tell the two apart.
    EXPECT_FALSE(palettes::answer_remove(d, list, button(0)));
    EXPECT_EQ(list.palettes.size(), 3u);
    d.remove = 2;
    EXPECT_FALSE(palettes::answer_remove(d, list, button(1)));
    EXPECT_EQ(names(list), (std::vector<std::string>{std::string(40, 'z'), "P1"}));
    list.remove(0);
    d.remove = 0;
    // Only the refusal to delete the last palette produces a text. The dialog closes all the same.
    EXPECT_EQ(palettes::answer_remove(d, list, button(1)), "Je laatste palet blijft staan");
    EXPECT_EQ(list.palettes.size(), 1u);
    EXPECT_FALSE(d.remove);
}

TEST(PaletteDialogs, ShareWritesTheSnapshotIntoTheFolder) {
    TempDir dir;
    FakeSystem system;
    system.set("HOME", dir.path.string());
    fs::create_directories(dir.path / "Downloads");
    PaletteList list = three();
    // The stored P1 still holds 0x111111. The file must show the red from `working`, so sharing
    // has to go through the snapshot.
    list.working = {{1, 0, 0}};
    PaletteDialogs d;
    d.share = 1;
    EXPECT_FALSE(palettes::answer_share(d, list, NOTHING, dir.path / "Downloads"));
    // Button 4 writes the GIMP form. The palette's name gives the file name, and the message
    // repeats it with the folder.
    EXPECT_EQ(palettes::answer_share(d, list, button(4), dir.path / "Downloads"),
              "Bewaard in Downloads: P1.gpl");
    EXPECT_FALSE(d.share);
    EXPECT_EQ(read_file(dir.path / "Downloads" / "P1.gpl"),
              "GIMP Palette\nName: P1\nColumns: 8\n#\n255   0   0\t#FF0000\n");
    d.share = 0;
    // The folder "weg" was never created, so the write fails and the user gets a message instead
    // of silence.
    EXPECT_EQ(palettes::answer_share(d, list, button(0), dir.path / "weg"), "Bewaren lukte niet");
    // With three palettes, index 7 is out of range, and the dialog closes even though no button
    // was pressed.
    d.share = 7; // stale: closes at once
    EXPECT_FALSE(palettes::answer_share(d, list, NOTHING, dir.path));
    EXPECT_FALSE(d.share);
}

TEST(PaletteDialogs, InternetLinksStartOneJobAtATime) {
    PaletteList list = three();
    PaletteDialogs d;
    // Atomic because the job may call repaint from its own thread while the test is polling.
    std::atomic<int> repaints = 0;
    // The web layer's fetch, played by a function that hands out a picture per link.
    const palettes::FetchImage fetch = [](const std::string& link) -> std::expected<RgbaImage, std::string> {
        if (link.ends_with("kapot"))
            return std::unexpected(std::string("Dit is geen PNG- of JPG-afbeelding"));
        RgbaImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
        return image;
    };
    const auto repaint = [&] { ++repaints; };
    for (const char* refused : {"www.voorbeeld.nl/foto.png", "HTTPS://voorbeeld.nl/a.png", "", "   ",
                                "httpx://a", "ftp://a/b.png"}) {
        d.internet = refused;
        EXPECT_EQ(palettes::answer_internet(d, button(1), fetch, repaint), "Dat is geen link") << refused;
        EXPECT_FALSE(d.internet);
        EXPECT_FALSE(d.job);
    }
    d.internet = "https://voorbeeld.nl/a.png";
    EXPECT_FALSE(palettes::answer_internet(d, button(0), fetch, repaint)); // "Annuleren"
    EXPECT_FALSE(d.job);

    // Polls until the job has a text to show. 12000 rounds of 5 ms allow at least 60 seconds,
    // after which the empty outcome makes the comparison fail instead of letting the test hang.
    const auto wait = [&] {
        for (int i = 0; i < 12000; ++i) {
            if (auto outcome = palettes::poll_internet_job(d, list)) return outcome;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return palettes::DialogOutcome{};
    };
    // The blanks test the trimming: the fake fetch looks at how the link ends, so with the
    // trailing blank left on it would hand out a picture instead of the error.
    d.internet = "  http://voorbeeld.nl/kapot ";
    EXPECT_EQ(palettes::answer_internet(d, button(1), fetch, repaint), "Afbeelding ophalen…");
    // The fetch's own error text reaches the user unchanged, and the finished job is cleared so
    // that a next one can start.
    EXPECT_EQ(wait(), "Dit is geen PNG- of JPG-afbeelding");
    EXPECT_FALSE(d.job);
    EXPECT_EQ(list.palettes.size(), 3u);

    d.internet = "https://voorbeeld.nl/goed.png";
    palettes::answer_internet(d, button(1), fetch, repaint);
    EXPECT_EQ(wait(), "Nieuw palet met 2 kleuren uit de internetfoto");
    EXPECT_EQ(list.palettes[0].colors, (Colours{0x0000FF, 0xFF0000}));
    // No fake clock is set in this test, so only the part before the date, 17 characters long, is
    // compared.
    EXPECT_EQ(list.palettes[0].name.substr(0, 17), "Uit internetfoto ");
    // One repaint for each job that ran. The refused links and the cancelled dialog caused none.
    EXPECT_EQ(repaints, 2);
    // An outcome is handed out once, so the message is not shown again on the next poll.
    EXPECT_FALSE(palettes::poll_internet_job(d, list));
}

} // namespace
