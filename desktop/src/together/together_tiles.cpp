// The bodies of the tile encoder and decoder threads.
#include "together.h"

namespace together {

void encode_thread(std::uint64_t order, std::optional<collab::PlayerId> target, collab::Sender<EncodedResult> results,
                   std::vector<collab::LayerUpload> uploads, std::uint32_t width, std::uint32_t height,
                   collab::Wake repaint) {
    std::vector<collab::EncodedTile> tiles;
    for (const collab::LayerUpload& upload : uploads) {
        auto layer = collab::split_tiles(upload.previous, upload.pixels, width, height, upload.layer_id, upload.name,
                                         upload.position);
        // A layer that only moved carries its new position on its first painted tile, which
        // the players hold as it is: a layer with no paint looks the same anywhere.
        if (layer.empty() && upload.moved) {
            auto painted = collab::changed_tiles(collab::tile_grid(width, height), std::nullopt, upload.pixels, width);
            painted.resize(std::min<std::size_t>(painted.size(), 1));
            layer = collab::encode_tiles(painted, upload.pixels, width, upload.layer_id, upload.name, upload.position);
        }
        std::move(layer.begin(), layer.end(), std::back_inserter(tiles));
    }
    // Also without tiles: the results after this one wait for its turn.
    results.send({order, target, collab::batch_tiles(tiles)});
    if (repaint) repaint();
}

void decode_thread(collab::Sender<DecodedResult> results, collab::Json data, collab::PlayerId sender,
                   collab::Wake repaint) {
    results.send({sender, collab::parse_tiles(data)});
    if (repaint) repaint();
}

} // namespace together
