// The engine fed in blocks cut at chosen places, for tests and fuzzers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/WrapCore.h"
#include "support/Hex.h"

namespace tolvern::testing {

// Runs the core over `input`, cut into blocks at the given offsets, scanning with
// `classifier`; stores the core's count of lone line ends in `loneLineEnds` if given.
inline std::string WrapInBlocks(std::string_view input, const WrapSettings& s,
                                const std::vector<std::size_t>& cuts = {},
                                steps::Classifier classifier = steps::BestClassifier(),
                                std::uint64_t* loneLineEnds = nullptr)
{
    WrapCore core(s, classifier);
    std::string out(WrapCore::MaxOutput(input.size()) + WrapCore::kMaxFinishOutput, '\0');
    char* o = out.data();
    std::size_t at = 0;
    auto feedTo = [&](std::size_t to) {
        const auto* p = reinterpret_cast<const unsigned char*>(input.data()) + at;
        o = core.Feed(p, to - at, o);
        at = to;
    };
    for (std::size_t cut : cuts) feedTo(cut < input.size() ? (cut > at ? cut : at) : input.size());
    feedTo(input.size());
    o = core.Finish(o);
    if (loneLineEnds) *loneLineEnds = core.LoneLineEnds();
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

// The classifiers this processor runs.
inline std::vector<steps::Classifier> RunnableClassifiers()
{
    std::vector<steps::Classifier> runnable;
    for (const steps::Classifier c : steps::kAllClassifiers)
        if (steps::CanRun(c)) runnable.push_back(c);
    return runnable;
}

// The plain count of what the engine takes for ordinary characters though it looks
// like a line end: a CR without an LF after it, an LF without a CR before it.
inline std::uint64_t PlainLoneLineEnds(std::string_view input)
{
    std::uint64_t lone = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r') lone += i + 1 == input.size() || input[i + 1] != '\n';
        if (input[i] == '\n') lone += i == 0 || input[i - 1] != '\r';
    }
    return lone;
}

}  // namespace tolvern::testing
