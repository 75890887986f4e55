#pragma once
// The teacher's voice: texts are sent to the web service ("ai/tts"), which answers with an Ogg
// Opus recording; the recording is decoded, its silence cut, its tempo set to the chosen speed
// and played on the sound channel "stem". One thread "stem", started by the first text, serves
// every text in order; callers only choose the voice and hand texts over.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

inline constexpr std::string_view CHANNEL = "stem";
inline constexpr std::uint32_t RATE = 48000;
inline constexpr std::string_view TTS_PATH = "ai/tts";
// The time-out the web call for a recording should use.
inline constexpr int TTS_TIMEOUT_SECONDS = 15;
// At most this many characters of a text are sent.
inline constexpr std::size_t TTS_MAX_CHARS = 600;
// The cache folder keeps at most this many bytes; the least recently spoken go first.
inline constexpr std::uintmax_t CACHE_LIMIT = 64u << 20;
// A recording never decodes to more than ten minutes of sound.
inline constexpr std::size_t MAX_DECODED_SAMPLES = 10u * 60u * RATE;

// ---- Speaking

// What fetches a recording: the path under the web API and the JSON body; the reply's bytes
// (a successful audio reply of at most 4 MiB) or an error text. Until one is set, only texts
// already in the cache are spoken.
using Fetcher =
    std::function<std::expected<std::vector<std::uint8_t>, std::string>(std::string_view path, std::string_view json)>;
void set_fetcher(Fetcher fetcher);

// "vrouw" chooses the woman's voice; any other name the man's. Texts waiting take it too.
void set_voice(std::string_view name);
// Queues the text (surrounding white space and all) at the speed: 0 "Rustig", 1 "Normaal",
// anything else "Snel". Without `queue`, what is waiting is dropped and what plays stops first.
// False, and nothing sent, for a text that is blank.
bool say(std::string_view text, std::uint8_t speed, bool queue);
// Whether every text handed to `say` has been spoken, dropped or overtaken and nothing plays
// on the speech channel.
bool idle();
// The tempo factor of a speed: 1.0, 1.06, 1.14.
float tempo_factor(std::uint8_t speed);

// ---- The cache

// "stem" in the program's data folder.
std::filesystem::path speech_cache_dir();
// The product name as the service is to pronounce it: "brimlet", "Brimlet" and "BRIMLET"
// become "Brim-let"; other spellings stay.
std::string respell(std::string_view text);
// The cache file's name for a voice and a respelled text: the first 16 hex digits of the
// SHA-256 of "voice|text", and ".ogg".
std::string cache_file_name(std::string_view voice_name, std::string_view respelled);
// The request: "text" (its first 600 characters) and "voice". The fetcher adds what names the
// installation, and only once the user agreed to the AI features.
std::string request_body(std::string_view respelled, std::string_view voice_name);
// Writes the recording under a temporary name and moves it into place; then removes the least
// recently used recordings until the folder holds at most `limit` bytes (the new one stays).
void store_recording(const std::filesystem::path& dir, const std::string& name, std::span<const std::uint8_t> bytes,
                     std::uintmax_t limit = CACHE_LIMIT);
// The recording in the cache, or none; a hit counts as a use.
std::optional<std::vector<std::uint8_t>> cached_recording(const std::filesystem::path& file);

// ---- The sound

// The samples (48 kHz mono) of an Ogg Opus recording, or none when it is not one.
std::optional<std::vector<std::int16_t>> decode_ogg_opus(std::span<const std::uint8_t> bytes);
// Keeps 10 ms before the first and about 33 ms after the last sample louder than 400.
std::vector<std::int16_t> trim_silence(std::vector<std::int16_t> samples);
// Plays faster (factor above 1) or slower at the same pitch (overlap-add of similar waveforms).
std::vector<std::int16_t> change_tempo(std::vector<std::int16_t> samples, float factor);

} // namespace voice
