// A decoder of codepage/JapaneseDecoders.h, chosen when the target is built
// (TOLVERN_DECODER: 1 EUC-JP, 2 ISO-2022-JP, 3 UTF-16): fed in blocks cut at places
// the input chooses it reads as it reads the whole, and as its general step alone
// reads (its fast path off); it writes no more code points than bytes (plus one),
// each a Unicode scalar value or an ill-formed piece; and where the C library's
// converter reads the bytes, it reads them alike.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSplit.h"
#include "support/CodepageReference.h"
#include "codepage/JapaneseDecoders.h"
#include "codepage/Utf8.h"

namespace {

using tolvern::fuzz::Fail;
constexpr char32_t kIll = tolvern::utf8::kIllFormed;

#if TOLVERN_DECODER == 1
using Decoder = tolvern::codepage::EucJpDecoder;
Decoder Make(bool, bool fastPaths) { return Decoder(fastPaths); }
#elif TOLVERN_DECODER == 2
using Decoder = tolvern::codepage::Iso2022JpDecoder;
Decoder Make(bool, bool fastPaths) { return Decoder(fastPaths); }
#else
using Decoder = tolvern::codepage::Utf16Decoder;
Decoder Make(bool bigEndian, bool fastPaths) { return Decoder(bigEndian, fastPaths); }
#endif

std::u32string Decode(const std::string& text, const std::vector<std::size_t>& cuts, bool bigEndian,
                      bool fastPaths = true)
{
    Decoder decoder = Make(bigEndian, fastPaths);
    std::u32string out(text.size() + 1, U'\0');
    char32_t* at = out.data();
    std::size_t start = 0;
    auto feedTo = [&](std::size_t end) {
        end = std::max(end, start);
        at = decoder.Feed(reinterpret_cast<const unsigned char*>(text.data()) + start, end - start, at);
        start = end;
    };
    for (const std::size_t cut : cuts) feedTo(cut);
    feedTo(text.size());
    at = decoder.Finish(at);
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::string Bytes(const std::u32string& cps)
{
    return std::string(reinterpret_cast<const char*>(cps.data()), cps.size() * 4);
}

// The C library's reading where it reads the bytes, with what the decoder does
// differently on purpose left out: a byte-order mark it follows, and escapes of
// ISO-2022-JP that the C library's converter of that name passes on as text.
void CompareWithGlibc(const std::string& text, const std::u32string& actual, [[maybe_unused]] bool bigEndian)
{
#if TOLVERN_DECODER == 1
    const char* name = "EUC-JP";
#elif TOLVERN_DECODER == 2
    const char* name = "ISO-2022-JP";
#else
    const char* name = bigEndian ? "UTF-16BE" : "UTF-16LE";
    if (text.size() >= 2 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))) return;
#endif
    const auto utf32 = tolvern::reference::GlibcConvert(text, name, "UTF-32LE");
    if (!utf32) {
        if (TOLVERN_DECODER != 2 && actual.find(kIll) == std::u32string::npos)
            Fail("the C library refuses what the decoder reads", "", Bytes(actual));
        return;
    }
    std::u32string expected(utf32->size() / 4, U'\0');
    std::memcpy(expected.data(), utf32->data(), utf32->size());
    if (TOLVERN_DECODER == 2 && expected.find(U'\x1B') != std::u32string::npos) return;
    if (actual != expected) Fail("the decoder differs from the C library", Bytes(expected), Bytes(actual));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool bigEndian = data.ConsumeBool();
    const std::string text = data.ConsumeBytesAsString(size > 5 ? size - 5 : 0);
    const auto cuts = tolvern::fuzz::ConsumeCuts(data, text.size());
    const std::u32string whole = Decode(text, {}, bigEndian);
    const std::u32string cut = Decode(text, cuts, bigEndian);
    if (cut != whole) Fail("blocks read otherwise than the whole", Bytes(whole), Bytes(cut));
    const std::u32string plain = Decode(text, cuts, bigEndian, false);
    if (plain != whole) Fail("the fast path reads otherwise than the general step", Bytes(plain), Bytes(whole));
    for (const char32_t cp : whole)
        if (cp != kIll && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            Fail("not a scalar value", "", Bytes(whole));
    CompareWithGlibc(text, whole, bigEndian);
    return 0;
}
