// The inputs that bench/worst-case.sh times, at a small size: runs of ill-formed
// bytes in every encoding, lone surrogates, a base with a long run of marks, a long
// line, notation on every character, notation never closed, runs where no phrase
// ends, line ends only. Under every option set the fast paths must give their plain
// twin's bytes and report, fed whole or in random blocks; a few are written out.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "PlainTwin.h"
#include "RandomPhraseModel.h"
#include "TextRun.h"

namespace tolvern {
namespace {

using testing::RunText;
using text::InputEncoding;

std::string Times(std::string_view piece, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

struct WorstCase {
    const char* name;
    InputEncoding input;
    std::string text;
};

std::vector<WorstCase> WorstCases()
{
    const std::string prose = "あいうえお漢字かきくけこ、さしすせそ。";
    return {
        {"ill-formed UTF-8", InputEncoding::Utf8, std::string(3000, '\xFF')},
        {"ill-formed code page 932", InputEncoding::Cp932, std::string(3000, '\xFF')},
        {"ill-formed EUC-JP", InputEncoding::EucJp, std::string(3000, '\xFF')},
        {"ill-formed ISO-2022-JP", InputEncoding::Iso2022Jp, std::string(3000, '\xFF')},
        {"lone surrogates in UTF-8", InputEncoding::Utf8, Times("\xED\xA0\x80", 1000)},
        {"lone surrogates in UTF-16LE", InputEncoding::Utf16Le, Times(std::string_view("\0\xD8", 2), 1500)},
        {"lone surrogates in UTF-16BE", InputEncoding::Utf16Be, Times(std::string_view("\xD8\0", 2), 1500)},
        {"a base and 2000 combining marks", InputEncoding::Utf8, "a" + Times("\xCC\x81", 2000)},
        {"one long line", InputEncoding::Utf8, Times(prose, 300)},
        {"a reading on every character", InputEncoding::Utf8, Times(Times("漢《かん》", 20) + "\r\n", 20)},
        {"a note on every character", InputEncoding::Utf8, Times(Times("あ［＃傍点］", 20) + "\r\n", 20)},
        {"a gaiji on every character", InputEncoding::Utf8,
         Times(Times("※［＃「木＋吶のつくり」、第3水準1-85-54］", 4) + "\r\n", 40)},
        {"an unclosed reading on every line", InputEncoding::Utf8, Times("《" + prose + "\r\n", 100)},
        {"an unclosed note on every line", InputEncoding::Utf8, Times("［＃" + prose + "\r\n", 100)},
        {"lines of openers of readings", InputEncoding::Utf8, Times(Times("《", 300) + "\r\n", 3)},
        {"lines of openers of notes", InputEncoding::Utf8, Times(Times("［＃", 300) + "\r\n", 3)},
        {"a run of one kanji", InputEncoding::Utf8, Times("漢", 3000)},
        {"a run of one letter", InputEncoding::Utf8, Times("a", 3000)},
        {"a run of closing brackets", InputEncoding::Utf8, Times("」", 3000)},
        {"CR LF only", InputEncoding::Utf8, Times("\r\n", 1000)},
        {"LF only", InputEncoding::Utf8, Times("\n", 1000)},
    };
}

// The option sets of the benchmark, and lines ending at phrases marked as the text
// is decoded, in parts.
struct OptionSet {
    const char* name;
    void (*set)(text::TextSettings&);
};
const OptionSet kOptionSets[] = {
    {"none", [](text::TextSettings&) {}},
    {"any line end", [](text::TextSettings& s) { s.options.anyLineEnd = true; }},
    {"kinsoku hang", [](text::TextSettings& s) { s.options.rules.kinsoku = s.options.rules.hang = true; }},
    {"words paragraphs", [](text::TextSettings& s) { s.options.rules.wholeWords = s.options.rules.paragraphs = true; }},
    {"aozora", [](text::TextSettings& s) { s.options.aozora = true; }},
    {"phrases hang",
     [](text::TextSettings& s) { s.options.phrases.wrap = s.options.rules.kinsoku = s.options.rules.hang = true; }},
    {"phrases marked ahead",
     [](text::TextSettings& s) {
         s.options.phrases.wrap = s.options.rules.kinsoku = true;
         s.phraseMarkParts = 3;
         s.phraseMarkSplitFrom = 64;
     }},
    {"mark phrases", [](text::TextSettings& s) { s.options.phrases.mark.emplace(1, U'|'); }},
};

TEST(WorstCases, FastPathsGiveThePlainPathsBytesAndReport)
{
    unsigned seed = 0;
    for (const WorstCase& c : WorstCases())
        for (const OptionSet& set : kOptionSets)
            for (const bool utf8Out : {false, true}) {
                text::TextSettings fast;
                fast.wrap.limit = 40;
                fast.input = c.input;
                fast.options.output = utf8Out ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
                set.set(fast);
                for (int blocks = 0; blocks < 2; ++blocks) {
                    testing::ExpectThePlainPathsResult(c.text, fast, ++seed);
                    if (::testing::Test::HasFailure()) FAIL() << c.name << ", " << set.name << ", utf8Out " << utf8Out;
                }
            }
}

// Long runs of ill-formed input (and of characters beyond the BMP, or without a 932
// form) among text, line ends and notation, in three encodings: the quiet run takes
// them once the report keeps no more of their places, and counts them as the plain
// twin notes each.
TEST(WorstCases, LongRunsOfIllFormedInputGiveThePlainPathsResult)
{
    struct Encoding {
        InputEncoding input;
        std::vector<std::string_view> pieces;
    };
    using namespace std::string_view_literals;
    const Encoding kEncodings[] = {
        {InputEncoding::Utf8,
         {"\xFF"sv, "\xED\xA0\x80"sv, "\xE3\x81"sv, "\xF0\xA0\xAE\xB7"sv, "\xE2\x98\x83"sv, "あ"sv, "。"sv, "ab "sv,
          "\r\n"sv, "\n"sv, "e\xCC\x81"sv, "《"sv, "漢"sv}},
        {InputEncoding::Cp932, {"\xFF"sv, "\xA0"sv, "\x82\xA0"sv, "\x81\x42"sv, "ab "sv, "\r\n"sv, "\n"sv, "\x8A\xBF"sv}},
        {InputEncoding::Utf16Le,
         {"\0\xD8"sv, "\0\xDC"sv, "\x3D\xD8\x4D\xDC"sv, "\x42\x30"sv, "\x02\x30"sv, "a\0"sv, "\r\0\n\0"sv, "\n\0"sv}},
    };
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        const Encoding& e = kEncodings[seed % std::size(kEncodings)];
        std::string input;
        for (std::size_t runs = 1 + random() % 8; runs > 0; --runs) {
            // The two ill-formed pieces come first in each list: the long runs are theirs.
            const bool illFormed = random() % 2 == 0;
            const std::string_view piece = e.pieces[random() % (illFormed ? 2 : e.pieces.size())];
            input += Times(piece, illFormed ? 50 + random() % 1500 : 1 + random() % 40);
        }
        text::TextSettings fast;
        fast.input = e.input;
        fast.wrap.limit = static_cast<std::int32_t>(1 + random() % 60);
        fast.wrap.breakAtFullStop = random() % 3 == 0;
        fast.wrap.keepLineEnds = random() % 3 == 0;
        fast.wrap.countHalfWidth = random() % 2 == 0;
        fast.options.output = random() % 2 == 0 ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
        fast.options.newline = random() % 2 == 0 ? text::Newline::Lf : text::Newline::CrLf;
        fast.options.anyLineEnd = random() % 2 == 0;
        text::LineRules& r = fast.options.rules;
        r.kinsoku = random() % 2 == 0;
        r.hang = random() % 2 == 0;
        r.wholeWords = random() % 3 == 0;
        r.paragraphs = random() % 3 == 0;
        fast.options.aozora = random() % 3 == 0;
        fast.options.phrases.wrap = random() % 5 == 0;
        if (!r.Any() && !fast.options.aozora && !fast.options.phrases.wrap) r.kinsoku = true;
        testing::ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << testing::Describe(fast);
    }
}

// Lines that end at phrases, over long runs of characters beyond the BMP and of
// ill-formed pieces among kana and line ends: the phrase run takes them, scoring
// those near a line's end as the plain twin's finder does, by the built-in model or
// by one that knows two of them.
TEST(WorstCases, PhraseRunsTakeAstralAndIllFormedAsThePlainPath)
{
    using namespace std::string_view_literals;
    // 𠮷 and 🍣 (the random models know them), 😀, an ill-formed byte and a lone
    // surrogate, which come in long runs; then the others.
    static const std::string_view kPieces[] = {"\xF0\xA0\xAE\xB7"sv, "\xF0\x9F\x8D\xA3"sv, "\xF0\x9F\x98\x80"sv,
                                               "\xFF"sv, "\xED\xA0\x80"sv, "あ"sv, "い"sv, "漢"sv, "。"sv, "、"sv,
                                               "ab"sv, "\n"sv, "\r\n"sv};
    constexpr std::size_t kLong = 5;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 random(seed);
        std::string input;
        for (std::size_t runs = 1 + random() % 10; runs > 0; --runs) {
            const bool isLong = random() % 2 == 0;
            const std::string_view piece = kPieces[random() % (isLong ? kLong : std::size(kPieces))];
            input += Times(piece, isLong ? 20 + random() % 300 : 1 + random() % 6);
        }
        text::TextSettings fast = testing::Utf8ToUtf8(static_cast<std::int32_t>(1 + random() % 40), random() % 2 == 0);
        fast.wrap.countHalfWidth = random() % 3 == 0;
        fast.wrap.keepLineEnds = random() % 4 == 0;
        fast.options.output = random() % 2 == 0 ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
        fast.options.rules.kinsoku = true;
        fast.options.rules.hang = random() % 2 == 0;
        fast.options.phrases.wrap = true;
        fast.options.phrases.slack = static_cast<int>(random() % 14);
        if (random() % 2 == 0)
            fast.options.phrases.model = testing::RandomPhraseModel(U"\U00020BB7\U0001F363あい", random);
        testing::ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << testing::Describe(fast);
    }
}

// Runs of line ends of every kind, then what joins code points into characters or
// is joined to them (flags, emoji sequences, marks, a prepended sign, Hangul
// syllables, controls), fed in random blocks so that a CR may end one: the line
// ends go without the segmenter, which must then see what follows them as the
// plain twin does.
TEST(WorstCases, RunsOfLineEndsGiveThePlainPathsResult)
{
    static const char* const kLineEnds[] = {"\r", "\n", "\r\n"};
    static const char* const kAfter[] = {"\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xAF",  // three regional indicators
                                         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // man, ZWJ, woman
                                         "e\xCC\x81", "\xCC\x81", "\xE2\x80\x8D", "\xD8\x80" "1", "\xEA\xB0\x81",
                                         "\xE1\x84\x80\xE1\x85\xA1", "a", "あ", "\t", "\x01", "《", "［＃"};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        std::string input;
        for (std::size_t runs = 1 + random() % 12; runs > 0; --runs) {
            for (std::size_t n = 1 + random() % (random() % 4 == 0 ? 300 : 4); n > 0; --n)
                input += kLineEnds[random() % std::size(kLineEnds)];
            input += kAfter[random() % std::size(kAfter)];
        }
        text::TextSettings fast = testing::Utf8ToUtf8(static_cast<std::int32_t>(1 + random() % 12), random() % 2 == 0);
        fast.wrap.keepLineEnds = random() % 3 == 0;
        fast.options.output = random() % 2 == 0 ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
        fast.options.rules.kinsoku = random() % 2 == 0;
        fast.options.rules.paragraphs = random() % 3 == 0;
        fast.options.rules.wholeWords = random() % 3 == 0;
        fast.options.aozora = random() % 3 == 0;
        if (random() % 4 == 0) {
            fast.options.phrases.wrap = fast.options.rules.kinsoku = true;
            fast.phraseMarkParts = seed % 2 == 0 ? 3 : 0;  // marked ahead, or found as the breaker goes
            fast.phraseMarkSplitFrom = 64;
        }
        testing::ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << testing::Describe(fast);
    }
}

