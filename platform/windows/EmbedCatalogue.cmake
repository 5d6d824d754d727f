# Run at build time: writes OUTPUT, a C++ source holding the message catalogue
# CATALOGUE (a .mo file) as bytes, behind platform/windows/JapaneseCatalogue.h.
file(READ ${CATALOGUE} hex HEX)
file(SIZE ${CATALOGUE} size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# A line break every 24 bytes keeps the generated file readable by tools.
string(REPEAT "0x[0-9a-f][0-9a-f]," 24 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from po/ja.po by platform/windows/EmbedCatalogue.cmake. Do not edit.\n"
  "#include \"platform/windows/JapaneseCatalogue.h\"\n\n"
  "namespace tolvern {\n\n"
  "const unsigned char kJapaneseCatalogue[] = {\n${bytes}0};\n"
  "const std::size_t kJapaneseCatalogueSize = ${size};\n\n"
  "}  // namespace tolvern\n")
