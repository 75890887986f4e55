/*
 * Picks the layers whose name begins with "Leraar", returning their ids in the given order.
 */
#include "teacher.h"

namespace teacher {

std::vector<std::uint32_t> example_layer_ids(std::span<const LayerMeta> layers) {
    std::vector<std::uint32_t> ids;
    for (const LayerMeta& layer : layers)
        if (layer.name.starts_with("Leraar")) ids.push_back(layer.id);
    return ids;
}

} // namespace teacher