// Lone CRs and LFs that are characters (no --any-line-end), in long runs and among
// text, CR LF, notation and what the report places (ill-formed bytes, characters
// without a 932 form): the runs take them as characters and still count the input's
// lines, as the plain twin does.
TEST(WorstCases, LoneLineEndsAsCharactersGiveThePlainPathsResult)
{
    static const char* const kPieces[] = {"\n", "\r", "\r\n", "あ", "a", "漢", "。", " ", "\t", "e\xCC\x81", "\xFF",
                                          "\xF0\x9F\x98\x80", "《", "》", "［＃", "］", "｜"};
    constexpr std::size_t kLong = 2;  // the first two come in long runs too
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 random(seed);
        std::string input;
        for (std::size_t runs = 1 + random() % 16; runs > 0; --runs) {
            const bool isLong = random() % 3 == 0;
            const char* const piece = kPieces[random() % (isLong ? kLong : std::size(kPieces))];
            input += Times(piece, isLong ? 20 + random() % 200 : 1 + random() % 4);
        }
        text::TextSettings fast = testing::Utf8ToUtf8(static_cast<std::int32_t>(1 + random() % 30), random() % 4 == 0);
        fast.wrap.keepLineEnds = random() % 3 == 0;
        fast.wrap.breakAtFullStop = random() % 4 == 0;
        fast.wrap.countHalfWidth = random() % 3 == 0;
        fast.options.output = random() % 2 == 0 ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
        text::LineRules& r = fast.options.rules;
        r.kinsoku = random() % 2 == 0;
        r.hang = random() % 2 == 0;
        r.wholeWords = random() % 3 == 0;
        r.paragraphs = random() % 3 == 0;
        fast.options.aozora = random() % 3 == 0;
        switch (random() % 4) {
        case 0: fast.options.phrases.wrap = r.kinsoku = true; break;
        case 1:
            fast.options.phrases.wrap = r.kinsoku = true;
            fast.phraseMarkParts = 3;  // marked ahead
            fast.phraseMarkSplitFrom = 64;
            break;
        case 2: fast.options.phrases.mark.emplace(1, U'|'); break;
        default: break;
        }
        testing::ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << testing::Describe(fast);
    }
}

