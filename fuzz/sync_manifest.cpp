// A drawing's manifest as the sync server hands it back: what the reader accepts has content
// hashes of 64 lower-case hex digits, relative names without "." or ".." parts, and comes
// back the same through its own writer.
#include <cstdlib>
#include <cstdio>

#include "promise.h"
#include "sync.h"

namespace {

bool plain_relative(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    while (true) {
        const auto slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != part.npos ||
            part.find('\0') != part.npos)
            return false;
        if (slash == name.npos) return true;
        name.remove_prefix(slash + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto j = nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (j.is_discarded()) return 0;
    const auto m = sync_::DocManifest::from_json(j);
    if (!m) return 0;
    if (!m->files.contains("document.json")) fail("no document.json");
    for (const auto& [name, entry] : m->files) {
        if (!lower_hex64(entry.hash)) fail("hash is not 64 lower-case hex digits");
        if (!plain_relative(name)) fail("name with an empty, \".\" or \"..\" part");
    }
    const auto again = sync_::DocManifest::from_json(m->to_json());
    if (!again || *again != *m) fail("manifest does not come back the same through to_json");
    return 0;
}
