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

// Feeds `input` whole, or (with a seed) in blocks of random sizes from one byte up.
inline TextRun RunText(std::string_view input, const text::TextSettings& settings, unsigned blockSeed = 0)
{
    TextRun run;
    text::TextPipeline pipeline(settings, run.report);
    std::string buffer;
    auto keep = [&](char* end) { run.out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data())); };
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t at = 0;
    std::mt19937 random(blockSeed);
    while (at < input.size()) {
        std::size_t n = input.size() - at;
        if (blockSeed != 0) n = std::min<std::size_t>(n, 1 + random() % (random() % 2 ? 4 : 40000));
        buffer.resize(pipeline.MaxOutput(n));
        keep(pipeline.Feed(data + at, n, buffer.data()));
        at += n;
    }
    buffer.resize(pipeline.MaxOutput(0));
    keep(pipeline.Finish(buffer.data()));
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
