// The engine reads long stretches 64 bytes at a time and hands only some steps to
// its one-step path: TAB, CR LF, 。 and whatever is left near the end of a block.
// These inputs are long enough for that path and dense with what it must get
// right: runs of lead bytes (where pairs start depends on how the run began),
// lead bytes without a trail, and the bytes that need a whole step, at every
// offset of a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ReferenceWrap.h"
#include "engine/StepScan.h"
#include "support/WrapInBlocks.h"

namespace tolvern {
namespace {

using reference::ReferenceWrap;
using testing::Hex;
using testing::WrapInBlocks;

std::string Describe(const WrapSettings& s)
{
    return "limit " + std::to_string(s.limit) + (s.breakAtFullStop ? " stop" : "") +
           (s.keepLineEnds ? " keep" : "") + (s.countHalfWidth ? " half" : "");
}

const std::vector<std::string>& Pieces()
{
    static const std::vector<std::string> pieces = {
        "abcdefgh", "ijklmnopqrstuvwxyz01234567", " ", "    ", "\x82\xA0\x82\xA2\x82\xA4",
        "\x88\x9F\x89\x40\x8A\xBF", "\x81\x42", "\x81\x41", "\r\n", "\r\n", "\t", "\r", "\n",
        "\x81\x81\x81", "\x81\x81\x81\x81", "\xE0\xE0\xE0\x40", "\x82", "\x82\x20", "\xB1\xB2\xB3",
        "\xF0\xFC\xFD\xFF", std::string(1, '\0'), "\x7F\x80\xA0",
    };
    return pieces;
}

std::string LongInput(std::mt19937& rng, std::size_t size)
{
    std::uniform_int_distribution<std::size_t> pick(0, Pieces().size() - 1);
    std::string s;
    while (s.size() < size) s += Pieces()[pick(rng)];
    return s;
}

WrapSettings RandomSettings(std::mt19937& rng)
{
    static const std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 2, 63, 64, 65,
                                            std::numeric_limits<std::int32_t>::max()};
    const std::int32_t limit = rng() % 3 == 0 ? extremes[rng() % std::size(extremes)]
                                              : static_cast<std::int32_t>(rng() % 120) - 3;
    return WrapSettings{limit, (rng() & 1) != 0, (rng() & 2) != 0, (rng() & 4) != 0};
}

TEST(WrapWindows, LongRandomInputsMatchTheModel)
{
    std::mt19937 rng(4711);
    int failures = 0;
    for (int i = 0; i < 3000 && failures < 5; ++i) {
        const std::string input = LongInput(rng, 130 + rng() % 3000);
        const WrapSettings s = RandomSettings(rng);
        std::vector<std::size_t> cuts;
        for (unsigned c = rng() % 4; c > 0; --c) cuts.push_back(rng() % input.size());
        std::sort(cuts.begin(), cuts.end());
        const std::string expected = ReferenceWrap(input, s);
        for (const steps::Classifier classifier : testing::RunnableClassifiers()) {
            std::uint64_t lone = 0;
            const std::string actual = WrapInBlocks(input, s, cuts, classifier, &lone);
            EXPECT_EQ(lone, testing::PlainLoneLineEnds(input)) << "case " << i << ", classifier "
                                                               << static_cast<int>(classifier);
            if (actual != expected) {
                ++failures;
                ADD_FAILURE() << "case " << i << ", " << Describe(s) << ", classifier "
                              << static_cast<int>(classifier) << "\n input    " << Hex(input)
                              << "\n expected " << Hex(expected) << "\n actual   " << Hex(actual);
            }
        }
    }
}

// Line ends dropped with small and usual limits, in either mode, where the AVX-512
// VBMI2 loop compresses windows: TABs, CR LFs and lone line ends in runs of every
// length, next to pairs that reach the end of a window and limits just above a
// run's width.
TEST(WrapWindows, DroppedLineEndsMatchTheModel)
{
    std::mt19937 rng(1234);
    const std::int32_t limits[] = {2, 3, 4, 5, 7, 13, 40, 63, 64, 65, 66, 130};
    int failures = 0;
    for (int i = 0; i < 3000 && failures < 5; ++i) {
        const std::string input = LongInput(rng, 130 + rng() % 1500);
        const WrapSettings s{limits[rng() % std::size(limits)], false, false, (rng() & 1) != 0};
        std::vector<std::size_t> cuts;
        for (unsigned c = rng() % 3; c > 0; --c) cuts.push_back(rng() % input.size());
        std::sort(cuts.begin(), cuts.end());
        const std::string expected = ReferenceWrap(input, s);
        for (const steps::Classifier classifier : testing::RunnableClassifiers()) {
            const std::string actual = WrapInBlocks(input, s, cuts, classifier);
            if (actual != expected) {
                ++failures;
                ADD_FAILURE() << "case " << i << ", " << Describe(s) << ", classifier "
                              << static_cast<int>(classifier) << "\n input    " << Hex(input)
                              << "\n expected " << Hex(expected) << "\n actual   " << Hex(actual);
            }
        }
    }
}

// One byte sequence that needs more than a copy, put at every offset of a text long
// enough for several windows, under settings where breaks are near.
TEST(WrapWindows, EverySpecialAtEveryOffset)
{
    const std::string base = [] {
        std::string s;
        while (s.size() < 300) s += "ab \x82\xA0\x82\xA2xyz\x81\x81\x81\x8A\xBF";
        return s;
    }();
    // The last one leaves nothing to write in a window, or only a pair at its end.
    std::string lineEndsAndTabs;
    while (lineEndsAndTabs.size() < 70) lineEndsAndTabs += "\r\n\t";
    const std::string specials[] = {"\t", "\r\n", "\x81\x42", "\r", "\x82", "\r\n\r\n", "\t\t", lineEndsAndTabs};
    const WrapSettings settings[] = {{7, true, true, false}, {40, true, false, true}, {1, false, true, true},
                                     {0, true, false, false}, {-1, false, false, false}, {2, false, false, true},
                                     {9, false, false, true},  {1, false, false, true},  {2, false, false, false},
                                     {9, false, false, false}};
    for (const std::string& special : specials) {
        for (std::size_t at = 0; at <= base.size(); ++at) {
            const std::string input = base.substr(0, at) + special + base.substr(at);
            for (const WrapSettings& s : settings) {
                std::uint64_t lone = 0;
                ASSERT_EQ(Hex(WrapInBlocks(input, s, {}, steps::BestClassifier(), &lone)), Hex(ReferenceWrap(input, s)))
                    << "special " << Hex(special) << " at " << at << ", " << Describe(s);
                ASSERT_EQ(lone, testing::PlainLoneLineEnds(input)) << "special " << Hex(special) << " at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace tolvern

namespace tolvern {
namespace {

// Every classifier that this processor can run gives the plain one's masks, on random
// windows dense with lead, trail, TAB, CR, LF and 。 bytes.
TEST(StepScan, ClassifiersAgreeWithThePlainOne)
{
    const unsigned char interesting[] = {0x09, 0x0A, 0x0D, 0x40, 0x42, 0x7E, 0x7F, 0x80, 0x81,
                                         0x9F, 0xA0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFC, 0xFD, 0xFF};
    const std::vector<steps::Classifier> runnable = testing::RunnableClassifiers();
    // x86-64 always has SSE2; say when this processor lacks AVX2 or AVX-512, so that
    // a run that checked less is seen.
    if (!steps::CanRun(steps::Classifier::Avx2)) std::printf("this processor has no AVX2: not checked\n");
    if (!steps::CanRun(steps::Classifier::Avx512)) std::printf("this processor has no AVX-512 BW: not checked\n");
    if (!steps::CanRun(steps::Classifier::Avx512Vbmi2)) std::printf("this processor has no AVX-512 VBMI2: not checked\n");
    std::mt19937 rng(2024);
    unsigned char window[steps::kWindowReach];
    for (int round = 0; round < 200000; ++round) {
        for (unsigned char& b : window)
            b = rng() % 2 ? interesting[rng() % sizeof interesting] : static_cast<unsigned char>(rng());
        for (bool fullStops : {false, true}) {
            const steps::PairMasks plain = steps::ClassifyPairsPortable(window, fullStops);
            for (const steps::Classifier classifier : runnable) {
                const steps::PairMasks other = steps::ClassifyPairsWith(classifier, window, fullStops);
                const std::string context =
                    "classifier " + std::to_string(static_cast<int>(classifier)) + ": " +
                    Hex(std::string(window, window + 65));
                ASSERT_EQ(other.canPair, plain.canPair) << context;
                ASSERT_EQ(other.tabOrCrLf, plain.tabOrCrLf) << context;
                ASSERT_EQ(other.fullStop, plain.fullStop) << context;
                ASSERT_EQ(other.lineEnds, plain.lineEnds) << context;
            }
        }
    }
}

// The masks of the places at and above a bound, against a bit-by-bit count, for
// bounds inside a window, just outside it and far outside it either way.
TEST(StepScan, BitsFromAndBelowMatchTheirDefinition)
{
    std::vector<std::int64_t> bounds = {std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::min() + 63,
                                        std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int64_t>::max() - 63,
                                        std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t from = -300; from <= 300; ++from) bounds.push_back(from);
    for (const std::int64_t from : bounds) {
        std::uint64_t expected = 0;
        for (std::int64_t i = 0; i < 64; ++i)
            if (i >= from) expected |= std::uint64_t{1} << i;
        ASSERT_EQ(steps::BitsFrom(from), expected) << "from " << from;
        if (from >= 0 && from <= 64) {
            ASSERT_EQ(steps::BitsBelow(static_cast<unsigned>(from)), ~expected) << "below " << from;
        }
    }
}

}  // namespace
}  // namespace tolvern
