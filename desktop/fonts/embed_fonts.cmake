# Writes one C++ source that builds the font files into the program:
#   cmake -DOUT=<file.cpp> "-DFONTS=<name>=<path>;..." -P embed_fonts.cmake
# Each file is pulled in by the assembler (.incbin), so even megabytes of fonts cost the
# build nothing; the source only names them.
set(asm "")
set(table "")
set(i 0)
foreach(entry ${FONTS})
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "font file missing: ${path} (run scripts/install-deps)")
  endif()
  string(APPEND asm "    \".global brimlet_font_${i}, brimlet_font_${i}_end\\n .balign 16\\n brimlet_font_${i}: .incbin \\\"${path}\\\"\\n brimlet_font_${i}_end:\\n\"\n")
  string(APPEND table "extern \"C\" const unsigned char brimlet_font_${i}[], brimlet_font_${i}_end[];\n")
  list(APPEND rows "    {\"${name}\", brimlet_font_${i}, brimlet_font_${i}_end},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(JOIN "" rows_text ${rows})
file(WRITE "${OUT}.new"
"// Made by the build from the font files; do not edit.\n"
"#include \"fonts_embedded.h\"\n\n"
"asm(\".section .rodata\\n\"\n${asm}    \".previous\\n\");\n\n"
"${table}\n"
"namespace ui::embedded {\n"
"const std::vector<FontFile>& font_files() {\n"
"    static const std::vector<FontFile> files = {\n${rows_text}    };\n"
"    return files;\n}\n"
"}  // namespace ui::embedded\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
