// Fonts for text layers: one parsed face over FreeType and HarfBuzz, the built-in fonts, the
// system font categories, the user's own fonts in "Lettertypen" and installing one there.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "export.h"
#include "files.h"
#include "fonts_embedded.h"
#include "sys.h"
#include "text.h"
#include "textcase.h"
#include "utf8.h"

namespace text {

namespace fs = std::filesystem;

// FreeType reads from `bytes` and HarfBuzz from `sfnt`, both without a copy, so neither vector may
// be changed or freed while the handles below exist.
struct Font::Impl {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> sfnt;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;
    // A face is one FreeType object that loading a glyph changes.
    mutable std::mutex lock;

    // Releases users before what they use: font, face and blob of HarfBuzz, then the FreeType face
    // before its library. The vectors go only after this body has run. The null checks let `parse`
    // give up halfway and still clean up through here.
    ~Impl() {
        if (hb_font) hb_font_destroy(hb_font);
        if (hb_face) hb_face_destroy(hb_face);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Font files store numbers with the highest byte first. The caller makes sure that four bytes can
// be read.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// FreeType reads tables lazily, so a file with a cut-off or oversized table still opens; every
// table of the first face must lie inside the file.
bool table_directory_sound(std::span<const std::uint8_t> b) {
    if (b.size() < 12) return false;
    // Start of the first face's table directory: 0 in a single font, an offset read from the
    // header in a collection.
    std::size_t at = 0;
    const std::uint32_t tag = be32(b.data());
    if (tag == 0x774F4632 || tag == 0x774F4646) return true; // WOFF2, WOFF: FreeType unpacks and checks them
    if (tag == 0x74746366) {                                 // 'ttcf'
        // A collection has its face count at byte 8 and the offset of the first face at byte 12,
        // hence the 16 bytes.
        if (b.size() < 16 || be32(b.data() + 8) == 0) return false;
        at = be32(b.data() + 12);
        // Leaves room for the 12-byte header that is read next. The subtraction cannot wrap, as
        // the size is at least 16 here.
        if (at > b.size() - 12) return false;
    }
    const std::uint16_t tables = be16(b.data() + at + 4);
    // The directory is a 12-byte header and 16 bytes per table: 10 tables at offset 0 need 172
    // bytes. This must hold before the loop reads the records.
    if (tables == 0 || at + 12 + std::size_t{tables} * 16 > b.size()) return false;
    for (std::uint16_t i = 0; i < tables; ++i) {
        const std::uint8_t* rec = b.data() + at + 12 + std::size_t{i} * 16;
        // Added in 64 bits, so that 0xFFFFFFF0 + 0x20 does not wrap to a small number and pass.
        // Offsets count from the start of the file, in a collection too.
        const std::uint64_t offset = be32(rec + 8), length = be32(rec + 12);
        if (offset + length > b.size()) return false;
    }
    return true;
}

// Passes FreeType's outline callbacks on to an `OutlineSink`. The callbacks are static because
// FreeType takes plain C function pointers; the object itself travels in `user`, and returning 0
// tells FreeType to go on.
struct Decomposer {
    OutlineSink& sink;
    // FreeType reports where a contour starts but not where it ends. This remembers that one is
    // still to be closed: by `move` for the next contour, or by `Font::outline` for the last.
    bool open = false;
    // Glyphs are loaded unscaled, so the coordinates are whole font units and need no division by
    // 64.
    static float f(FT_Pos v) { return static_cast<float>(v); }
    static int move(const FT_Vector* to, void* user) {
        auto& d = *static_cast<Decomposer*>(user);
        if (d.open) d.sink.close();
        d.sink.move_to(f(to->x), f(to->y));
        d.open = true;
        return 0;
    }
    static int line(const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->sink.line_to(f(to->x), f(to->y));
        return 0;
    }
    static int conic(const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->sink.quad_to(f(c->x), f(c->y), f(to->x), f(to->y));
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->sink.curve_to(f(c1->x), f(c1->y), f(c2->x), f(c2->y), f(to->x),
                                                      f(to->y));
        return 0;
    }
};

// Changes ASCII letters only and leaves other bytes alone, so a name in any encoding passes
// through without depending on the locale.
std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The extension without its dot, so "A.TTF" gives "ttf"; empty when there is none.
std::string extension_lower(const fs::path& p) {
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return ascii_lower(e);
}

std::string valid_or_replaced(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        utf8::append(out, d.cp);
        i += d.size;
    }
    return out;
}

// The built-in fonts as the GUI names them, and which of the embedded files they are.
std::string_view embedded_name(std::string_view name) {
    // Returns the caller's own view, which therefore must outlive the result.
    if (name == "Ubuntu-Light" || name == "Hack") return name;
    if (name == "NotoEmoji-Regular") return "noto-emoji";
    if (name == "emoji-icon-font") return "noto-symbols2";
    // An empty view means an unknown name; `builtin_gui_font` turns it into null.
    return {};
}

// Every embedded file of that name, parsed once per process (split fonts come as several).
const std::vector<SharedFont>& embedded_parts(std::string_view name) {
    static std::mutex lock;
    static std::vector<std::pair<std::string, std::vector<SharedFont>>> parsed;
    // Held while parsing as well, so a second thread asking for the same name waits for the result
    // and does not parse it again.
    const std::lock_guard guard(lock);
    for (const auto& [n, fonts] : parsed)
        if (n == name) return fonts;
    // A file that does not parse is left out. A name without any usable file is stored with an
    // empty list, so it is not searched for again.
    std::vector<SharedFont> fonts;
    for (const auto& file : ui::embedded::font_files())
        if (file.name == name)
            if (auto f = Font::parse(std::vector<std::uint8_t>(file.begin, file.end)))
                fonts.push_back(std::move(f));
    parsed.emplace_back(std::string(name), std::move(fonts));
    return parsed.back().second;
}

// A category shown in the text tool, with file names in order of preference; `find_system_font`
// takes the first one that exists.
struct Category {
    std::string_view name;
    std::vector<std::string_view> regular, bold;
};

// Matching ignores ASCII case. `system_fonts` compares the name "Typemachine" to choose its
// built-in substitute, so renaming that category means changing it there too.
const Category CATEGORIES[] = {
    {"Zonder schreef",
     {"arial.ttf", "segoeui.ttf", "DejaVuSans.ttf", "LiberationSans-Regular.ttf", "NotoSans-Regular.ttf",
      "FreeSans.ttf", "Ubuntu-R.ttf"},
     {"arialbd.ttf", "segoeuib.ttf", "DejaVuSans-Bold.ttf", "LiberationSans-Bold.ttf", "NotoSans-Bold.ttf",
      "FreeSansBold.ttf", "Ubuntu-B.ttf"}},
    {"Schreef",
     {"times.ttf", "georgia.ttf", "DejaVuSerif.ttf", "LiberationSerif-Regular.ttf", "NotoSerif-Regular.ttf",
      "FreeSerif.ttf"},
     {"timesbd.ttf", "georgiab.ttf", "DejaVuSerif-Bold.ttf", "LiberationSerif-Bold.ttf", "NotoSerif-Bold.ttf",
      "FreeSerifBold.ttf"}},
    {"Handschrift",
     {"comic.ttf", "ComicNeue-Regular.ttf", "ComicNeue-Regular.otf", "ComicRelief.ttf",
      "Comfortaa-Regular.ttf", "DejaVuSans.ttf"},
     {"comicbd.ttf", "ComicNeue-Bold.ttf", "ComicNeue-Bold.otf", "ComicRelief-Bold.ttf", "Comfortaa-Bold.ttf",
      "DejaVuSans-Bold.ttf"}},
    {"Sierlijk",
     {"segoesc.ttf", "gabriola.ttf", "z003-mediumitalic.otf", "URWChanceryL-MediItal.ttf",
      "DancingScript-Regular.ttf", "DejaVuSerif-Italic.ttf", "FreeSerifItalic.ttf"},
     {"segoescb.ttf", "DancingScript-Bold.ttf", "DejaVuSerif-BoldItalic.ttf", "FreeSerifBoldItalic.ttf"}},
    {"Typemachine",
     {"cour.ttf", "consola.ttf", "DejaVuSansMono.ttf", "LiberationMono-Regular.ttf",
      "NotoSansMono-Regular.ttf", "FreeMono.ttf"},
     {"courbd.ttf", "consolab.ttf", "DejaVuSansMono-Bold.ttf", "LiberationMono-Bold.ttf",
      "NotoSansMono-Bold.ttf", "FreeMonoBold.ttf"}},
};

// The lists built once per process, and the folders a test searches instead.
struct Lists {
    // Guards every field below. It is not recursive: code that holds it must not call
    // `system_font_files`, `find_system_font` or another function that locks it.
    std::mutex lock;
    std::optional<std::vector<fs::path>> test_folders;
    // Empty means not built yet, which differs from a list that was built and has no entries.
    std::optional<std::vector<fs::path>> files;
    std::optional<std::vector<FontEntry>> system;
    std::optional<std::vector<SharedFont>> fallbacks;
};
Lists& lists() {
    static Lists l;
    return l;
}

// Adds what lies under `folder` to `out`. The start folder has depth 0 and folders are entered up
// to depth 4; a deeper one is neither read nor listed.
void walk(const fs::path& folder, int depth, std::vector<fs::path>& out) {
    // An error in `ec` ends the reading of this folder only; what was found before it stays in
    // `out`. An unreadable or missing folder adds nothing.
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        // A link is never entered, so links that point back up cannot make the walk run in
        // circles. A linked font file is still listed.
        const bool link = it->is_symlink(e);
        const bool dir = !link && !e && it->is_directory(e) && !e;
        if (dir) {
            if (depth < 4) walk(it->path(), depth + 1, out);
        } else {
            // Not only fonts end up here: links and files of any type are kept, and callers pick
            // by name.
            out.push_back(it->path());
        }
    }
}

std::vector<fs::path> collect_files(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& f : folders)
        walk(f, 0, files);
    return files;
}

