#include "store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "files.h"
#include "jsonread.h"
#include "logger.h"
#include "update.h"

namespace store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "Dabo::store";
// Objects and arrays inside one another, the file's own object included.
constexpr int MAX_DEPTH = 64;

struct Cache {
    std::mutex lock;
    std::optional<Json> object; // empty until loaded
    fs::path folder;
    bool in_memory = false; // no file behind the values
};

Cache& cache() {
    static Cache c;
    return c;
}

// Moves a file that is not a preferences object aside, so that the next write does not
// destroy whatever the user had.
void keep_damaged(const fs::path& folder) {
    std::error_code ec;
    fs::rename(folder / FILE_NAME, folder / DAMAGED_FILE_NAME, ec);
    if (ec) {
        logger::warn(TARGET, "beschadigde voorkeuren niet bewaard: " + ec.message());
    } else {
        logger::warn(TARGET,
                     std::string("voorkeuren beschadigd, bewaard als ") + std::string(DAMAGED_FILE_NAME));
    }
}

// The object the file holds; none when there is no file or it is no preferences object, and
// then `damaged` tells whether a file was there that could not be used.
std::optional<Json> read_stored(const fs::path& folder, bool& damaged) {
    bool unreadable = false;
    const auto text = files::read_existing(folder / FILE_NAME, unreadable);
    if (text) {
        // Nothing stored here nests anywhere near this deep, and writing the file back recurses
        // once per level: a deeper file is damaged, its deep parts are not even kept in memory.
        Json parsed = jsonread::parse_nested(*text, MAX_DEPTH);
        if (parsed.is_object()) return parsed;
    }
    damaged = text || unreadable;
    return std::nullopt;
}

Json& loaded(Cache& c) {
    if (c.object) return *c.object;
    c.folder = update::app_data_read_dir();
    bool damaged = false;
    auto stored = read_stored(c.folder, damaged);
    if (damaged) keep_damaged(c.folder);
    c.object = stored ? std::move(*stored) : Json::object();
    return *c.object;
}

std::optional<int> level_value() {
    const Json v = get("niveau");
    std::uint64_t n;
    if (v.is_number_unsigned()) {
        n = v.get<std::uint64_t>();
    } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
        n = static_cast<std::uint64_t>(v.get<std::int64_t>());
    } else {
        return std::nullopt;
    }
    return n > 4 ? 4 : static_cast<int>(n);
}

} // namespace

Json get(std::string_view key) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const Json& object = loaded(c);
    auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

void set(std::string_view key, Json value) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    Json& object = loaded(c);
    object[std::string(key)] = std::move(value);
    if (c.in_memory) return;
    // Reading made no folder: the first write does.
    c.folder = update::app_data_dir();
    const std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (auto written = files::replace(c.folder / FILE_NAME, text); !written) {
        logger::warn(TARGET, "voorkeuren bewaren mislukt: " + files::system_text(written.error().error));
    }
}

std::uint64_t get_u64(std::string_view key, std::uint64_t fallback) {
    const Json v = get(key);
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u >= (std::uint64_t{1} << 63) ? fallback : u;
    }
    if (v.is_number_integer()) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return fallback;
}

std::string get_string(std::string_view key) {
    const Json v = get(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool get_bool(std::string_view key) {
    const Json v = get(key);
    return v.is_boolean() && v.get<bool>();
}

int level() {
    return level_value().value_or(-1);
}

std::string_view level_name() {
    static constexpr std::string_view NAMES[] = {"Basis", "Gemiddeld", "Pro", "Expert", "Spelen"};
    return NAMES[level_value().value_or(2)];
}

int level_or_default() {
    const int n = level_value().value_or(2);
    return n >= 4 ? 0 : n;
}

void keep_in_memory(Json start) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.object = start.is_object() ? std::move(start) : Json::object();
    c.in_memory = true;
}

void keep_stored_in_memory() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    if (!c.object) {
        c.folder = update::app_data_read_dir();
        bool damaged = false;
        auto stored = read_stored(c.folder, damaged);
        c.object = stored ? std::move(*stored) : Json::object();
    }
    c.in_memory = true;
}

void reset_for_test() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.object.reset();
    c.in_memory = false;
}

} // namespace store
