// Decoding Ogg Opus recordings (our own page reader over libopus), cutting silence and
// changing the tempo.
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>

#include "voice.h"

namespace voice {

namespace {

// The packets of every stream in file order; header fields beyond the segment table are not
// needed. A packet still open when the data ends is dropped.
std::vector<std::span<const std::uint8_t>> ogg_packets(std::span<const std::uint8_t> data,
                                                       std::vector<std::vector<std::uint8_t>>& storage) {
    // Outlives the page loop, so a packet begun on one page can end on the next.
    std::vector<std::uint8_t> current;
    std::size_t offset = 0;
    // A page has 27 fixed header bytes before its segment table. The offset never passes the end
    // of the data, so the subtraction cannot wrap.
    while (data.size() - offset >= 27) {
        if (std::memcmp(data.data() + offset, "OggS", 4) != 0) break;
        const std::size_t segments = data[offset + 26];
        const std::size_t table = offset + 27;
        if (table + segments > data.size()) break;
        std::size_t at = table + segments;
        bool broken = false;
        for (std::size_t i = 0; i < segments; ++i) {
            // A length of 255 means the packet goes on: 600 bytes are listed as 255, 255, 90, and
            // 510 bytes as 255, 255, 0.
            const std::size_t length = data[table + i];
            if (at + length > data.size()) {
                broken = true;
                break;
            }
            current.insert(current.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            if (length < 255) storage.push_back(std::exchange(current, {}));
        }
        // Packets completed earlier on a cut-off page are still returned.
        if (broken) break;
        offset = at;
    }
    // The spans point into `storage`, which the caller must keep as long as it uses them.
    std::vector<std::span<const std::uint8_t>> packets;
    for (const auto& p : storage)
        packets.emplace_back(p);
    return packets;
}

struct DecoderFree {
    void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};

} // namespace

// Packet 0 must be the Opus header, packet 1 is passed over unread and the rest are decoded into
// one run of samples. A packet that fails to decode adds nothing, and a recording with headers
// alone gives an empty result, not none.
std::optional<std::vector<std::int16_t>> decode_ogg_opus(std::span<const std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> storage;
    const auto packets = ogg_packets(bytes, storage);
    if (packets.empty()) return std::nullopt;
    const auto head = packets[0];
    if (head.size() < 8 || std::memcmp(head.data(), "OpusHead", 8) != 0 || head.size() < 12) return std::nullopt;
    // Low byte first: 0x38, 0x01 gives 56 + 256 = 312 samples to drop from the start.
    const std::size_t pre_skip = head[10] | (std::size_t{head[11]} << 8);
    int error = 0;
    const std::unique_ptr<OpusDecoder, DecoderFree> decoder(opus_decoder_create(48000, 1, &error));
    if (!decoder || error != OPUS_OK) return std::nullopt;
    std::vector<std::int16_t> out;
    // 120 ms at 48 kHz, the longest sound one Opus packet can hold.
    std::int16_t scratch[5760];
    // The limit includes the pre-skip, so ten full minutes can remain after the cut; the last
    // packet may overshoot and is trimmed below.
    for (std::size_t i = 2; i < packets.size() && out.size() < MAX_DECODED_SAMPLES + pre_skip; ++i) {
        // An empty packet would ask the decoder to make up a lost one.
        if (packets[i].empty()) continue;
        const int n = opus_decode(decoder.get(), packets[i].data(), static_cast<opus_int32>(packets[i].size()),
                                  scratch, 5760, 0);
        if (n > 0) out.insert(out.end(), scratch, scratch + n);
    }
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(pre_skip, out.size())));
    if (out.size() > MAX_DECODED_SAMPLES) out.resize(MAX_DECODED_SAMPLES);
    return out;
}

// With 10000 samples, loud from 2000 to 7000, it keeps 1520 to 8600. A recording without a loud
// sample comes back whole.
std::vector<std::int16_t> trim_silence(std::vector<std::int16_t> samples) {
    const std::size_t n = samples.size();
    const auto loud = [](std::int16_t v) { return std::abs(int{v}) > 400; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return samples;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    const auto first_index = static_cast<std::size_t>(first - samples.begin());
    const std::size_t last_index = n - 1 - static_cast<std::size_t>(last - samples.rbegin());
    const std::size_t start = first_index > 480 ? first_index - 480 : 0;
    const std::size_t end = std::min(last_index + 1600, n - 1);
    if (end <= start) return samples;
    return std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                     samples.begin() + static_cast<std::ptrdiff_t>(end) + 1);
}

// Windows of 1200 samples are read about 600 x factor apart and laid down 600 apart. Samples
// inside a window keep their spacing, so the length changes and the pitch does not.
std::vector<std::int16_t> change_tempo(std::vector<std::int16_t> samples, float factor) {
    const std::size_t n = samples.size();
    if (n < 4000 || std::fabs(factor - 1.0f) < 0.01f || !(factor > 0.0f)) return samples;
    constexpr std::size_t WINDOW = 1200, HOP = 600;
    // Values 600 apart add up to 1, so overlapping windows keep the original level; the first and
    // last 600 output samples lie under one window and fade in and out.
    static const std::vector<float> hann = [] {
        std::vector<float> h(WINDOW);
        for (std::size_t j = 0; j < WINDOW; ++j)
            h[j] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / 1200.0f);
        return h;
    }();
    // Factor 1.14 gives 684 input samples per 600 of output. A step of zero would never reach the
    // end of the input, hence the return.
    const auto analysis = static_cast<std::size_t>(600.0f * factor);
    if (analysis == 0) return samples;
    const std::size_t capacity = static_cast<std::size_t>(static_cast<float>(n) / factor) + WINDOW;
    std::vector<float> x(samples.begin(), samples.end());
    std::vector<float> acc(capacity, 0.0f);
    std::size_t previous = 0, frames = 0;
    for (std::size_t v = 0;; ++v) {
        const std::size_t nominal = v * analysis;
        std::size_t w = nominal;
        if (v == 0) {
            w = 0;
        } else {
            // The segment that best continues where the previous one's second half ends.
            const std::size_t q = previous + HOP;
            if (q + 600 < n) {
                float best = 0.0f;
                bool found = false;
                // Tries starts up to 240 samples around the nominal one, in steps of 8. For the
                // second window at 1.14 that is 444 to 916, compared with the sound from
                // `previous` + 600.
                for (std::size_t s = nominal > 240 ? nominal - 240 : 0; s < nominal + 240 && s + 600 < n; s += 8) {
                    float score = 0.0f;
                    for (std::size_t j = 0; j < 600; j += 4)
                        score += x[q + j] * x[s + j];
                    // `found` lets the first candidate count even when its score is negative.
                    if (!found || score > best) {
                        best = score;
                        w = s;
                        found = true;
                    }
                }
            }
        }
        for (std::size_t j = 0; j < WINDOW; ++j) {
            const std::size_t o = v * HOP + j, i = w + j;
            if (o >= capacity || i >= n) continue;
            acc[o] += x[i] * hann[j];
        }
        previous = w;
        frames = v + 1;
        // Goes on while the next window fits even if moved 240 later: 1200 + 240 = 1440. At 1.14,
        // 4000 samples take four windows and give 3000.
        if (!((v + 1) * analysis + 1440 < n)) break;
    }
    const std::size_t length = std::min((frames + 1) * HOP, capacity);
    std::vector<std::int16_t> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768.0f, 32767.0f));
    return out;
}

} // namespace voice
