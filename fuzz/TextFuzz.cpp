// The second pipeline of tolvern-cli, fed the text in blocks cut at places chosen by
// the input, must give exactly what it gives for the whole text, report included,
// and never write beyond the room it asks for.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSplit.h"
#include "text/TextPipeline.h"

namespace {

tolvern::text::TextSettings ConsumeSettings(FuzzedDataProvider& data)
{
    using namespace tolvern::text;
    TextSettings s;
    const auto flags = data.ConsumeIntegral<std::uint8_t>();
    s.wrap.breakAtFullStop = flags & 1;
    s.wrap.keepLineEnds = flags & 2;
    s.wrap.countHalfWidth = flags & 4;
    s.input = (flags & 8) ? InputEncoding::Cp932 : InputEncoding::Utf8;
    s.options.output = (flags & 16) ? OutputEncoding::Utf8 : OutputEncoding::Cp932;
    s.options.newline = (flags & 32) ? Newline::Lf : Newline::CrLf;
    s.options.anyLineEnd = flags & 64;
    s.wrap.limit = (flags & 128) ? data.ConsumeIntegral<std::int32_t>() : data.ConsumeIntegralInRange<std::int32_t>(-3, 90);
    return s;
}

struct Result {
    std::string out;
    tolvern::text::TextReport report;
};

// Each Feed gets a buffer of exactly the room the pipeline asks for, so that the
// sanitizer sees any byte written beyond it.
Result Run(const std::string& text, const tolvern::text::TextSettings& settings, const std::vector<std::size_t>& cuts)
{
    Result r;
    tolvern::text::TextPipeline pipeline(settings, r.report);
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    auto feed = [&](std::size_t to) {
        std::vector<char> buffer(pipeline.MaxOutput(to - at));
        r.out.append(buffer.data(), pipeline.Feed(data + at, to - at, buffer.data()));
        at = to;
    };
    for (std::size_t cut : cuts)
        if (cut > at && cut <= text.size()) feed(cut);
    feed(text.size());
    std::vector<char> tail(pipeline.MaxOutput(0));
    r.out.append(tail.data(), pipeline.Finish(tail.data()));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const tolvern::text::TextSettings settings = ConsumeSettings(data);
    const std::size_t textSize = data.remaining_bytes() > 4 ? data.remaining_bytes() - 4 : 0;
    const std::string text = data.ConsumeBytesAsString(textSize);
    const auto cuts = tolvern::fuzz::ConsumeCuts(data, text.size());

    const Result whole = Run(text, settings, {});
    const Result split = Run(text, settings, cuts);
    if (split.out != whole.out) tolvern::fuzz::Fail("output depends on the blocks", whole.out, split.out);
    if (split.report.unwritable != whole.report.unwritable || split.report.invalid != whole.report.invalid ||
        split.report.utf16 != whole.report.utf16)
        tolvern::fuzz::Fail("report depends on the blocks", text, "");
    return 0;
}
