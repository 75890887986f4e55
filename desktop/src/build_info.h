#pragma once
// Constants of this build: the version the update check compares and the names that
// follow the platform the program runs on.
#include <cstdint>
#include <string_view>

namespace build_info {

// The version the user and the update service see.
inline constexpr std::string_view VERSION_NAME = "0.5.7-preview";
inline constexpr std::uint32_t VERSION_CODE = 13;
// The version of the desktop package itself, named in the first line of every log.
inline constexpr std::string_view PACKAGE_VERSION = "0.1.0";

// The product word: data folder, drawings subfolder and log targets ("Dabo::store").
inline constexpr std::string_view PRODUCT = "Dabo";

inline constexpr std::string_view OS_NAME = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view ARCH_NAME = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view ARCH_NAME = "aarch64";
#else
inline constexpr std::string_view ARCH_NAME = "unknown";
#endif

// The program file and its previous copy kept during an update.
inline constexpr std::string_view PROGRAM_FILE = "Dabo";
inline constexpr std::string_view PROGRAM_FILE_OLD = "Dabo.old";
// The update manifest of this platform and the platform word sent to the server.
inline constexpr std::string_view UPDATE_MANIFEST = "linux.json";
inline constexpr std::string_view PLATFORM_WORD = "linux";
inline constexpr std::string_view USER_AGENT_PREFIX = "Dabo-Linux/";
// The system's name as people read it (the device line of a wish).
inline constexpr std::string_view OS_DISPLAY_NAME = "Linux";

// The maker's hosts that web requests, the update check and downloads may go to, in the
// order the update check asks them: production, test, short host.
inline constexpr std::string_view PRODUCTION_HOST = "api.brimlet.example";
inline constexpr std::string_view TEST_HOST = "test.brimlet.example";
inline constexpr std::string_view SHORT_HOST = "brimlet.example";
inline constexpr std::string_view TRUSTED_HOSTS[] = {PRODUCTION_HOST, TEST_HOST, SHORT_HOST};

} // namespace build_info
