/*
 * Turns the tablet events of the X input extension into pen samples and puts pen and mouse events
 * on one clock. Tablets::open looks for devices with a pressure valuator and installs
 * filter_events, which SDL calls before it queues an event. The filter learns the offset between
 * the server's clock and SDL's, and passes tablet events to Impl::handle, which completes the
 * valuators, builds a sample and queues it per device until take() fetches it. The filter holds a
 * bare pointer to the Impl, so it must be removed before that is freed. The conversions themselves
 * work on plain values, without X or SDL.
 */
#include "pen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "logger.h"

// Last: Xlib's macros would otherwise reach into the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace pen {

namespace {

constexpr std::string_view PEN_TARGET = "Dabo::pen::imp";

// The X tablet drivers count tilt in degrees over -64..63.
constexpr double TILT_HALF_SPAN_DEGREES = 64.0;

float finite_or(double v, float fallback) {
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// The value of a valuator scaled from its range into 0..1; none when missing or not finite.
std::optional<double> unit_value(const std::optional<int>& number, const Range& range,
                                 const std::map<int, double>& values) {
    if (!number) return std::nullopt;
    const auto it = values.find(*number);
    if (it == values.end() || !std::isfinite(it->second)) return std::nullopt;
    const double span = range.max - range.min;
    // Written as a negation so that a NaN span is refused as well as an empty or reversed range.
    // In a range of 0..1000 the value 250 gives 0.25.
    if (!(span > 0.0) || !std::isfinite(span)) return std::nullopt;
    return std::clamp((it->second - range.min) / span, 0.0, 1.0);
}

// A tilt valuator in degrees: upright is 0 when the range spans 0 (the drivers' -64..63), else
// the middle of the range; either end of the longer half is 64 degrees.
std::optional<float> tilt_degrees(const std::optional<int>& number, const Range& range,
                                  const std::map<int, double>& values) {
    if (!number) return std::nullopt;
    const auto it = values.find(*number);
    if (it == values.end() || !std::isfinite(it->second)) return std::nullopt;
    if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.max > range.min))
        return std::nullopt;
    // For -64..63 the centre is 0 and the longer half 64, so 32 gives 32 degrees and 63 gives 63.
    // For 0..127 the centre is 63.5, and 127 gives the full 64 degrees.
    const double centre = range.min < 0.0 && range.max > 0.0 ? 0.0 : (range.min + range.max) / 2.0;
    const double half = std::max(range.max - centre, centre - range.min);
    return static_cast<float>(std::clamp((it->second - centre) / half, -1.0, 1.0) * TILT_HALF_SPAN_DEGREES);
}

std::string two_decimals(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

} // namespace

// Takes the two angles as the slopes of a pen of height 1: the tangents are how far its end leans
// along x and y, the length of that lean gives the tilt from upright, its direction the azimuth.
// Both results are in radians. Example: 45 and 45 degrees give tangents 1 and 1, length 1.41, a
// tilt of about 54.7 degrees and an azimuth of 135 degrees.
Tilt tilt_from_angles(float tilt_x_degrees, float tilt_y_degrees) {
    constexpr float to_radians = std::numbers::pi_v<float> / 180.0f;
    // The tangent runs away near 90 degrees, hence the limit of 89; NaN counts as upright.
    const float ax = std::clamp(std::isnan(tilt_x_degrees) ? 0.0f : tilt_x_degrees, -89.0f, 89.0f);
    const float ay = std::clamp(std::isnan(tilt_y_degrees) ? 0.0f : tilt_y_degrees, -89.0f, 89.0f);
    const float tx = std::tan(ax * to_radians), ty = std::tan(ay * to_radians);
    const float l = std::sqrt(tx * tx + ty * ty);
    Tilt t;
    t.tilt = std::atan(l);
    // Azimuth 0 points to negative y and grows towards positive x. A pen that is nearly upright
    // has no meaningful direction, so noise there is turned into 0.
    t.azimuth = l > 0.001f ? std::atan2(tx, -ty) : 0.0f;
    return t;
}

