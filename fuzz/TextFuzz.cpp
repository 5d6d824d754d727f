// The second pipeline of tolvern-cli, with or without the line-breaking rules,
// phrases and Aozora notation, fed the text in blocks cut at places chosen by the input, whole or as its
// two stages (decoding, then the rest), must give exactly what it gives for the whole text,
// report included, and never write beyond the room it asks for. With the rules, every
// line it writes (line ends dropped, in UTF-8) must keep them, as the rules' model
// test checks its lines.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSplit.h"
#include "support/RuleModel.h"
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
    constexpr InputEncoding kOthers[] = {InputEncoding::Cp932,   InputEncoding::EucJp,   InputEncoding::Iso2022Jp,
                                         InputEncoding::Utf16Le, InputEncoding::Utf16Be, InputEncoding::Auto};
    s.input = (flags & 8) ? kOthers[data.ConsumeIntegral<std::uint8_t>() % 6] : InputEncoding::Utf8;
    s.options.output = (flags & 16) ? OutputEncoding::Utf8 : OutputEncoding::Cp932;
    s.options.newline = (flags & 32) ? Newline::Lf : Newline::CrLf;
    s.options.anyLineEnd = flags & 64;
    s.wrap.limit = (flags & 128) ? data.ConsumeIntegral<std::int32_t>() : data.ConsumeIntegralInRange<std::int32_t>(-3, 90);
    const auto rules = data.ConsumeIntegral<std::uint8_t>();
    s.options.rules.kinsoku = rules & 1;
    s.options.rules.hang = rules & 2;
    s.options.rules.wholeWords = rules & 4;
    s.options.rules.paragraphs = rules & 8;
    s.options.rules.strictness = static_cast<Strictness>((rules >> 4) % 3);
    // Phrases: lines ending between them, or marked (a mark of several bytes).
    const auto phrases = data.ConsumeIntegral<std::uint8_t>();
    if (phrases % 4 == 1) {
        s.options.phrases.wrap = true;
        s.options.phrases.slack = phrases >> 2;
        s.options.rules.kinsoku = true;
    } else if (phrases % 4 == 2) {
        s.options.phrases.mark = U"<wbr>";
    }
    s.options.aozora = data.ConsumeBool();
    return s;
}

struct Result {
    std::string out;
    tolvern::text::TextReport report;
};

// Each Feed gets exactly the room the pipeline asks for, at the end of one buffer,
// so that the sanitizer sees any byte written beyond it. (The room asked for with the
// rules on is large: one buffer, left uninitialised, keeps the search fast.)
class Room {
public:
    char* For(std::size_t n)
    {
        if (n > size_) {
            buffer_ = std::make_unique_for_overwrite<char[]>(n);
            size_ = n;
        }
        return buffer_.get() + (size_ - n);
    }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};
Result Run(const std::string& text, const tolvern::text::TextSettings& settings, const std::vector<std::size_t>& cuts)
{
    Result r;
    tolvern::text::TextPipeline pipeline(settings, r.report);
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    Room room;
    std::size_t at = 0;
    auto feed = [&](std::size_t to) {
        char* buffer = room.For(pipeline.MaxOutput(to - at));
        r.out.append(buffer, pipeline.Feed(data + at, to - at, buffer));
        at = to;
    };
    for (std::size_t cut : cuts)
        if (cut > at && cut <= text.size()) feed(cut);
    feed(text.size());
    char* tail = room.For(pipeline.MaxOutput(0));
    r.out.append(tail, pipeline.Finish(tail));
    return r;
}

