#pragma once
// Contents that a texture takes at its first use rather than when it is made.
#include <functional>

#include "gpu.h"

namespace gpu {

// What the texture is to hold from its start, written by `fill` at its first use (a pass that
// reads or draws into it, a copy, a write, its GL name handed out) rather than now: contents
// that a session may never need cost neither the work nor the memory then. At once when the
// texture is in use already.
void fill_on_first_use(const Texture& texture, std::function<void(const Texture&)> fill);

} // namespace gpu
