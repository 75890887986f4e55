// The status record that a device job shares with the window showing it: every access is one
// short critical section.
#include "sync.h"

#include "i18n.h"

namespace sync_ {

namespace fs = std::filesystem;

void TransferState::set_text(std::string value) {
    std::lock_guard guard(lock);
    text = std::move(value);
}

// Text and flag change under one lock, so view() can't show a finished job with its earlier text.
void TransferState::fail(std::string value) {
    std::lock_guard guard(lock);
    text = std::move(value);
    finished = true;
}

// Hands the path over once: the exchange leaves nothing behind, so a second call gets nullopt
// until a new path is set.
std::optional<fs::path> TransferState::take_opened() {
    std::lock_guard guard(lock);
    return std::exchange(opened, std::nullopt);
}

void TransferState::set_qr(std::string value) {
    std::lock_guard guard(lock);
    qr = std::move(value);
}

void TransferState::set_received(TransferManifest manifest) {
    std::lock_guard guard(lock);
    received = std::move(manifest);
}

std::optional<TransferManifest> TransferState::take_received() {
    std::lock_guard guard(lock);
    return std::exchange(received, std::nullopt);
}

// Success and failure both end the job; on failure the error string itself becomes the text shown.
void TransferState::finish_receive(const std::expected<std::vector<fs::path>, std::string>& result) {
    std::lock_guard guard(lock);
    text = result ? received_text(result->size()) : result.error();
    finished = true;
}

bool TransferState::is_finished() const {
    std::lock_guard guard(lock);
    return finished;
}

std::string received_text(std::size_t count) {
    // The count is passed twice: first to choose singular or plural, then to fill %1$s.
    return i18n::trn(count, "✓ %1$s tekening staat nu in je galerij.", "✓ %1$s tekeningen staan nu in je galerij.",
                     count);
}

// Copies all the fields under one lock, so they belong to the same moment.
TransferState::View TransferState::view() const {
    std::lock_guard guard(lock);
    return View{text, code, qr, pair, device, finished};
}

} // namespace sync_
