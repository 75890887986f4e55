#pragma once
// Export files built in memory: the PDF document of a drawing and the outline SVG for a cutting
// plotter; and the one way an export's bytes reach the folder the user chose.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine.h"
#include "io.h"
#include "net.h"
#include "repaint.h"
#include "video.h"

namespace export_ {

// One page of the PDF export: a baseline RGB JPEG file embedded as it is, an optional
// caption line, and the picture's size in pixels (the JPEG's own size).
struct PdfPage {
    std::vector<uint8_t> jpeg;
    std::optional<std::string> caption;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A PDF 1.4 document with one page per entry, each page the picture at 300 pixels per inch.
// The JPEG bytes are copied, never decoded; an empty list gives a valid document of no pages.
std::vector<uint8_t> write_pdf(std::span<const PdfPage> pages);

// Appends one indirect object: its offset goes to `offsets`, and its number is the new
// length of `offsets`.
void write_pdf_object(std::vector<uint8_t>& file, std::vector<uint64_t>& offsets,
                      std::span<const uint8_t> body);

struct RingPoint {
    float x;
    float y;
};

// The outline of everything on a layer whose alpha reaches `threshold`, as one even-odd path
// in pixel units, sampled on a grid of at most `cells` cells along the longer side. Colours do
// not matter. Nothing when the picture is empty or no cell is covered.
std::optional<std::string> write_cutter_svg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                            uint32_t cells, uint8_t threshold);

// Douglas-Peucker thinning of a closed ring: the first, middle and last points always stay.
std::vector<RingPoint> simplify_ring(const std::vector<RingPoint>& ring, float tolerance);
// The recursive step: marks in `keep` the points strictly between `first` and `last` that
// lie further than `tolerance` from the chord, and thins both halves around each.
void simplify_span(const std::vector<RingPoint>& ring, std::vector<bool>& keep, std::size_t first,
                   std::size_t last, float tolerance);

// Writes an export's bytes to `path` through a temporary file beside it, so that a full or
// read-only folder leaves no partial file under the final name; the file is on the disk, and
// its name in the folder, when it returns. The error is the user's text
// "Schrijven naar <path> mislukt: <reason>".
std::expected<void, std::string> save_export(const std::filesystem::path& path,
                                             std::span<const uint8_t> bytes);
// The layered PSD of the open drawing with every layer shown (the animation frame view off),
// written to `path` as save_export writes, but as the engine makes it: the file is never held
// whole. An export that fails, "PSD-export mislukt: <reason>", or a write that fails, as
// save_export says it, leaves what was at `path` as it was.
std::expected<void, std::string> save_psd(Engine& engine, const std::filesystem::path& path);

// The save dialog for an export of the extension (three lower-case letters, no dot): starts
// in the drawings root's "Export" folder (made when missing) with the drawing's name as the
// proposed file. A chosen name without an extension gets the requested one; none on cancel.
std::optional<std::filesystem::path> pick_save_path(const std::filesystem::path& docs_root,
                                                    std::string_view drawing_name,
                                                    std::string_view extension);

// Every character outside ASCII letters and digits, space, '.', '_' and '-' becomes '_'.
std::string sanitize_file_name(std::string_view text);
// Every character that is neither a letter nor a number of any script, nor space, '_' or '-',
// becomes '_'.
std::string sanitize_stem(std::string_view text);

// ---- Time-lapse frames

// A drawing's frames: JPEG files in its "timelapse" folder, named by six-digit numbers from
// 000000 up, so that the byte order of the names is the recording order.
inline constexpr uint32_t TIMELAPSE_LONGEST = 1280; // the frame picture's longer side at most
inline constexpr uint32_t TIMELAPSE_LAST = 999'999; // the highest frame number
inline constexpr int TIMELAPSE_QUALITY = 85;

// The drawing folder joined with "timelapse".
std::filesystem::path timelapse_dir(const std::filesystem::path& drawing_folder);
// The files of the frame folder whose extension is exactly "jpg", sorted by path; empty when
// the folder is missing or unreadable.
std::vector<std::filesystem::path> list_timelapse_frames(const std::filesystem::path& drawing_folder);
// The number the next frame gets: one past the highest numeric name of the list (0 for none);
// none once TIMELAPSE_LAST is taken, so that no frame is ever written over.
std::optional<uint32_t> next_timelapse_number(std::span<const std::filesystem::path> frames);
// "000042.jpg".
std::string timelapse_frame_name(uint32_t number);
// SipHash-1-3 (keys zero) of the byte count, 8 bytes little-endian, then the pixels.
uint64_t timelapse_hash(std::span<const uint8_t> pixels);

// The last stored frame: its drawing folder and picture hash. Empty at start and after a wipe,
// so the next frame is stored even when it shows what the last one showed.
struct TimelapseRecorder {
    std::optional<std::filesystem::path> last_folder;
    uint64_t last_hash = 0;
};

// Stores one frame (straight RGBA) as the next numbered JPEG of the drawing's frame folder,
// made when missing. False, writing nothing, when the picture equals the last frame stored
// for the same folder; the system's or the encoder's text on failure, the recorder unchanged.
std::expected<bool, std::string> record_timelapse_frame(TimelapseRecorder& recorder,
                                                        const std::filesystem::path& drawing_folder,
                                                        uint32_t width, uint32_t height,
                                                        std::span<const uint8_t> rgba);

// Stores frames on a thread of its own ("dabo-tijdfilm"), so that the event loop only takes
// the thumbnail. Frames are stored in the order they are handed over; while one is being
// stored, at most one more waits, and a newer frame takes the waiting one's place (it shows
// at least as much). Errors go to the log. The destructor stores what waits, then ends.
class TimelapseWriter {
  public:
    TimelapseWriter();
    ~TimelapseWriter();
    TimelapseWriter(const TimelapseWriter&) = delete;
    TimelapseWriter& operator=(const TimelapseWriter&) = delete;