// The same through the pipeline's two stages, as a pass that runs them on two
// threads feeds them: the code points of each cut, then the output.
Result RunStages(const std::string& text, const tolvern::text::TextSettings& settings,
                 const std::vector<std::size_t>& cuts)
{
    Result r;
    tolvern::text::TextPipeline pipeline(settings, r.report);
    tolvern::BlockStage& decoding = pipeline.Decoding();
    tolvern::BlockStage& breaking = pipeline.Breaking();
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    Room room;
    auto breakPoints = [&](const std::vector<char32_t>& points, std::size_t bytes) {
        char* buffer = room.For(breaking.MaxOutput(bytes));
        const auto* in = reinterpret_cast<const unsigned char*>(points.data());
        r.out.append(buffer, breaking.Feed(in, bytes, buffer));
    };
    std::size_t at = 0;
    auto feed = [&](std::size_t to) {
        std::vector<char32_t> points(decoding.MaxOutput(to - at) / sizeof(char32_t));
        auto* into = reinterpret_cast<char*>(points.data());
        breakPoints(points, static_cast<std::size_t>(decoding.Feed(data + at, to - at, into) - into));
        at = to;
    };
    for (std::size_t cut : cuts)
        if (cut > at && cut <= text.size()) feed(cut);
    feed(text.size());
    std::vector<char32_t> rest(decoding.MaxOutput(0) / sizeof(char32_t));
    auto* into = reinterpret_cast<char*>(rest.data());
    breakPoints(rest, static_cast<std::size_t>(decoding.Finish(into) - into));
    char* tail = room.For(breaking.MaxOutput(0));
    r.out.append(tail, breaking.Finish(tail));
    return r;
}

// The text once more with the rules of `settings`, in a form whose lines the rules'
// checker reads: UTF-8 with "\n", every input line end a line end, and dropped. Lines
// longer than the breaker holds back are left out: their breaks are chosen among
// the last characters only.
void CheckLines(const std::string& text, tolvern::text::TextSettings settings)
{
    using namespace tolvern;
    settings.options.rules.paragraphs = false;
    const text::LineRules& rules = settings.options.rules;
    // Aozora notation makes lines longer than N by what does not count.
    if (!rules.Any() || settings.options.phrases.mark || settings.options.aozora || settings.wrap.limit <= 0 || settings.wrap.limit > 4000)
        return;
    settings.options.output = text::OutputEncoding::Utf8;
    settings.options.newline = text::Newline::Lf;
    settings.options.anyLineEnd = true;
    settings.wrap.keepLineEnds = false;
    settings.wrap.breakAtFullStop = false;
    const model::ModelRules r{.kinsoku = rules.kinsoku,
                              .level = rules.strictness,
                              .hang = rules.hang,
                              .words = rules.wholeWords,
                              .halfWidth = settings.wrap.countHalfWidth,
                              .limit = settings.wrap.limit};
    const std::string out = Run(text, settings, {}).out;
    const std::string fault = out.empty() ? "" : model::CheckLines(out, r);
    if (fault.empty()) return;
    const std::string what = "a line breaks the rules: " + fault + " (limit " + std::to_string(r.limit) +
                             " kinsoku " + std::to_string(r.kinsoku) + " level " +
                             std::to_string(static_cast<int>(r.level)) + " hang " + std::to_string(r.hang) +
                             " words " + std::to_string(r.words) + " halfWidth " + std::to_string(r.halfWidth) +
                             " input " + text::EncodingName(settings.input) + ")";
    fuzz::Fail(what.c_str(), text, out);
}

bool SameReport(const tolvern::text::TextReport& a, const tolvern::text::TextReport& b)
{
    return a.unwritable == b.unwritable && a.invalid == b.invalid && a.utf16 == b.utf16 && a.unclosed == b.unclosed;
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
    if (!SameReport(split.report, whole.report)) tolvern::fuzz::Fail("report depends on the blocks", text, "");
    const Result staged = RunStages(text, settings, cuts);
    if (staged.out != whole.out) tolvern::fuzz::Fail("output differs in two stages", whole.out, staged.out);
    if (!SameReport(staged.report, whole.report)) tolvern::fuzz::Fail("report differs in two stages", text, "");
    CheckLines(text, settings);
    return 0;
}
