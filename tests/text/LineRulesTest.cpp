// Japanese line-breaking rules in the second pipeline: a table of short cases with
// their lines written out, the plain model of the rules (support/RuleModel.h) against
// the streaming breaker on the random texts of the fast paths' test, and the whole
// text edition of debian-reference-ja checked line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/CaseName.h"
#include "support/BreakerText.h"
#include "support/DebianReference.h"
#include "support/RuleModel.h"
#include "TextRun.h"
#include "text/LineRules.h"

namespace tolvern {
namespace {

using testing::RunText;
using text::Strictness;

using model::Model;
using model::ModelRules;

text::TextSettings SettingsFor(const ModelRules& r)
{
    text::TextSettings s = testing::Utf8ToUtf8(r.limit);
    s.wrap.keepLineEnds = r.keepLineEnds;
    s.wrap.breakAtFullStop = r.fullStop;
    s.wrap.countHalfWidth = r.halfWidth;
    s.options.rules.kinsoku = r.kinsoku;
    s.options.rules.strictness = r.level;
    s.options.rules.hang = r.hang;
    s.options.rules.wholeWords = r.words;
    s.options.rules.paragraphs = r.paragraphs;
    s.options.phrases.wrap = r.phrases;
    s.options.phrases.slack = r.slack;
    return s;
}

// ---------------------------------------------------------------------------------
// Short cases with their lines written out.

ModelRules Kinsoku(int limit, Strictness level = Strictness::Normal)
{
    ModelRules r;
    r.kinsoku = true;
    r.level = level;
    r.limit = limit;
    return r;
}

ModelRules With(ModelRules r, bool ModelRules::*flag)
{
    r.*flag = true;
    return r;
}

ModelRules Phrases(int limit, int slack = 8)
{
    ModelRules r = Kinsoku(limit);
    r.phrases = true;
    r.slack = slack;
    return r;
}

ModelRules Words(int limit)
{
    return With(ModelRules{.limit = limit}, &ModelRules::words);
}

struct ShortCase {
    const char* what;
    const char* input;
    ModelRules rules;
    const char* expected;
};

const ShortCase kShortCases[] = {
    {"。 pushed out", "あいうえ。か", Kinsoku(4), "あいう\nえ。か"},
    {"。 hangs", "あいうえ。か", With(Kinsoku(4), &ModelRules::hang), "あいうえ。\nか"},
    {"、 hangs, 」 after it pushes out", "あいうえ、」か", With(Kinsoku(4), &ModelRules::hang), "あいう\nえ、」か"},
    {"」 never hangs", "あいうえ」か", With(Kinsoku(4), &ModelRules::hang), "あいう\nえ」か"},
    {"「 not at a line end", "あいう「えお", Kinsoku(4), "あいう\n「えお"},
    {"—— kept together", "あいう——え", Kinsoku(4), "あいう\n——え"},
    {"—— split when loose", "あいう——え", Kinsoku(4, Strictness::Loose), "あいう—\n—え"},
    {"…… kept together", "あいう……え", Kinsoku(4), "あいう\n……え"},
    {"no legal break: at N", "。。。。。。", Kinsoku(4), "。。。。\n。。"},
    {"half-width units, 。 pushed out", "abcdefg。x", With(Kinsoku(8), &ModelRules::halfWidth), "abcdef\ng。x"},
    {"half-width units, 。 hangs", "abcdefg。x",
     With(With(Kinsoku(8), &ModelRules::halfWidth), &ModelRules::hang), "abcdefg。\nx"},
    {"kept line ends", "あいうえ。\nか", With(Kinsoku(4), &ModelRules::keepLineEnds), "あいう\nえ。\nか"},
    {"after 。 and its 」", "あ。」い", With(Kinsoku(10), &ModelRules::fullStop), "あ。」\nい"},
    {"a number whole", "ab 5,000 yen", With(ModelRules{.limit = 6}, &ModelRules::words), "ab\n5,000\nyen"},
    {"a decimal whole", "x 3.14", With(ModelRules{.limit = 4}, &ModelRules::words), "x\n3.14"},
    {"a URL whole", "見て https://a.jp/a-b", With(ModelRules{.limit = 18}, &ModelRules::words),
     "見て\nhttps://a.jp/a-b"},
    {"a word longer than a line", "ab abcdefghij", With(ModelRules{.limit = 4}, &ModelRules::words),
     "ab\nabcd\nefgh\nij"},
    {"words split without the rule", "ab 5,000 yen", ModelRules{.kinsoku = true, .limit = 6}, "ab 5,0\n00 yen"},
    // Joining lines as a reader does (--whole-words): a space between words, none
    // next to Japanese, and none left at a break.
    {"words joined by a space", "This is\na pen.\n", Words(40), "This is a pen."},
    {"without --whole-words, joined as they are", "This is\na pen.\n", ModelRules{.limit = 40}, "This isa pen."},
    {"after sentence punctuation, before a bracket", "end.\n(Next) 5,\n'a'", Words(40), "end. (Next) 5, 'a'"},
    {"next to Japanese, nothing", "日本\nEnglish\n日本", Words(40), "日本English日本"},
    {"not where a space is already", "ab \ncd\n ef", Words(40), "ab cd ef"},
    {"blank lines joined by one space", "ab\n\n\ncd", Words(40), "ab cd"},
    {"not after other punctuation", "a-\nb 5%\nx", Words(40), "a-b 5% x"},
    {"the space at a break dropped", "abcd efgh", Words(4), "abcd\nefgh"},
    {"spaces after a break dropped", "abc  def", Words(4), "abc\ndef"},
    {"the joining space at a break dropped", "abcd\nefgh\n", Words(4), "abcd\nefgh"},
    {"spaces up to a kept line end", "abcd  \nxy", With(Words(4), &ModelRules::keepLineEnds), "abcd\nxy"},
    {"spaces at the input's line ends kept", "ab \n  cd", With(Words(4), &ModelRules::keepLineEnds), "ab \n  cd"},
    {"paragraphs not joined", "ab\n\ncd\nef", With(Words(10), &ModelRules::paragraphs), "ab\n\ncd ef"},
    {"a line of spaces dropped at a break is no blank line", "ab|\n \n \n\ncd",
     With(Words(3), &ModelRules::paragraphs), "ab|\n\ncd"},
    {"paragraphs", "あい\nうえ\n\nおか\n　きく\n「け」\nこ\n",
     With(ModelRules{.limit = 10}, &ModelRules::paragraphs), "あいうえ\n\nおか\n　きく\n「け」こ\n"},
    {"a soft break inside a paragraph, wrapped", "　あいう\nえお\nか",
     With(Kinsoku(4), &ModelRules::paragraphs), "　あいう\nえおか"},
    {"phrases: the line ends between them", "私はその人を常に先生と呼んでいた。", Phrases(10),
     "私はその人を常に\n先生と呼んでいた。"},
    {"phrases: none within the slack", "私はその人を常に先生と呼んでいた。", Phrases(10, 1),
     "私はその人を常に先生\nと呼んでいた。"},
    {"phrases: a boundary the rules forbid is passed over", "だんだんはっきりしてきました。",
     ModelRules{.kinsoku = true, .level = Strictness::Strict, .limit = 6, .phrases = true},
     "だんだんはっ\nきりしてきま\nした。"},
    {"phrases: small kana may start a line when normal", "だんだんはっきりしてきました。", Phrases(6),
     "だんだんは\nっきりしてき\nました。"},
    {"phrases: 。 hangs before the boundary", "私はその人を常に先生と呼んでいた。だから",
     With(Phrases(16), &ModelRules::hang), "私はその人を常に先生と呼んでいた。\nだから"},
    {"phrases: 。 does not start a line", "私はその人を常に先生と呼んでいた。だから", Phrases(16),
     "私はその人を常に先生と\n呼んでいた。だから"},
    {"phrases: found on the joined lines", "私はその人を常に先\n生と呼んでいた。", Phrases(10),
     "私はその人を常に\n先生と呼んでいた。"},
    {"phrases: kept lines on their own", "私はその人を常に先\n生と呼んでいた。",
     With(Phrases(10), &ModelRules::keepLineEnds), "私はその人を常に先\n生と呼んでいた。"},
    {"phrases: in half-width units", "私はその人を常に先生と呼んでいた。", With(Phrases(20), &ModelRules::halfWidth),
     "私はその人を常に\n先生と呼んでいた。"},
};

class ShortCases : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortCases, GiveTheLinesWrittenOut)
{
    const ShortCase& c = GetParam();
    EXPECT_EQ(RunText(c.input, SettingsFor(c.rules)).out, c.expected) << c.what;
    EXPECT_EQ(Model(c.input, c.rules), c.expected) << c.what << " (the model)";
}

INSTANTIATE_TEST_SUITE_P(LineRules, ShortCases, ::testing::ValuesIn(kShortCases), testing::NamedBy<&ShortCase::what>());

// Each class at the break, at each level: "あいうえXか" at 4 characters. Where X may
// not start a line the line ends before え; a hanging X stands fifth.
struct ClassCase {
    const char* x;
    bool strict, normal, loose;  // X may not start a line
    bool hangs;
};

const ClassCase kClassCases[] = {
    {"」", true, true, true, false},   {"）", true, true, true, false},  {"’", true, true, true, false},
    {"。", true, true, true, true},    {"．", true, true, true, true},   {"、", true, true, true, true},
    {"，", true, true, true, true},    {".", true, true, true, false},   {"！", true, true, false, false},
    {"？", true, true, false, false},  {"‼", true, true, false, false},  {"・", true, true, false, false},
    {"：", true, true, false, false},  {"；", true, true, false, false}, {"ゝ", true, true, false, false},
    {"々", true, true, false, false},  {"ー", true, false, false, false}, {"っ", true, false, false, false},
    {"ゃ", true, false, false, false}, {"ァ", true, false, false, false}, {"ㇰ", true, false, false, false},
    {"ｯ", true, false, false, false},  {"‐", true, false, false, false}, {"〜", true, false, false, false},
    {"–", true, false, false, false},  {"あ", false, false, false, false}, {"「", false, false, false, false},
};

class ClassAtTheBreak : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassAtTheBreak, AtEachLevelPushedOutOrHanging)
{
    const ClassCase& c = GetParam();
    const std::string input = std::string("あいうえ") + c.x + "か";
    const std::pair<Strictness, bool> levels[] = {
        {Strictness::Strict, c.strict}, {Strictness::Normal, c.normal}, {Strictness::Loose, c.loose}};
    for (const auto& [level, notAtStart] : levels) {
        const std::string pushed = notAtStart ? std::string("あいう\nえ") + c.x + "か" : "あいうえ\n" + std::string(c.x) + "か";
        ModelRules r = Kinsoku(4, level);
        EXPECT_EQ(RunText(input, SettingsFor(r)).out, pushed) << static_cast<int>(level);
        r.hang = true;
        const std::string hung = c.hangs ? "あいうえ" + std::string(c.x) + "\nか" : pushed;
        EXPECT_EQ(RunText(input, SettingsFor(r)).out, hung) << static_cast<int>(level) << " hanging";
    }
}

