#pragma once
// Drawing together: the tile workers that encode the own layers and decode the layers of the
// other players off the event loop. Each worker owns its input, hands back one result through
// its channel, asks for a frame and ends.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "collab.h"

namespace together {

// What an encoder hands back: the one player to send to (none: all) and the tile messages in
// batch order.
using EncodedResult = std::pair<std::optional<collab::PlayerId>, std::vector<collab::Json>>;
// What a decoder hands back: who sent the tiles and the tiles in message order.
using DecodedResult = std::pair<collab::PlayerId, std::vector<collab::DecodedTile>>;

void encode_thread(std::optional<collab::PlayerId> target, collab::Sender<EncodedResult> results,
                   std::vector<collab::LayerUpload> uploads, std::uint32_t width, std::uint32_t height,
                   collab::Wake repaint);

void decode_thread(collab::Sender<DecodedResult> results, collab::Json data, collab::PlayerId sender,
                   collab::Wake repaint);

} // namespace together
