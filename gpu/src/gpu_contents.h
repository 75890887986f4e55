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

// The caller writes every texel of the texture before anything reads it, so its memory is not
// cleared when it is first used: for a texture filled whole from elsewhere (an opened layer),
// clearing would only touch every page once more. No effect on a texture in use already.
void skip_first_clear(const Texture& texture);

// What the texture holds is let go: from its next use on it reads as zero, as a new texture
// does, and the same promise (`skip_first_clear`) spares it the clear. A texture kept for
// reuse is handed on this way, so that a drawing whose tiles fill a layer whole does not
// clear that layer's memory first.
void clear_at_next_use(const Texture& texture);

} // namespace gpu
