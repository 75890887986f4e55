#pragma once
// The plain program asks the maker's hosts for an update as it starts. A test or a benchmark
// that starts it starts it in a network namespace of its own, where nothing reaches beyond the
// machine, with a proxy on the loopback interface named for its web requests, so that it does
// not even ask the system's resolver for a host name: every connection it tries goes to the
// loopback interface or a local socket.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The command that runs `argv` so. The namespace needs no privilege where the user may make a
// namespace of their own; root makes it directly. The process keeps its id.
inline std::vector<std::string> offline_command(std::vector<std::string> argv) {
    std::vector<std::string> command = {"unshare", "--net"};
    if (geteuid() != 0) command.emplace_back("--map-root-user");
    command.emplace_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The environment entries that send the web requests to a proxy on the loopback interface
// (which is down in the namespace of its own, so each fails at once); an empty value removes
// the variable.
inline std::map<std::string, std::string> offline_environment() {
    const std::string proxy = "http://127.0.0.1:9";
    return {{"https_proxy", proxy}, {"HTTPS_PROXY", proxy}, {"http_proxy", proxy}, {"ALL_PROXY", proxy},
            {"all_proxy", proxy},   {"NO_PROXY", ""},       {"no_proxy", ""}};
}

// Those entries and the ones of a program on the display, in a home of its own with its XDG
// folders inside it, in the C.UTF-8 locale.
inline std::map<std::string, std::string> offline_home_environment(const std::string& display,
                                                                   const std::filesystem::path& home) {
    std::map<std::string, std::string> vars = offline_environment();
    vars.insert({{"DISPLAY", display},
                 {"HOME", home.string()},
                 {"XDG_CONFIG_HOME", (home / ".config").string()},
                 {"XDG_DATA_HOME", (home / ".local/share").string()},
                 {"XDG_CACHE_HOME", (home / ".cache").string()},
                 {"LANG", "C.UTF-8"}});
    return vars;
}
