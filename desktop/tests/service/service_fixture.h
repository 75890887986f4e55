#pragma once
// The loopback test service for tests of online features (desktop/tests/service/service.py).
//
// CTest starts one service for all tests that include this header (fixture "web_service");
// a test program run by hand starts it itself. `test_service()` finds it and routes the web
// client to it: the maker's hosts and "plaatjes.example" on port 443 lead to 127.0.0.1.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net.h"

extern char** environ;

namespace service {

inline constexpr const char* HOSTS[] = {"api.brimlet.example", "test.brimlet.example", "brimlet.example",
                                        "plaatjes.example"};

struct Info {
    std::uint16_t port = 0;           // the real service
    std::uint16_t untrusted_port = 0; // TLS with a certificate no test trusts
    std::uint16_t silent_port = 0;    // accepts and never answers
    std::filesystem::path ca;
    std::filesystem::path log;
    std::uint16_t room_port = 0; // the room relay (WSS)
    std::filesystem::path room_log;
};

// Every host on port 443 to the port of 127.0.0.1, with the test CA.
inline net::TestRoute route_for(const Info& info, std::uint16_t port) {
    net::TestRoute route;
    for (const char* host : HOSTS)
        route.connect_to.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(port));
    route.ca_file = info.ca;
    return route;
}

// Sends the web client's requests for every host to the port of 127.0.0.1.
inline void route_to(const Info& info, std::uint16_t port) {
    net::set_test_route(route_for(info, port));
}

inline std::optional<Info> read_info() {
    std::ifstream in(std::filesystem::path(BRIMLET_SERVICE_DIR) / "service.json");
    if (!in) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Info info;
    info.port = j.value("port", 0);
    info.untrusted_port = j.value("untrusted_port", 0);
    info.silent_port = j.value("silent_port", 0);
    info.ca = j.value("ca", "");
    info.log = j.value("log", "");
    info.room_port = j.value("room_port", 0);
    info.room_log = j.value("room_log", "");
    return info;
}

// Starts the service unless it runs (its own lock keeps two starts apart) and routes to it.
inline const Info& test_service() {
    static const Info info = [] {
        std::string python = BRIMLET_PYTHON, script = BRIMLET_SERVICE_SCRIPT, command = "start", flag = "--dir",
                    dir = BRIMLET_SERVICE_DIR;
        char* argv[] = {python.data(), script.data(), command.data(), flag.data(), dir.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("test service: cannot run python");
        int status = 0;
        waitpid(pid, &status, 0);
        auto found = read_info();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !found)
            throw std::runtime_error("test service did not start");
        return *found;
    }();
    route_to(info, info.port);
    return info;
}

// Every request logged so far, oldest first.
inline std::vector<nlohmann::json> logged_requests() {
    std::vector<nlohmann::json> out;
    std::ifstream in(test_service().log);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

// The whole request log as text (for checks that a secret never appears in it).
inline std::string log_text() {
    std::ifstream in(test_service().log);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace service
