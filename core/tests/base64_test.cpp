/*
 * Checks a base64 codec both ways: known texts must encode to fixed strings and decode back, byte
 * runs must survive a round trip, and malformed text must give no value.
 */
#include "base64.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}, {"Ma", "TWE="}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(base64::encode(bytes_of(in)), out);
        EXPECT_EQ(base64::decode(out), bytes_of(in)) << out;
    }
    // Lengths 0 to 7 cover each remainder modulo 3, so none, one and two padding signs occur.
    const Bytes all = {0, 1, 2, 250, 251, 252, 253};
    for (std::size_t n = 0; n <= all.size(); ++n) {
        const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(base64::decode(base64::encode(part)), part);
    }
}

TEST(Base64, RefusesAnythingButStrictBase64) {
    for (const char* bad : {"TWE", "T=WE", "TW*=", "TWE=TWE=", "====", "YW=I", "Y===", "YQ=A", "YW I", "YWI=\n"})
        EXPECT_FALSE(base64::decode(bad)) << bad;
}

} // namespace
