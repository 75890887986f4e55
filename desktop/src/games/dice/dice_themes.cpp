// The built-in dice themes: the option names of each part, in die order (face 1 to 6).
#include "dice.h"
#include "uitext.h"

namespace dice {

namespace {

constexpr std::array<DiceTheme, 3> THEMES{{
    {"gezicht",
     uitext::nl("🙂 Gezicht"),
     {{{uitext::nl("rond"), uitext::nl("ovaal"), uitext::nl("vierkant"), uitext::nl("peer"), uitext::nl("hart"),
        uitext::nl("ei")},
       {uitext::nl("rondjes"), uitext::nl("slaperig"), uitext::nl("sterretjes"), uitext::nl("knipoog"),
        uitext::nl("hartjes"), uitext::nl("grote ogen")},
       {uitext::nl("rondje"), uitext::nl("driehoek"), uitext::nl("knopje"), uitext::nl("varkensneus"),
        uitext::nl("lange neus"), uitext::nl("clownsneus")},
       {uitext::nl("lach"), uitext::nl("grote lach"), uitext::nl("tong uit"), uitext::nl("o-mond"), uitext::nl("tandjes"),
        uitext::nl("snor")},
       {uitext::nl("gewone oren"), uitext::nl("flaporen"), uitext::nl("puntoren"), uitext::nl("oorbellen"),
        uitext::nl("kleine oortjes"), uitext::nl("koptelefoon")},
       {uitext::nl("krullen"), uitext::nl("stekeltjes"), uitext::nl("staartjes"), uitext::nl("kuif"), uitext::nl("pet"),
        uitext::nl("kroon")}}}},
    {"monster",
     uitext::nl("👾 Monster"),
     {{{uitext::nl("blob"), uitext::nl("vierkant"), uitext::nl("driehoek"), uitext::nl("wolk"), uitext::nl("peer"),
        uitext::nl("ster")},
       {uitext::nl("één groot oog"), uitext::nl("drie ogen"), uitext::nl("steeltjesogen"), uitext::nl("boze ogen"),
        uitext::nl("spiraalogen"), uitext::nl("vier oogjes")},
       {uitext::nl("gaatjes"), uitext::nl("slurfje"), uitext::nl("knol"), uitext::nl("snuit"), uitext::nl("hoorntje"),
        uitext::nl("geen neus")},
       {uitext::nl("tanden"), uitext::nl("slagtanden"), uitext::nl("zigzag"), uitext::nl("tong"),
        uitext::nl("rondje met tand"), uitext::nl("glimlach")},
       {uitext::nl("vleugeltjes"), uitext::nl("antennes"), uitext::nl("vinnen"), uitext::nl("hoorns"),
        uitext::nl("oren als schotels"), uitext::nl("stekels")},
       {uitext::nl("pluk"), uitext::nl("hanenkam"), uitext::nl("hoed"), uitext::nl("bloemetje"), uitext::nl("wild haar"),
        uitext::nl("kaal met glans")}}}},
    {"dier",
     uitext::nl("🐱 Dier"),
     {{{uitext::nl("poezenkop"), uitext::nl("hondenkop"), uitext::nl("berenkop"), uitext::nl("muizenkop"),
        uitext::nl("uilenkop"), uitext::nl("kikkerkop")},
       {uitext::nl("kattenogen"), uitext::nl("kraaloogjes"), uitext::nl("uilenogen"), uitext::nl("kikkerogen"),
        uitext::nl("slaapoogjes"), uitext::nl("glimoogjes")},
       {uitext::nl("poezenneusje"), uitext::nl("hondensnuit"), uitext::nl("snavel"), uitext::nl("berensnuit"),
        uitext::nl("varkenssnuit"), uitext::nl("muizenneus")},
       {uitext::nl("poezenmondje"), uitext::nl("tong uit"), uitext::nl("tandjes"), uitext::nl("brede lach"),
        uitext::nl("verbaasd"), uitext::nl("snavel open")},
       {uitext::nl("poezenoren"), uitext::nl("hangoren"), uitext::nl("berenoren"), uitext::nl("konijnenoren"),
        uitext::nl("muizenoren"), uitext::nl("pluimpjes")},
       {uitext::nl("vachtplukje"), uitext::nl("strikje"), uitext::nl("vlekken"), uitext::nl("strepen"),
        uitext::nl("kroontje"), uitext::nl("veertjes")}}}},
}};

} // namespace

std::span<const DiceTheme> themes() {
    return THEMES;
}

} // namespace dice
