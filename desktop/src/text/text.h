#pragma once
// Text layers: the settings a text layer keeps so that it can be rendered again, the fonts
// the text tool offers, and the renderer that turns a text into layer pixels.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace main_ {
struct App;
}

namespace text {

// ---- Fonts

// Receives a glyph outline in font units, y pointing up.
struct OutlineSink {
    virtual ~OutlineSink() = default;
    virtual void move_to(float x, float y) = 0;
    virtual void line_to(float x, float y) = 0;
    virtual void quad_to(float x1, float y1, float x, float y) = 0;
    virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
    virtual void close() = 0;
};

// One glyph of a shaped run, in font units.
struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0; // index of the run's first character that made it
    float advance = 0.0f, x_offset = 0.0f, y_offset = 0.0f;
};

// One layer of a colour glyph: its outline glyph and its colour, or the foreground colour.
struct ColourLayer {
    std::uint32_t glyph = 0;
    bool foreground = false;
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One parsed font face (always the first face of its file), with its bytes kept alive.
class Font {
  public:
    // Null when the bytes are not a font this program can use: FreeType does not open them,
    // or their table directory points outside the file, or they hold no glyphs.
    static std::shared_ptr<const Font> parse(std::vector<std::uint8_t> bytes);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // 1000 when the font gives no valid value.
    float units_per_em() const;
    // Font units; descent is negative.
    float ascent() const;
    float descent() const;
    float line_gap() const;
    // 0 when the font has none.
    std::uint32_t glyph(char32_t c) const;
    float advance(std::uint32_t glyph) const;
    // False when the glyph has no outline (or the font cannot give one).
    bool outline(std::uint32_t glyph, OutlineSink& sink) const;
    // The colour layers of the glyph in palette 0; empty for a glyph without any.
    std::vector<ColourLayer> colour_layers(std::uint32_t glyph) const;
    // Shapes a run of characters with the font's own ligatures, marks and kerning (HarfBuzz,
    // default features, direction and script guessed from the run).
    std::vector<ShapedGlyph> shape(std::u32string_view run) const;
    // The face's plain sfnt bytes (a WOFF2 file decompressed).
    std::span<const std::uint8_t> sfnt() const;

    struct Impl;

  private:
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

using SharedFont = std::shared_ptr<const Font>;

// A font the text tool offers: the name it shows, its regular face and a real bold face.
struct FontEntry {
    std::string name;
    std::filesystem::path path; // the regular face's file; empty for a built-in font
    SharedFont font;
    SharedFont bold; // null without a real bold face
};

// The file read whole and its first face parsed; nothing when unreadable or no usable font.
SharedFont load_font_file(const std::filesystem::path& path);
// "Ubuntu-Light", "Hack", "NotoEmoji-Regular" and "emoji-icon-font"; null for any other.
SharedFont builtin_gui_font(std::string_view name);
// The built-in colour emoji font (twemoji).
SharedFont builtin_colour_emoji_font();
// Whether the extension is ttf or otf (ASCII letters in any case).
bool is_font_file(const std::filesystem::path& path);

// The folders searched for system fonts, in order: /usr/share/fonts, /usr/local/share/fonts,
// $XDG_DATA_HOME/fonts (or ~/.local/share/fonts) and ~/.fonts.
std::vector<std::filesystem::path> system_font_folders();
// Every entry under those folders (subfolders to four levels), found once per process.
const std::vector<std::filesystem::path>& system_font_files();
// The first system font file whose name equals a candidate, in candidate order (ASCII case
// ignored; names that are not UTF-8 never match).
std::optional<std::filesystem::path> find_system_font(std::span<const std::string_view> candidates);
// The five categories made from system fonts, built once per process.
const std::vector<FontEntry>& system_fonts();
// The fonts tried for a character the chosen font lacks, built once per process.
const std::vector<SharedFont>& fallback_fonts();
// The system font categories followed by the fonts in "Lettertypen" of the drawings folder.
std::vector<FontEntry> available_fonts(const std::filesystem::path& drawings_folder);
// Copies a font file into "Lettertypen" once FreeType opens it; the display name or an error.
std::expected<std::string, std::string> install_font_file(const std::filesystem::path& drawings_folder,
                                                          const std::filesystem::path& path);
// Forgets the lists built once per process and searches these folders from now on (none:
// the usual folders again).
void reset_fonts_for_test(std::optional<std::vector<std::filesystem::path>> folders);

// ---- Text layer settings

// A text layer's settings, stored with the layer as JSON.
struct TextSpec {
    std::string text;
    std::uint64_t font = 0; // index into `available_fonts`
    bool bold = false;
    std::uint32_t align = 1;           // 0 left, 1 centred, 2 right
    float size = 48.0f;                // pixels per em
    std::uint32_t colour = 0xff000000; // 0xAARRGGBB
    // The content height in pixels when the text was last rendered ("h"); a later render keeps
    // a scale the user gave the layer meanwhile.
    std::int32_t height = 0;

