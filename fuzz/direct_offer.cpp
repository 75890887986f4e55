// The direct-transfer offer a phone or another computer shows as a QR code or text: what the
// reader accepts has a 32-byte key, a transfer id of 32 to 64 lower-case hex digits, an
// address that is empty or private to the local network, and a device name of at most 40
// whole characters; the key comes back the same through the writer's Base64.
#include <cstdio>
#include <cstdlib>

#include "promise.h"
#include "sync.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto offer = sync_::parse_offer(text);
    if (!offer) return 0;
    if (offer->b.size() < 32 || offer->b.size() > 64) fail("transfer id length");
    for (char c : offer->b)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) fail("transfer id not lower-case hex");
    if (!offer->h.empty() && !sync_::private_ipv4(offer->h)) fail("address outside the local network");
    if (!utf8::is_valid(offer->n)) fail("device name not UTF-8");
    std::size_t chars = 0;
    for (std::size_t at = 0; at < offer->n.size(); ++at)
        if ((static_cast<unsigned char>(offer->n[at]) & 0xC0) != 0x80) ++chars;
    if (chars > 40) fail("device name over 40 characters");
    const auto key = sync_::from_base64url(sync_::base64url(offer->k));
    if (!key || key->size() != 32 || !std::equal(key->begin(), key->end(), offer->k.begin())) fail("key round trip");
    return 0;
}
