// The phrase marks found ahead of the breaker, a block in parts at once, against the
// same marks found in one part, over texts with line ends of every kind and random
// blocks: the parts must meet where they were cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/PhraseMarker.h"
#include "text/PhraseModel.h"

namespace tolvern {
namespace {

using Mark = text::PhraseMarker::Mark;

// The marks of `text`, fed in blocks of random sizes (seeded), as the decoding stage
// feeds them: the code points that wait come first in the next block.
std::vector<Mark> MarksOf(const std::u32string& text, std::size_t parts, unsigned seed, bool anyLineEnd)
{
    text::PhraseMarker marker(text::BuiltInPhraseModel(), anyLineEnd, false, parts, 16);
    std::mt19937 random(seed);
    std::vector<Mark> all;
    std::u32string block;
    std::vector<Mark> marks;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + random() % 300);
        const bool ends = at + n == text.size();
        block.assign(text::PhraseMarker::kMaxWaiting + n, U'\0');
        char32_t* const first = marker.Resume(block.data());
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + n),
                  first);
        const auto total = static_cast<std::size_t>(first - block.data()) + n;
        marks.assign(total, Mark::Joins);
        const std::size_t k = marker.MarkPoints(block.data(), block.data() + total, marks.data(), ends, true);
        all.insert(all.end(), marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(k));
        at += n;
        if (ends) break;
    }
    return all;
}

TEST(PhraseMarker, PartsMarkAsOnePart)
{
    static const std::u32string kPieces[] = {U"私は", U"その人を", U"常に", U"先生と", U"呼んでいた。", U"abc ", U"(x)",
                                             U"\r\n", U"\n", U"\r", U"\r\n\r\n", U"\n\n", U"、", U"𠮷野家"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::u32string text;
        for (std::size_t i = 0, n = random() % 400; i < n; ++i) {
            const std::u32string& piece = kPieces[random() % std::size(kPieces)];
            text.insert(text.end(), piece.begin(), piece.end());
        }
        const bool anyLineEnd = random() % 2 == 0;
        const std::vector<Mark> whole = MarksOf(text, 1, seed, anyLineEnd);
        ASSERT_EQ(whole.size(), text.size()) << "seed " << seed;
        for (const std::size_t parts : {2u, 4u})
            ASSERT_EQ(MarksOf(text, parts, seed, anyLineEnd), whole) << "seed " << seed << " parts " << parts;
    }
}

}  // namespace
}  // namespace tolvern
