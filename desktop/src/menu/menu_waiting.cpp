// Stand-ins for the menu bodies that come with their own files. A file that brings a body
// removes its stand-in here and its title from the list.
#include "menu.h"

namespace menu {

const std::vector<std::string_view>& waiting_menus() {
    static const std::vector<std::string_view> titles;
    return titles;
}

} // namespace menu
