/*
 * Logs the given text as one panic line, then aborts the process.
 */
#include "panic.h"

#include <cstdlib>
#include <string>

#include "logging.h"

namespace panic {

void fail(std::string_view what) {
    logging::write_panic_line("PANIEK: " + std::string(what));
    std::abort();
}

} // namespace panic
