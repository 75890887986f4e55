/*
 * Checks encoding, decoding and blank trimming of UTF-8 against fixed byte strings; for broken
 * input the size is pinned along with the code point, because whoever walks a text steps forward
 * by that size.
 */
#include "utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, AppendsEveryLength) {
    std::string s;
    // One code point for each length from 1 to 4 bytes, then the highest one Unicode has, which
    // also takes 4: 14 bytes in all.
    for (char32_t cp : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'})
        utf8::append(s, cp);
    EXPECT_EQ(s, "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf");
}

TEST(Utf8, DecodesSequencesAndBrokenPieces) {
    struct Case {
        std::string_view text;
        char32_t cp;
        // Bytes consumed, also for a broken piece: "\xe2\x82!" gives 2, so the next decode starts
        // at the "!" and no good character is swallowed.
        std::size_t size;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\xc3\xa9", 0xE9, 2, true},
        {"\xf0\x9f\x98\x80", 0x1F600, 4, true},
        {"\x80", 0xFFFD, 1, false},             // continuation byte first
        {"\xc0\x80", 0xFFFD, 1, false},         // overlong lead
        {"\xe0\x80\x80", 0xFFFD, 1, false},     // overlong three-byte form
        {"\xed\xa0\x80", 0xFFFD, 1, false},     // surrogate
        {"\xf4\x90\x80\x80", 0xFFFD, 1, false}, // past U+10FFFF
        {"\xf5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xe2\x82", 0xFFFD, 2, false}, // cut short: the piece is both bytes
        {"\xe2\x82!", 0xFFFD, 2, false},
        {"\xf0\x9f\x98!", 0xFFFD, 3, false},
    };
    for (const Case& c : cases) {
        const utf8::Decoded d = utf8::decode(c.text, 0);
        EXPECT_EQ(d.cp, c.cp) << c.text;
        EXPECT_EQ(d.size, c.size) << c.text;
        EXPECT_EQ(d.valid, c.valid) << c.text;
    }
}

TEST(Utf8, TrimBlanksTakesOnlyAsciiBlanksFromBothEnds) {
    EXPECT_EQ(utf8::trim_blanks("  vinger \t"), "vinger");
    EXPECT_EQ(utf8::trim_blanks("\r\n\f\v a b \n"), "a b");
    EXPECT_EQ(utf8::trim_blanks(" \t "), "");
    EXPECT_EQ(utf8::trim_blanks(""), "");
    // A no-break space is text, not a blank.
    EXPECT_EQ(utf8::trim_blanks("\u00a0x "), "\u00a0x");
}
