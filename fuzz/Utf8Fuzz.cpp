// The UTF-8 decoder and the 932 encoder. For any bytes read as UTF-8: the fast
// converter fed in blocks, the plain conversion through UTF-16 and the independent
// model give the same bytes, and those bytes are valid code page 932. The decoder
// alone matches the model's reading. The same bytes read as 932 text, when every
// character has a mapping, survive the trip to UTF-8 and back exactly.
#include <set>
#include <vector>

#include "FuzzSplit.h"
#include "support/CodepageReference.h"
#include "codepage/AnsiText.h"
#include "codepage/Codepage.h"
#include "codepage/Utf8To932.h"
#include "run/Utf8PrePass.h"

namespace {

using tolvern::fuzz::Fail;
namespace model = tolvern::reference;

std::string FastConvert(const std::string& text, const std::vector<std::size_t>& cuts)
{
    tolvern::Utf8To932Converter converter;
    std::string out;
    std::vector<char> block;
    std::size_t start = 0;
    auto feedTo = [&](std::size_t end) {
        block.resize(tolvern::Utf8To932Converter::MaxOutput(end - start));
        const auto* in = reinterpret_cast<const unsigned char*>(text.data()) + start;
        out.append(block.data(), converter.Feed(in, end - start, block.data()));
        start = end;
    };
    for (const std::size_t cut : cuts) feedTo(std::max(cut, start));
    feedTo(text.size());
    block.resize(tolvern::Utf8To932Converter::MaxOutput(0));
    out.append(block.data(), converter.Finish(block.data()));
    return out;
}

std::u16string Utf16(std::u32string_view text)
{
    std::u16string units;
    for (const char32_t cp : text) {
        if (cp < 0x10000) {
            units += static_cast<char16_t>(cp);
        } else {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return units;
}

std::u16string DecodeUtf8(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units.data(), n);
    return units;
}

std::string AsBytes(std::u16string_view units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// Every character of `bytes` is one the code page reads, or a best-fit byte.
void CheckValid932(const std::string& bytes)
{
    static const std::set<std::string> bestFit = [] {
        std::set<std::string> forms;
        for (const auto& [cp, form] : model::BestFit()) forms.insert(form);
        return forms;
    }();
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const std::string one = bytes.substr(i, lead ? 2 : 1);
        if (!model::GlibcDecode(one) && bestFit.count(one) == 0) Fail("not a code page 932 character", "", one);
        i += one.size();
    }
}

void CheckUtf8Text(const std::string& text, const std::vector<std::size_t>& cuts)
{
    const std::u16string decoded = DecodeUtf8(text);
    const std::u16string modelDecoded = Utf16(model::DecodeUtf8(text));
    if (decoded != modelDecoded) Fail("UTF-8 decoder differs from the model", AsBytes(modelDecoded), AsBytes(decoded));

    const std::string expected = model::Utf8To932(text);
    const std::string plain = tolvern::Utf8ToAnsi(text);
    if (plain != expected) Fail("plain conversion differs from the model", expected, plain);
    const std::string fast = FastConvert(text, cuts);
    if (fast != plain) Fail("fast converter differs from the plain conversion", plain, fast);
    CheckValid932(fast);
}

void CheckRoundTrip(const std::string& ansi)
{
    std::string utf8;
    if (!tolvern::AnsiToUtf8Exact(ansi, utf8)) return;
    const std::string back = tolvern::AnsiToUtf8(tolvern::Utf8ToAnsi(utf8));
    if (back != utf8) Fail("932 text with a mapping does not come back from UTF-8", utf8, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // The last four bytes seed the block cuts; the rest is the text.
    const std::string text = data.ConsumeBytesAsString(size > 4 ? size - 4 : 0);
    const auto cuts = tolvern::fuzz::ConsumeCuts(data, text.size());
    CheckUtf8Text(text, cuts);
    CheckRoundTrip(text);
    return 0;
}
