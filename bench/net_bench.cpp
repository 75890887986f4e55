// The web client against the loopback test service: requests per second on one kept-open
// connection, and a 15 MiB reply read by the client and by curl's command-line program.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include "net.h"
#include "service/service_fixture.h"

namespace {

constexpr std::size_t BIG = 15u << 20;

const std::string base() {
    return "https://api.brimlet.example/wp-json/dabo/v1/";
}

void BM_RequestsOnOneConnection(benchmark::State& state) {
    service::test_service();
    net::Agent agent(std::chrono::seconds(10));
    net::Request request;
    request.url = base() + "test/reply?body=%7B%22ok%22%3Atrue%7D";
    request.headers = {"Accept: application/json"};
    for (auto _ : state) {
        const net::Exchange ex = agent.send(request);
        if (ex.status != 200) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(net::read_reply(ex));
    }
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RequestsOnOneConnection)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A 15 MiB body through the client, as `net::fetch_image` reads it (a fresh client per call).
void BM_BigReplyClient(benchmark::State& state) {
    service::test_service();
    for (auto _ : state) {
        net::Agent agent(std::chrono::seconds(30), net::IMAGE_LIMIT, net::RedirectRule::AnyWeb);
        net::Request request;
        request.url = "https://plaatjes.example/bytes?bytes=" + std::to_string(BIG);
        const net::Exchange ex = agent.send(request);
        if (!ex.body_complete || ex.body.size() != BIG) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG));
}
BENCHMARK(BM_BigReplyClient)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same URL fetched by curl's command-line program, the yardstick of the client.
void BM_BigReplyCurlProgram(benchmark::State& state) {
    const service::Info& info = service::test_service();
    std::string program = "curl", silent = "-s", out = "-o", devnull = "/dev/null", cacert = "--cacert",
                ca = info.ca.string(), connect = "--connect-to",
                mapping = "plaatjes.example:443:127.0.0.1:" + std::to_string(info.port),
                url = "https://plaatjes.example/bytes?bytes=" + std::to_string(BIG);
    char* argv[] = {program.data(), silent.data(), out.data(),     devnull.data(), cacert.data(),
                    ca.data(),      connect.data(), mapping.data(), url.data(),     nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("no curl program");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG));
}
BENCHMARK(BM_BigReplyCurlProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
