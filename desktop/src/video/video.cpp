/*
 * Turns a series of RGB frames into an H.264 MP4 file, either by piping them to an ffmpeg child
 * process or by encoding them through FFmpeg's libraries loaded at run time. Both ways pull frames
 * one by one from the caller's function, write to a temporary file beside the target and end in
 * the same rename. A failure on either way removes that temporary file and returns a text for the
 * user. The only state kept between films is the name counter and the table of loaded library
 * functions.
 */
#include "video.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "geom.h"
#include "i18n.h"
#include "sys.h"
#include "utf8.h"
#include "video_internal.h"

namespace video {

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) {
    return std::strerror(err);
}

// A fresh name beside the target that keeps the ".mp4" ending, so the container still
// follows from the name.
fs::path temporary_beside(const fs::path& target) {
    // Process id, clock and counter together keep films made at the same time apart, in one
    // process or several. "film.mp4" becomes something like ".film.mp4.4321.98765.0.mp4", hidden
    // by its leading dot.
    static std::atomic<uint64_t> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name = ".";
    name += target.filename().string();
    for (const std::string& part :
         {std::to_string(::getpid()), std::to_string(stamp), std::to_string(counter++)}) {
        name += '.';
        name += part;
    }
    name += ".mp4";
    // The same folder means the same file system, which rename needs.
    return target.parent_path() / name;
}

void remove_quietly(const fs::path& p) {
    std::error_code ignored;
    fs::remove(p, ignored);
}

// Publishes the finished film, or removes it when it cannot take the final name.
std::expected<void, std::string> move_into_place(const fs::path& temp, const fs::path& target) {
    // rename replaces an existing film in one step. errno is saved at once because removing the
    // temporary file can change it.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        remove_quietly(temp);
        return std::unexpected(
            i18n::trf("Schrijven naar %1$s mislukt: %2$s", target.string(), system_text(err)));
    }
    return {};
}

std::expected<void, std::string> check_request(uint32_t width, uint32_t height, std::size_t count) {
    if (count == 0) return std::unexpected(i18n::tr("Geen beeldjes"));
    // yuv420p keeps one colour sample per 2 x 2 pixels, hence even sides. Zero is even and passes
    // here; the library encoder refuses it separately.
    if (width % 2 != 0 || height % 2 != 0) return std::unexpected(i18n::tr("Videoformaat moet even zijn"));
    return {};
}

// A folder usually has its execute bit set too, so the test for a regular file is needed. stat
// follows links, so a link to a program counts.
bool is_executable_file(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The last line of what the child wrote to its error output, invalid UTF-8 replaced.
std::string last_line(const std::string& text) {
    std::size_t end = text.size();
    // Trailing line ends are skipped first, or the last line would come out empty: "a\nb\r\n"
    // gives "b".
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    if (end == 0) return {};
    // The return above guarantees end > 0, so end - 1 cannot wrap. Without an earlier line end the
    // line starts at 0.
    const std::size_t start = text.rfind('\n', end - 1);
    const std::string_view line(text.data() + (start == std::string::npos ? 0 : start + 1),
                                end - (start == std::string::npos ? 0 : start + 1));
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const utf8::Decoded d = utf8::decode(line, i);
        utf8::append(out, d.cp);
        i += d.size;
    }
    return out;
}

} // namespace

uint32_t bit_rate(uint32_t width, uint32_t height) {
    // The 64-bit factor keeps the product from wrapping at 32 bits. 1280 x 720 gives 4,608,000,
    // while 640 x 360 gives 1,152,000 and is raised to the minimum.
    const uint64_t rate = std::max<uint64_t>(5ull * width * height, 1'500'000);
    return static_cast<uint32_t>(std::min<uint64_t>(rate, UINT32_MAX));
}

Size fit_size(uint32_t width, uint32_t height, uint32_t longest) {
    // Capped at 1, so a small picture is not enlarged.
    const float s = std::min(static_cast<float>(longest) / static_cast<float>(std::max(width, height)), 1.0f);
    const auto side = [s](uint32_t v) {
        // 1000 x 500 with longest 500 scales to 500 x 250 and is cut to 496 x 240. A side of 10
        // would become 0 here and is raised to 16 below. Multiples of 16 also satisfy the
        // even-side check.
        const uint32_t scaled = geom::sat_cast<uint32_t>(std::trunc(static_cast<float>(v) * s)) / 16 * 16;
        return scaled < 32 ? 16u : scaled;
    };
    return {side(width), side(height)};
}