    bool operator==(const TextSpec&) const = default;
};

// The compact JSON the layer keeps ("a", "b", "c", "f", "h", "s", "t").
std::string spec_to_json(const TextSpec& spec);
// The settings, or nothing when "t" is missing or the text is no JSON object.
std::optional<TextSpec> spec_from_json(std::string_view json);
// "Tekst: " and the first 24 characters of the first line.
std::string text_layer_name(std::string_view text);
// Opaque 0xFFRRGGBB; each channel clamped to 0..1, times 255, plus 0.5, truncated.
std::uint32_t color_to_argb(float red, float green, float blue);

// ---- Rendering and measuring

// An anti-aliasing rasteriser that accumulates the signed area of closed outlines in pixels
// (x right, y down). Edges outside the buffer are clipped; coverage reads min(|area|, 1).
class Coverage {
  public:
    Coverage(std::uint32_t width, std::uint32_t height);
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void curve_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();
    // Calls f(x, y, coverage) for every pixel with coverage above 0, row by row.
    template <class F> void each(F&& f) const {
        for (std::uint32_t y = 0; y < height_; ++y) {
            float acc = 0.0f;
            const float* row = area_.data() + std::size_t{y} * stride_;
            for (std::uint32_t x = 0; x < width_; ++x) {
                acc += row[x];
                const float c = acc < 0.0f ? -acc : acc;
                if (c > 1e-6f) f(x, y, c > 1.0f ? 1.0f : c);
            }
        }
    }

  private:
    void edge(float x0, float y0, float x1, float y1);
    void row_edge(float x0, float y0, float x1, float y1);
    std::uint32_t width_, height_, stride_;
    std::vector<float> area_;
    float start_x_ = 0, start_y_ = 0, x_ = 0, y_ = 0;
};

// The chosen face, the fonts for missing characters, and the size in pixels per em (>= 1).
struct TextFontSet {
    SharedFont primary;
    std::vector<SharedFont> fallbacks;
    float size = 48.0f;
};

struct GlyphChoice {
    const Font* font = nullptr;
    std::uint32_t glyph = 0;
};

// Premultiplied RGBA, width x height, rows from the top: the text wrapped to `line_width` and
// centred on (centre_x, centre_y).
std::vector<std::uint8_t> render_text(const TextSpec& spec, std::span<const FontEntry> fonts,
                                      std::uint32_t width, std::uint32_t height, float centre_x,
                                      float centre_y, float line_width);
// `render_text` with the line width 0.9 x width.
std::vector<std::uint8_t> render_text_default_width(const TextSpec& spec, std::span<const FontEntry> fonts,
                                                    std::uint32_t width, std::uint32_t height, float centre_x,
                                                    float centre_y);
// The width in pixels of one line: shaped advances, no wrapping.
float measure_text_width(const TextFontSet& set, std::string_view line);
// The font and glyph drawn for the character.
GlyphChoice glyph_for_char(const TextFontSet& set, char32_t c);
// The lines the text is broken into at the line width.
std::vector<std::string> wrap_lines(const TextFontSet& set, std::string_view text, float line_width);
// The mask byte of a pixel's coverage: 0.5 + 255 x min(|c|, 1), truncated.
std::uint8_t glyph_coverage_to_mask(float coverage);

// ---- The text tool's actions on the App

// Places a new text layer (mode 0) or renders the text layer `layer_id` again (mode 1).
std::expected<void, std::string> place_text(main_::App& app, TextSpec spec,
                                            const std::optional<TextSpec>& previous, std::uint32_t mode,
                                            std::uint32_t layer_id);
// Installs the font file and offers it in an open text tool.
std::expected<void, std::string> install_font(main_::App& app, const std::filesystem::path& path);
// Opens the text tool for a new text (mode 0) or for the text layer `layer_id` (mode 1).
void open_text_tool(main_::App& app, std::uint32_t mode, std::uint32_t layer_id);

} // namespace text
