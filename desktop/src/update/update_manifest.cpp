// The update check: the manifest of the trusted hosts, fetched small and validated whole.
#include <string>

#include "build_info.h"
#include "net.h"
#include "update.h"

namespace update {

namespace {

// Takes lower-case digits only, so a digest has to pass through ascii_lower first; one written as
// "AB…" would be refused as it stands.
bool is_hex64(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Changes A to Z alone, whatever the locale: 'F' (70) becomes 'f' (102), and bytes above 127 stay
// as they are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// A control character or a blank in a URL would end a request line early or start a header of
// its own; no package URL holds one.
bool has_control_or_blank(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return true;
    return false;
}

// The package URL of the manifest: absolute as given, else on the host that served it.
std::optional<std::string> resolve_url(std::string_view url, std::string_view manifest_url) {
    if (has_control_or_blank(url)) return std::nullopt;
    std::string resolved;
    if (url.starts_with("https://") || url.find("://") != std::string_view::npos) {
        resolved = std::string(url);
    } else {
        const auto host = trusted_host(manifest_url);
        if (!host) return std::nullopt;
        if (url.starts_with("/")) {
            resolved = "https://" + std::string(*host) + "/" + std::string(url.substr(1));
        } else {
            const std::size_t slash = manifest_url.rfind('/');
            if (slash == std::string_view::npos) return std::nullopt;
            // Relative to the folder of the manifest: "b.zip" beside ".../app/m.json" becomes
            // ".../app/b.zip".
            resolved = std::string(manifest_url.substr(0, slash + 1)) + std::string(url);
        }
    }
    // Checked on the finished URL, so the absolute and both joined forms pass the same gate. Two
    // dots in a row refuse it wherever they stand, even inside a file name.
    if (!trusted_host(resolved) || resolved.find("..") != std::string::npos) return std::nullopt;
    return resolved;
}

} // namespace

// Strictly greater: a server offering the running version code is no update.
bool is_newer(const UpdateManifest& manifest) {
    return manifest.version_code > build_info::VERSION_CODE;
}

std::string version_label(const UpdateManifest& manifest) {
    return manifest.version_name.empty() ? std::to_string(manifest.version_code) : manifest.version_name;
}

std::optional<std::string> fetch_bytes(std::string_view url) {
    if (!trusted_host(url)) return std::nullopt;
    net::Agent agent(FETCH_TIMEOUT, MANIFEST_LIMIT);
    net::Request request;
    request.url = std::string(url);
    request.connect_timeout = CONNECT_TIMEOUT;
    net::Exchange ex = agent.send(std::move(request));
    // Every failure gives the same empty result. A 200 whose body did not arrive whole counts as
    // one too, so the parser never sees a cut-off manifest.
    if (ex.error != net::Exchange::Error::None || ex.status != 200 || !ex.body_complete) return std::nullopt;
    return std::move(ex.body);
}

// url, sha256 and versionCode are required, and a missing or malformed one refuses the whole
// manifest. The other fields are optional: one of the wrong type is passed over and keeps its
// default.
std::optional<UpdateManifest> parse_manifest(std::string_view body, std::string_view manifest_url) {
    const auto parsed = net::parse_json(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const net::Json& j = *parsed;
    UpdateManifest m;

    const auto url = j.find("url");
    if (url == j.end() || !url->is_string()) return std::nullopt;
    auto resolved = resolve_url(url->get_ref<const std::string&>(), manifest_url);
    if (!resolved) return std::nullopt;
    m.url = std::move(*resolved);

    const auto sha = j.find("sha256");
    if (sha == j.end() || !sha->is_string()) return std::nullopt;
    m.sha256 = ascii_lower(sha->get_ref<const std::string&>());
    if (!is_hex64(m.sha256)) return std::nullopt;

    // A whole number without sign or fraction: 14.0 and "14" do not count.
    const auto code = j.find("versionCode");
    if (code == j.end() || !code->is_number_integer()) return std::nullopt;
    // Both branches enforce 1 to 4294967295 before the cast, so 4294967296 is refused instead of
    // wrapping to 0.
    if (code->is_number_unsigned()) {
        const auto v = code->get<std::uint64_t>();
        if (v < 1 || v > 4294967295u) return std::nullopt;
        m.version_code = static_cast<std::uint32_t>(v);
    } else {
        const auto v = code->get<std::int64_t>();
        if (v < 1 || v > 4294967295) return std::nullopt;
        m.version_code = static_cast<std::uint32_t>(v);
    }

    if (const auto name = j.find("versionName"); name != j.end() && name->is_string())
        m.version_name = name->get<std::string>();
    if (const auto notes = j.find("notes"); notes != j.end() && notes->is_string())
        m.notes = notes->get<std::string>();
    if (const auto size = j.find("size"); size != j.end() && size->is_number_integer()) {
        // A negative size is ignored without refusing the manifest.
        if (size->is_number_unsigned()) m.size = size->get<std::uint64_t>();
        else if (size->get<std::int64_t>() >= 0) m.size = static_cast<std::uint64_t>(size->get<std::int64_t>());
    }
    if (const auto exe = j.find("exeSha256"); exe != j.end() && exe->is_string()) {
        std::string lower = ascii_lower(exe->get_ref<const std::string&>());
        if (is_hex64(lower)) m.exe_sha256 = std::move(lower);
    }
    return m;
}

// The hosts are tried in their listed order and the first manifest that both arrives and parses
// wins. A malformed one moves on to the next host just as an unreachable host does; versions are
// not compared between hosts.
std::optional<UpdateManifest> check_manifest(std::string_view file) {
    for (std::string_view host : build_info::TRUSTED_HOSTS) {
        const std::string manifest_url = "https://" + std::string(host) + "/app/" + std::string(file);
        const auto body = fetch_bytes(manifest_url);
        if (!body) continue;
        if (auto manifest = parse_manifest(*body, manifest_url)) return manifest;
    }
    return std::nullopt;
}

} // namespace update
