#pragma once
// Pen input: pressure, tilt, azimuth, the barrel buttons and the eraser end of graphics
// tablets. The window layer moves the pointer with a tablet as with a mouse; the tablet's own
// values come from the X input extension (version 2) of the tablet devices and are handed over
// per device, oldest sample first, to the window-event handler.
//
// Every pointer sample also carries the moment the X server made it. The window layer stamps
// its events when it reads them from the connection, so that a batch read after a long frame
// would seem to have happened at one instant; the moment is put back into each event.
//
// Everything here runs on the event-loop thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace pen {

// One pen sample; x and y are window pixels (not finite values never get this far).
struct PenSample {
    float pressure = 0.0f; // 0..1
    float tilt = 0.0f;     // radians away from upright; 0 without tilt
    float azimuth = 0.0f;  // radians; 0 without tilt or with a negligible tilt
    bool eraser = false;   // the eraser end or an inverted pen
    bool pressure_reported = false;
    bool barrel = false;
    bool in_contact = false;
    float x = 0.0f, y = 0.0f;
    std::uint32_t ticks = 0; // when the X server made it, on the window layer's millisecond ticks
};

// The X server's millisecond clock as seen on the window layer's ticks (both wrap at 2^32).
// Each event read says that its server time had passed when it was read; the smallest such
// distance is the best guess of the two clocks' offset, as an event is never read before it is
// made. Only the newest event of what has been read so far counts: the older ones of a batch
// read late would each pull the offset towards the instant they were read.
class ServerClock {
  public:
    // The newest server time of what has been read, at the local `ticks` that it was read.
    void note(std::uint32_t server_ms, std::uint32_t ticks);
    // The local ticks of a server time; the `fallback` while nothing has been noted.
    std::uint32_t ticks_of(std::uint32_t server_ms, std::uint32_t fallback) const;

  private:
    std::optional<std::uint32_t> offset_; // ticks − server time, modulo 2^32
};

// Tilt and azimuth from the pen's tilt angles along x and y in degrees (each clamped to
// -89..89; a NaN counts as 0).
struct Tilt {
    float tilt = 0.0f;
    float azimuth = 0.0f;
};
Tilt tilt_from_angles(float tilt_x_degrees, float tilt_y_degrees);

// The range a device reports for one of its valuators.
struct Range {
    double min = 0.0;
    double max = 0.0;
};

// Where a tablet device keeps its pressure and tilt among its valuators.
struct Axes {
    std::optional<int> pressure, tilt_x, tilt_y; // valuator numbers
    Range pressure_range, tilt_x_range, tilt_y_range;
};

// What one input event of a tablet device said: its window position, the values of the
// valuators it carried (by number) and its button state.
struct DeviceEvent {
    double x = 0.0, y = 0.0;
    std::map<int, double> values;
    bool tip_down = false; // button 1
    bool barrel = false;   // button 2 or 3
    bool eraser_device = false;
};

// The sample of an event; none when its position is not finite. A value outside its range is
// clamped into it; a missing or not finite pressure is not reported (pressure 0). A tilt
// valuator counts degrees up to 64 at the end of its longer half, the scale of the X tablet
// drivers, from 0 (or the middle of a range that does not span 0).
std::optional<PenSample> sample_from_device_event(const Axes& axes, const DeviceEvent& event);

// Whether a device name belongs to an eraser end ("… eraser", any case).
bool is_eraser_name(std::string_view name);

// The ids of the pointers known to be pens, oldest first, at most 16, no duplicates.
struct PenPointers {
    std::vector<std::uint32_t> ids;
    bool contains(std::uint32_t id) const;
};
void remember_pen_pointer(PenPointers& pointers, std::uint32_t id);

// The statistics of one pen stroke.
struct PenStrokeStats {
    std::uint32_t points = 0;
    std::uint32_t own_pressure_points = 0;
    float lowest = 0.0f;
    float highest = 0.0f;
    float sum = 0.0f;
    void add(float pressure, bool own);
};
std::string stroke_summary(const PenStrokeStats& stats);

// The samples of one device that the handler has not taken yet, at most this many.
inline constexpr std::size_t QUEUE_LIMIT = 256;

// The pointer input of the window's display. Opening puts the X server's time into the
// timestamp of every mouse event of the window layer, and finds the tablet devices (a
// pressure valuator named "Abs Pressure") and asks for their events; without the extension or
// a tablet there are no samples to take and the mouse path applies unchanged. Outside X11
// there is nothing to open.
class Tablets {
  public:
    static std::unique_ptr<Tablets> open(SDL_Window* window);
    ~Tablets();
    Tablets(const Tablets&) = delete;
    Tablets& operator=(const Tablets&) = delete;

    // Takes every queued sample, per device id, oldest first.
    std::map<std::uint32_t, std::vector<PenSample>> take();
    // The pen pointers seen so far.
    const PenPointers& pointers() const { return pointers_; }

    struct Impl;

  private:
    Tablets() = default;
    std::unique_ptr<Impl> impl_;
    PenPointers pointers_;
};

// Adds a sample to a device's queue; the oldest are dropped beyond the limit.
void enqueue(std::map<std::uint32_t, std::vector<PenSample>>& queue, std::uint32_t device,
             const PenSample& sample);

} // namespace pen
