# Turns one translation table into a C++ source holding its bytes:
#   cmake -DIN=<table.json> -DOUT=<file.cpp> -DNAME=<identifier> -P embed.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.new"
"// Made by the build from ${NAME}; do not edit.\n#include <string_view>\n\n"
"namespace i18n::embedded {\nnamespace {\nconst unsigned char bytes[] = {\n${bytes}0};\n}\n"
"extern const std::string_view ${NAME};\n"
"const std::string_view ${NAME}(reinterpret_cast<const char*>(bytes), sizeof bytes - 1);\n"
"}  // namespace i18n::embedded\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
