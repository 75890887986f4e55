/*
 * Checks the JSON lexer and string writer against exact expected text. Each input in the fault
 * table goes through the bare lexer and through a full brush parse, and both outcomes are
 * flattened to one string, either "ok " plus the result or the error message, so a single
 * comparison covers success, wording and position. The writer test compares output bytes with
 * repair off and on.
 */
#include "json.h"

#include <gtest/gtest.h>

#include "brush.h"

namespace {

// The text must not be empty, since its first byte picks the string or number path. Input left
// over after the token is not checked here.
std::string lex(std::string_view text) {
    json::Lexer l(text);
    bool ok = false;
    std::string out;
    if (text[0] == '"') {
        // parse_string starts after the opening quote, whereas parse_number needs its first
        // character unread.
        ++l.i;
        ok = l.parse_string(out);
    } else {
        json::Number n;
        ok = l.parse_number(n);
        out = std::string(n.text);
    }
    return ok ? "ok " + out : l.message();
}

// Writes the parsed value back out, so strings regain their quotes and numbers are reformatted:
// 1e-400 underflows and returns as 0.0, while the lexer keeps its spelling.
std::string brush_reads(std::string_view text) {
    const auto j = brush::parse_json(text);
    return j ? "ok " + brush::write_json(*j) : j.error();
}

} // namespace

// Both readers share one lexer, so their faults are the same; only the brush reader refuses
// bytes that are not UTF-8.
TEST(JsonLexer, FaultsOfBothReaders) {
    struct Case {
        std::string_view text, document, brush;
    };
    // Columns count bytes, not characters: in the row with \xc3\xa9\xff, column 3 is the quote
    // plus the two bytes of é before the bad byte.
    const Case cases[] = {
        {"\"a\\u00e9\"", "ok a\xc3\xa9", "ok \"a\xc3\xa9\""},
        {"\"ab", "EOF while parsing a string at line 1 column 3",
         "EOF while parsing a string at line 1 column 3"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\q\"", "invalid escape at line 1 column 3", "invalid escape at line 1 column 3"},
        {"\"\\u0x00\"", "invalid escape at line 1 column 7", "invalid escape at line 1 column 7"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7",
         "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8",
         "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13",
         "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\xff\"", "ok \xff", "invalid unicode code point at line 1 column 1"},
        {"\"\xc3\xa9\xff\"", "ok \xc3\xa9\xff", "invalid unicode code point at line 1 column 3"},
        {"01", "invalid number at line 1 column 2", "invalid number at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2",
         "EOF while parsing a value at line 1 column 2"},
        {"1e", "EOF while parsing a value at line 1 column 2",
         "EOF while parsing a value at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2", "invalid number at line 1 column 2"},
        {"1e99999999999", "number out of range at line 1 column 12",
         "number out of range at line 1 column 12"},
        {"1e400", "number out of range at line 1 column 5", "number out of range at line 1 column 5"},
        {"1e-400", "ok 1e-400", "ok 0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lex(c.text), c.document) << c.text;
        EXPECT_EQ(brush_reads(c.text), c.brush) << c.text;
    }
}

TEST(JsonWriter, EscapesAndOptionallyRepairsBytes) {
    std::string plain, repaired;
    // The explicit length 15 takes in the cut-off sequence \xe2\x82 before the exclamation mark.
    const std::string_view text("a\"\\\b\f\n\r\t\x01\x7f\xc3\xa9\xe2\x82!", 15);
    json::append_string(plain, text, false);
    json::append_string(repaired, text, true);
    EXPECT_EQ(plain, "\"a\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f\xc3\xa9\xe2\x82!\"");
    // Repair writes one U+FFFD (\xef\xbf\xbd) for each of the two stray bytes, not one for the
    // pair; the complete é stays.
    EXPECT_EQ(repaired, "\"a\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd!\"");
}
