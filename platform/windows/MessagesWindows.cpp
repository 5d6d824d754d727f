// The messages on Windows: the Japanese catalogue, built from po/ja.po by msgfmt,
// is part of the program (JapaneseCatalogue.cpp, made at build time) and is used
// when the user's language for Windows' interface is Japanese.
#include "platform/Messages.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/windows/JapaneseCatalogue.h"

namespace tolvern {
namespace {

bool g_japanese = false;

std::uint32_t WordAt(std::size_t offset)
{
    std::uint32_t word = 0;
    if (offset + sizeof word <= kJapaneseCatalogueSize) std::memcpy(&word, kJapaneseCatalogue + offset, sizeof word);
    return word;
}

const char* TextAt(std::size_t table, std::uint32_t index)
{
    const std::uint32_t offset = WordAt(table + 8u * index + 4);
    return offset < kJapaneseCatalogueSize ? reinterpret_cast<const char*>(kJapaneseCatalogue + offset) : "";
}

// The translation of `english` in the catalogue (a .mo file: its originals sorted,
// each text ending in a zero byte, the plural after the singular); nothing when it
// has none.
const char* Lookup(const char* english)
{
    constexpr std::uint32_t kMagic = 0x950412de;
    if (WordAt(0) != kMagic) return nullptr;
    const std::uint32_t count = WordAt(8);
    const std::size_t originals = WordAt(12);
    const std::size_t translations = WordAt(16);
    std::uint32_t low = 0;
    std::uint32_t high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const int order = std::strcmp(english, TextAt(originals, middle));
        if (order == 0) return TextAt(translations, middle);
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

}  // namespace

void SetUpMessages()
{
    g_japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

const char* Translated(const char* english)
{
    const char* japanese = g_japanese ? Lookup(english) : nullptr;
    return japanese != nullptr && *japanese != '\0' ? japanese : english;
}

// Japanese has one form for every number (the catalogue's msgstr[0]).
const char* TranslatedPlural(const char* one, const char* many, unsigned long n)
{
    if (g_japanese && Lookup(one) != nullptr) return Translated(one);
    return n == 1 ? one : many;
}

}  // namespace tolvern
