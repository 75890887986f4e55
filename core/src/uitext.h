#pragma once
// Marks a Dutch UI text where it is defined (a table, a constant, a message chosen ahead of
// where it is shown) so that the translation check finds it; the text is translated where it
// is shown. The marks change nothing: they return their text.
//
// `nl_in` adds a context for a word that needs two translations: "Delen" as a blend mode
// (divide) is not "Delen" as a share action. Where it is shown, `i18n::tr_in` with the same
// context finds its translation.
#include <string_view>

namespace uitext {

constexpr const char* nl(const char* text) {
    return text;
}

constexpr const char* nl_in(std::string_view /*context*/, const char* text) {
    return text;
}

} // namespace uitext
