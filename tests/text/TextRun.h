// Runs the second pipeline over a text held in memory, fed in blocks.
#pragma once
#include <random>
#include <string>
#include <string_view>

#include "text/TextPipeline.h"

namespace tolvern::testing {

struct TextRun {
    std::string out;
    text::TextReport report;
};

class StringSink : public text::ByteSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t n) override { out_.append(data, n); }

private:
    std::string& out_;
};

// Feeds `input` whole, or (with a seed) in blocks of random sizes from one byte up.
inline TextRun RunText(std::string_view input, const text::TextSettings& settings, unsigned blockSeed = 0)
{
    TextRun run;
    text::TextPipeline pipeline(settings, run.report);
    StringSink sink(run.out);
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t at = 0;
    std::mt19937 random(blockSeed);
    while (at < input.size()) {
        std::size_t n = input.size() - at;
        if (blockSeed != 0) n = std::min<std::size_t>(n, 1 + random() % (random() % 2 ? 4 : 40000));
        pipeline.Feed(data + at, n, sink);
        at += n;
    }
    pipeline.Finish(sink);
    return run;
}

inline text::TextSettings Utf8ToUtf8(std::int32_t limit, bool anyLineEnd = true)
{
    text::TextSettings s;
    s.wrap.limit = limit;
    s.input = text::InputEncoding::Utf8;
    s.options.output = text::OutputEncoding::Utf8;
    s.options.newline = text::Newline::Lf;
    s.options.anyLineEnd = anyLineEnd;
    return s;
}

}  // namespace tolvern::testing
