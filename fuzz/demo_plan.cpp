// A demo plan file: what the reader accepts has the canvas size the file gives (its low 32
// bits, as the plan format reads it), strokes of at least one point each, a tempo within
// 60 .. 2000 and a title.
#include <cstdio>
#include <cstdlib>

#include "demo.h"
#include "promise.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto j = nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (j.is_discarded()) return 0;
    const auto plan = demo::plan_from_json(j, "tekening.json");
    if (!plan) {
        if (plan.error().empty()) fail("refused without a text");
        return 0;
    }
    if (plan->width != static_cast<std::uint32_t>(j["w"].get<std::uint64_t>()) ||
        plan->height != static_cast<std::uint32_t>(j["h"].get<std::uint64_t>()))
        fail("canvas size not the one the file gives");
    for (const auto& s : plan->strokes)
        if (s.points.empty()) fail("stroke without points");
    if (!(plan->tempo >= 60.0f && plan->tempo <= 2000.0f)) fail("tempo outside 60 .. 2000");
    if (plan->title.empty()) fail("no title");
    return 0;
}