// Written out, with Aozora notation read: what each of the fast and plain paths must
// give, the reader's own counts included.
TEST(WorstCases, AozoraTextWrittenOut)
{
    struct Expected {
        const char* name;
        std::string input;
        std::string lines;  // UTF-8, LF line ends
        std::uint64_t invalid, unclosed;
    };
    const Expected cases[] = {
        {"ill-formed bytes", std::string(100, '\xFF'),
         Times("\xEF\xBF\xBD", 40) + "\n" + Times("\xEF\xBF\xBD", 40) + "\n" + Times("\xEF\xBF\xBD", 20), 100, 0},
        {"a run of one kanji", Times("漢", 100), Times("漢", 40) + "\n" + Times("漢", 40) + "\n" + Times("漢", 20), 0,
         0},
        {"a line of openers", Times("《", 100) + "\n" + Times("《", 10),
         Times("《", 40) + "\n" + Times("《", 40) + "\n" + Times("《", 20) + "\n" + Times("《", 10), 0, 110},
        // More than the reader holds: each opener is given up once, and reopened by
        // the one after it while it waits.
        {"a long line of openers", Times("《", 300), Times(Times("《", 40) + "\n", 7) + Times("《", 20), 0, 300},
        {"a long line of openers of notes", Times("［＃", 300), Times(Times("［＃", 20) + "\n", 14) + Times("［＃", 20), 0,
         300},
        {"a long reading left open, then a note closed in it", "《" + Times("よ", 290) + "［＃い］",
         "《" + Times("よ", 39) + "\n" + Times(Times("よ", 40) + "\n", 6) + Times("よ", 11) + "［＃い］", 0, 1},
    };
    for (const Expected& e : cases)
        for (const bool fastPaths : {true, false}) {
            text::TextSettings s = testing::Utf8ToUtf8(40);
            s.wrap.keepLineEnds = true;
            s.options.aozora = true;
            s.fastPaths = fastPaths;
            const testing::TextRun run = RunText(e.input, s, fastPaths ? 3 : 0);
            EXPECT_EQ(run.out, e.lines) << e.name << ", fast paths " << fastPaths;
            EXPECT_EQ(run.report.invalid, e.invalid) << e.name;
            EXPECT_EQ(run.report.unclosed, e.unclosed) << e.name;
            if (e.unclosed > 0) {
                EXPECT_EQ(run.report.firstUnclosed.line, 1u) << e.name;
                EXPECT_EQ(run.report.firstUnclosed.column, 1u) << e.name;
            }
            if (e.invalid > 0) {
                EXPECT_EQ(run.report.firstInvalid.column, 1u) << e.name;
            }
        }
}

