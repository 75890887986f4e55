// The package URL of an update manifest, every other field sound: what the reader takes is an
// HTTPS URL on a trusted host without "..", a control character or a blank, which would end
// the request line early or start a header of its own.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "promise.h"
#include "update.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const nlohmann::json body{{"url", url}, {"sha256", std::string(64, 'a')}, {"versionCode", 14}};
    const auto m = update::parse_manifest(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                          "https://api.brimlet.example/app/linux.json");
    if (!m) return 0;
    for (const char c : m->url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) fail("control character or blank in the URL");
    if (!update::trusted_host(m->url)) fail("package not on a trusted host");
    if (!m->url.starts_with("https://")) fail("package not over https");
    if (m->url.find("..") != std::string::npos) fail("\"..\" in the URL");
    return 0;
}
