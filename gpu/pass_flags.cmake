# Writes OUT: the layer pass's flag bits of common.glsl as a C++ enum, so that the shaders and the
# engine read them from one place.
file(STRINGS ${GLSL} lines REGEX "^const uint F_[A-Z_]+ = [0-9]+u;")
set(body "// Made by pass_flags.cmake from gpu/shaders/common.glsl; do not edit.\n#pragma once\n#include <cstdint>\nnamespace engine::detail {\nenum PassFlag : std::uint32_t {\n")
foreach(line ${lines})
  string(REGEX REPLACE "^const uint (F_[A-Z_]+) = ([0-9]+)u;.*" "    \\1 = \\2,\n" entry "${line}")
  string(APPEND body "${entry}")
endforeach()
string(APPEND body "};\n} // namespace engine::detail\n")
file(WRITE ${OUT}.tmp "${body}")
file(RENAME ${OUT}.tmp ${OUT})