std::expected<std::vector<std::uint8_t>, std::string> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream gives no reason for a failure, so the message comes from the `errno` that opening
    // left behind.
    if (!in) return std::unexpected(std::error_code(errno, std::generic_category()).message());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::unexpected(std::error_code(errno ? errno : EIO, std::generic_category()).message());
    return bytes;
}

// In bytes. Installing refuses more than this; `load_font_file` reads up to four times as much,
// 120 million.
constexpr std::uintmax_t INSTALL_LIMIT = 30'000'000;

} // namespace

// ---- Font

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Has to stay in this file: the header only declares `Impl`, and the `unique_ptr` needs the
// complete type to delete it.
Font::~Font() = default;

// Opens the same face twice, in FreeType for outlines and colours and in HarfBuzz for shaping and
// advances. Every early return drops `impl`, whose destructor releases what was made up to then.
std::shared_ptr<const Font> Font::parse(std::vector<std::uint8_t> bytes) {
    if (!table_directory_sound(bytes)) return nullptr;
    auto impl = std::make_unique<Impl>();
    // Moved to its final place first, because FreeType keeps the pointer it gets below and does
    // not copy the data.
    impl->bytes = std::move(bytes);
    if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                           &impl->face) != 0)
        return nullptr;
    FT_Face face = impl->face;
    // Bitmap-only fonts are refused, since text is drawn from outlines.
    if (face->num_glyphs <= 0 || !FT_IS_SCALABLE(face)) return nullptr;
    // A font without a Unicode map, such as some symbol fonts, falls back to its first map, so its
    // glyphs can still be looked up.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // The plain sfnt bytes for the shaper: a WOFF2 file comes out of FreeType unpacked.
    FT_ULong length = 0;
    // Tag 0 asks for the whole font file, not one table. With a null buffer the call only reports
    // the length; the second call fills the buffer.
    if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) != 0 || length == 0) return nullptr;
    impl->sfnt.resize(length);
    if (FT_Load_Sfnt_Table(face, 0, 0, impl->sfnt.data(), &length) != 0) return nullptr;
    // The blob refers to `sfnt` in place and has no destroy callback, so `sfnt` must not be
    // resized from here on.
    impl->blob =
        hb_blob_create(reinterpret_cast<const char*>(impl->sfnt.data()),
                       static_cast<unsigned>(impl->sfnt.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl->hb_face = hb_face_create(impl->blob, 0);
    if (hb_face_get_glyph_count(impl->hb_face) == 0) return nullptr;
    impl->hb_font = hb_font_create(impl->hb_face);
    const int upem = static_cast<int>(hb_face_get_upem(impl->hb_face));
    // With the scale set to the units per em, HarfBuzz reports positions in font units, the same
    // units as FreeType's unscaled outlines.
    hb_font_set_scale(impl->hb_font, upem, upem);
    // A glyph that does not load is drawn as nothing; the missing-glyph shape must load.
    if (FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    // The constructor is private, which rules out `std::make_shared`.
    return std::shared_ptr<const Font>(new Font(std::move(impl)));
}

float Font::units_per_em() const {
    // Only 16 to 16384 counts as valid: 2048 is returned as it is, while 0 becomes 1000, so
    // callers can divide by the result.
    const FT_UShort u = impl_->face->units_per_EM;
    return u >= 16 && u <= 16384 ? static_cast<float>(u) : 1000.0f;
}
float Font::ascent() const {
    return static_cast<float>(impl_->face->ascender);
}
float Font::descent() const {
    return static_cast<float>(impl_->face->descender);
}
// FreeType gives no gap, only the distance between baselines, so the gap is what remains after
// ascent and descent. With height 2500, ascender 1900 and descender -500 it is 2500 - 1900 - 500 =
// 100. A negative remainder counts as 0.
float Font::line_gap() const {
    const float gap =
        static_cast<float>(impl_->face->height - impl_->face->ascender + impl_->face->descender);
    return std::max(gap, 0.0f);
}

std::uint32_t Font::glyph(char32_t c) const {
    const std::lock_guard guard(impl_->lock);
    return FT_Get_Char_Index(impl_->face, c);
}

// Asks HarfBuzz, as `shape` does, and leaves the FreeType face alone, so it needs no lock.
float Font::advance(std::uint32_t glyph) const {
    return static_cast<float>(hb_font_get_glyph_h_advance(impl_->hb_font, glyph));
}

// The lock is held while the sink is called. A sink must not call `glyph`, `outline` or
// `colour_layers` on the same font, because the mutex is not recursive.
bool Font::outline(std::uint32_t glyph, OutlineSink& sink) const {
    const std::lock_guard guard(impl_->lock);
    FT_Face face = impl_->face;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    // A glyph without contours, such as a space, ends here as false before the sink has received
    // anything.
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0) return false;
    Decomposer d{sink};
    FT_Outline_Funcs funcs{};
    funcs.move_to = Decomposer::move;
    funcs.line_to = Decomposer::line;
    funcs.conic_to = Decomposer::conic;
    funcs.cubic_to = Decomposer::cubic;
    // On this failure the sink may already hold part of the outline, so a caller should drop what
    // it collected.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) return false;
    if (d.open) sink.close();
    return true;
}

// Layers come in the order FreeType gives them, from the bottom up, so they are to be painted in
// that order. Each names another glyph, whose shape comes from `outline`.
std::vector<ColourLayer> Font::colour_layers(std::uint32_t glyph) const {
    const std::lock_guard guard(impl_->lock);
    FT_Face face = impl_->face;
    std::vector<ColourLayer> layers;
    FT_Color* palette = nullptr;
    FT_Palette_Data data{};
    // A font without a usable palette still gives its layers; they then all take the foreground
    // colour.
    const bool has_palette = FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0 &&
                             FT_Palette_Select(face, 0, &palette) == 0 && palette;
    // The iterator must start zeroed, which tells FreeType to begin at the first layer. Each call
    // moves it on.
    FT_LayerIterator it{};
    FT_UInt layer_glyph = 0, colour = 0;
    while (FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &colour, &it)) {
        ColourLayer l;
        l.glyph = layer_glyph;
        // Index 0xFFFF is reserved in colour fonts for the text's own colour.
        if (colour == 0xFFFF) {
            l.foreground = true;
        } else if (has_palette && colour < data.num_palette_entries) {
            const FT_Color& c = palette[colour];
            l.r = c.red, l.g = c.green, l.b = c.blue, l.a = c.alpha;
        } else {
            l.foreground = true;
        }
        layers.push_back(l);
    }
    return layers;
}

