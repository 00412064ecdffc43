# Writes a C++ source holding the bytes of a file, so the engine's library carries it:
#   cmake -DIN=<file> -DOUT=<source.cpp> -DSYMBOL=<name> -P EmbedFile.cmake
# defines `const unsigned char Kestrune::<name>Data[]` and `const size_t Kestrune::<name>Size`.
# The same file gives the same source, byte for byte.
if(NOT IN OR NOT OUT OR NOT SYMBOL)
  message(FATAL_ERROR "EmbedFile.cmake needs -DIN=..., -DOUT=... and -DSYMBOL=...")
endif()
if(NOT EXISTS "${IN}")
  message(FATAL_ERROR "${IN} is missing: run scripts/deps")
endif()
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}.tmp"
  "// Written by the build from ${name}; not to be edited.\n"
  "#include <cstddef>\n"
  "namespace Kestrune {\n"
  "extern const unsigned char ${SYMBOL}Data[];\n"
  "extern const size_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}Data[] = {\n${bytes}};\n"
  "const size_t ${SYMBOL}Size = ${size};\n"
  "} // namespace Kestrune\n")
file(RENAME "${OUT}.tmp" "${OUT}")
