// Direct transfer over loopback: a gallery of GALLERY_MB (477 drawings of 1 MiB of random
// bytes each, 500 MB) sent with the real sender and fetched with the real receiver, beside two
// yardsticks measured in the same run: `openssl speed -evp aes-256-gcm` on 1 MiB blocks and a
// plain loopback TCP copy of the same number of bytes. The goal: the transfer runs at least at
// half the smaller of the two. The transfer's rate is the gallery's size over the time from
// the start of the send (sealed parts written) to the last drawing placed; prepare and receive
// are also given apart.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "fake_system.h"
#include "service/service_fixture.h"
#include "sync.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int DRAWINGS = 477;
constexpr std::size_t DRAWING_BYTES = 1u << 20;
constexpr double GALLERY_MB = DRAWINGS * static_cast<double>(DRAWING_BYTES) / 1e6;

struct Gallery {
    fs::path base;
    std::vector<fs::path> folders;
    Gallery() {
        base = fs::temp_directory_path() / ("brimlet-direct-bench-" + std::to_string(::getpid()));
        fs::remove_all(base);
        std::mt19937_64 random(7);
        std::string data(DRAWING_BYTES, '\0');
        for (int i = 0; i < DRAWINGS; ++i) {
            auto* words = reinterpret_cast<std::uint64_t*>(data.data());
            for (std::size_t w = 0; w < data.size() / 8; ++w)
                words[w] = random();
            const fs::path d = base / "galerij" / ("t" + std::to_string(i) + ".dabo");
            fs::create_directories(d / "layers");
            std::ofstream(d / "document.json") << "{\"name\":\"Tekening " << i << "\"}";
            std::ofstream(d / "layers" / "1.png", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
            folders.push_back(d);
        }
    }
    ~Gallery() { fs::remove_all(base); }
};

Gallery& gallery() {
    static Gallery g;
    return g;
}

std::string run(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (spawned == 0) ::waitpid(pid, nullptr, 0);
    return text;
}

// OpenSSL's own rate for AES-256-GCM on 1 MiB blocks, in MB/s.
void BM_OpensslAesGcm(benchmark::State& state) {
    double mb_s = 0;
    for (auto _ : state) {
        const std::string text = run({"openssl", "speed", "-evp", "aes-256-gcm", "-bytes", "1048576", "-seconds", "3"});
        // The last line: "AES-256-GCM   <rate>k" in thousands of bytes per second.
        std::smatch m;
        const std::regex rate(R"(AES-256-GCM\s+([0-9.]+)k)", std::regex::icase);
        if (std::regex_search(text, m, rate)) mb_s = std::stod(m[1]) / 1000.0;
    }
    state.counters["MB/s"] = mb_s;
}

// The same bytes through a loopback TCP connection, with nothing else done to them.
void BM_LoopbackCopy(benchmark::State& state) {
    const std::uint64_t total = static_cast<std::uint64_t>(DRAWINGS) * DRAWING_BYTES;
    double seconds = 0;
    for (auto _ : state) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        const auto start = std::chrono::steady_clock::now();
        std::thread sender([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            std::string block(1u << 20, 'x');
            for (std::uint64_t sent = 0; sent < total;) {
                const ssize_t k = ::send(fd, block.data(), block.size(), 0);
                if (k <= 0) break;
                sent += static_cast<std::uint64_t>(k);
            }
            ::close(fd);
        });
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::string buffer(1u << 20, '\0');
        std::uint64_t got = 0;
        for (ssize_t k; (k = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            got += static_cast<std::uint64_t>(k);
        sender.join();
        ::close(fd);
        ::close(listener);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(got);
    }
    state.counters["MB/s"] = GALLERY_MB / seconds;
}

// The gallery through the real sender's local server into the real receiver.
void BM_DirectTransfer(benchmark::State& state) {
    Gallery& g = gallery();
    FakeSystem system;
    system.set("HOME", (g.base / "home").string());
    system.set("XDG_DATA_HOME", (g.base / "home" / "data").string());
    system.set("TMPDIR", g.base.string());
    system.set("HOSTNAME", "Bank");
    (void)service::test_service();
    sync_::set_lan_address_for_test(std::optional<std::string>("127.0.0.1"));
    double prepare_s = 0, receive_s = 0;
    for (auto _ : state) {
        const fs::path root = g.base / "ontvangen";
        fs::remove_all(root);
        fs::create_directories(root);
        const auto t0 = std::chrono::steady_clock::now();
        auto sender = sync_::prepare_send(g.folders, [](std::string) {});
        if (!sender) {
            state.SkipWithError(sender.error().c_str());
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        auto offer = sync_::parse_offer(sync_::offer_text(*sender));
        auto probed = sync_::probe_offer(*offer, [](std::string) {});
        if (!probed || !probed->first.lan) {
            state.SkipWithError("the local server did not answer");
            return;
        }
        auto placed = sync_::receive_drawings_in(root, probed->first, probed->second, [](std::string) {});
        const auto t2 = std::chrono::steady_clock::now();
        if (!placed || placed->size() != g.folders.size()) state.SkipWithError("not every drawing arrived");
        sync_::release_sender(*sender);
        prepare_s = std::chrono::duration<double>(t1 - t0).count();
        receive_s = std::chrono::duration<double>(t2 - t1).count();
    }
    sync_::set_lan_address_for_test(std::nullopt);
    state.counters["gallery_MB"] = GALLERY_MB;
    state.counters["prepare_MB/s"] = GALLERY_MB / prepare_s;
    state.counters["receive_MB/s"] = GALLERY_MB / receive_s;
    state.counters["MB/s"] = GALLERY_MB / (prepare_s + receive_s);
}

BENCHMARK(BM_OpensslAesGcm)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoopbackCopy)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DirectTransfer)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
