#pragma once
// The user interface's shared pieces that the shell needs: the GUI context with its repaint
// handle, the UI settings file, the built-in fonts and the theme, the language dialog and
// the window's content for one frame.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imgui.h"

struct SDL_Window;

namespace main_ {
struct App;
}

namespace ui {

// ---- GUI context

// How background work asks the window for a new frame. Copies share one state; every
// member is safe to call from any thread.
class Repaint {
  public:
    using Clock = std::chrono::steady_clock;
    Repaint();
    // A frame as soon as possible: wakes the event loop through the installed waker.
    void request() const;
    // A frame no later than `delay` from now; the frame turns it into its repaint deadline.
    void request_after(Clock::duration delay) const;
    // What wakes the event loop (the event-loop proxy); none before the window exists.
    void set_waker(std::function<void()> waker) const;
    // Takes what was asked since the last call: the earliest instant a frame is wanted.
    std::optional<Clock::time_point> take_request(Clock::time_point now) const;
    // How many immediate requests were made (for tests).
    std::uint64_t requests() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// The GUI toolkit's context as the program holds it; background threads get the repaint
// handle only.
struct GuiContext {
    ImGuiContext* imgui = nullptr;
    Repaint repaint;
};

// Makes a GUI context with the toolkit's defaults (no settings file of its own).
GuiContext create_context();
void destroy_context(GuiContext& context);

// ---- Theme flag

// The process-wide dark-theme flag that the styling reads.
bool is_dark();
void set_dark(bool on);

// ---- UI settings file

inline constexpr std::string_view SETTINGS_FILE = "desktop-instellingen.json";

// The stored UI settings. The fields the running program uses so far are read into members;
// every other key of the file is kept as it was read and written back unchanged.
struct UiSettings {
    bool dark_ui = false;
    bool fullscreen_chosen = false;
    bool shape_assist = true;
    std::uint32_t shape_hold = 1; // 0 short, 1 normal, 2 long
    bool timelapse = true;
    nlohmann::json other = nlohmann::json::object();

    // "desktop-instellingen.json" of the folder; a missing or unreadable file gives defaults.
    static UiSettings load(const std::filesystem::path& folder);
    // The file's bytes: one compact JSON object with its keys in byte order.
    std::string to_bytes() const;
    // Writes the file into the folder; the error is the system's text.
    std::expected<void, std::string> save(const std::filesystem::path& folder) const;
};

// ---- Fonts and theme

enum class Family { Proportional, Monospace, Medium, Serif };

// Font data under names and the families as ordered lists of those names: a glyph missing
// in one font comes from the next.
struct FontDefinitions {
    std::map<std::string, std::vector<std::span<const unsigned char>>> data;
    std::map<Family, std::vector<std::string>> families;
};

// The toolkit's own fonts as the program ships them: "Ubuntu-Light", the colour emoji
// "twemoji" and the monospace "Hack".
FontDefinitions default_fonts();
// Registers one built-in font under a name; a font of the same name is replaced.
void add_font(FontDefinitions& defs, const std::string& name, std::span<const unsigned char> bytes);
// The program's fonts in their families.
FontDefinitions program_fonts();
// Installs the fonts and the style of the current theme (`is_dark`) into the context.
void install_fonts(GuiContext& context);

// The font of a family at the size nearest to `size` points among those built, and the
// size it was built at.
std::pair<ImFont*, float> font(Family family, float size);
// Text at any size in a family, laid out as one item of the current window.
void label(Family family, float size, ImU32 colour, std::string_view text);

// The theme's colours that widgets of the program use beside the toolkit's style.
struct Palette {
    ImU32 background, field, faint, accent, selection, strong_text, text, button, hovered, pressed, outline;
};
Palette palette(bool dark);
// Straight RGBA from a colour given premultiplied.
ImU32 from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// ---- Language dialog

struct LanguageDialogState {
    bool choice_open = false;           // first start: no language chosen yet
    std::string stored;                 // the stored "app_language" preference
    std::string current;                // the language in force
    std::optional<std::string> clicked; // a code, "" for automatic
};

// Whether a language's row is shown selected: the language in force while the choice is
// open, else the stored preference.
bool language_row_selected(const LanguageDialogState& state, std::string_view code);
// The automatic choice's line, with "  ✔" when automatic is the stored choice.
std::string automatic_choice_text(const LanguageDialogState& state);
// The body of the dialog "taal": title, the four languages and the automatic choice.
void language_dialog(LanguageDialogState& state);
// The four language rows.
void language_option(LanguageDialogState& state);
// The flag of nl, de, fr or (any other code) the English one, in the rectangle.
void paint_language_flag(ImDrawList* painter, std::string_view code, ImVec2 min, ImVec2 max);

// ---- Window content

// The size of the window's monitor (2560 × 1600 when it reports less than 800 × 600), each
// side capped at `limit`.
std::pair<std::uint32_t, std::uint32_t> screen_size_capped(SDL_Window* window, std::uint32_t limit);

// Builds the whole window for one frame inside the GUI pass.
void draw_frame(main_::App& app, GuiContext& context);

} // namespace ui
