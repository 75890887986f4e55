// Cloud sync against the loopback test service with a drawings folder of 100 drawings: a run in
// which nothing changed, manifest hashing without its cache beside OpenSSL's SHA-256 over the
// same files in the same run (and the `sha256sum` program), and the first upload of a folder
// the service has never seen, with the bytes it sent.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

#include "account.h"
#include "fake_system.h"
#include "run_tool.h"
#include "service/service_fixture.h"
#include "store.h"
#include "sync.h"

namespace fs = std::filesystem;

namespace {

constexpr int DRAWINGS = 100;

struct Folder {
    fs::path base;
    fs::path root;
    std::uint64_t bytes = 0;
    std::vector<std::string> files;
};

void write(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// 100 drawings of a document, a thumbnail and four tiles of random bytes (about 330 KB each);
// `seed` makes every file's contents new for the server, the documents' too.
Folder make_folder(const std::string& name, unsigned seed) {
    Folder f;
    f.base = fs::temp_directory_path() / ("brimlet-sync-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(f.base);
    f.root = f.base / "home" / "Documents" / "Dabo";
    std::mt19937_64 random(seed);
    auto bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(random());
        return s;
    };
    for (int i = 0; i < DRAWINGS; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "%08x-%04x.dabo", seed, i);
        const fs::path d = f.root / id;
        std::vector<std::pair<std::string, std::string>> files = {
            // The id in the name keeps every document's bytes new to the service, like the rest.
            {"document.json", nlohmann::json{{"name", "Tekening " + std::string(id)}, {"modified_ms", 1}}.dump()},
            {"thumb.png", bytes(20000)}};
        for (int t = 0; t < 4; ++t)
            files.emplace_back("tiles/0/" + std::to_string(t) + ".bin", bytes(80000));
        for (const auto& [rel, data] : files) {
            write(d / rel, data);
            f.bytes += data.size();
            f.files.push_back((d / rel).string());
        }
    }
    return f;
}

struct Device {
    FakeSystem system;
    explicit Device(const Folder& f) {
        system.set("HOME", (f.base / "home").string());
        system.set("XDG_DATA_HOME", (f.base / "data").string());
        system.set("HOSTNAME", "bank");
        store::reset_for_test();
        sync_::forget_loaded_state();
        account::use_secret_service(false);
    }
};

bool login(const std::string& email) {
    return account::request_code(email) && account::login(email, "123456");
}

std::uint64_t sent_since(std::size_t from) {
    std::uint64_t total = 0;
    const auto log = service::logged_requests();
    for (std::size_t i = from; i < log.size(); ++i) {
        const auto& h = log[i]["headers"];
        if (h.contains("Content-Length")) total += std::stoull(h["Content-Length"].get<std::string>());
    }
    return total;
}

void BM_SyncRunNothingChanged(benchmark::State& state) {
    service::test_service();
    const Folder f = make_folder("unchanged", 1);
    Device device(f);
    if (!login("bank-ongewijzigd" + std::to_string(::getpid()) + "@voorbeeld.nl")) {
        state.SkipWithError("login failed");
        return;
    }
    if (sync_::run_sync_in(f.root, std::nullopt) != "100 geüpload.") state.SkipWithError("first upload failed");
    for (auto _ : state) {
        if (sync_::run_sync_in(f.root, std::nullopt) != "Alles is bijgewerkt.") state.SkipWithError("changes seen");
    }
    fs::remove_all(f.base);
}
BENCHMARK(BM_SyncRunNothingChanged)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The yardstick: each file of the folder read whole and hashed by OpenSSL's SHA-256, on one
// thread, as the manifests do. False when a file cannot be read.
bool openssl_sha256_files(const std::vector<std::string>& files) {
    std::string bytes;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        if (!in || size < 0) return false;
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(bytes.data(), size)) return false;
        if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return false;
        benchmark::DoNotOptimize(digest);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every file hashed again (no hash cache), as after a first start; in each iteration, beside it,
// OpenSSL's SHA-256 over the same files (vs_openssl: the manifests' speed over OpenSSL's). Both
// read files that the system holds in memory: the folder is read again and again.
void BM_ManifestsWithoutCache(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Folder f = make_folder("hash", 2);
    Device device(f);
    std::vector<double> ratios;
    double manifests_s = 0.0, openssl_s = 0.0;
    bool manifests_first = true;
    for (auto _ : state) {
        fs::remove_all(sync_::hash_dir());
        double m = 0.0, o = 0.0;
        // In turns, each goes first every other time.
        for (int side = 0; side < 2; ++side) {
            const auto t0 = Clock::now();
            if ((side == 0) == manifests_first) {
                for (const auto& entry : fs::directory_iterator(f.root))
                    benchmark::DoNotOptimize(sync_::build_manifest(entry.path()));
                m = std::chrono::duration<double>(Clock::now() - t0).count();
            } else {
                if (!openssl_sha256_files(f.files)) state.SkipWithError("a file did not read");
                o = std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
        manifests_first = !manifests_first;
        state.SetIterationTime(m);
        manifests_s += m;
        openssl_s += o;
        ratios.push_back(o / m);
    }
    const double mb = static_cast<double>(f.bytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["manifests_MBps"] = mb / manifests_s;
    state.counters["openssl_MBps"] = mb / openssl_s;
    state.counters["vs_openssl"] = median(ratios);
    state.counters["vs_openssl_min"] = *std::ranges::min_element(ratios);
    state.counters["vs_openssl_max"] = *std::ranges::max_element(ratios);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
    fs::remove_all(f.base);
}
BENCHMARK(BM_ManifestsWithoutCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The coreutils program over the same kind of folder, for reference.
void BM_Sha256sumProgram(benchmark::State& state) {
    const Folder f = make_folder("sum", 3);
    std::vector<std::string> args = {"/usr/bin/sha256sum"};
    args.insert(args.end(), f.files.begin(), f.files.end());
    for (auto _ : state)
        if (!bench_tool::run(args)) {
            state.SkipWithError("no sha256sum");
            break;
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
    fs::remove_all(f.base);
}
BENCHMARK(BM_Sha256sumProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

// A first upload to a service that holds none of the folder's bytes, every run: the service
// keeps what it was sent (by content, for every account) for as long as it runs, so each
// iteration's folder is made from a seed no earlier run used.
void BM_FirstUpload(benchmark::State& state) {
    service::test_service();
    std::random_device fresh;
    std::uint64_t sent = 0, folder = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const unsigned seed = fresh();
        const Folder f = make_folder("upload", seed);
        Device device(f);
        const bool in = login("bank-eerste" + std::to_string(::getpid()) + "-" + std::to_string(seed) + "@voorbeeld.nl");
        const std::size_t from = service::logged_requests().size();
        state.ResumeTiming();
        if (!in || sync_::run_sync_in(f.root, std::nullopt) != "100 geüpload.") state.SkipWithError("upload failed");
        state.PauseTiming();
        const std::uint64_t bytes = sent_since(from);
        // Bytes the service already held would not travel: then this was no first upload.
        if (bytes < f.bytes) state.SkipWithError("the service already held part of the folder");
        sent += bytes;
        folder += f.bytes;
        fs::remove_all(f.base);
        state.ResumeTiming();
    }
    state.counters["folder_MB"] = static_cast<double>(folder) / state.iterations() / 1e6;
    state.counters["sent_MB"] = static_cast<double>(sent) / state.iterations() / 1e6;
    state.counters["sent/folder"] = static_cast<double>(sent) / static_cast<double>(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(folder));
}
BENCHMARK(BM_FirstUpload)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
