#pragma once
// The teacher's part of the open drawing.
#include <cstdint>
#include <span>
#include <vector>

#include "doc.h"

namespace teacher {

// The ids of the layers the teacher added (named "Leraar…", in exactly that case), in the
// drawing's order, so that they can be taken away again.
std::vector<std::uint32_t> example_layer_ids(std::span<const LayerMeta> layers);

} // namespace teacher
