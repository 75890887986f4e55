// Speech: decoding recordings made by opus-tools, checked against opusdec; silence and tempo;
// the cache; and the speech thread end to end with a fetcher that serves those recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <nlohmann/json.hpp>

#include "audio/fake_output.h"
#include "fake_system.h"
#include "store.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "update.h"
#include "voice.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    const std::string s = read_file(p);
    return {s.begin(), s.end()};
}

// A recording made as the service would send one: a sox tone, encoded by opusenc.
fs::path make_recording(const fs::path& dir, const std::string& name, const std::vector<std::string>& synth) {
    const fs::path wav = dir / (name + ".wav"), ogg = dir / (name + ".opus");
    std::vector<std::string> args{"-n", "-r", "48000", "-c", "1", "-b", "16", wav.string(), "synth"};
    args.insert(args.end(), synth.begin(), synth.end());
    const ToolRun made = run_tool("/usr/bin/sox", args);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    const ToolRun enc = run_tool("/usr/bin/opusenc", {"--quiet", wav.string(), ogg.string()});
    EXPECT_EQ(enc.exit_code, 0) << enc.err;
    return ogg;
}

std::vector<std::int16_t> wav_samples(const fs::path& wav) {
    const std::string s = read_file(wav);
    // opusdec writes a plain 44-byte header.
    std::vector<std::int16_t> out((s.size() - 44) / 2);
    std::memcpy(out.data(), s.data() + 44, out.size() * 2);
    return out;
}

std::vector<std::int16_t> sine(std::size_t n, double frequency, double amplitude) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / 48000.0)));
    return s;
}

// Upward zero crossings per second: the pitch.
double pitch(const std::vector<std::int16_t>& s) {
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings * 48000.0 / s.size();
}

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / (to - from));
}

// The recordings every test of the file shares, made once.
struct Recordings : ::testing::Test {
    static inline fs::path folder;
    static inline fs::path tone; // 3 s of 440 Hz with half a second of silence on each side
    static void SetUpTestSuite() {
        if (!folder.empty()) return;
        folder = fs::path(::testing::TempDir()) / ("brimlet_voice_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        tone = make_recording(folder, "ton", {"3", "sine", "440", "vol", "0.5", "pad", "0.5", "0.5"});
        std::atexit([] { fs::remove_all(folder); });
    }
};

} // namespace

TEST_F(Recordings, DecodesAsOpusdecDoes) {
    const auto decoded = voice::decode_ogg_opus(bytes_of(tone));
    ASSERT_TRUE(decoded);
    const fs::path wav = folder / "opusdec.wav";
    const ToolRun dec = run_tool("/usr/bin/opusdec", {"--quiet", "--rate", "48000", "--no-dither", tone.string(), wav.string()});
    ASSERT_EQ(dec.exit_code, 0) << dec.err;
    const auto reference = wav_samples(wav);
    ASSERT_EQ(reference.size(), 4u * 48000);
    // The pre-skip is gone; the last page's end is not cut, so at most one frame more.
    ASSERT_GE(decoded->size(), reference.size());
    EXPECT_LT(decoded->size(), reference.size() + 960);
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::abs((*decoded)[i] - reference[i]));
    EXPECT_LE(worst, 2);
}

