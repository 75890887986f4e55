#pragma once
// Upper and lower case for UTF-8 text in every language, by Unicode's rules without a locale
// ("ß" becomes "SS", "İ" lower-cases the same on every machine), so that searches and
// capitalised labels do not depend on the user's locale.

#include <string>
#include <string_view>

namespace textcase {

std::string lower(std::string_view text);
std::string upper(std::string_view text);

} // namespace textcase
