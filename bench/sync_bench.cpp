// Cloud sync against the loopback test service with a drawings folder of 100 drawings: a run in
// which nothing changed, manifest hashing without its cache beside `sha256sum` over the same
// files, and the first upload of the folder with the bytes it sent.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <random>

#include "account.h"
#include "fake_system.h"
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
// `seed` makes the contents new for the server.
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
            {"document.json", nlohmann::json{{"name", "Tekening " + std::to_string(i)}, {"modified_ms", 1}}.dump()},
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

// Every file hashed again (no cache), as after a first start, and sha256sum over the same files.
void BM_ManifestsWithoutCache(benchmark::State& state) {
    const Folder f = make_folder("hash", 2);
    Device device(f);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(sync_::hash_dir());
        state.ResumeTiming();
        for (const auto& entry : fs::directory_iterator(f.root))
            benchmark::DoNotOptimize(sync_::build_manifest(entry.path()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
    fs::remove_all(f.base);
}
BENCHMARK(BM_ManifestsWithoutCache)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Sha256sumProgram(benchmark::State& state) {
    const Folder f = make_folder("sum", 3);
    std::vector<std::string> args = {"sha256sum"};
    args.insert(args.end(), f.files.begin(), f.files.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/usr/bin/sha256sum", &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("no sha256sum");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
    fs::remove_all(f.base);
}
BENCHMARK(BM_Sha256sumProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FirstUpload(benchmark::State& state) {
    service::test_service();
    unsigned seed = 100;
    std::uint64_t sent = 0, folder = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Folder f = make_folder("upload", ++seed);
        Device device(f);
        const bool in = login("bank-eerste" + std::to_string(::getpid()) + "-" + std::to_string(seed) + "@voorbeeld.nl");
        const std::size_t from = service::logged_requests().size();
        state.ResumeTiming();
        if (!in || sync_::run_sync_in(f.root, std::nullopt) != "100 geüpload.") state.SkipWithError("upload failed");
        state.PauseTiming();
        sent += sent_since(from);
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
