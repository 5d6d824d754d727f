// Phrases marked by the second pipeline: the reference file that the npm package
// budoux 0.9.2 wrote (tools/make_phrase_reference.js; U+001F between phrases) against
// the pipeline's marks, fed whole and in blocks of random sizes, and the marks'
// own cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "TextRun.h"
#include "support/CaseName.h"
#include "support/CodepageReference.h"
#include "support/PhraseReference.h"
#include "text/PhraseModel.h"

namespace tolvern {
namespace {

using testing::RunText;

// Opened in binary so that line ends reach the test as they stand in the file. A file that cannot
// be opened gives an empty string and no error here; the caller's check of the size turns that
// into a failure.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

text::TextSettings Marking(std::u32string separator)
{
    text::TextSettings s = testing::Utf8ToUtf8(0);
    s.options.phrases.mark = std::move(separator);
    return s;
}

TEST(PhraseMarks, AgreeWithTheReferenceOfBudoux)
{
    const std::string reference = ReadFile(TOLVERN_TEXT_DATA_DIR "/phrases-budoux.txt");
    ASSERT_GT(reference.size(), 100000u);
    std::string input = reference;
    // U+001F is a single byte in UTF-8 and never part of a longer sequence, so erasing that byte
    // leaves the other characters whole.
    std::erase(input, '\x1f');
    for (const unsigned seed : {0u, 5u, 6u})
        for (const bool fast : {true, false}) {
            text::TextSettings s = Marking(U"\x1f");
            s.fastPaths = fast;
            const std::string out = RunText(input, s, seed).out;
            // FAIL returns from the test, so the first combination of seed and path that differs
            // ends it. Its message shows one line, where comparing with EXPECT_EQ would print both
            // texts in full.
            if (out == reference) continue;
            std::size_t at = 0;
            while (at < out.size() && out[at] == reference[at]) ++at;
            // With no line feed up to the difference, rfind gives npos, and npos + 1 wraps to 0,
            // the start of the first line.
            const std::size_t from = reference.rfind('\n', at) + 1;
            FAIL() << "seed " << seed << (fast ? "" : ", plain") << ", first difference in the line\n"
                   << reference.substr(from, reference.find('\n', at) - from) << "\nwritten as\n"
                   << out.substr(from, out.find('\n', at) - from);
        }
}

// Lines longer than the marker takes at once, and lines around them, with marks on
// the general path and on the fast one alike.
TEST(PhraseMarks, LongLinesAsShortOnes)
{
    // The sentence has 8 characters of 3 bytes each, so 2500 copies of its 24 bytes make exactly
    // 60000 bytes, or 20000 characters.
    std::string line;
    while (line.size() < 3 * 20000) line += "今日は天気です。";
    // Lengths that are multiples of 3 bytes cut between characters. The line of 16384 characters
    // ends with a whole sentence (2048 times 8); the one of 16383 lacks just its last full stop.
    const std::string input = "明日は雨です。\r\n" + line + "\r\n" + line.substr(0, 3 * 16383) + "\r\n" +
                              line.substr(0, 3 * 16384) + "\r\nそれから\r\n";
    for (const unsigned seed : {0u, 3u}) {
        text::TextSettings s = Marking(U"|");
        const std::string fast = RunText(input, s, seed).out;
        s.fastPaths = false;
        const std::string plain = RunText(input, s, seed).out;
        ASSERT_EQ(fast.size(), plain.size()) << "seed " << seed;
        // Compared as a bool, so that a failure does not print the long texts.
        EXPECT_TRUE(fast == plain) << "seed " << seed;
        // The first line takes 9 bytes, the bar 1, the rest 12 and the line feed 1, which makes
        // 23; the CR of the input is gone. The plain output needs no such check, being equal to
        // this one.
        EXPECT_EQ(fast.substr(0, 23), "明日は|雨です。\n") << "seed " << seed;
    }
}

// Lines that mix runs of characters the model does not know (Latin letters,
// digits, spaces) of every length with characters it knows, at every place in the
// line: the built-in model, and random models with heavy weights in every group,
// against the plain transcription of the scoring rule.
TEST(PhraseMarks, RunsOfUnknownCharactersAsOthers)
{
    // Neither set holds the bar, so a bar in the output can only be a mark.
    const std::u32string latin = U"aZ5 -", known = U"は漢字。「」す";
    for (unsigned seed = 0; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        reference::PlainPhraseModel plain = reference::PlainBuiltInModel();
        text::TextSettings s = Marking(U"|");
        // Seed 0 keeps the built-in model on both sides. For the other seeds the plain model and
        // the one in the settings must be replaced together, or the two would score by different
        // weights.
        if (seed > 0) {
            plain.clear();
            for (const text::PhraseGroupPlace& place : text::kPhraseGroups)
                for (int k = 0; k < 12; ++k) {
                    std::string key;
                    // The key gets as many characters as the group's place spans. A key drawn
                    // twice keeps its last weight, so a group may end with fewer than 12.
                    for (int c = place.first; c < place.last; ++c)
                        key += reference::EncodeUtf8(known[random() % known.size()]);
                    // The cast to a signed type comes before the subtraction, which in unsigned
                    // arithmetic would wrap below 0. The weights run from -4000 to 4000.
                    plain[std::string(place.name)][key] = static_cast<std::int32_t>(random() % 8001) - 4000;
                }
            std::vector<std::u32string> keys;
            s.options.phrases.model = std::make_shared<const text::PhraseModel>(reference::FeaturesOf(plain, keys));
        }
        std::string input, expected;
        for (int line = 0; line < 300; ++line) {
            std::u32string text;
            // Up to 5 runs of 0 to 13 characters. A line may thus be empty, and neighbours from
            // the same set join into a longer run, up to 65 characters.
            for (std::size_t runs = random() % 6; runs > 0; --runs) {
                const std::u32string& from = random() % 2 == 0 ? latin : known;
                for (std::size_t length = random() % 14; length > 0; --length) text += from[random() % from.size()];
            }
            const std::vector<std::size_t> starts = reference::PlainPhraseStarts(plain, text);
            for (std::size_t i = 0; i < text.size(); ++i) {
                input += reference::EncodeUtf8(text[i]);
                // The mark precedes the character that starts a phrase: if starts held 3, the bar
                // would stand between the third and the fourth character.
                if (std::find(starts.begin(), starts.end(), i) != starts.end()) expected += '|';
                expected += reference::EncodeUtf8(text[i]);
            }
            input += "\r\n";
            expected += "\n";
        }
        EXPECT_EQ(RunText(input, s).out, expected) << "seed " << seed;
        s.fastPaths = false;
        EXPECT_EQ(RunText(input, s).out, expected) << "seed " << seed << ", plain";
    }
}

struct MarkCase {
    const char* what;
    const char* input;
    // Given in code points and written in the output encoding like the text itself; it may be
    // longer than one character.
    std::u32string separator;
    bool anyLineEnd;
    text::OutputEncoding output;
    // Bytes in the encoding that output names, so not UTF-8 in every case.
    const char* expected;
};

// A blank line gets no mark, and a last line without a line end is still marked. In code page 932
// the separator U+FF0F comes out as 81 5E.
const MarkCase kMarkCases[] = {
    {"each line on its own, line ends kept", "今日は天気です。\r\n明日は雨です。\r\n", U"|", false,
     text::OutputEncoding::Utf8, "今日は|天気です。\n明日は|雨です。\n"},
    {"lone LF as a line end", "今日は天気です。\n\n明日は雨です。", U"<wbr>", true, text::OutputEncoding::Utf8,
     "今日は<wbr>天気です。\n\n明日は<wbr>雨です。"},
    {"U+200B", "今日は天気です。", U"\u200B", true, text::OutputEncoding::Utf8, "今日は\u200B天気です。"},
    {"code page 932", "今日は天気です。", U"／", true, text::OutputEncoding::Cp932,
     "\x8D\xA1\x93\xFA\x82\xCD\x81\x5E\x93\x56\x8B\x43\x82\xC5\x82\xB7\x81\x42"},
    {"a character with a mark is never split", "今日はか\u3099ぎです。", U"|", true, text::OutputEncoding::Utf8,
     "今日は|か\u3099ぎです。"},
};

class MarkCases : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkCases, WriteTheLinesWithMarks)
{
    const MarkCase& c = GetParam();
    text::TextSettings s = Marking(c.separator);
    s.options.anyLineEnd = c.anyLineEnd;
    s.options.output = c.output;
    EXPECT_EQ(RunText(c.input, s).out, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(PhraseMarks, MarkCases, ::testing::ValuesIn(kMarkCases), testing::NamedBy<&MarkCase::what>());

}  // namespace
}  // namespace tolvern
