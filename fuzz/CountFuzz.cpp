// The count parser on any text: the result depends on the first 23 bytes only and
// equals the C library's decimal conversion of them, clamped to 32 bits, once the
// full-width digits, signs and space are read as ASCII. Any 32-bit value written in
// decimal parses back to itself.
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "FuzzSplit.h"
#include "run/CountText.h"

namespace {

using tolvern::fuzz::Fail;

// The text as the C library should see it: the full-width forms a Japanese input
// method types become ASCII; any other double-byte character becomes a letter,
// which ends a number.
std::string Folded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        if (!lead || i + 1 == text.size()) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const unsigned char t = static_cast<unsigned char>(text[i + 1]);
        if (b == 0x82 && t >= 0x4F && t <= 0x58) out += static_cast<char>('0' + t - 0x4F);
        else if (b == 0x81 && t == 0x7B) out += '+';
        else if (b == 0x81 && t == 0x7C) out += '-';
        else if (b == 0x81 && t == 0x40) out += ' ';
        else out += 'x';
        i += 2;
    }
    return out;
}

std::int32_t CLibraryValue(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);  // stops at a zero byte too
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::string Text(std::int32_t v)
{
    return std::to_string(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::int32_t value = tolvern::ParseCountText(text);
    if (value != tolvern::ParseCountText(text.substr(0, 23)))
        Fail("bytes after the 23rd changed the count", text.substr(0, 23), text);
    const std::int32_t expected = CLibraryValue(Folded(text.substr(0, 23)));
    if (value != expected) Fail("count differs from the C library's reading", Text(expected), Text(value));

    if (size >= 4) {
        FuzzedDataProvider data(bytes, size);
        const std::int32_t n = data.ConsumeIntegral<std::int32_t>();
        if (tolvern::ParseCountText(Text(n)) != n) Fail("a written count does not parse back", Text(n), text);
    }
    return 0;
}
