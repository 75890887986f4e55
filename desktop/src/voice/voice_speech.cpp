// The speech thread "stem", its command channel, and the cache of recordings.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "audio.h"
#include "logging.h"
#include "update.h"
#include "utf8.h"
#include "voice.h"

namespace voice {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view TARGET = "Dabo::voice";
// A cached recording larger than any reply the service may send is not one of ours.
constexpr std::uintmax_t MAX_RECORDING = 4u << 20;

// A Flush uses nothing but its kind; the other fields belong to a Say.
struct Command {
    enum Kind : std::uint8_t { Say, Flush } kind = Say;
    std::string text;
    float factor = 1.0f;
    // The number of flushes sent before this text: a text overtaken by a flush is never played,
    // not even when its recording was being fetched while the flush came.
    std::uint64_t flushes = 0;
};

// Commands sent and not yet done with by the speech thread: a text counts until it was spoken
// (its sound started) or dropped.
std::atomic<std::uint64_t> g_unfinished{0};

// Carries commands from the callers of `say` to the speech thread in the order sent. Both sides
// hold it by shared pointer.
struct Channel {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Command> commands;
    void send(Command c) {
        // Counted before the command is visible; otherwise the speech thread could finish it and
        // subtract first, wrapping the unsigned count.
        g_unfinished.fetch_add(1);
        {
            std::lock_guard guard(lock);
            commands.push_back(std::move(c));
        }
        ready.notify_one();
    }
    Command wait() {
        std::unique_lock guard(lock);
        // The condition also covers a command sent before the wait began and a wake-up without
        // cause.
        ready.wait(guard, [&] { return !commands.empty(); });
        Command c = std::move(commands.front());
        commands.pop_front();
        return c;
    }
    // For when texts are already pending and the thread must not block.
    std::optional<Command> try_take() {
        std::lock_guard guard(lock);
        if (commands.empty()) return std::nullopt;
        Command c = std::move(commands.front());
        commands.pop_front();
        return c;
    }
};

std::atomic<bool> g_woman{false};
// Raised by `say` for a text that is not queued; `speak` compares it with the number the text
// carries.
std::atomic<std::uint64_t> g_flushes{0};

std::mutex& sender_lock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Channel>& sender() {
    static std::shared_ptr<Channel> s;
    return s;
}

std::mutex& fetcher_lock() {
    static std::mutex m;
    return m;
}
Fetcher& fetcher_slot() {
    static Fetcher f;
    return f;
}

// An empty text is blank; one with invalid UTF-8 is not, so it is still spoken.
bool blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        if (!d.valid || !utf8::is_white_space(d.cp)) return false;
        i += d.size;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> fetch(const std::string& respelled, const std::string& voice_name) {
    Fetcher f;
    {
        // The fetcher is copied under the lock and called outside it, so a slow web call does not
        // hold up `set_fetcher`.
        std::lock_guard guard(fetcher_lock());
        f = fetcher_slot();
    }
    if (!f) return std::nullopt;
    auto reply = f(TTS_PATH, request_body(respelled, voice_name));
    if (!reply) {
        logging::info(TARGET, "stem: geen opname: " + reply.error());
        return std::nullopt;
    }
    return std::move(*reply);
}

// Runs on the speech thread and takes one text from cache or service to sound. Any failure ends in
// silence for that text, and the caller lowers the count either way.
void speak(const Command& say) {
    // Read when the text's turn comes, not when it was queued. The name is part of the cache key,
    // so the two voices do not share recordings.
    const std::string voice_name = g_woman.load(std::memory_order_relaxed) ? "vrouw" : "man";
    const fs::path dir = speech_cache_dir();
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    const std::string respelled = respell(say.text);
    const std::string name = cache_file_name(voice_name, respelled);
    std::optional<std::vector<std::uint8_t>> recording = cached_recording(dir / name);
    const bool fresh = !recording;
    if (fresh) recording = fetch(respelled, voice_name);
    if (!recording) return;
    auto samples = decode_ogg_opus(*recording);
    if (!samples) {
        // Only recordings that decode are kept, so the next time the text is fetched again.
        if (!fresh) fs::remove(dir / name, ignored);
        logging::info(TARGET, "stem: de opname is geen Ogg Opus");
        return;
    }
    // Stored before the flush check, so a text overtaken during its fetch is in the cache the next
    // time.
    if (fresh) store_recording(dir, name, *recording);
    std::vector<std::int16_t> sound = change_tempo(trim_silence(std::move(*samples)), say.factor);
    // A text sent at count 3 is dropped here if a flush has raised the count to 4 during the fetch
    // or decoding.
    if (say.flushes != g_flushes.load()) return;
    audio::play_pcm(CHANNEL, RATE, std::move(sound));
    // The text still counts as unfinished during this pause, so `idle` stays false until after it.
    std::this_thread::sleep_for(80ms);
}

// Empties the channel into `pending` before speaking anything, so a Flush already sent drops the
// texts ahead of it.
void tts_thread(std::shared_ptr<Channel> channel) {
    pthread_setname_np(pthread_self(), "stem");
    std::deque<Command> pending;
    for (;;) {
        std::optional<Command> c = pending.empty() ? std::optional<Command>(channel->wait()) : channel->try_take();
        if (c) {
            if (c->kind == Command::Flush) {
                audio::stop(CHANNEL);
                // The dropped texts plus the Flush itself: with two pending, 3 is subtracted.
                g_unfinished.fetch_sub(pending.size() + 1);
                pending.clear();
            } else {
                pending.push_back(std::move(*c));
            }
            continue;
        }
        // Polls instead of blocking until the sound ends, so a Flush is noticed within about 40
        // ms.
        if (audio::is_playing(CHANNEL)) {
            std::this_thread::sleep_for(40ms);
            continue;
        }
        const Command next = std::move(pending.front());
        pending.pop_front();
        speak(next);
        g_unfinished.fetch_sub(1);
    }
}

} // namespace

