# Writes OUT: one std::string_view per shader text of DIR/<name>.glsl.
set(body "// Made by embed_shaders.cmake from gpu/shaders; do not edit.\n#include <string_view>\nnamespace gpu::shader_text {\n")
foreach(n ${NAMES})
  file(READ ${DIR}/${n}.glsl text)
  string(APPEND body "extern const std::string_view ${n};\nconst std::string_view ${n} = R\"GLSL(${text})GLSL\";\n")
endforeach()
string(APPEND body "}\n")
file(WRITE ${OUT}.tmp "${body}")
file(RENAME ${OUT}.tmp ${OUT})
