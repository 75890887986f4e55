#pragma once
// The id of every game, as the games table (`games::GAME_INFO`) lists them and as they are
// stored and sent: a game is named by its constant, so that a misspelt id does not compile.
#include <array>
#include <string_view>

namespace logic::ids {

inline constexpr std::string_view UITDAGING = "uitdaging";
inline constexpr std::string_view NATEKENEN = "natekenen";
inline constexpr std::string_view NATEKENEN_ONLINE = "natekenen_online";
inline constexpr std::string_view RADEN = "raden";
inline constexpr std::string_view BALLEN = "ballen";
inline constexpr std::string_view SAMEN = "samen";
inline constexpr std::string_view ONLINE = "online";
inline constexpr std::string_view OMKEERBRIL = "omkeerbril";
inline constexpr std::string_view VALSE_KUNSTENAAR = "valse_kunstenaar";
inline constexpr std::string_view DOORTEKEN = "doorteken";
inline constexpr std::string_view WIE_TEKENDE = "wie_tekende";
inline constexpr std::string_view STIPPEN = "stippen";
inline constexpr std::string_view GLAZENWASSER = "glazenwasser";
inline constexpr std::string_view TEKEN_JE_WEG = "teken_je_weg";
inline constexpr std::string_view TEKEN_JE_REDDING = "teken_je_redding";
inline constexpr std::string_view EEN_LIJN = "een_lijn";
inline constexpr std::string_view DOBBEL = "dobbel";
inline constexpr std::string_view KINDEREN = "kinderen";
inline constexpr std::string_view VINGERVERF = "vingerverf";

// Every id above, in the games table's order.
inline constexpr std::array ALL = {
    UITDAGING,        NATEKENEN,        NATEKENEN_ONLINE, RADEN,       BALLEN,    SAMEN,        ONLINE,
    OMKEERBRIL,       VALSE_KUNSTENAAR, DOORTEKEN,        WIE_TEKENDE, STIPPEN,   GLAZENWASSER, TEKEN_JE_WEG,
    TEKEN_JE_REDDING, EEN_LIJN,         DOBBEL,           KINDEREN,    VINGERVERF};

} // namespace logic::ids
