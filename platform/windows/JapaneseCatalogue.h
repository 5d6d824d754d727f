// The Japanese message catalogue (msgfmt's .mo of po/ja.po) as bytes in the program;
// JapaneseCatalogue.cpp is written at build time by EmbedCatalogue.cmake.
#pragma once
#include <cstddef>

namespace tolvern {

extern const unsigned char kJapaneseCatalogue[];
extern const std::size_t kJapaneseCatalogueSize;

}  // namespace tolvern
