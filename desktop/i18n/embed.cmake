# Turns one JSON file (a translation table, a word list) into a C++ source holding its bytes:
#   cmake -DIN=<file.json> -DOUT=<file.cpp> -DNAME=<identifier> [-DNAMESPACE=<ns>] -P embed.cmake
# The bytes are the std::string_view <ns>::<identifier>; the namespace is i18n::embedded unless given.
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE "i18n::embedded")
endif()
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.new"
"// Made by the build from ${NAME}; do not edit.\n#include <string_view>\n\n"
"namespace ${NAMESPACE} {\nnamespace {\nconst unsigned char bytes[] = {\n${bytes}0};\n}\n"
"extern const std::string_view ${NAME};\n"
"const std::string_view ${NAME}(reinterpret_cast<const char*>(bytes), sizeof bytes - 1);\n"
"}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
