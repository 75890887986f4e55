/*
 * Converts UTF-8 to ICU's UTF-16 string, maps the case under the root locale and writes UTF-8 into
 * a fresh string, whose byte length may differ from the input's.
 */
#include "textcase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace textcase {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

std::string lower(std::string_view text) {
    std::string out;
    unicode(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string upper(std::string_view text) {
    std::string out;
    unicode(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

} // namespace textcase