TEST_F(Recordings, BrokenAndShortStreams) {
    const auto good = bytes_of(tone);
    EXPECT_FALSE(voice::decode_ogg_opus({}));
    const std::string text = "geen ogg maar tekst, lang genoeg voor een paginakop";
    EXPECT_FALSE(voice::decode_ogg_opus(std::vector<std::uint8_t>(text.begin(), text.end())));

    // The identification and comment pages alone: an empty sound. The first two pages of an
    // opusenc file hold exactly those packets.
    std::size_t end = 0;
    for (int page = 0; page < 2; ++page) {
        const std::size_t segments = good[end + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += good[end + 27 + i];
        end += 27 + segments + body;
    }
    const std::vector<std::uint8_t> headers(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(end));
    const auto empty = voice::decode_ogg_opus(headers);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // Cut off in the middle: what came whole is decoded.
    const std::vector<std::uint8_t> half(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const auto part = voice::decode_ogg_opus(half);
    ASSERT_TRUE(part);
    EXPECT_GT(part->size(), 48000u);
    EXPECT_LT(part->size(), 3u * 48000);

    // A first packet that is not "OpusHead", or one too short for the pre-skip.
    auto wrong = good;
    wrong[27 + good[26]] = 'X'; // the first packet's first byte
    EXPECT_FALSE(voice::decode_ogg_opus(wrong));
    std::vector<std::uint8_t> short_head{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10};
    for (char c : std::string("OpusHead\x01\x01"))
        short_head.push_back(static_cast<std::uint8_t>(c));
    EXPECT_FALSE(voice::decode_ogg_opus(short_head));
}

TEST(Voice, SilenceIsCutAroundTheLoudPart) {
    std::vector<std::int16_t> s(20000, 100);
    s[5000] = 401;
    s[9000] = -401;
    const auto cut = voice::trim_silence(s);
    EXPECT_EQ(cut.size(), 9000u + 1600 - (5000 - 480) + 1);
    EXPECT_EQ(cut[480], 401);
    // Near the ends the margins stop at the edges; quiet or empty sounds stay as they are.
    std::vector<std::int16_t> edge(1000, 0);
    edge[10] = -32768;
    edge[990] = 500;
    EXPECT_EQ(voice::trim_silence(edge).size(), 1000u);
    EXPECT_EQ(voice::trim_silence(std::vector<std::int16_t>(3000, 400)).size(), 3000u);
    EXPECT_TRUE(voice::trim_silence({}).empty());
    std::vector<std::int16_t> one(1, 30000);
    EXPECT_EQ(voice::trim_silence(one), one);
}

TEST(Voice, TempoShortensAndKeepsThePitchAndLevel) {
    EXPECT_FLOAT_EQ(voice::tempo_factor(0), 1.0f);
    EXPECT_FLOAT_EQ(voice::tempo_factor(1), 1.06f);
    EXPECT_FLOAT_EQ(voice::tempo_factor(2), 1.14f);
    EXPECT_FLOAT_EQ(voice::tempo_factor(200), 1.14f);
    const auto tone = sine(144000, 220.0, 12000.0);
    const auto fast = voice::change_tempo(tone, 1.14f);
    EXPECT_EQ(fast.size(), 126000u);
    EXPECT_EQ(voice::change_tempo(tone, 1.06f).size(), 135600u);
    EXPECT_EQ(voice::change_tempo(tone, 1.0f), tone);
    EXPECT_EQ(voice::change_tempo(tone, 1.009f), tone);
    const auto shorter = sine(3999, 220.0, 12000.0);
    EXPECT_EQ(voice::change_tempo(shorter, 1.14f), shorter);
    // Same pitch and the same level past the first window.
    EXPECT_NEAR(pitch(fast), 220.0, 3.0);
    EXPECT_NEAR(rms(fast, 2000, 120000), rms(tone, 2000, 120000), 0.03 * rms(tone, 2000, 120000));
}

TEST(Voice, CacheNamesRespellingAndTheRequest) {
    EXPECT_EQ(voice::respell("brimlet Brimlet BRIMLET BrimLet brimletbrimlet"),
              "Brim-let Brim-let Brim-let BrimLet Brim-letBrim-let");
    EXPECT_EQ(voice::cache_file_name("man", "Hallo"), update::sha256_hex("man|Hallo").substr(0, 16) + ".ogg");
    EXPECT_NE(voice::cache_file_name("man", "Hallo"), voice::cache_file_name("vrouw", "Hallo"));
    std::string long_text;
    for (int i = 0; i < 700; ++i)
        long_text += i % 2 ? "é" : "a";
    const auto body = nlohmann::json::parse(voice::request_body(long_text, "vrouw"));
    EXPECT_EQ(body["text"].get<std::string>(), long_text.substr(0, 900)); // 300 × "a" + 300 × "é"
    EXPECT_EQ(body["voice"], "vrouw");
    // The program's fetcher names the installation (see the service test), never the request.
    EXPECT_FALSE(body.contains("install"));
}

TEST(Voice, TheCacheKeepsTheMostRecentlyUsedWithinItsLimit) {
    TempDir dir;
    const std::vector<std::uint8_t> kb(1000, 7);
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg"}) {
        voice::store_recording(dir.path, name, kb, 2500);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(fs::exists(dir.path / "a.ogg")) << "the oldest went";
    EXPECT_TRUE(fs::exists(dir.path / "b.ogg"));
    // A use makes b the newest: the next recording pushes c out.
    ASSERT_TRUE(voice::cached_recording(dir.path / "b.ogg"));
    std::this_thread::sleep_for(10ms);
    voice::store_recording(dir.path, "d.ogg", kb, 2500);
    EXPECT_TRUE(fs::exists(dir.path / "b.ogg"));
    EXPECT_FALSE(fs::exists(dir.path / "c.ogg"));
    EXPECT_EQ(voice::cached_recording(dir.path / "d.ogg"), kb);
    // No temporary file is left behind; an unwritable folder keeps nothing and says nothing.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        files += e.path().extension() == ".ogg" ? 1 : 100;
    EXPECT_EQ(files, 2u);
    voice::store_recording(dir.path / "er-niet", "e.ogg", kb);
    EXPECT_FALSE(voice::cached_recording(dir.path / "er-niet" / "e.ogg"));
}

// ---- The speech thread

namespace {

struct Request {
    std::string path, text, voice;
};

struct Speech : Recordings {
    TempDir data;
    FakeSystem sys;
    FakeOutput out{8.0};
    std::mutex lock;
    std::condition_variable released;
    bool hold = false;
    std::vector<Request> requests;
    std::map<std::string, std::vector<std::uint8_t>> replies; // by text sent

    Speech() {
        sys.set("XDG_DATA_HOME", data.path.string());
        store::reset_for_test();
        voice::set_voice("man");
        voice::set_fetcher([this](std::string_view path, std::string_view json)
                               -> std::expected<std::vector<std::uint8_t>, std::string> {
            const auto body = nlohmann::json::parse(json);
            std::unique_lock guard(lock);
            requests.push_back({std::string(path), body["text"], body["voice"]});
            released.wait(guard, [&] { return !hold; });
            const auto it = replies.find(body["text"]);
            if (it == replies.end()) return std::unexpected("404");
            return it->second;
        });
    }
    ~Speech() override {
        release();
        idle();
        voice::set_fetcher({});
        store::reset_for_test();
    }
    void release() {
        {
            std::lock_guard guard(lock);
            hold = false;
        }
        released.notify_all();
    }
    void serve(const std::string& text, const fs::path& recording) { replies[text] = bytes_of(recording); }
    std::vector<Request> sent() {
        std::lock_guard guard(lock);
        return requests;
    }
    // Until nothing is waiting: the thread has handled every text and the channel is quiet.
    void idle() {
        EXPECT_TRUE(FakeOutput::wait_until([] { return voice::idle(); }, 60s)) << "the speech never came to rest";
    }
    std::vector<std::shared_ptr<FakeStreamLog>> played() {
        std::vector<std::shared_ptr<FakeStreamLog>> out_streams;
        for (auto& s : out.streams())
            if (s->rate == 48000) out_streams.push_back(s);
        return out_streams;
    }
};

} // namespace

TEST_F(Speech, ATextIsFetchedOnceCachedAndPlayedTrimmedAtItsTempo) {
    EXPECT_FALSE(voice::say("   \n\t ", 0, false));
    serve("Hallo Brim-let", tone);
    ASSERT_TRUE(voice::say("Hallo Brimlet", 2, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == 1; }, 10s));
    idle();
    const auto r = sent();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path, "ai/tts");
    EXPECT_EQ(r[0].voice, "man");
    const fs::path cached = voice::speech_cache_dir() / voice::cache_file_name("man", "Hallo Brim-let");
    EXPECT_EQ(bytes_of(cached), bytes_of(tone));
    // 3 s of tone with its margins, at 1.14: about 3.04 / 1.14 s, the block padding aside.
    const std::size_t n = played()[0]->samples().size();
    EXPECT_NEAR(n, 3.043 * 48000 / 1.14, 4800);

    // Again: from the cache, no request.
    ASSERT_TRUE(voice::say("Hallo Brimlet", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == 2; }, 10s));
    idle();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_NEAR(played()[1]->samples().size(), 3.043 * 48000, 4800);
    // The other voice is another recording.
    voice::set_voice("vrouw");
    ASSERT_TRUE(voice::say("Hallo Brimlet", 0, true));
    idle();
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].voice, "vrouw");
}