INSTANTIATE_TEST_SUITE_P(LineRules, ClassAtTheBreak, ::testing::ValuesIn(kClassCases), testing::NamedBy<&ClassCase::x>());

// The breaker's table of the rules says what MayBreakBetween says, for every kind of
// character on either side (one code point or several, the same one twice) under
// every set of rules.
TEST(LineRulesTable, AgreesWithTheRulesForEveryPair)
{
    const std::uint8_t* bits = text::BmpBreakBits();
    std::vector<char32_t> kinds;  // a code point for each value of the table
    std::vector<bool> seen(256);
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!seen[bits[c]]) {
            seen[bits[c]] = true;
            kinds.push_back(c);
        }
    kinds.push_back(U'😀');
    ASSERT_GT(kinds.size(), 12u);
    for (int mode = 0; mode < 24; ++mode) {
        text::LineRules rules;
        rules.kinsoku = mode % 2 != 0;
        rules.strictness = static_cast<Strictness>(mode / 2 % 3);
        rules.hang = mode / 6 % 2 != 0;
        rules.wholeWords = mode / 12 != 0;
        const text::BreakTable table(rules);
        for (const char32_t a : kinds)
            for (const char32_t b : kinds)
                for (int single = 0; single < 4; ++single) {
                    const auto fa = text::FactsOf(bits, a, (single & 1) != 0);
                    const auto fb = text::FactsOf(bits, b, (single & 2) != 0);
                    ASSERT_EQ(table.May(fa, fb), text::MayBreakBetween(fa, fb, rules))
                        << "mode " << mode << " U+" << std::hex << static_cast<std::uint32_t>(a) << " U+"
                        << static_cast<std::uint32_t>(b) << " single " << single;
                }
    }
}

