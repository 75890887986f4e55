// The status record that a device job shares with the window showing it: every access is one
// short critical section.
#include "sync.h"

namespace sync_ {

namespace fs = std::filesystem;

void TransferState::set_text(std::string value) {
    std::lock_guard guard(lock);
    text = std::move(value);
}

void TransferState::fail(std::string value) {
    std::lock_guard guard(lock);
    text = std::move(value);
    finished = true;
}

std::optional<fs::path> TransferState::take_opened() {
    std::lock_guard guard(lock);
    return std::exchange(opened, std::nullopt);
}

TransferState::View TransferState::view() const {
    std::lock_guard guard(lock);
    return View{text, code, qr, pair, device, finished};
}

} // namespace sync_