std::vector<std::string> ffmpeg_arguments(uint32_t width, uint32_t height, uint32_t fps,
                                          const fs::path& output) {
    const std::string rate = std::to_string(fps);
    // Order matters: ffmpeg applies options to the next file named. Those before "-i" describe the
    // headerless input, which it could not work out itself; those after it shape the output, so
    // "-pix_fmt" appears twice. "-g" equal to the rate asks for a key frame at least once a
    // second, and "+faststart" puts the index at the front of the file.
    return {"-hide_banner", "-loglevel",
            "error",        "-y",
            "-f",           "rawvideo",
            "-pix_fmt",     "rgb24",
            "-s",           std::to_string(width) + "x" + std::to_string(height),
            "-r",           rate,
            "-i",           "-",
            "-c:v",         "libx264",
            "-pix_fmt",     "yuv420p",
            "-b:v",         std::to_string(bit_rate(width, height)),
            "-g",           rate,
            "-movflags",    "+faststart",
            output.string()};
}

std::string step_error_text(std::string_view step, std::string_view message) {
    return i18n::trf("Video maken mislukt (%1$s): %2$s", step, message);
}

std::optional<fs::path> find_ffmpeg() {
    std::error_code ec;
    // The link names the running program itself, whatever the current folder or the name it was
    // started by.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.has_parent_path() && is_executable_file(self.parent_path() / "ffmpeg"))
        return self.parent_path() / "ffmpeg";
    // Only absolute folders: an empty or relative entry would run whatever lies in the
    // current folder.
    for (const fs::path dir : sys::env_list("PATH"))
        if (dir.is_absolute() && is_executable_file(dir / "ffmpeg")) return dir / "ffmpeg";
    return std::nullopt;
}

std::string engine_name() {
    // Searches afresh, as write_mp4 does, so the answer follows an ffmpeg that appears or goes
    // while the program runs.
    return find_ffmpeg() ? "ffmpeg" : "libavcodec";
}

std::expected<void, std::string> write_mp4(const fs::path& path, uint32_t width, uint32_t height,
                                           uint32_t fps, std::size_t count, const FrameFn& frame,
                                           const ProgressFn& progress) {
    if (auto ok = check_request(width, height, count); !ok) return ok;
    // The choice is made once: when ffmpeg is found but fails, its error is returned and the
    // libraries are not tried.
    if (const auto program = find_ffmpeg())
        return write_mp4_ffmpeg(*program, path, width, height, fps, count, frame, progress);
    return write_mp4_libav(path, width, height, fps, count, frame, progress);
}

// ---- the ffmpeg program