// Lines longer than the characters the breaker holds back are written out from their
// start while they grow; their breaks still keep the rules. A count of 0 breaks none.
TEST(LineRulesLongLines, LongerThanWhatIsHeld)
{
    auto times = [](int n, const std::string& s) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string input = times(5000, "あ") + "。" + times(7000, "あ");
    EXPECT_EQ(RunText(input, SettingsFor(Kinsoku(5000)), 3).out,
              times(4999, "あ") + "\n" + "あ。" + times(4998, "あ") + "\n" + times(2002, "あ"));
    EXPECT_EQ(RunText(input, SettingsFor(Kinsoku(0)), 3).out, input);
    // Where every break is legal, each line is as long as the limit.
    EXPECT_EQ(RunText(times(12000, "あ"), SettingsFor(Kinsoku(5000)), 3).out,
              times(5000, "あ") + "\n" + times(5000, "あ") + "\n" + times(2000, "あ"));
    // A word that begins what is held still goes whole to the next line when the
    // line may end before it.
    const ModelRules words = With(ModelRules{.limit = 5000}, &ModelRules::words);
    const std::string word = times(2047, "あ") + " " + times(3000, "a");
    // The space before the word was written out before the break came, and stays;
    // the model, which sees the whole line, drops it.
    EXPECT_EQ(RunText(word, SettingsFor(words), 3).out, times(2047, "あ") + " \n" + times(3000, "a"));
    EXPECT_EQ(Model(word, words), times(2047, "あ") + "\n" + times(3000, "a"));
}