// Builds a temporary HarfBuzz buffer and copies the result out. There can be fewer or more glyphs
// than characters: a ligature joins several characters, and its `cluster` tells where it began. A
// right-to-left run comes back in visual order, so its clusters run downwards.
std::vector<ShapedGlyph> Font::shape(std::u32string_view run) const {
    std::vector<ShapedGlyph> out;
    if (run.empty()) return out;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(run.data()), static_cast<int>(run.size()),
                        0, static_cast<int>(run.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(impl_->hb_font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    // After shaping, `codepoint` holds a glyph index and no longer a character.
    for (unsigned i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance),
                       static_cast<float>(pos[i].x_offset), static_cast<float>(pos[i].y_offset)});
    // Comes after the copying, since `info` and `pos` point into the buffer.
    hb_buffer_destroy(buf);
    return out;
}

// A view into the font's own bytes, valid only while the `Font` lives.
std::span<const std::uint8_t> Font::sfnt() const {
    return impl_->sfnt;
}

// ---- Files and lists

SharedFont load_font_file(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Past the install limit a file is never one of ours; not read whole.
    if (ec || size > INSTALL_LIMIT * 4) return nullptr;
    auto bytes = read_all(path);
    if (!bytes) return nullptr;
    return Font::parse(std::move(*bytes));
}

