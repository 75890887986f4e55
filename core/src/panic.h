// A broken invariant ends the process at once, after its line has gone down the log's panic
// path (the installed sink, else standard error).
#pragma once

#include <string_view>

namespace panic {

[[noreturn]] void fail(std::string_view what);

} // namespace panic
