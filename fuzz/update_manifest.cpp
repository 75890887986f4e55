// The update manifest from the update server: what the reader accepts names a package on a
// trusted host over HTTPS, with hashes of 64 lower-case hex digits and a version code from 1.
#include <cstdio>
#include <cstdlib>

#include "promise.h"
#include "update.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto m = update::parse_manifest(body, "https://api.brimlet.example/update/linux.json");
    if (!m) return 0;
    if (!lower_hex64(m->sha256)) fail("package hash");
    if (!m->exe_sha256.empty() && !lower_hex64(m->exe_sha256)) fail("program hash");
    if (m->version_code < 1) fail("version code");
    if (!update::trusted_host(m->url)) fail("package not on a trusted host");
    if (!m->url.starts_with("https://")) fail("package not over https");
    for (const char c : m->url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) fail("control character or blank in the URL");
    return 0;
}
