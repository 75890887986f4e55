#pragma once
// Text layers: the settings a text layer keeps so that it can be rendered again.
#include <cstdint>
#include <filesystem>
#include <string>

namespace text {

// A font the text tool offers: the name it shows and the file it comes from.
struct FontEntry {
    std::string name;
    std::filesystem::path path;
};

// A text layer's settings, stored with the layer as JSON.
struct TextSpec {
    std::string text;
    std::uint32_t font = 0;
    bool bold = false;
    std::uint8_t align = 1; // 0 left, 1 centred, 2 right
    float size = 48.0f;
    std::uint32_t colour = 0xff000000; // 0xAARRGGBB
    // The content height in pixels when the text was last rendered ("h"); a later render keeps
    // a scale the user gave the layer meanwhile.
    std::int32_t height = 0;
};

} // namespace text
