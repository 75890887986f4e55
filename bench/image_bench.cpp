// Reading a camera photo for the reference window, and listing a full gallery.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "docs.h"
#include "image.h"
#include "reference.h"

namespace fs = std::filesystem;

namespace {

// A 6000 x 4000 photo with detail everywhere (a smooth gradient would compress to nothing).
const std::vector<uint8_t>& camera_jpeg() {
    // A static local filled by a lambda that is called at once: the 24 million pixels are made and
    // encoded on the first call, and later calls return the same bytes. Both photo benchmarks ask
    // for it before their loop, so this work is not timed.
    static const std::vector<uint8_t> jpeg = [] {
        const uint32_t w = 6000, h = 4000;
        std::vector<uint8_t> px(std::size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
                p[0] = static_cast<uint8_t>(x * 255 / w);
                // The xor changes from each pixel to the next, which gives the fine detail: at y =
                // 3, x = 4, 5, 6 give 7, 6, 5.
                p[1] = static_cast<uint8_t>((x ^ y) & 0xFF);
                // The sine keeps this between 28 and 228, so the cast to a byte cannot wrap; one
                // wave takes about 628 rows.
                p[2] = static_cast<uint8_t>(128 + 100 * std::sin(static_cast<float>(y) * 0.01f));
                p[3] = 255;
            }
        return *image::encode_jpeg(w, h, px, 90);
    }();
    return jpeg;
}

// Decode (with the orientation step) and fit into the reference size, 1600 x 1067.
void BM_DecodeAndDownscaleCameraPhoto(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = camera_jpeg();
    for (auto _ : state) {
        auto img = image::decode_image(jpeg);
        if (!img) state.SkipWithError(img.error().c_str());
        // 1600 / 6000 * 4000 is 1066.7, so the 1600 x 1067 box has the shape of the photo.
        std::vector<uint8_t> scaled = image::fit_into(img->width, img->height, img->pixels, 1600, 1067);
        io::unpremultiply_rgba(scaled);
        benchmark::DoNotOptimize(scaled.data());
    }
    state.SetLabel(std::to_string(jpeg.size() / 1024) + " KiB JPEG");
}
BENCHMARK(BM_DecodeAndDownscaleCameraPhoto)->Unit(benchmark::kMillisecond);

// The whole import: read, decode, scale, encode at quality 90 and store.
void BM_ImportReferencePhoto(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("brimlet_bench_reference_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<uint8_t>& jpeg = camera_jpeg();
    // The stream is a temporary, closed at the end of this statement, so the whole file is written
    // before the first import opens it.
    std::ofstream(dir / "foto.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    for (auto _ : state) {
        auto shown = reference::import_reference(dir, dir / "foto.jpg");
        if (!shown) state.SkipWithError(shown.error().c_str());
        benchmark::DoNotOptimize(shown->pixels.data());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ImportReferencePhoto)->Unit(benchmark::kMillisecond);

// 500 drawing folders with the description the engine writes (thumbnails are not read).
void BM_ListGalleryOf500(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_gallery_" + std::to_string(::getpid()));
    fs::create_directories(root);
    for (int i = 0; i < 500; ++i) {
        // Each pass needs a folder of its own, since the check in the timed loop expects exactly
        // 500 drawings.
        const fs::path folder = docs::new_doc_dir(root);
        fs::create_directories(folder / "layers" / "1");
        // The sum is made before it is streamed, so the drawings lie one second apart: drawing 2
        // gets 1700000002000.
        std::ofstream(folder / "document.json")
            << R"({"format":"dabo/1","name":"Tekening )" << i
            << R"(","width":1600,"height":1000,"background":[1,1,1],"background_visible":true,"paper":"glad",)"
            << R"("layers":[{"id":1,"name":"Laag 1","visible":true,"opacity":1,"blend":"normal","rev":3,)"
            << R"("tiles":[[0,0,3],[1,0,3],[2,0,3]]}],"active_layer":1,"next_layer_id":2,"rev":7,)"
            << R"("created_ms":1700000000000,"modified_ms":)" << 1700000000000 + i * 1000 << "}";
        std::ofstream(folder / "thumb.png") << "png";
    }
    for (auto _ : state) {
        auto docs = docs::list_docs(root);
        // A listing that passed over folders would look fast, so the count is checked on every
        // iteration.
        if (docs.size() != 500) state.SkipWithError("not 500 drawings");
        benchmark::DoNotOptimize(docs.data());
    }
    fs::remove_all(root);
}
BENCHMARK(BM_ListGalleryOf500)->Unit(benchmark::kMillisecond);

} // namespace