SharedFont builtin_gui_font(std::string_view name) {
    const std::string_view file = embedded_name(name);
    if (file.empty()) return nullptr;
    const auto& parts = embedded_parts(file);
    // Only the first part of a split font is returned; `fallback_fonts` uses all of them.
    return parts.empty() ? nullptr : parts.front();
}

SharedFont builtin_colour_emoji_font() {
    const auto& parts = embedded_parts("twemoji");
    return parts.empty() ? nullptr : parts.front();
}

bool is_font_file(const fs::path& path) {
    const std::string e = extension_lower(path);
    return e == "ttf" || e == "otf";
}

std::vector<fs::path> system_font_folders() {
    std::vector<fs::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    // `XDG_DATA_HOME` takes the place of ~/.local/share, while ~/.fonts is added in either case.
    // Without a home folder these are simply left out.
    const auto home = sys::home();
    if (const auto data = sys::env_absolute_path("XDG_DATA_HOME"))
        folders.push_back(fs::path(*data) / "fonts");
    else if (home)
        folders.push_back(fs::path(*home) / ".local/share/fonts");
    if (home) folders.push_back(fs::path(*home) / ".fonts");
    return folders;
}

const std::vector<fs::path>& system_font_files() {
    Lists& l = lists();
    const std::lock_guard guard(l.lock);
    // Walks the folders on the first call only, so a font added to them later is not noticed until
    // the lists are reset.
    if (!l.files) l.files = collect_files(l.test_folders ? *l.test_folders : system_font_folders());
    return *l.files;
}