std::optional<PenSample> sample_from_device_event(const Axes& axes, const DeviceEvent& event) {
    // Without a usable position there is no sample at all, whereas missing pressure or tilt leaves
    // the defaults in place.
    if (!std::isfinite(event.x) || !std::isfinite(event.y)) return std::nullopt;
    PenSample s;
    s.x = finite_or(event.x, 0.0f);
    s.y = finite_or(event.y, 0.0f);
    if (const auto p = unit_value(axes.pressure, axes.pressure_range, event.values)) {
        s.pressure = static_cast<float>(*p);
        // Lets the receiver tell a measured pressure from the default.
        s.pressure_reported = true;
    }
    const auto tx = tilt_degrees(axes.tilt_x, axes.tilt_x_range, event.values);
    const auto ty = tilt_degrees(axes.tilt_y, axes.tilt_y_range, event.values);
    // One reported axis is enough; the other then counts as upright.
    if (tx || ty) {
        const Tilt t = tilt_from_angles(tx.value_or(0.0f), ty.value_or(0.0f));
        s.tilt = t.tilt;
        s.azimuth = t.azimuth;
    }
    s.eraser = event.eraser_device;
    s.barrel = event.barrel;
    s.in_contact = event.tip_down;
    return s;
}

bool is_eraser_name(std::string_view name) {
    std::string lower(name);
    // tolower is undefined for negative values, so each character goes through unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("eraser") != std::string::npos;
}

