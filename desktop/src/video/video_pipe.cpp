// The encoder program fed through a pipe, frame by frame.
#include <fcntl.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <thread>

#include "files.h"
#include "video.h"
#include "video_internal.h"

namespace video {

std::expected<std::unique_ptr<PipeEncoder>, std::string>
PipeEncoder::start(const std::string& program, const std::vector<std::string>& args) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(files::system_text(errno));
    // A raw frame is megabytes: through the default 64 KiB every frame would pass in over a
    // hundred turns between writer and reader. The largest pipe any user may have takes it in
    // a few; without it the pipe keeps its size.
    int most = 0;
    if (std::ifstream("/proc/sys/fs/pipe-max-size") >> most; most > 0) ::fcntl(in[1], F_SETPIPE_SZ, most);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    pid_t pid = 0;
    const int spawned = detail::spawn_child(program, args, actions, true, pid);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (spawned != 0) {
        ::close(in[1]);
        return std::unexpected(files::system_text(spawned));
    }
    std::unique_ptr<PipeEncoder> e(new PipeEncoder);
    e->input_ = in[1];
    e->pid_ = pid;
    return e;
}

PipeEncoder::~PipeEncoder() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        // Not waited for here; a small thread collects the child when it has written its end.
        std::thread([pid = pid_] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

int PipeEncoder::write(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> one[] = {bytes};
    return write(std::span<const std::span<const uint8_t>>(one));
}

int PipeEncoder::write(std::span<const std::span<const uint8_t>> parts) {
    if (input_ < 0) return EBADF;
    detail::SigpipeBlock block;
    std::vector<iovec> pending;
    pending.reserve(std::min<std::size_t>(parts.size(), IOV_MAX));
    std::size_t next = 0;
    while (next < parts.size()) {
        pending.clear();
        for (; next < parts.size() && pending.size() < IOV_MAX; ++next)
            if (!parts[next].empty())
                pending.push_back({const_cast<uint8_t*>(parts[next].data()), parts[next].size()});
        std::size_t first = 0;
        while (first < pending.size()) {
            const ssize_t w =
                ::writev(input_, pending.data() + first, static_cast<int>(pending.size() - first));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            // A partial write goes on where it stopped, inside a part if need be.
            auto left = static_cast<std::size_t>(w);
            while (first < pending.size() && left >= pending[first].iov_len)
                left -= pending[first++].iov_len;
            if (left > 0) {
                pending[first].iov_base = static_cast<uint8_t*>(pending[first].iov_base) + left;
                pending[first].iov_len -= left;
            }
        }
    }
    return 0;
}

std::expected<int, std::string> PipeEncoder::finish() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) return std::unexpected(files::system_text(ECHILD));
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const int err = errno;
    pid_ = -1;
    if (waited < 0) return std::unexpected(files::system_text(err));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace video