std::optional<fs::path> find_system_font(std::span<const std::string_view> candidates) {
    const auto& files = system_font_files();
    // The candidates form the outer loop, so an earlier candidate wins even when a later one comes
    // first in the file list.
    for (std::string_view c : candidates) {
        const std::string want = ascii_lower(std::string(c));
        for (const fs::path& p : files) {
            const std::string name = p.filename().string();
            if (utf8::is_valid(name) && ascii_lower(name) == want) return p;
        }
    }
    return std::nullopt;
}

const std::vector<FontEntry>& system_fonts() {
    {
        // The lock is released again at the end of this block, because `find_system_font` below
        // takes it too and would otherwise wait forever.
        Lists& l = lists();
        const std::lock_guard guard(l.lock);
        if (l.system) return *l.system;
    }
    const SharedFont ubuntu = builtin_gui_font("Ubuntu-Light"), hack = builtin_gui_font("Hack");
    std::vector<FontEntry> entries;
    for (const Category& c : CATEGORIES) {
        FontEntry e;
        e.name = std::string(c.name);
        // Only the first file found is tried. When it does not load, the built-in font takes over
        // and `path` stays empty.
        if (const auto path = find_system_font(c.regular)) {
            e.font = load_font_file(*path);
            if (e.font) e.path = *path;
        }
        if (!e.font) e.font = c.name == "Typemachine" ? hack : ubuntu;
        if (!e.font) continue;
        if (const auto path = find_system_font(c.bold)) e.bold = load_font_file(*path);
        entries.push_back(std::move(e));
    }
    Lists& l = lists();
    const std::lock_guard guard(l.lock);
    // Two threads can both get here with a list of their own. The first one stored stays, so
    // references already handed out remain valid.
    if (!l.system) l.system = std::move(entries);
    return *l.system;
}