std::expected<void, std::string> write_mp4_ffmpeg(const fs::path& program, const fs::path& path,
                                                  uint32_t width, uint32_t height, uint32_t fps,
                                                  std::size_t count, const FrameFn& frame,
                                                  const ProgressFn& progress) {
    // Repeated from write_mp4 because callers may come here directly.
    if (auto ok = check_request(width, height, count); !ok) return ok;
    const fs::path temp = temporary_beside(path);
    const auto start_failed = [](int err) {
        return std::unexpected(i18n::trf("ffmpeg starten mislukt: %1$s", system_text(err)));
    };

    // Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of
    // its own input, it would never see the end of the frames.
    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return start_failed(errno);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        // Saved because the closes below may overwrite errno.
        const int e = errno;
        ::close(in[0]);
        ::close(in[1]);
        return start_failed(e);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copies on 0 and 2 without the close-on-exec mark, so just these reach the
    // child.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int spawned = detail::spawn_child(program.string(), ffmpeg_arguments(width, height, fps, temp),
                                            actions, false, pid);
    // The parent then closes its copies of the child's ends. With err[1] left open here, the drain
    // thread would never reach the end of the stream and the join would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(err[0]);
        return start_failed(spawned);
    }

    // The error output is drained while frames go in: a child that fills its pipe would
    // otherwise stop reading frames and both sides would wait for ever.
    std::string errors;
    // Only this thread touches `errors` until it is joined; it also owns and closes the read end.
    std::thread drain([fd = err[0], &errors] {
        pthread_setname_np(pthread_self(), "dabo-ffmpeg");
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Past 1 MiB the text is cut to its last 64 KiB, so a talkative child cannot make
            // memory grow without limit.
            errors.append(buf, static_cast<std::size_t>(n));
            // Only the last line is ever shown.
            if (errors.size() > (1u << 20)) errors.erase(0, errors.size() - (1u << 16));
        }
        ::close(fd);
    });

    std::optional<std::string> loop_error;
    {
        // Writing to a pipe whose reader has exited raises SIGPIPE, which by default ends the
        // whole process. Blocked, the write fails with an error number instead, and the loop can
        // report it.
        detail::SigpipeBlock block;
        for (std::size_t i = 0; i < count; ++i) {
            auto bytes = frame(i);
            if (!bytes) {
                // Leaves the loop and does not return: the pipe must still be closed, the child
                // reaped and the thread joined. Destroying a thread that is still joinable would
                // terminate the program.
                loop_error = bytes.error();
                break;
            }
            if (const int e = detail::write_all(in[1], bytes->data(), bytes->size()); e != 0) {
                loop_error = "ffmpeg: " + system_text(e);
                break;
            }
            if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(count));
        }
        ::close(in[1]);
    }

    // Closing the input above told ffmpeg that the frames are over, and it now finishes the file.
    // The wait is taken up again when a signal interrupts it.
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Kept before the join, which may change errno.
    const int wait_errno = errno;
    // From here on `errors` is complete and may be read by this thread.
    drain.join();
    if (waited < 0) {
        remove_quietly(temp);
        return std::unexpected("ffmpeg: " + system_text(wait_errno));
    }
    // Tested before the exit status: after an early end of input ffmpeg may well finish normally
    // with a shorter film, which must not be published.
    if (loop_error) {
        remove_quietly(temp);
        return std::unexpected(*loop_error);
    }
    // The exit code means something only after a normal exit; a child ended by a signal counts as
    // failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        remove_quietly(temp);
        const std::string line = last_line(errors);
        return std::unexpected("ffmpeg: " + (line.empty() ? std::string("mislukt") : line));
    }
    return move_into_place(temp, path);
}

// ---- libavcodec and libavformat

namespace {

// The video libraries are loaded with the first film made through them, not with the program:
// they bring a hundred-odd further libraries along, whose loading and memory every start would
// pay for a film that most sessions never make.
#define BRIMLET_LIBAV_FUNCTIONS(F)                                                                   \
    F(av_strerror) F(av_log_set_level) F(av_dict_set) F(av_dict_free) F(av_frame_alloc)                \
    F(av_frame_free) F(av_frame_get_buffer) F(av_frame_make_writable) F(av_packet_alloc)              \
    F(av_packet_free) F(av_packet_rescale_ts) F(avcodec_find_encoder) F(avcodec_alloc_context3)        \
    F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_from_context) F(avcodec_send_frame)  \
    F(avcodec_receive_packet) F(avformat_alloc_output_context2) F(avformat_free_context)              \
    F(avformat_new_stream) F(avformat_write_header) F(av_interleaved_write_frame) F(av_write_trailer) \
    F(avio_open) F(avio_closep) F(sws_getContext) F(sws_scale) F(sws_freeContext)

// One pointer per function, typed from its declaration in the headers. The same list drives the
// lookup in libav(), so a function added there gets both its member and its loading.
struct Libav {
#define BRIMLET_LIBAV_MEMBER(name) decltype(&::name) name = nullptr;
    BRIMLET_LIBAV_FUNCTIONS(BRIMLET_LIBAV_MEMBER)
#undef BRIMLET_LIBAV_MEMBER
};

// The libraries of the versions the program was built against, or none when one of them or
// one of its functions is missing. Loaded once; they stay for the rest of the run.
const Libav* libav() {
    // The initialiser of a local static runs once, even with several threads arriving together. A
    // failure is remembered as well: libraries installed later are not noticed until the program
    // restarts.
    static const Libav* loaded = []() -> const Libav* {
        static Libav lib;
        // The names carry the major version from the headers, since structure layouts may change
        // between majors and this code reads and writes fields directly. RTLD_LOCAL keeps their
        // symbols from serving other libraries.
        void* handles[] = {
            dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL),
            dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL),
            dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL),
            dlopen("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL)};
        // A library that did not load is skipped, so its absence shows up as functions that cannot
        // be found and makes the table incomplete.
        const auto find = [&](const char* name) -> void* {
            for (void* h : handles)
                if (void* f = h ? dlsym(h, name) : nullptr) return f;
            return nullptr;
        };
        bool complete = true;
#define BRIMLET_LIBAV_FIND(name)                                                                     \
    lib.name = reinterpret_cast<decltype(lib.name)>(find(#name));                                    \
    complete = complete && lib.name;
        BRIMLET_LIBAV_FUNCTIONS(BRIMLET_LIBAV_FIND)
#undef BRIMLET_LIBAV_FIND
        return complete ? &lib : nullptr;
    }();
    return loaded;
}

std::string av_text(const Libav& av, int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, buf, sizeof buf);
    return buf;
}

