// A broken invariant ends the process at once. The shell installs a handler that writes the
// text to the log first; without one it goes to standard error.
#pragma once

#include <string_view>

namespace panic {

// Receives the full line, "PANIEK: " followed by the text. Must not return control flow
// anywhere but back to `fail`, which then aborts.
using Handler = void (*)(std::string_view line);

void set_handler(Handler h);

[[noreturn]] void fail(std::string_view what);

}  // namespace panic
