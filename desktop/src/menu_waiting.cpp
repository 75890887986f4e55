// Stand-ins for the menu bodies that come with their own files. A file that brings a body
// removes its stand-in here and its title from the list.
#include "menu.h"

namespace menu {

const std::vector<std::string_view>& waiting_menus() {
    static const std::vector<std::string_view> titles{"Tekening", "Leren", "✨ Leraar",
                                                      "Spelen",   "Samen", "Hulp"};
    return titles;
}

void drawing_menu(main_::App&) {}
void learn_menu(main_::App&) {}
void teacher_menu(main_::App&) {}
void play_menu(main_::App&) {}
void together_menu(main_::App&) {}
void help_menu(main_::App&) {}

} // namespace menu