    // A thumbnail as the engine gives it (premultiplied); it is made straight on the thread.
    void submit(std::filesystem::path drawing_folder, RgbaImage premultiplied);
    // The memory of a picture that was stored or replaced, empty, for the next picture to be
    // read into: fresh memory costs the event loop a page fault per page.
    std::vector<uint8_t> spare_pixels();
    // Returns once nothing waits and nothing is being stored.
    void wait_idle();
    // Waits, then empties the recorder: the next frame is stored whatever it shows.
    void forget();
    // A copy of the recorder once everything handed over is stored.
    TimelapseRecorder recorder();

  private:
    struct Job {
        std::filesystem::path folder;
        RgbaImage picture;
    };
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> waiting_;
    std::vector<uint8_t> spare_;
    bool busy_ = false;
    bool stopping_ = false;
    TimelapseRecorder recorder_; // only the thread touches it while it runs a job
    std::thread thread_;
};

// ---- Time-lapse films

// A lock-protected optional text shared with a background thread; the lock is held only to
// copy or replace the text.
class TextSlot {
  public:
    void set(std::string text);
    void clear();
    std::optional<std::string> get() const;
    // The text, leaving the slot empty.
    std::optional<std::string> take();

  private:
    mutable std::mutex lock_;
    std::optional<std::string> text_;
};

enum class FilmKind : uint8_t { Video, Gif };

struct TimelapseExport {
    std::filesystem::path drawing_folder;
    std::filesystem::path destination;
    uint32_t seconds = 0; // 0: the whole recording
    FilmKind kind = FilmKind::Video;
};

// Video: 30 frames a second, the last picture held 60 frames more, at most 1280 pixels.
// GIF: 15 frames a second of the length limit, 6 hundredths a frame, the last frame held 30
// frames more, at most 640 pixels.
inline constexpr uint32_t FILM_VIDEO_FPS = 30;
inline constexpr std::size_t FILM_VIDEO_HOLD = 60;
inline constexpr uint32_t FILM_VIDEO_LONGEST = 1280;
inline constexpr uint32_t FILM_GIF_FPS = 15;
inline constexpr uint16_t FILM_GIF_DELAY = 6;
inline constexpr std::size_t FILM_GIF_HOLD = 30;
inline constexpr uint32_t FILM_GIF_LONGEST = 640;

// k evenly spaced indices of n that keep the first and the last; all of them when k is 0 or
// at least n, only the last when k is 1.
std::vector<std::size_t> pick_timelapse_frames(std::size_t n, std::size_t k);

// The video's frame i: the recorded picture selection[i] fitted into the film size and laid
// over white as RGB. The last picture read is kept, so a held end costs one decoding.
video::FrameFn timelapse_film_frame(std::vector<std::size_t> selection,
                                    std::vector<std::filesystem::path> frames, video::Size size);
// "Video maken… N%" into the slot, in steps of 5 percent.
video::ProgressFn timelapse_film_progress(std::shared_ptr<TextSlot> progress);

// The film made from the drawing's frames; the number of recorded pictures it shows, or the
// error text. A raised `cancel` ends it with no file written under the destination's name.
std::expected<std::size_t, std::string> make_timelapse_film(const TimelapseExport& request,
                                                            const std::shared_ptr<TextSlot>& progress,
                                                            const std::atomic<bool>& cancel);

// The body of the export's thread: the film, then the message in `result` ("Time-lapse
// bewaard …" or "Time-lapse maken mislukt: …"), the progress emptied and a frame asked for.
void timelapse_export_thread(TimelapseExport request, std::shared_ptr<TextSlot> progress,
                             std::shared_ptr<TextSlot> result, ui::Repaint repaint,
                             std::shared_ptr<std::atomic<bool>> cancel);

// ---- The time-lapse dialog

// A film the dialog asks for: its kind and length limit (0: whole).
struct FilmChoice {
    FilmKind kind = FilmKind::Video;
    uint32_t seconds = 0;
    bool operator==(const FilmChoice&) const = default;
};

// One button of the main view's column, in order: play, the four films, wipe.
struct TimelapseButton {
    std::string_view label;
    bool enabled = true;
    bool operator==(const TimelapseButton&) const = default;
};
// None without frames; while an export runs only playing stays possible.
std::vector<TimelapseButton> timelapse_buttons(std::size_t count, bool busy);
// The film each button of the column asks for (none for play and wipe).
std::optional<FilmChoice> timelapse_button_film(std::size_t index);
// "Nog geen beeldjes opgenomen." or the count with the length at 30 frames a second.
std::string timelapse_count_line(std::size_t count);

// What the dialog shows this frame.
struct TimelapseDialogView {
    float width = 352.0f; // content width
    std::size_t count = 0;
    bool private_layers = false;
    std::optional<std::string> progress; // a running export's text
    bool confirming = false;             // the wipe question, as the frame began
};
// What was pressed in it; the recording switch and the wipe question are changed directly.
struct TimelapseDialogAnswers {
    bool button = false; // a bottom button: "Sluiten", or either answer of the question
    bool play = false;
    bool wipe = false;
    std::optional<FilmChoice> film;
};
void timelapse_dialog_ui(const TimelapseDialogView& view, TimelapseDialogAnswers& answers, bool& recording,
                         bool& confirm_wipe);

// ---- The time-lapse player

// The recorded frames played at 30 a second times the speed; one frame file is read at a time
// in the background, and frames are skipped while reading lags behind.
struct TimelapsePlayer {
    using Clock = std::chrono::steady_clock;
    using Picture = std::expected<RgbaImage, std::string>;
    struct Load {
        uint64_t index = 0;
        net::NetJob<Picture> job;
    };

