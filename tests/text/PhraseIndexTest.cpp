// The index of a phrase model's pairs and triples, against a std::map: random keys
// (fixed seeds) are each found with their numbers and keys never placed are not, in
// indexes of the smallest size and in half-full ones (whose runs of slots collide and
// reach past the table's end), with keys close together and far apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "text/PhraseIndex.h"

namespace tolvern {
namespace {

template <std::size_t Words>
void ExpectSameAsMap(unsigned seed, std::size_t strings, std::uint32_t keys)
{
    using Key = typename text::PhraseIndex<Words>::Key;
    std::mt19937 rng(seed);
    const auto randomKey = [&] {
        const std::uint32_t k = static_cast<std::uint32_t>(rng() % keys);
        Key key;
        key[0] = 1 + (Words == 1 ? k : k % 4096);  // never 0
        if constexpr (Words == 2) key[1] = k / 4096;
        return key;
    };
    std::map<Key, std::uint32_t> placed;
    while (placed.size() < strings) placed.emplace(randomKey(), static_cast<std::uint32_t>(placed.size() + 1));
    text::PhraseIndex<Words> index(strings);
    for (const auto& [key, record] : placed) index.Place(key, record);
    for (const auto& [key, record] : placed) ASSERT_EQ(index.Find(key), record);
    std::size_t absent = 0;
    for (int t = 0; t < 20000; ++t) {
        const Key key = randomKey();
        const auto it = placed.find(key);
        ASSERT_EQ(index.Find(key), it == placed.end() ? 0 : it->second);
        absent += it == placed.end();
    }
    EXPECT_GT(absent, 1000u);  // both kinds of search were made
}

struct IndexCase {
    unsigned seed;
    std::size_t strings;
    std::uint32_t keys;  // the random keys are drawn from, more than `strings`
};

TEST(PhraseIndex, FindsWhatWasPlacedAndNothingElse)
{
    const IndexCase cases[] = {
        {1, 0, 50}, {2, 1, 50}, {3, 900, 1500}, {4, 3000, 5000}, {5, 40000, 60000}, {6, 40000, 1u << 30},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.seed);
        ExpectSameAsMap<1>(c.seed, c.strings, c.keys);
        ExpectSameAsMap<2>(c.seed, c.strings, c.keys);
    }
}

}  // namespace
}  // namespace tolvern
