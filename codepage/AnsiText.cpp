/*
 * Converts whole strings between code page 932 and UTF-8. Both reading calls share one loop and
 * differ in whether an unmapped sequence is replaced or ends the conversion; the writing call runs
 * a converter once over the full input.
 */
#include "codepage/AnsiText.h"

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"
#include "codepage/Utf8To932.h"

namespace tolvern {
namespace {

// Decodes all of `ansi`; returns false at the first unmapped sequence when `exact`.
bool Decode(std::string_view ansi, bool exact, std::string& utf8)
{
    utf8.clear();
    // A two-byte character can take three UTF-8 bytes, hence 3/2; half-width katakana grow from
    // one byte to three, so the string may still reallocate.
    utf8.reserve(ansi.size() * 3 / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(ansi.data());
    const auto* end = p + ansi.size();
    while (p < end) {
        const std::uint16_t cp = cp932::DecodeStep(p, end);
        if (cp == cp932::kNoMapping && exact)
            return false;
        utf8::Append(utf8, cp == cp932::kNoMapping ? cp932::kUnmappedRead : cp);
    }
    return true;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string utf8;
    Decode(ansi, false, utf8);
    return utf8;
}

bool AnsiToUtf8Exact(std::string_view ansi, std::string& utf8)
{
    return Decode(ansi, true, utf8);
}

std::string Utf8ToAnsiText(std::string_view utf8)
{
    // The converter writes through a raw pointer, so the worst case is allotted first and the
    // unused tail cut off afterwards.
    std::string ansi(Utf8To932Converter::MaxOutput(utf8.size()), '\0');
    Utf8To932Converter converter;
    char* end = converter.Feed(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                               ansi.data());
    end = converter.Finish(end);
    ansi.resize(static_cast<std::size_t>(end - ansi.data()));
    return ansi;
}

}  // namespace tolvern
