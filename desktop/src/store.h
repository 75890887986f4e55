#pragma once
// The preferences: named JSON values in "dabo-voorkeuren.json" in the data folder, read once
// and rewritten whole on every change (unless kept in memory only). Process-wide and safe to
// use from any thread.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace store {

using Json = nlohmann::json;

inline constexpr std::string_view FILE_NAME = "dabo-voorkeuren.json";
// Where a file that could not be read as preferences is kept instead of being overwritten.
inline constexpr std::string_view DAMAGED_FILE_NAME = "dabo-voorkeuren-beschadigd.json";

// A copy of the value under `key`, or null when there is none.
Json get(std::string_view key);
// Stores the value and rewrites the file; a failed write is logged and the value stays set
// for this run.
void set(std::string_view key, Json value);

// The stored integer as its 64-bit pattern (negative values included); `fallback` for
// anything else, floating-point numbers and integers of 2^63 or more among them.
std::uint64_t get_u64(std::string_view key, std::uint64_t fallback);
// The stored text, or the empty text.
std::string get_string(std::string_view key);
// The stored boolean, or false.
bool get_bool(std::string_view key);

// The UI level ("niveau"): 0 to 4 (larger stored values count as 4), or -1 when none was chosen.
int level();
// The Dutch name of the UI level; "Pro" when none was chosen. Callers translate it.
std::string_view level_name();
// The level for uses that know only the four teaching levels: none chosen gives 2, "Spelen"
// (4) gives 0.
int level_or_default();

// From now on this process keeps its preferences in memory only, starting from `start` (an
// object): the file is neither read nor written again, so a run of its own, such as a demo
// recording, neither sees nor changes what the user stored.
void keep_in_memory(Json start);
// The same, starting from what the file holds now: a run of its own sees the user's values and
// changes none of them. A damaged file counts as empty and stays where it is.
void keep_stored_in_memory();

// Forgets the loaded preferences so that the next call reads the file again (tests only).
void reset_for_test();

} // namespace store
