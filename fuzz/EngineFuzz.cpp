// The re-wrapping engine, fed the text in blocks cut at places chosen by the input,
// must give exactly what the plain model gives for the whole text.
#include <cstdint>
#include <limits>

#include "FuzzSplit.h"
#include "engine/StepScan.h"
#include "support/ReferenceWrap.h"
#include "support/WrapInBlocks.h"

namespace {

tolvern::WrapSettings ConsumeSettings(FuzzedDataProvider& data)
{
    tolvern::WrapSettings s;
    const auto flags = data.ConsumeIntegral<std::uint8_t>();
    s.breakAtFullStop = flags & 1;
    s.keepLineEnds = flags & 2;
    s.countHalfWidth = flags & 4;
    // Mostly small limits, where breaks are dense; now and then any 32-bit value.
    s.limit = (flags & 8) ? data.ConsumeIntegral<std::int32_t>()
                          : data.ConsumeIntegralInRange<std::int32_t>(-3, 90);
    return s;
}

// Every classifier the processor runs gives the plain classifier's masks on every
// window of the text.
void CheckClassifiers(const std::string& text, bool fullStops)
{
    namespace steps = tolvern::steps;
    std::string padded = text + std::string(steps::kWindowReach, '\0');
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto* window = reinterpret_cast<const unsigned char*>(padded.data() + at);
        const steps::PairMasks plain = steps::ClassifyPairsPortable(window, fullStops);
        for (const steps::Classifier classifier : tolvern::testing::RunnableClassifiers()) {
            const steps::PairMasks other = steps::ClassifyPairsWith(classifier, window, fullStops);
            if (plain.canPair != other.canPair || plain.tabOrCrLf != other.tabOrCrLf ||
                plain.fullStop != other.fullStop || plain.lineEnds != other.lineEnds)
                tolvern::fuzz::Fail("classifiers differ", text.substr(at, 65), "");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const tolvern::WrapSettings settings = ConsumeSettings(data);
    // The last four bytes seed the block cuts; the rest is the text.
    const std::size_t textSize = data.remaining_bytes() > 4 ? data.remaining_bytes() - 4 : 0;
    const std::string text = data.ConsumeBytesAsString(textSize);
    const auto cuts = tolvern::fuzz::ConsumeCuts(data, text.size());

    CheckClassifiers(text, settings.breakAtFullStop);
    const std::string expected = tolvern::reference::ReferenceWrap(text, settings);
    for (const auto classifier : tolvern::testing::RunnableClassifiers()) {
        const std::string actual = tolvern::testing::WrapInBlocks(text, settings, cuts, classifier);
        if (actual != expected) tolvern::fuzz::Fail("engine differs from the model", expected, actual);
    }
    return 0;
}
