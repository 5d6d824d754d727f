/*
 * Implements the two conversion calls with UTF-16 on one side and UTF-8 or 932 on the other. Each
 * call resolves the code page, checks its arguments, converts the entire input into a temporary
 * string and then measures or copies that. A length query therefore costs a full conversion, and a
 * destination that is too small is left untouched. Nothing is remembered between calls, so a
 * character split across two of them is not joined.
 */
#include "codepage/Codepage.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"

namespace {

enum class Kind { Utf8, Ansi932, Unknown };

Kind KindOf(unsigned codePage)
{
    if (codePage == CP_UTF8)
        return Kind::Utf8;
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == 932)
        return Kind::Ansi932;
    return Kind::Unknown;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // What remains is a 20-bit offset, split into two halves of ten bits: U+1F600 gives
        // 0xF600, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

std::u16string ToUtf16(Kind kind, const unsigned char* p, const unsigned char* end)
{
    std::u16string out;
    while (p < end) {
        if (kind == Kind::Utf8) {
            AppendUtf16(out, tolvern::utf8::DecodeStep(p, end));
        } else {
            const std::uint16_t cp = tolvern::cp932::DecodeStep(p, end);
            out += cp == tolvern::cp932::kNoMapping ? tolvern::cp932::kUnmappedRead
                                                    : static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Reads one code point from UTF-16; an unpaired surrogate reads as itself.
char32_t NextCodePoint(const char16_t*& p, const char16_t* end)
{
    const char16_t unit = *p++;
    // p is already past the first unit here, so p < end must be tested before the next one is
    // looked at. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; without a low surrogate next,
    // that unit stays unread for the following call.
    if (unit >= 0xD800 && unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (*p++ - 0xDC00);
    return unit;
}

bool IsSurrogate(char32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDFFF;
}

std::string DefaultCharacter(const char* defaultChar)
{
    if (defaultChar == nullptr || defaultChar[0] == '\0')
        return "?";
    const auto lead = static_cast<unsigned char>(defaultChar[0]);
    // Reading the second byte is in bounds because the first is not zero, so at least the
    // terminator follows. Zero is no trail byte, so a lone lead byte falls through to the one-byte
    // result.
    const auto trail = static_cast<unsigned char>(defaultChar[1]);
    if (tolvern::cp932::IsCodePageLeadByte(lead) && tolvern::cp932::IsCodePageTrailByte(trail))
        return std::string(defaultChar, 2);
    return std::string(defaultChar, 1);
}

std::string To932(const char16_t* p, const char16_t* end, const char* defaultChar, int* used)
{
    const std::uint16_t* table = tolvern::cp932::EncodeTable();
    const std::string fallback = DefaultCharacter(defaultChar);
    std::string out;
    bool usedDefault = false;
    while (p < end) {
        const char32_t cp = NextCodePoint(p, end);
        // The table ends at 0xFFFF, so larger code points must not index it. NextCodePoint has
        // already joined surrogate pairs, which is why a pair yields one fallback and not two.
        const std::uint16_t code = cp < 0x10000 ? table[cp] : tolvern::cp932::kNoMapping;
        if (code == tolvern::cp932::kNoMapping) {
            out += fallback;
            usedDefault = true;
        } else {
            if (code > 0xFF)
                out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
    // Set before the result is delivered, so the flag is also valid for a length query and when
    // the destination turns out too small.
    if (used != nullptr)
        *used = usedDefault ? 1 : 0;
    return out;
}

std::string ToUtf8(const char16_t* p, const char16_t* end)
{
    std::string out;
    while (p < end) {
        const char32_t cp = NextCodePoint(p, end);
        tolvern::utf8::Append(out, IsSurrogate(cp) ? tolvern::utf8::kReplacement : cp);
    }
    return out;
}

// The length conventions shared by both calls: dstLen 0 asks for the length.
template <typename Char, typename Str>
int Deliver(const Str& result, Char* dst, int dstLen)
{
    // The length is returned as an int, so a longer result is reported as an error instead of
    // being narrowed.
    if (result.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    const int needed = static_cast<int>(result.size());
    if (dstLen == 0)
        return needed;
    if (needed > dstLen)
        return 0;
    // Sizes count characters, while memcpy wants bytes. No terminator is added: the output ends in
    // zero only if the converted input did.
    std::memcpy(dst, result.data(), result.size() * sizeof(Char));
    return needed;
}

bool ArgumentsValid(const void* src, int srcLen, const void* dst, int dstLen, unsigned long flags)
{
    // An empty source is an error, not a result of length 0, since 0 is the failure value. A null
    // destination is accepted just for a length query.
    return flags == 0 && src != nullptr && srcLen != 0 && srcLen >= -1 && dstLen >= 0 &&
           (dstLen == 0 || dst != nullptr);
}

}  // namespace

int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* src, int srcLen,
                        char16_t* dst, int dstLen)
{
    const Kind kind = KindOf(codePage);
    if (kind == Kind::Unknown || !ArgumentsValid(src, srcLen, dst, dstLen, flags))
        return 0;
    // The added 1 takes in the terminator, so it is converted and counted: "AB" with -1 gives 3.
    // With an explicit length, zeros inside the text are converted like other characters.
    const std::size_t length = srcLen == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
    const auto* begin = reinterpret_cast<const unsigned char*>(src);
    return Deliver(ToUtf16(kind, begin, begin + length), dst, dstLen);
}

int WideCharToMultiByte(unsigned codePage, unsigned long flags, const char16_t* src, int srcLen,
                        char* dst, int dstLen, const char* defaultChar, int* usedDefaultChar)
{
    const Kind kind = KindOf(codePage);
    if (kind == Kind::Unknown || !ArgumentsValid(src, srcLen, dst, dstLen, flags))
        return 0;
    if (kind == Kind::Utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return 0;
    const std::size_t length =
        srcLen == -1 ? std::u16string_view(src).size() + 1 : static_cast<std::size_t>(srcLen);
    const std::string result = kind == Kind::Utf8
                                   ? ToUtf8(src, src + length)
                                   : To932(src, src + length, defaultChar, usedDefaultChar);
    return Deliver(result, dst, dstLen);
}
