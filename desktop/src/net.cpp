// The thread name of the background jobs.
#include "net.h"

#include <pthread.h>

#include "logger.h"
#include "sys.h"

namespace net {

// Linux allows 15 characters plus the closing zero for a thread name; a longer one is refused and
// the thread keeps its old name.
void name_job_thread() {
    pthread_setname_np(pthread_self(), "dabo-net");
}

bool openable_url(std::string_view address) {
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size() || !address.starts_with(scheme)) return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

void open_url(std::string_view address) {
    if (!openable_url(address)) {
        logger::warn("Dabo::net", "adres niet geopend: geen https-adres");
        return;
    }
    if (auto started = sys::start_program("xdg-open", {std::string(address)}); !started)
        logger::warn("Dabo::net", "browser openen mislukt: " + started.error());
}

} // namespace net