// ---------------------------------------------------------------------------------
// The streaming breaker against the model.

// The model reads "\n" line ends only; with any line end, so does the pipeline.
std::string WithLfLineEnds(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            out += '\n';
    return out;
}

ModelRules RandomRules(std::mt19937& random)
{
    ModelRules r;
    r.kinsoku = random() % 4 != 0;
    r.level = static_cast<Strictness>(random() % 3);
    r.hang = random() % 2 == 0;
    r.words = random() % 2 == 0;
    r.paragraphs = random() % 2 == 0;
    r.keepLineEnds = random() % 5 == 0;
    r.fullStop = random() % 4 == 0;
    r.halfWidth = random() % 3 == 0;
    r.limit = 1 + static_cast<int>(random() % (random() % 3 == 0 ? 200 : 14));
    if (!(r.kinsoku || r.hang || r.words || r.paragraphs)) r.kinsoku = true;
    r.phrases = random() % 3 == 0;
    r.slack = static_cast<int>(random() % 12);
    if (r.phrases) r.kinsoku = true;
    return r;
}

// The model's UTF-8 text with "\n" line ends in another output form, as the plain
// breaker writes it when it breaks no line and keeps every line end.
std::string InForm(const std::string& utf8, text::OutputEncoding encoding, text::Newline newline)
{
    text::TextSettings s = testing::Utf8ToUtf8(INT32_MAX);
    s.wrap.keepLineEnds = true;
    s.options.output = encoding;
    s.options.newline = newline;
    return RunText(utf8, s).out;
}

TEST(LineRulesAgainstModel, RandomTextsInRandomBlocks)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        const std::string input = testing::BreakerText(seed).Make(seed % 20 == 0 ? 600 : 120);
        const ModelRules r = RandomRules(random);
        const std::string out = RunText(input, SettingsFor(r), seed).out;
        const std::string expected = Model(WithLfLineEnds(input), r);
        if (out != expected) {
            std::size_t at = 0;
            while (at < out.size() && at < expected.size() && out[at] == expected[at]) ++at;
            const std::size_t from = at > 60 ? at - 60 : 0;
            FAIL() << "seed " << seed << " limit " << r.limit << " kinsoku " << r.kinsoku << " level "
                   << static_cast<int>(r.level) << " hang " << r.hang << " words " << r.words << " paragraphs "
                   << r.paragraphs << " keep " << r.keepLineEnds << " fullStop " << r.fullStop << " halfWidth "
                   << r.halfWidth << " phrases " << r.phrases << " slack " << r.slack << "\n input: " << input << "\n got:  " << out.substr(from, 120) << "\n want: " << expected.substr(from, 120);
        }
        // Once more in another output form: 932, CR LF, or both. A TAB is text in UTF-8
        // output only, so the 932 run has none.
        text::TextSettings other = SettingsFor(r);
        other.options.output = seed % 3 != 0 ? text::OutputEncoding::Cp932 : text::OutputEncoding::Utf8;
        other.options.newline = seed % 3 != 1 ? text::Newline::CrLf : text::Newline::Lf;
        std::string otherInput = input;
        if (other.options.output == text::OutputEncoding::Cp932) std::erase(otherInput, '\t');
        ASSERT_EQ(RunText(otherInput, other, seed + 1).out,
                  InForm(Model(WithLfLineEnds(otherInput), r), other.options.output, other.options.newline))
            << "seed " << seed << " limit " << r.limit << " kinsoku " << r.kinsoku << " level "
            << static_cast<int>(r.level) << " hang " << r.hang << " words " << r.words << " paragraphs " << r.paragraphs
            << " keep " << r.keepLineEnds << " fullStop " << r.fullStop << " halfWidth " << r.halfWidth << " phrases "
            << r.phrases << " slack " << r.slack << " in 932 "
            << (other.options.output == text::OutputEncoding::Cp932) << " with CR LF "
            << (other.options.newline == text::Newline::CrLf) << "\n input: " << input;
        if (!out.empty() && !r.keepLineEnds && !r.paragraphs && !r.fullStop) {
            ASSERT_EQ(model::CheckLines(out, r), "") << "seed " << seed;
        }
    }
}

