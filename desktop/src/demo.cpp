/*
 * Answers every command line with none, without looking at the arguments.
 */
#include "demo.h"

namespace demo {

std::optional<std::expected<DemoArgs, std::string>> parse_args(const std::vector<std::string>&) {
    return std::nullopt;
}

} // namespace demo
