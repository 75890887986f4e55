#pragma once
// An SVG page whose cost lies in its lines: `count` circles in a 1000 × 1000 view box, each
// stroked `stroke_width` wide. Wide lines over many circles are what a hostile or careless
// page uses to keep a render busy for minutes.
#include <string>

inline std::string stroked_circles(int count, int stroke_width) {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<circle cx=\"" + std::to_string(100 + (i * 37) % 800) + "\" cy=\"" +
                std::to_string(100 + (i * 53) % 800) + "\" r=\"60\" fill=\"none\" stroke=\"black\" stroke-width=\"" +
                std::to_string(stroke_width) + "\"/>";
    return "<svg viewBox=\"0 0 1000 1000\">" + body + "</svg>";
}