std::string WithoutLineEnds(std::string s)
{
    std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
    return s;
}

// Where the report places what it could not write, and the first ill-formed piece,
// is a matter of the input alone: the rules must find the places the plain breaker
// finds, however the lines go.
TEST(LineRulesReport, SamePlacesAsThePlainBreaker)
{
    const std::vector<std::string> pieces = {"あ", "a", "。", "「", "　", " ", "\u00A0", "한", "😀", "\xFF",
                                             "\r\n", "\n", "\r", "\n\n", "ー"};
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::mt19937 random(seed);
        std::string input;
        for (int i = static_cast<int>(random() % 80); i > 0; --i) input += pieces[random() % pieces.size()];
        ModelRules r = RandomRules(random);
        r.keepLineEnds = random() % 2 == 0;
        text::TextSettings ruled = SettingsFor(r);
        ruled.options.output = text::OutputEncoding::Cp932;
        ruled.options.anyLineEnd = seed % 2 == 0;
        text::TextSettings plain = ruled;
        plain.options.rules = text::LineRules{};
        const testing::TextRun ruledRun = RunText(input, ruled, seed);
        const testing::TextRun plainRun = RunText(input, plain, seed);
        const text::TextReport& got = ruledRun.report;
        const text::TextReport& want = plainRun.report;
        // The same characters are written, "?" for the same ones; only the lines differ
        // (and with --whole-words the spaces where lines are joined or broken).
        auto characters = [&](const std::string& out) {
            std::string s = WithoutLineEnds(out);
            if (r.words) std::erase(s, ' ');
            return s;
        };
        ASSERT_EQ(characters(ruledRun.out), characters(plainRun.out)) << "seed " << seed;
        ASSERT_EQ(got.unwritable, want.unwritable) << "seed " << seed;
        ASSERT_EQ(got.unwritableAt.size(), want.unwritableAt.size()) << "seed " << seed;
        for (std::size_t i = 0; i < want.unwritableAt.size(); ++i) {
            EXPECT_EQ(got.unwritableAt[i].line, want.unwritableAt[i].line) << "seed " << seed << " place " << i;
            EXPECT_EQ(got.unwritableAt[i].column, want.unwritableAt[i].column) << "seed " << seed << " place " << i;
            EXPECT_EQ(got.unwritableAt[i].cps[0], want.unwritableAt[i].cps[0]) << "seed " << seed << " place " << i;
        }
        ASSERT_EQ(got.invalid, want.invalid) << "seed " << seed;
        EXPECT_EQ(got.firstInvalid.line, want.firstInvalid.line) << "seed " << seed;
        EXPECT_EQ(got.firstInvalid.column, want.firstInvalid.column) << "seed " << seed;
        if (::testing::Test::HasFailure()) FAIL() << "input: " << input;
    }
}

// ---------------------------------------------------------------------------------
// Real text: the text edition of debian-reference-ja.

TEST(LineRulesOnRealText, EveryLineOfDebianReferenceKeepsTheRules)
{
    const std::string text = testing::DebianReferenceJa();
    ASSERT_GT(text.size(), 500000u) << "the package debian-reference-ja is missing";
    // Strict; normal with hanging; normal with hanging and phrases.
    for (const int mode : {0, 1, 2}) {
        const Strictness level = mode == 0 ? Strictness::Strict : Strictness::Normal;
        ModelRules r = Kinsoku(40, level);
        r.hang = level == Strictness::Normal;
        r.words = true;
        r.phrases = mode == 2;
        const std::string out = RunText(text, SettingsFor(r), 7).out;
        // Joining lines puts spaces in and drops those at breaks: nothing else changes.
        std::string joined;
        for (const char c : text)
            if (c != '\n' && c != ' ') joined += c;
        std::string unbroken;
        for (const char c : out)
            if (c != '\n' && c != ' ') unbroken += c;
        ASSERT_EQ(unbroken, joined) << "nothing is lost or added";
        EXPECT_EQ(model::CheckLines(out, r), "") << mode << " " << static_cast<int>(level);
        EXPECT_TRUE(out == Model(text, r)) << "the model's lines, mode " << mode << ", level " << static_cast<int>(level);
    }
}

}  // namespace
}  // namespace tolvern
