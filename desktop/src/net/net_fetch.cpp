// Pictures from links the user typed, and links opened in the browser.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "image.h"
#include "logger.h"
#include "net.h"

extern char** environ;

namespace net {

std::expected<RgbaImage, std::string> fetch_image(std::string_view link) {
    if (!link.starts_with("https://") && !link.starts_with("http://")) return std::unexpected(std::string(NOT_A_LINK));
    Agent agent(std::chrono::seconds(25), IMAGE_LIMIT, RedirectRule::AnyWeb);
    Request request;
    request.url = std::string(link);
    const Exchange ex = agent.send(std::move(request));
    if (ex.error != Exchange::Error::None || ex.status < 200 || ex.status > 299)
        return std::unexpected(std::string(FETCH_FAILED));
    if (!ex.body_complete) return std::unexpected(std::string(FETCH_TOO_BIG));
    auto decoded = image::decode_image(
        std::span(reinterpret_cast<const std::uint8_t*>(ex.body.data()), ex.body.size()));
    if (!decoded) return std::unexpected(std::string(NOT_AN_IMAGE));
    return std::move(*decoded);
}

void open_url(std::string_view url) {
    // Only web pages: a link is never a file or a program on this computer.
    if (!url.starts_with("https://")) {
        logger::warn(TARGET, "link openen mislukt: geen https-link");
        return;
    }
    const std::string program = "xdg-open";
    const std::string target(url);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        logger::warn(TARGET, std::string("link openen mislukt: ") + std::strerror(rc));
        return;
    }
    // Not waited for by the caller; a small thread collects the child when it ends.
    std::thread([pid] {
        pthread_setname_np(pthread_self(), "xdg-open");
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace net