const std::vector<SharedFont>& fallback_fonts() {
    Lists& l = lists();
    // Can be held during the building, unlike in `system_fonts`, because `embedded_parts` uses a
    // mutex of its own.
    const std::lock_guard guard(l.lock);
    if (!l.fallbacks) {
        // The built-in fonts come split by Unicode range; every part serves.
        std::vector<SharedFont> all;
        for (std::string_view name : {"Ubuntu-Light", "NotoEmoji-Regular", "emoji-icon-font"})
            for (const SharedFont& f : embedded_parts(embedded_name(name)))
                all.push_back(f);
        l.fallbacks = std::move(all);
    }
    return *l.fallbacks;
}

std::vector<FontEntry> available_fonts(const fs::path& drawings_folder) {
    // Copies the entries but shares the parsed faces. The user's own fonts below are read from
    // disk again on each call.
    std::vector<FontEntry> out = system_fonts();
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    // When the folder does not exist, `ec` is set, the loop is skipped and only the system
    // categories remain.
    fs::directory_iterator it(drawings_folder / "Lettertypen", ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (is_font_file(it->path())) {
            const std::string name = valid_or_replaced(it->path().filename().string());
            files.emplace_back(textcase::lower(name), it->path());
        }
    // Folders are read in no fixed order, and `TextSpec::font` is an index into this list. Sorting
    // by lower-case name makes the order independent of the reading order, except between names
    // that differ only in case.
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [lower, path] : files) {
        SharedFont f = load_font_file(path);
        // An unusable file is skipped and takes up no index.
        if (!f) continue;
        FontEntry e;
        e.name = utf8::first_chars(valid_or_replaced(path.stem().string()), 24);
        e.path = path;
        e.font = std::move(f);
        out.push_back(std::move(e));
    }
    return out;
}

std::expected<std::string, std::string> install_font_file(const fs::path& drawings_folder,
                                                          const fs::path& path) {
    if (!is_font_file(path)) return std::unexpected("kies een .ttf- of .otf-bestand");
    // The size first, so that a huge file is never read whole.
    std::error_code ec;
    // An error here is passed over, because `read_all` then fails as well and gives the message.
    const auto size = fs::file_size(path, ec);
    if (!ec && size > INSTALL_LIMIT) return std::unexpected("te groot");
    auto bytes = read_all(path);
    if (!bytes) return std::unexpected(bytes.error());
    // Checked again on the bytes really read: the file may have grown, or its size could not be
    // asked.
    if (bytes->size() > INSTALL_LIMIT) return std::unexpected("te groot");
    // Parses a copy, as the bytes themselves are still to be written. Nothing is created on disk
    // before this check succeeds.
    if (!Font::parse(*bytes)) return std::unexpected("dit is geen bruikbaar lettertype");
    std::string target = export_::sanitize_file_name(path.filename().string());
    if (path.filename().empty()) target = "Lettertype.ttf";
    const fs::path folder = drawings_folder / "Lettertypen";
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    if (const auto written = files::replace(folder / target, std::span<const std::uint8_t>(*bytes)); !written)
        return std::unexpected(files::system_text(written.error().error));
    (void)files::sync_folder(folder);
    const std::string stem = fs::path(target).stem().string();
    return stem.empty() ? target : stem;
}

// Destroys the lists, so references obtained earlier from `system_font_files`, `system_fonts` or
// `fallback_fonts` must not be used afterwards. All three are cleared together with the folder
// change, so that none still reflects the old folders. The parsed embedded fonts are kept.
void reset_fonts_for_test(std::optional<std::vector<fs::path>> folders) {
    Lists& l = lists();
    const std::lock_guard guard(l.lock);
    l.test_folders = std::move(folders);
    l.files.reset();
    l.system.reset();
    l.fallbacks.reset();
}

} // namespace text
