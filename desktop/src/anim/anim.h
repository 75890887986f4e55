#pragma once
// Animation mode: every visible ordinary layer is one frame of a flip-book. The state the App
// keeps, the playback steps and their timing, the timeline bar with its dialogs, the GIF and
// animated PNG exports; and the animated PNG writer, which joins frames that arrive as
// separate PNG files chunk by chunk, without decoding or compressing pixels again.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit.h"

namespace main_ {
struct App;
}

namespace anim {

// ---- The animation state of the App

// The dialog of animation mode on screen; one at a time.
enum class Dialog : std::int32_t { None = -1, Speed = 0, Hold = 1, Onion = 2, Export = 3 };
// How playback goes on at the ends of the frame list.
enum class LoopMode : std::int32_t { Round = 0, BackAndForth = 1, Once = 2 };
enum class ExportFormat : std::uint8_t { Gif, Png };

struct AnimState {
    Dialog open_dialog = Dialog::None;
    std::optional<std::uint32_t> hold_layer; // the layer whose hold the hold dialog edits
    std::optional<std::chrono::steady_clock::time_point> next_step; // playback shows the next frame
    std::uint64_t current = 0;                                      // index into the frame list
    std::uint32_t before = 2;                                       // onion frames, 0..12
    std::uint32_t after = 0;                                        // 0..12
    float opacity = 0.35f;                                          // 0.05..1
    std::uint32_t fps = 8;                                          // 1..60
    LoopMode loop = LoopMode::Round;
    std::int32_t direction = 1; // back and forth: +1 or -1
    bool active = false;        // the timeline bar shows, the canvas one frame at a time
    bool onion = true;
    bool onion_colour = false; // onion frames tinted
    bool background_fixed = false;
    bool foreground_fixed = false;
    bool playing = false;

    // The start values, with the onion skin and speed the user stored last.
    static AnimState from_prefs();
};

inline constexpr std::array<std::uint32_t, 15> FPS_CHOICES = {1,  2,  3,  4,  5,  6,  8, 10,
                                                              12, 15, 20, 24, 30, 48, 60};
// Extra frame times a frame stays.
inline constexpr std::array<std::uint32_t, 9> HOLD_CHOICES = {0, 1, 2, 3, 4, 5, 7, 11, 23};
// Frames are rendered for the exports with their longer side at most this long.
inline constexpr std::uint32_t EXPORT_SIDE = 800;

// One playback step over n frames by the loop mode; "once" stops playing at the last frame.
void advance(AnimState& s, std::uint64_t n);
// How long a frame with that hold stays on screen at that speed (0 counts as 1, at most 60).
std::chrono::milliseconds frame_duration(std::uint32_t hold, std::uint32_t fps);
// The GIF frame delay in hundredths of a second: GIF players run at most 50 frames a second.
std::uint16_t gif_delay(std::uint32_t fps);

// ---- Texts of the timeline bar and the dialogs (translated)

std::string status_line(const AnimState& s, std::uint64_t frames);
std::string_view loop_label(LoopMode mode);
// "1 beeldje", "2 beeldjes", …: a hold as the number of frame times.
std::string hold_choice_label(std::uint32_t hold);

// ---- The timeline bar and the dialogs (user interface)

// The bar "animatiepaneel" at the bottom of the screen; the id of the button pressed
// ("klaar", "vorige", "spelen", …). `hold` is that of the current frame's layer.
std::optional<std::string_view> timeline_bar(const AnimState& s, std::uint64_t frames, std::uint32_t hold,
                                             ui::Rect screen);

// What a dialog body reports: the dialog is done, the state changed, a hold or a format chosen.
struct DialogReport {
    bool close = false;
    bool changed = false;
    std::optional<std::uint32_t> hold;
    std::optional<ExportFormat> format;
};
// The rows of choices: the pressed speed or hold; the onion toggles report a change.
std::optional<std::uint32_t> fps_choices(std::uint32_t fps);
std::optional<std::uint32_t> hold_choices(std::uint32_t hold);
bool onion_toggles(AnimState& s);
// The bodies, inside the dialog card. Speeds and the onion colour are stored as chosen.
DialogReport fps_dialog_ui(AnimState& s);
DialogReport hold_dialog_ui(std::uint32_t hold);
DialogReport onion_dialog_ui(AnimState& s);
DialogReport export_dialog_ui();

// ---- Animation mode on the App

// The mode action: on with the stored settings at the active layer's frame, or off.
void toggle(main_::App& app);
// Off: the canvas shows every layer again.
void leave(main_::App& app);
// What a timeline-bar button does.
void press(main_::App& app, std::string_view id);
// When the active layer is a frame elsewhere, the current frame moves to it (choosing a layer
// in the layer panel chooses the frame); only while stopped.
void follow_active_layer(main_::App& app);
// The playback clock of the idle pass: steps when due; the instant of the next step.
std::optional<std::chrono::steady_clock::time_point> playback(main_::App& app,
                                                              std::chrono::steady_clock::time_point now);
// Renders the frames, asks where and writes the file; the error is the user's text.
std::expected<void, std::string> export_animation(main_::App& app, ExportFormat format);
// The bar and the open dialog while animation mode is on (a host of the frame).
void animation_host(main_::App& app, ui::GuiContext& context);

// ---- The animated PNG writer

// One chunk of a PNG file: its type and a view of its data inside the file's bytes.
struct PngChunk {
    std::string_view type;
    std::span<const uint8_t> data;
};

// The chunks of one PNG file in order, up to and including IEND; CRCs are not checked.
std::expected<std::vector<PngChunk>, std::string> read_png_chunks(std::span<const uint8_t> png);

// The chunk lists of all frames, or the error of the first frame that is not a PNG.
std::expected<std::vector<std::vector<PngChunk>>, std::string>
read_frame_chunks(std::span<const std::vector<uint8_t>> frames);

// Appends length, type, data and the CRC-32 of type and data.
void write_png_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data);

// An animated PNG that plays the frames in order, each for 1 / min(rate, 60) seconds (one
// second at rate 0), repeating without end. Every frame must have the first frame's header.
std::expected<std::vector<uint8_t>, std::string> write_apng(std::span<const std::vector<uint8_t>> frames,
                                                            uint32_t frames_per_second);

} // namespace anim
