// The phrase segmenter against the plain model of the scoring rule, on random models
// and texts (fixed seeds), and on the built-in model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/CodepageReference.h"
#include "support/PhraseReference.h"
#include "text/PhraseSegmenter.h"

namespace tolvern {
namespace {

using reference::PlainPhraseModel;
using text::PhraseModel;
using text::PhraseSegmenter;

std::vector<std::size_t> StartsOf(const PhraseModel& model, const std::u32string& s, bool fast)
{
    PhraseSegmenter segmenter(model, fast);
    std::vector<std::size_t> starts;
    std::size_t decided = 0;
    auto take = [&](bool begins) {
        if (begins) starts.push_back(decided);
        ++decided;
    };
    segmenter.Start();
    for (char32_t cp : s) {
        const auto verdict = segmenter.Push(cp);
        if (verdict != PhraseSegmenter::Verdict::Undecided) take(verdict == PhraseSegmenter::Verdict::Begins);
    }
    segmenter.Finish(take);
    EXPECT_EQ(decided, s.size());
    return starts;
}

// A few letters, one beyond U+FFFF among them, so that features match often.
const std::u32string kAlphabet = U"あいうえ漢字。「」a\U0001F600";

std::u32string RandomString(std::mt19937& rng, std::size_t most)
{
    std::u32string s(std::uniform_int_distribution<std::size_t>(0, most)(rng), U' ');
    for (char32_t& c : s) c = kAlphabet[std::uniform_int_distribution<std::size_t>(0, kAlphabet.size() - 1)(rng)];
    return s;
}

// Every group gets keys of the lengths it takes inside the text and of the shorter
// ones the text's edges cut it to, the empty key included, and some too long to match;
// or, `fitting`, only keys as long as the group's place (as BudouX's models have).
PlainPhraseModel RandomModel(std::mt19937& rng, bool fitting)
{
    PlainPhraseModel model;
    std::uniform_int_distribution<std::int32_t> weight(-3000, 3000);
    for (const text::PhraseGroupPlace& place : text::kPhraseGroups) {
        auto& group = model[std::string(place.name)];
        for (int k = 0; k < 25; ++k) {
            std::u32string key = fitting ? U"" : RandomString(rng, 4);
            while (fitting && key.size() < static_cast<std::size_t>(place.last - place.first))
                key += kAlphabet[rng() % kAlphabet.size()];
            std::string utf8;
            for (char32_t c : key) utf8 += reference::EncodeUtf8(c);
            group[utf8] = weight(rng);
        }
    }
    return model;
}

TEST(PhraseSegmenter, AgreesWithThePlainModelOnRandomModelsAndTexts)
{
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed);
        const PlainPhraseModel plain = RandomModel(rng, seed % 2 == 0);
        std::vector<std::u32string> keys;
        const PhraseModel model(reference::FeaturesOf(plain, keys));
        for (int t = 0; t < 50; ++t) {
            const std::u32string s = RandomString(rng, 12);
            const auto expected = reference::PlainPhraseStarts(plain, s);
            ASSERT_EQ(StartsOf(model, s, true), expected) << "seed " << seed << ", text " << t;
            ASSERT_EQ(StartsOf(model, s, false), expected) << "seed " << seed << ", text " << t;
        }
    }
}

// Gaps asked for now and then, as a line breaker asks near its lines' ends: after
// gaps not scored (and code points taken in runs) each verdict is still the model's.
// The last two gaps may be asked for too, which are scored as if the text ended there.
TEST(PhraseSegmenter, ScoresAnyGapAskedForAlone)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        const PlainPhraseModel plain = RandomModel(rng, seed % 2 == 0);
        std::vector<std::u32string> keys;
        const PhraseModel model(reference::FeaturesOf(plain, keys));
        PhraseSegmenter segmenter(model);
        for (int t = 0; t < 30; ++t) {
            const std::u32string s = RandomString(rng, 60);
            const auto expected = reference::PlainPhraseStarts(plain, s);
            const auto begins = [&](std::size_t i) {
                return std::find(expected.begin(), expected.end(), i) != expected.end();
            };
            const unsigned askOneIn = 1 + rng() % 4;
            segmenter.Start();
            std::size_t i = 0;
            while (i < s.size()) {
                const std::size_t n = rng() % 3 == 0 ? std::min<std::size_t>(s.size() - i, 1 + rng() % 12) : 1;
                segmenter.AddRun(s[i], s.data() + i + 1, n);
                i += n;
                if (i >= 3 && rng() % askOneIn == 0) {
                    const std::size_t gap = i - 1 - rng() % 3;
                    const auto asIfEnded = reference::PlainPhraseStarts(plain, s.substr(0, i));
                    const bool want = gap == i - 3 ? begins(gap)
                                                   : std::find(asIfEnded.begin(), asIfEnded.end(), gap) !=
                                                         asIfEnded.end();
                    ASSERT_EQ(segmenter.VerdictAt(gap) == PhraseSegmenter::Verdict::Begins, want)
                        << "seed " << seed << ", text " << t << ", gap " << gap;
                }
            }
            for (std::size_t k = s.size() < 3 ? 0 : s.size() - 3; k < s.size(); ++k)
                ASSERT_EQ(segmenter.VerdictAt(k) == PhraseSegmenter::Verdict::Begins, begins(k))
                    << "seed " << seed << ", text " << t << ", last gap " << k;
        }
    }
}

TEST(PhraseSegmenter, BuiltInModelAgreesWithThePlainModelOnRandomJapanese)
{
    const PlainPhraseModel plain = reference::PlainBuiltInModel();
    // The characters the model knows, so that many features match.
    std::u32string known;
    for (const auto& [name, weights] : plain)
        for (const auto& [key, weight] : weights) known += reference::DecodeUtf8(key);
    std::mt19937 rng(7);
    for (int t = 0; t < 300; ++t) {
        std::u32string s(std::uniform_int_distribution<std::size_t>(0, 60)(rng), U' ');
        for (char32_t& c : s) c = known[std::uniform_int_distribution<std::size_t>(0, known.size() - 1)(rng)];
        ASSERT_EQ(StartsOf(text::BuiltInPhraseModel(), s, true), reference::PlainPhraseStarts(plain, s)) << t;
    }
}


}  // namespace
}  // namespace tolvern
