// Layer tiles from another player of a drawing-together room: every tile the reader gives
// back has a side of 1 .. MAX_TILE_SIDE, exactly its width times height of RGBA pixels, and
// premultiplied colour (no channel above its alpha).
#include <cstdio>
#include <cstdlib>

#include "collab.h"
#include "promise.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto j = nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (j.is_discarded()) return 0;
    for (const auto& tile : collab::parse_tiles(j)) {
        if (tile.w < 1 || tile.w > collab::MAX_TILE_SIDE || tile.h < 1 || tile.h > collab::MAX_TILE_SIDE)
            fail("tile side out of bounds");
        if (tile.pixels.size() != std::size_t{tile.w} * tile.h * 4) fail("pixel count");
        for (std::size_t i = 0; i < tile.pixels.size(); i += 4)
            if (tile.pixels[i] > tile.pixels[i + 3] || tile.pixels[i + 1] > tile.pixels[i + 3] ||
                tile.pixels[i + 2] > tile.pixels[i + 3])
                fail("colour not premultiplied");
    }
    return 0;
}
