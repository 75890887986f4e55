// Pictures from links the user typed, and links opened in the browser.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "image.h"
#include "logger.h"
#include "sys.h"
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
    // Only web pages: a link is never a file or a program on this computer, and a blank or a
    // control character could make the browser read it as more than one argument.
    constexpr std::string_view scheme = "https://";
    bool plain = url.size() > scheme.size() && url.starts_with(scheme);
    for (const char c : url)
        plain = plain && static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
    if (!plain) {
        logger::warn(TARGET, "link openen mislukt: geen https-link");
        return;
    }
    if (auto started = sys::start_program("xdg-open", {std::string(url)}); !started)
        logger::warn(TARGET, "link openen mislukt: " + started.error());
}

} // namespace net
