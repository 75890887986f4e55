#pragma once
// The demo recorder's command line. The recorder itself comes later; until then no option
// is recognised and the windowed program always runs.
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct DemoArgs {};

// None when the command line (program path first) holds no demo option, an error text for
// a bad one, otherwise the options.
std::optional<std::expected<DemoArgs, std::string>> parse_args(const std::vector<std::string>& args);

} // namespace demo
