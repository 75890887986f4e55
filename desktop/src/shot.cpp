/*
 * Recognises no option: every command line gives an empty result.
 */
#include "shot.h"

namespace shot {

std::optional<ShotArgs> parse_args(const std::vector<std::string>&) {
    return std::nullopt;
}

} // namespace shot
