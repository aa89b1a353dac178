# cmake -DENTRADA=<file> -DSAIDA=<source.cpp> -DSIMBOLO=<name> -P embutir.cmake
# Writes a C++ source that defines quenvar::<name> (the bytes of the file) and
# quenvar::<name>Tamanho (their count).
file(READ ${ENTRADA} bytes HEX)
string(LENGTH "${bytes}" digitos)
math(EXPR tamanho "${digitos} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," lista "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" lista "${lista}")
file(WRITE ${SAIDA}.tmp
  "// Generated from ${ENTRADA}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace quenvar {\n"
  "extern const unsigned char ${SIMBOLO}[];\n"
  "extern const std::size_t ${SIMBOLO}Tamanho;\n"
  "const unsigned char ${SIMBOLO}[] = {\n${lista}};\n"
  "const std::size_t ${SIMBOLO}Tamanho = ${tamanho};\n"
  "}  // namespace quenvar\n")
file(RENAME ${SAIDA}.tmp ${SAIDA})