// Lines longer than the reader holds, of pieces that open, close or turn notation
// and of what they wait on: each opener given up is read past again, the characters
// after it by the plain twin, and kept as they waited by the fast path wherever they
// cannot close or turn what opens again among them.
TEST(WorstCases, LongLinesOfNotationLeftOpenGiveThePlainPathsResult)
{
    static const char* const kPieces[] = {"《", "》", "［＃", "［", "］", "｜", "※", "〔", "〕", "漢", "あ", "e", "^",
                                          "e\xCC\x81", "\xF0\x9F\x91\x8D", "、"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        // Few kinds of pieces on each text, so that runs of them grow long.
        std::vector<const char*> kinds;
        for (std::size_t k = 2 + random() % 4; k > 0; --k) kinds.push_back(kPieces[random() % std::size(kPieces)]);
        kinds.push_back(seed % 2 == 0 ? "《" : "［＃");
        if (seed % 3 == 0) kinds.insert(kinds.end(), {"〔", "e", "^"});  // letters with accents among them
        if (seed % 6 == 0) kinds.push_back("〕");
        std::string input;
        for (std::size_t line = 1 + random() % 3; line > 0; --line) {
            for (std::size_t n = 200 + random() % 600; n > 0; --n) input += kinds[random() % kinds.size()];
            input += "\r\n";
        }
        text::TextSettings fast = testing::Utf8ToUtf8(static_cast<std::int32_t>(10 + random() % 40));
        fast.options.aozora = true;
        fast.wrap.keepLineEnds = random() % 2 == 0;
        fast.options.rules.kinsoku = random() % 2 == 0;
        testing::ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << testing::Describe(fast);
    }
}

}  // namespace
}  // namespace tolvern