TEST_F(Speech, AReplyThatDoesNotDecodeIsNeitherPlayedNorKept) {
    const std::string junk = "<html>geen geluid</html>";
    replies["Fout"] = std::vector<std::uint8_t>(junk.begin(), junk.end());
    ASSERT_TRUE(voice::say("Fout", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return sent().size() == 1; }, 10s));
    idle();
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(fs::exists(voice::speech_cache_dir() / voice::cache_file_name("man", "Fout")));
    // Not muted for ever: the next time it is asked again. No reply at all is not kept either.
    ASSERT_TRUE(voice::say("Fout", 0, true));
    ASSERT_TRUE(voice::say("Onbekend", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return sent().size() == 3; }, 10s));
    idle();
    EXPECT_TRUE(played().empty());
}

TEST_F(Speech, QueuedTextsWaitTheirTurnAndAFlushDropsThem) {
    const fs::path beep = make_recording(folder, "piep", {"1", "sine", "880"});
    for (const char* t : {"een", "twee", "drie", "vier"})
        serve(t, beep);
    // Played one after the other: each starts once the one before has ended.
    ASSERT_TRUE(voice::say("een", 0, true));
    ASSERT_TRUE(voice::say("twee", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == 2; }, 10s));
    EXPECT_TRUE(played()[0]->closed) << "the first had ended before the second began";
    EXPECT_GE(played()[0]->blocks.size(), 10u) << "played to its end";
    idle();

    // A text that does not queue stops the one playing and drops the one waiting.
    const std::size_t before = played().size();
    ASSERT_TRUE(voice::say("een", 0, true));
    ASSERT_TRUE(voice::say("twee", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == before + 1; }, 10s));
    ASSERT_TRUE(voice::say("drie", 0, false));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == before + 2; }, 10s));
    idle();
    const auto streams = played();
    ASSERT_EQ(streams.size(), before + 2);
    EXPECT_LT(streams[before]->blocks.size(), 10u) << "cut short";
    const auto r = sent();
    EXPECT_EQ(r.back().text, "drie");
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Request& q) { return q.text == "twee"; }), 1)
        << "the waiting text was dropped";
}

TEST_F(Speech, AReplyOvertakenByANewerTextNeverPlays) {
    serve("oud", tone);
    const fs::path beep = make_recording(folder, "nieuw", {"1", "sine", "660"});
    serve("nieuw", beep);
    {
        std::lock_guard guard(lock);
        hold = true;
    }
    ASSERT_TRUE(voice::say("oud", 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return sent().size() == 1; }, 10s));
    // While "oud" is still being fetched, a text that does not queue comes.
    ASSERT_TRUE(voice::say("nieuw", 0, false));
    release();
    ASSERT_TRUE(FakeOutput::wait_until([&] { return sent().size() == 2; }, 10s));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == 1; }, 10s));
    idle();
    ASSERT_EQ(played().size(), 1u);
    EXPECT_NEAR(played()[0]->samples().size(), 48000, 9600) << "only the newer, one-second text";
    // The overtaken reply still went into the cache.
    EXPECT_TRUE(fs::exists(voice::speech_cache_dir() / voice::cache_file_name("man", "oud")));
}