// Owns all that one encoding allocates, so encode_with_libav can return at any step and leave the
// clean-up to the destructor. The stream belongs to the format context and is not freed
// separately.
struct Encoder {
    const Libav& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool file_open = false;

    ~Encoder() {
        // The free functions accept objects that were never made, whereas format is tested because
        // its pb is read. The file must be closed before the context holding pb is freed.
        av.av_packet_free(&packet);
        av.av_frame_free(&picture);
        av.sws_freeContext(scale);
        av.avcodec_free_context(&codec);
        if (format) {
            if (file_open) av.avio_closep(&format->pb);
            av.avformat_free_context(format);
        }
    }

    // Moves every packet the encoder has ready into the file.
    std::expected<void, std::string> drain(std::string_view step) {
        for (;;) {
            int r = av.avcodec_receive_packet(codec, packet);
            // Neither is an error: EAGAIN means the encoder wants another frame, EOF that it has
            // been flushed empty.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return std::unexpected(step_error_text(step, av_text(av, r)));
            // Converts from frame counts to the stream's own units: at 25 frames per second and a
            // stream base of 1/12800, time 3 becomes 1536.
            av.av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the same packet can serve the
            // next round.
            r = av.av_interleaved_write_frame(format, packet);
            if (r < 0) return std::unexpected(step_error_text(step, av_text(av, r)));
        }
    }
};