void set_fetcher(Fetcher f) {
    std::lock_guard guard(fetcher_lock());
    fetcher_slot() = std::move(f);
}

void set_voice(std::string_view name) {
    // Relaxed order is enough, as no other data is published through this flag.
    g_woman.store(name == "vrouw", std::memory_order_relaxed);
}

float tempo_factor(std::uint8_t speed) {
    return speed == 0 ? 1.0f : speed == 1 ? 1.06f : 1.14f;
}

bool say(std::string_view text, std::uint8_t speed, bool queue) {
    if (blank(text)) return false;
    std::shared_ptr<Channel> channel;
    {
        // Held through the check and the start, so two first callers cannot start two threads.
        std::lock_guard guard(sender_lock());
        if (!sender()) {
            auto fresh = std::make_shared<Channel>();
            try {
                std::thread(tts_thread, fresh).detach();
            } catch (const std::system_error& e) {
                // The commands then wait in the channel.
                logging::warn(TARGET, std::string("stem: de spraakdraad start niet: ") + e.what());
            }
            sender() = fresh;
        }
        channel = sender();
    }
    if (!queue) {
        // Raised before the stop: the other way round, a recording could pass the check in `speak`
        // between the two and play on.
        g_flushes.fetch_add(1);
        // Silent at once, even while the speech thread still waits for a recording.
        audio::stop(CHANNEL);
        // Still needed after the stop above: it clears `pending`, which belongs to the speech
        // thread, and stops a sound that passed its check just before the count rose.
        channel->send({Command::Flush, {}, 1.0f, 0});
    }
    channel->send({Command::Say, std::string(text), tempo_factor(speed), g_flushes.load()});
    return true;
}

bool idle() {
    // Both parts are needed: the count drops soon after a sound starts, while it may still be
    // playing.
    return g_unfinished.load() == 0 && !audio::is_playing(CHANNEL);
}

fs::path speech_cache_dir() {
    return update::app_data_dir() / "stem";
}

std::string respell(std::string_view text) {
    std::string t(text);
    for (const std::string_view form : {"brimlet", "Brimlet", "BRIMLET"}) {
        // Resumes after the 8 characters just put in. Longer words change too: "brimlets" becomes
        // "Brim-lets".
        for (std::size_t at = t.find(form); at != std::string::npos; at = t.find(form, at + 8))
            t.replace(at, form.size(), "Brim-let");
    }
    return t;
}

std::string cache_file_name(std::string_view voice_name, std::string_view respelled) {
    // "man|Dag" and "vrouw|Dag" give different files. The whole text is hashed, also what lies
    // beyond the 600 characters sent.
    std::string key(voice_name);
    key += '|';
    key += respelled;
    return update::sha256_hex(key).substr(0, 16) + ".ogg";
}

std::string request_body(std::string_view respelled, std::string_view voice_name) {
    nlohmann::json body = nlohmann::json::object();
    body["text"] = utf8::first_chars(respelled, TTS_MAX_CHARS);
    body["voice"] = std::string(voice_name);
    // Invalid UTF-8, which `blank` lets through, is replaced here; the default handler would
    // throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An empty file gives an empty recording, which then fails to decode, and `speak` removes it.
std::optional<std::vector<std::uint8_t>> cached_recording(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > MAX_RECORDING) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
    // The least recently spoken recordings leave the cache first.
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
    return bytes;
}

void store_recording(const fs::path& dir, const std::string& name, std::span<const std::uint8_t> bytes,
                     std::uintmax_t limit) {
    static std::atomic<std::uint64_t> counter{0};
    const fs::path target = dir / name;
    // Process number and counter keep writers apart. The name no longer ends in ".ogg", so the
    // clean-up below passes over unfinished files, and being in the same folder makes the move a
    // plain rename.
    const fs::path temp = dir / (name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that an error while flushing the last bytes is seen too.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            logging::info(TARGET, "stem: opname bewaren mislukt: " + temp.string());
            return;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return;
    }
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".ogg") continue;
        const std::uintmax_t size = it->file_size(ec);
        const fs::file_time_type used = it->last_write_time(ec);
        if (ec) continue;
        entries.push_back({it->path(), used, size});
        total += size;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // Oldest use first: at 66 MiB with a limit of 64, removing files of 1 and 2 MiB leaves 63 and
    // ends the loop. The new file stays even when it exceeds the limit alone.
    for (const Entry& e : entries) {
        if (total <= limit) break;
        if (e.path == target) continue;
        // The size is subtracted only when the file was really removed.
        if (fs::remove(e.path, ec)) total -= e.size;
    }
}

} // namespace voice
