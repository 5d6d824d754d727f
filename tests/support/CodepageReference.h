// An independent model of the conversions, for checking the product against it:
// the C library's own "CP932" converter plus the best-fit list for characters, and
// a UTF-8 reader defined by canonical encodings rather than by byte ranges.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/Hex.h"

namespace tolvern::reference {

// The canonical UTF-8 form of a code point (surrogates encoded like any value).
std::string EncodeUtf8(char32_t cp);

// The best-fit list of code page 932: code point to its bytes.
const std::map<char32_t, std::string>& BestFit();

// What the C library's "CP932" converter writes for one code point; nothing when it
// refuses it.
std::optional<std::string> GlibcEncode(char32_t cp);

// What the C library's "CP932" converter reads from `bytes` when they are exactly one
// character; nothing otherwise.
std::optional<char32_t> GlibcDecode(std::string_view bytes);

// The C library's conversion of a whole UTF-8 text to CP932; nothing when it refuses.
std::optional<std::string> GlibcUtf8To932(std::string_view utf8);

// The expected 932 bytes of one code point: the converter's, else best fit, else "?".
std::string Expected932(char32_t cp);

// Reads UTF-8 into code points, U+FFFD for each maximal subpart of an ill-formed
// sequence: at each position the longest run of bytes that begins the canonical form
// of some scalar value, or one byte when none does.
std::u32string DecodeUtf8(std::string_view text);

// The whole conversion as the model sees it: DecodeUtf8, then Expected932 per character.
std::string Utf8To932(std::string_view text);

// The C library's conversion of a whole text between two encodings as iconv names
// them ("EUC-JP", "UTF-32LE"); nothing when it refuses.
std::optional<std::string> GlibcConvert(std::string_view text, const char* from, const char* to);

}  // namespace tolvern::reference