std::expected<void, std::string> encode_with_libav(Encoder& e, const fs::path& temp, uint32_t width,
                                                   uint32_t height, uint32_t fps, std::size_t count,
                                                   const FrameFn& frame, const ProgressFn& progress) {
    const Libav& av = e.av;
    const auto fail = [&av](std::string_view step, int code) {
        return std::unexpected(step_error_text(step, av_text(av, code)));
    };
    const AVCodec* h264 = av.avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264)
        return std::unexpected(
            i18n::tr("Video maken kan hier niet: er is geen H.264-encoder. Bewaar als GIF."));
    const int w = static_cast<int>(width), h = static_cast<int>(height), rate = static_cast<int>(fps);

    int r = av.avformat_alloc_output_context2(&e.format, nullptr, "mp4", temp.c_str());
    if (r < 0) return fail("bestand", r);
    e.stream = av.avformat_new_stream(e.format, nullptr);
    e.codec = av.avcodec_alloc_context3(h264);
    if (!e.stream || !e.codec) return fail("type", AVERROR(ENOMEM));
    e.codec->width = w;
    e.codec->height = h;
    // One tick is one frame, so the frame index can serve directly as its timestamp.
    e.codec->time_base = AVRational{1, rate};
    e.codec->framerate = AVRational{rate, 1};
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->bit_rate = bit_rate(width, height);
    e.codec->gop_size = rate;
    e.codec->sample_aspect_ratio = AVRational{1, 1};
    e.codec->field_order = AV_FIELD_PROGRESSIVE;
    // MP4 keeps the codec's parameter sets in the file header and not in the stream. The flag has
    // to be set before the encoder is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = av.avcodec_open2(e.codec, h264, nullptr)) < 0) return fail("H.264-encoder", r);
    // Copied after opening, because only then does the codec context hold those parameter sets.
    if ((r = av.avcodec_parameters_from_context(e.stream->codecpar, e.codec)) < 0) return fail("type", r);
    // A wish only: writing the header may choose another base, which is why drain reads the
    // stream's value for each packet.
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = AVRational{rate, 1};
    e.stream->sample_aspect_ratio = AVRational{1, 1};

    // Source and target sizes are equal; this only converts RGB to YUV.
    e.scale = av.sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                             nullptr);
    if (!e.scale) return fail("invoer", AVERROR(EINVAL));
    if ((r = av.avio_open(&e.format->pb, temp.c_str(), AVIO_FLAG_WRITE)) < 0) return fail("bestand", r);
    // From here the destructor has a file to close.
    e.file_open = true;
    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "movflags", "+faststart", 0);
    r = av.avformat_write_header(e.format, &options);
    // Freed before the result is tested, so a failing header does not leak the options left in the
    // dictionary.
    av.av_dict_free(&options);
    if (r < 0) return fail("begin", r);

    e.picture = av.av_frame_alloc();
    e.packet = av.av_packet_alloc();
    if (!e.picture || !e.packet) return fail("buffer", AVERROR(ENOMEM));
    // Format and size must be set before the buffer is requested, as they determine its planes.
    e.picture->format = AV_PIX_FMT_YUV420P;
    e.picture->width = w;
    e.picture->height = h;
    if ((r = av.av_frame_get_buffer(e.picture, 0)) < 0) return fail("buffer", r);

    const std::size_t frame_bytes = static_cast<std::size_t>(width) * height * 3;
    for (std::size_t i = 0; i < count; ++i) {
        auto rgb = frame(i);
        if (!rgb) return std::unexpected(rgb.error());
        // sws_scale trusts the stride and height it is given and would read past the end of a
        // short frame.
        if (rgb->size() < frame_bytes) return fail("buffer", AVERROR(EINVAL));
        // The encoder may still refer to the previous picture. This gives the frame a fresh buffer
        // in that case, so that the pixels of a waiting frame are not overwritten.
        if ((r = av.av_frame_make_writable(e.picture)) < 0) return fail("buffer", r);
        const uint8_t* src[1] = {rgb->data()};
        const int stride[1] = {w * 3};
        av.sws_scale(e.scale, src, stride, 0, h, e.picture->data, e.picture->linesize);
        e.picture->pts = static_cast<int64_t>(i);
        if ((r = av.avcodec_send_frame(e.codec, e.picture)) < 0) return fail("schrijven", r);
        // Emptied after each frame, since an encoder with output waiting may refuse further input.
        if (auto ok = e.drain("schrijven"); !ok) return ok;
        if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(count));
    }
    // A null frame starts the flush: the encoder hands out the frames it held back for reordering,
    // without which the end of the film would be missing.
    if ((r = av.avcodec_send_frame(e.codec, nullptr)) < 0) return fail("afronden", r);
    if (auto ok = e.drain("afronden"); !ok) return ok;
    // Writes the index; an MP4 without it cannot be played.
    if ((r = av.av_write_trailer(e.format)) < 0) return fail("afronden", r);
    // Cleared first, so the destructor does not close the file again. The close is checked because
    // buffered data may reach the disk only here, and a full disk would show up now.
    e.file_open = false;
    if ((r = av.avio_closep(&e.format->pb)) < 0) return fail("afronden", r);
    return {};
}

} // namespace

std::expected<void, std::string> write_mp4_libav(const fs::path& path, uint32_t width, uint32_t height,
                                                 uint32_t fps, std::size_t count, const FrameFn& frame,
                                                 const ProgressFn& progress) {
    if (auto ok = check_request(width, height, count); !ok) return ok;
    // Without the libraries this system cannot make the film, as without their H.264 encoder.
    const Libav* lib = libav();
    if (!lib) return std::unexpected(i18n::tr("Video maken kan hier niet: er is geen H.264-encoder. Bewaar als GIF."));
    const Libav& av = *lib;
    // The libraries take int, so the limits are tested before the casts; width has the tighter one
    // because a row is width * 3 bytes, 5760 for 1920 pixels.
    if (fps == 0 || width == 0 || height == 0 || width > INT32_MAX / 3 || height > INT32_MAX ||
        fps > INT32_MAX)
        return std::unexpected(step_error_text("type", av_text(av, AVERROR(EINVAL))));
    // The libraries would otherwise print the encoder's notes on the program's error output.
    av.av_log_set_level(AV_LOG_ERROR);
    const fs::path temp = temporary_beside(path);
    std::expected<void, std::string> result;
    {
        // The inner scope destroys the encoder, and with it closes the file, before the temporary
        // file is removed or renamed.
        Encoder e{av};
        result = encode_with_libav(e, temp, width, height, fps, count, frame, progress);
    }
    if (!result) {
        remove_quietly(temp);
        return result;
    }
    return move_into_place(temp, path);
}

} // namespace video