bool PenPointers::contains(std::uint32_t id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps the 16 ids added last. An id that is already known does not move up, so the one dropped is
// the one first added, not the one longest unused.
void remember_pen_pointer(PenPointers& pointers, std::uint32_t id) {
    if (pointers.contains(id)) return;
    pointers.ids.push_back(id);
    if (pointers.ids.size() > 16) pointers.ids.erase(pointers.ids.begin());
}

void PenStrokeStats::add(float pressure, bool own) {
    // The first point sets both ends; starting from the initial values could report a pressure
    // that never occurred.
    if (points == 0) {
        lowest = highest = pressure;
    } else {
        lowest = std::min(lowest, pressure);
        highest = std::max(highest, pressure);
    }
    ++points;
    if (own) ++own_pressure_points;
    sum += pressure;
}

std::string stroke_summary(const PenStrokeStats& stats) {
    // A stroke without points would divide by zero.
    const float average = stats.points == 0 ? 0.0f : stats.sum / static_cast<float>(stats.points);
    return "penstreek: " + std::to_string(stats.points) + " punten (" +
           std::to_string(stats.own_pressure_points) + " met eigen druk), druk " +
           two_decimals(stats.lowest) + ".." + two_decimals(stats.highest) + ", gem. " +
           two_decimals(average);
}

void enqueue(std::map<std::uint32_t, std::vector<PenSample>>& queue, std::uint32_t device,
             const PenSample& sample) {
    auto& list = queue[device];
    list.push_back(sample);
    // When nobody fetches the samples, the oldest go and the newest QUEUE_LIMIT stay.
    if (list.size() > QUEUE_LIMIT) list.erase(list.begin(), list.end() - QUEUE_LIMIT);
}

// Each offset contains the delay between the event and its reading, so the smallest one seen is
// nearest the truth. Example: server 1000 read at tick 50 gives -950, server 1100 read at 145
// gives -955; the latter is kept, and server time 1200 becomes tick 245.
void ServerClock::note(std::uint32_t server_ms, std::uint32_t ticks) {
    const std::uint32_t offset = ticks - server_ms;
    // The smaller distance, in the clocks' own arithmetic modulo 2^32.
    if (!offset_ || static_cast<std::int32_t>(offset - *offset_) < 0) offset_ = offset;
}

std::uint32_t ServerClock::ticks_of(std::uint32_t server_ms, std::uint32_t fallback) const {
    // Unsigned addition wraps, which makes a negative offset come out right. Until a first offset
    // is noted the caller's own time is used.
    return offset_ ? server_ms + *offset_ : fallback;
}

// ---- The X input extension

struct Tablets::Impl {
    // Borrowed from SDL's window and not closed here.
    Display* display = nullptr;
    int opcode = 0;
    ServerClock clock;
    // The server time of the core pointer event whose mouse event the window layer makes next.
    std::optional<std::uint32_t> pointer_event_time;
    struct Device {
        Axes axes;
        bool eraser = false;
        std::map<int, double> last; // valuators keep their value while an event leaves them out
    };
    std::map<int, Device> devices;
    std::map<std::uint32_t, std::vector<PenSample>> queue;
    // Points into the Tablets object that owns this Impl.
    PenPointers* pointers = nullptr;
    // Keeps the log line about the first pen sample to one per Impl.
    bool first_seen = false;

    void handle(const XIDeviceEvent& e) {
        const auto it = devices.find(e.deviceid);
        // Events of devices that were not recognised as tablets when opening are ignored.
        if (it == devices.end()) return;
        Device& dev = it->second;
        // The valuator values come packed in the order of the set bits of the mask.
        const double* value = e.valuators.values;
        // The value pointer may move on for set bits only. With bits 0 and 2 set and the values 10
        // and 7, last[0] becomes 10, last[2] becomes 7 and last[1] keeps what it had.
        for (int i = 0; i < e.valuators.mask_len * 8; ++i)
            if (XIMaskIsSet(e.valuators.mask, i)) dev.last[i] = *value++;
        // The button mask of an XI2 event shows the state before that event, so the press or
        // release itself is taken from `detail`. Without this the tip would touch down and lift
        // one event late.
        auto held = [&](int button) {
            if (e.evtype == XI_ButtonPress && e.detail == button) return true;
            if (e.evtype == XI_ButtonRelease && e.detail == button) return false;
            return button < e.buttons.mask_len * 8 && XIMaskIsSet(e.buttons.mask, button) != 0;
        };
        DeviceEvent de;
        de.x = e.event_x;
        de.y = e.event_y;
        // The merged values, not just those of this event: a pen that moves at constant pressure
        // may leave the pressure out.
        de.values = dev.last;
        de.tip_down = held(1);
        de.barrel = held(2) || held(3);
        de.eraser_device = dev.eraser;
        auto sample = sample_from_device_event(dev.axes, de);
        if (!sample) return;
        // Uses the moment the server stamped on the event, so samples read together in one batch
        // keep their spacing.
        sample->ticks = clock.ticks_of(static_cast<std::uint32_t>(e.time), SDL_GetTicks());
        const auto id = static_cast<std::uint32_t>(e.deviceid);
        if (pointers) remember_pen_pointer(*pointers, id);
        if (!first_seen) {
            first_seen = true;
            logger::info(PEN_TARGET, "pen gezien (id " + std::to_string(id) + "): druk " +
                                         (sample->pressure_reported ? "ja" : "nee") + " (" +
                                         two_decimals(sample->pressure) + "), kanteling " +
                                         (sample->tilt > 0.0f ? "ja" : "onbekend") + ", gum " +
                                         (sample->eraser ? "true" : "false") + ", 1 punten per bericht");
        }
        enqueue(queue, id, *sample);
    }
};

namespace {

// Earlier and later on the X server's clock, which wraps at 2^32 milliseconds.
bool later(std::uint32_t a, std::uint32_t b) {
    // The signed difference survives the wrap: 5 is later than 4294967291, as the difference is
    // 10. It holds for times less than 2^31 milliseconds apart.
    return static_cast<std::int32_t>(a - b) > 0;
}

// The server time of a core event that carries one.
std::optional<std::uint32_t> core_time(const XEvent& e) {
    switch (e.type) {
    case KeyPress:
    case KeyRelease:
        return static_cast<std::uint32_t>(e.xkey.time);
    case ButtonPress:
    case ButtonRelease:
        return static_cast<std::uint32_t>(e.xbutton.time);
    case MotionNotify:
        return static_cast<std::uint32_t>(e.xmotion.time);
    case EnterNotify:
    case LeaveNotify:
        return static_cast<std::uint32_t>(e.xcrossing.time);
    case PropertyNotify:
        return static_cast<std::uint32_t>(e.xproperty.time);
    default:
        return std::nullopt;
    }
}

// Looks through the events Xlib holds, taking none, for the newest server time among them.
Bool newest_queued(Display*, XEvent* e, XPointer arg) {
    auto& newest = *reinterpret_cast<std::optional<std::uint32_t>*>(arg);
    if (const auto t = core_time(*e); t && (!newest || later(*t, *newest))) newest = t;
    // Refusing every event makes XCheckIfEvent go through the whole queue and leave it as it was;
    // the result travels through `arg`.
    return False;
}

// Learns the server's clock from what has been read so far.
void note_server_time(Tablets::Impl& impl, std::optional<std::uint32_t> newest) {
    // Stays unfilled, as the predicate never accepts. The newest event is the one to use, because
    // it has waited least and gives the best offset.
    XEvent unused;
    XCheckIfEvent(impl.display, &unused, newest_queued, reinterpret_cast<XPointer>(&newest));
    if (newest) impl.clock.note(*newest, SDL_GetTicks());
}

// Reads the tablets' events while the window layer still holds their data: the X event's
// extra data is freed as soon as the event has been passed on. The window layer hands over each
// X event before the events it makes of it, so the mouse event that follows a core pointer
// event gets that event's server time.
int SDLCALL filter_events(void* data, SDL_Event* event) {
    auto* impl = static_cast<Tablets::Impl*>(data);
    if (event->type != SDL_SYSWMEVENT) {
        const bool mouse = event->type == SDL_MOUSEMOTION || event->type == SDL_MOUSEBUTTONDOWN ||
                           event->type == SDL_MOUSEBUTTONUP;
        // Touches reach the window layer by another way, which hands their X event over after.
        if (mouse && impl->pointer_event_time && event->motion.which != SDL_TOUCH_MOUSEID) {
            // Mouse events get the same clock as pen samples, so the two can be put in order by
            // time.
            event->common.timestamp =
                impl->clock.ticks_of(*impl->pointer_event_time, event->common.timestamp);
            // Used once: a further mouse event without an X event of its own keeps SDL's
            // timestamp.
            impl->pointer_event_time.reset();
        }
        return 1;
    }
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& xe = msg->msg.x11.event;
    const XGenericEventCookie& cookie = xe.xcookie;
    const std::optional<std::uint32_t> time = core_time(xe);
    // Comes before handle, so a sample already profits from the offset learned here.
    note_server_time(*impl, time);
    // A time that no mouse event picked up must not pass to one made from a later X event.
    impl->pointer_event_time.reset();
    if (xe.type == MotionNotify || xe.type == ButtonPress || xe.type == ButtonRelease ||
        xe.type == EnterNotify)
        impl->pointer_event_time = time;
    // Extension opcodes are handed out by the server, so the generic event is compared with the
    // one found when opening. Without cookie data there is nothing to read.
    if (xe.type != GenericEvent || cookie.extension != impl->opcode || !cookie.data) return 0;
    if (cookie.evtype == XI_Motion || cookie.evtype == XI_ButtonPress || cookie.evtype == XI_ButtonRelease)
        impl->handle(*static_cast<const XIDeviceEvent*>(cookie.data));
    return 0;
}

} // namespace

namespace {

// Finds the tablet devices of the display and asks for their events on the window.
void open_tablet_devices(Tablets::Impl& impl, Window window) {
    Display* d = impl.display;
    int opcode = 0, event = 0, error = 0;
    // Each early return leaves the device list empty; the caller then still works, without pen
    // samples.
    if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return;
    int major = 2, minor = 2;
    // The server has to be told which XI2 version the client speaks before other XI2 requests are
    // made.
    if (XIQueryVersion(d, &major, &minor) != Success) return;

    // With True the atom is looked up and not created: None means that no one on this server has
    // named such a valuator, so without the pressure atom the search can stop.
    const Atom pressure = XInternAtom(d, "Abs Pressure", True);
    const Atom tilt_x = XInternAtom(d, "Abs Tilt X", True);
    const Atom tilt_y = XInternAtom(d, "Abs Tilt Y", True);
    if (pressure == None) return;

    impl.opcode = opcode;
    int count = 0;
    XIDeviceInfo* infos = XIQueryDevice(d, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& dev = infos[i];
        // Master devices are passed over, as they repeat the events of the slaves attached to
        // them, and so are keyboards.
        if (dev.use != XISlavePointer && dev.use != XIFloatingSlave) continue;
        Tablets::Impl::Device found;
        for (int c = 0; c < dev.num_classes; ++c) {
            if (dev.classes[c]->type != XIValuatorClass) continue;
            const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(dev.classes[c]);
            const Range range{v->min, v->max};
            if (v->label == pressure) {
                found.axes.pressure = v->number;
                found.axes.pressure_range = range;
            } else if (tilt_x != None && v->label == tilt_x) {
                // The check on None keeps a valuator without a label from matching a tilt atom
                // that does not exist.
                found.axes.tilt_x = v->number;
                found.axes.tilt_x_range = range;
            } else if (tilt_y != None && v->label == tilt_y) {
                found.axes.tilt_y = v->number;
                found.axes.tilt_y_range = range;
            }
        }
        // Pressure is what makes a device a tablet here; tilt is optional.
        if (!found.axes.pressure) continue;
        found.eraser = is_eraser_name(dev.name ? dev.name : "");
        logger::info(PEN_TARGET, std::string("tablet gevonden: ") + (dev.name ? dev.name : "?") + " (id " +
                                     std::to_string(dev.deviceid) + (found.axes.tilt_x ? ", kanteling" : "") +
                                     (found.eraser ? ", gum" : "") + ")");
        // Copied out in full, so nothing refers to `infos` once it is freed.
        impl.devices.emplace(dev.deviceid, std::move(found));
    }
    if (infos) XIFreeDeviceInfo(infos);
    if (impl.devices.empty()) return;

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    std::vector<XIEventMask> masks;
    // All masks share the one `bits` array, which must therefore live until XISelectEvents has
    // been called.
    for (const auto& [id, dev] : impl.devices)
        masks.push_back(XIEventMask{id, static_cast<int>(sizeof bits), bits});
    XISelectEvents(d, window, masks.data(), static_cast<int>(masks.size()));
    // Sends the request now instead of with the next one that happens to need the connection.
    XFlush(d);
}

} // namespace

// Returns null without a window or outside X11. With X11 but no tablet it still returns an object,
// because the filter also corrects the times of mouse events.
std::unique_ptr<Tablets> Tablets::open(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    // SDL wants the version filled in before the call, to know the layout of the struct.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = info.info.x11.display;
    open_tablet_devices(*impl, info.info.x11.window);

    std::unique_ptr<Tablets> tablets(new Tablets());
    // The address stays valid because the Tablets object lives on the heap and its unique_ptr
    // moves only the pointer.
    impl->pointers = &tablets->pointers_;
    tablets->impl_ = std::move(impl);
    // SDL leaves these messages off by default, and without them the filter would see no X events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(filter_events, tablets->impl_.get());
    return tablets;
}

Tablets::~Tablets() {
    if (!impl_) return;
    // Comes first, while impl_ still exists: the members are destroyed after this body, and the
    // filter's pointer would then dangle.
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

std::map<std::uint32_t, std::vector<PenSample>> Tablets::take() {
    if (!impl_) return {};
    // Moves the samples out and leaves an empty queue, so each is handed over once. The remembered
    // valuators and the clock stay.
    return std::exchange(impl_->queue, {});
}

} // namespace pen