    std::vector<std::filesystem::path> frames;
    uint64_t current = 0;
    uint64_t start_index = 0;
    Clock::time_point start;
    uint32_t speed = 1; // 1, 2, 4 or 8
    bool playing = true;
    uint64_t shown = 0;              // the frame the texture holds
    std::optional<uint32_t> texture; // the GUI texture "time-lapse" (a GL name; 0 without GL)
    uint32_t texture_width = 0, texture_height = 0;
    std::optional<Load> load;
};

// A player at the first frame, playing from `now`.
TimelapsePlayer start_player(std::vector<std::filesystem::path> frames,
                             TimelapsePlayer::Clock::time_point now);
// Moves the current frame on by the clock; playing stops on the last frame.
void advance_player(TimelapsePlayer& player, TimelapsePlayer::Clock::time_point now);
// The frame to read next: the current one, when nothing is being read and the texture shows
// another one (or none).
std::optional<uint64_t> frame_to_load(const TimelapsePlayer& player);
// The play button and a click on the picture: at the end it starts again from the first frame.
void toggle_playing(TimelapsePlayer& player, TimelapsePlayer::Clock::time_point now);
// "⏮ Begin".
void rewind_player(TimelapsePlayer& player);
// The speed button: 1, 2, 4, 8, 1, …
void next_speed(TimelapsePlayer& player, TimelapsePlayer::Clock::time_point now);
// The slider moved to `value`: paused there.
void seek_player(TimelapsePlayer& player, float value);
// "m:ss / m:ss": the position and the length at 30 frames a second.
std::string player_time_label(uint64_t current, std::size_t count);

// ---- What the App keeps of the time-lapse

struct TimelapseState {
    TimelapseWriter writer;
    // The frame handed to the GPU, taken on a later idle pass once its bytes are there, so the
    // event loop never waits for the GPU's drawing.
    struct PendingFrame {
        std::filesystem::path folder;
        PendingThumbnail thumbnail;
    };
    std::optional<PendingFrame> pending;
    bool confirm_wipe = false; // the dialog shows its wipe question
    // The running export's progress (present while it runs) and its final message.
    std::shared_ptr<TextSlot> progress = std::make_shared<TextSlot>();
    std::shared_ptr<TextSlot> result = std::make_shared<TextSlot>();
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<TimelapsePlayer> player;

    TimelapseState() = default;
    TimelapseState(const TimelapseState&) = delete;
    TimelapseState& operator=(const TimelapseState&) = delete;
    // A running export is stopped and given a moment to take its unfinished file away.
    ~TimelapseState();
};

} // namespace export_
