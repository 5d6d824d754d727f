// The second pipeline on the cases the engine cannot take: lone LF and CR line ends,
// characters outside code page 932, characters of several code points, and what it
// reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Hex.h"
#include "support/WrapInBlocks.h"
#include "codepage/AnsiText.h"
#include "run/Utf8PrePass.h"
#include "text/Graphemes.h"
#include "text/InputWatch.h"
#include "TextRun.h"

namespace tolvern {
namespace {

using testing::RunText;
using testing::Utf8ToUtf8;
using testing::WrapInBlocks;

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Lone LF, lone CR and mixed line ends give what the same text with CR LF gives
// through the engine, line ends kept or dropped, in either count.
TEST(SecondPipelineLineEnds, AnyLineEndIsCrLf)
{
    const std::vector<std::string> texts = {
        "あいうえお\nかきくけこ\n",                // LF line ends, as on Linux and macOS
        "あいうえお\rかきくけこ\r",                // CR only
        "ab\r\ncd\nef\rgh\n\nij\r\rk\r\n\n",      // mixed, with empty lines
        "あいう\n\nえおか\nきくけこさしすせそ\n",  // a line end right at a break
    };
    for (const std::string& text : texts) {
        const std::string crlf = Replace(Replace(Replace(text, "\r\n", "\n"), "\r", "\n"), "\n", "\r\n");
        for (int flags = 0; flags < 4; ++flags) {
            const WrapSettings wrap{4, false, (flags & 1) != 0, (flags & 2) != 0};
            text::TextSettings s;
            s.wrap = wrap;
            s.options.anyLineEnd = true;
            EXPECT_EQ(RunText(text, s).out, WrapInBlocks(Utf8ToAnsi(crlf), wrap))
                << "flags " << flags << ": " << text;
        }
    }
    // The example of --help and README, written out.
    text::TextSettings s = Utf8ToUtf8(4);
    EXPECT_EQ(RunText("あいうえお\nかきくけこ\n", s).out, "あいうえ\nおかきく\nけこ");
    s.wrap.keepLineEnds = true;
    EXPECT_EQ(RunText("あいうえお\nかきくけこ\n", s).out, "あいうえ\nお\nかきくけ\nこ\n");
    s.options.newline = text::Newline::CrLf;
    EXPECT_EQ(RunText("あいうえお\rかきくけこ\r", s).out, "あいうえ\r\nお\r\nかきくけ\r\nこ\r\n");
}

// UTF-8 output keeps every character as it came, and never splits one.
TEST(SecondPipelineCharacters, Utf8OutputKeepsWholeCharacters)
{
    struct Case {
        const char* input;
        std::int32_t limit;
        const char* expected;
    };
    const Case cases[] = {
        {"𠮷😀한국어", 2, "𠮷😀\n한국\n어"},
        {"a\u00A0b", 2, "a\u00A0\nb"},
        {"か\u3099き", 1, "か\u3099\nき\n"},           // not composed: written as it came
        {"👨‍👩‍👧x", 1, "👨‍👩‍👧\nx\n"},                   // one character, never split
        {"葛\U000E0100飾", 1, "葛\U000E0100\n飾\n"},   // with its variation selector
        {"e\u0301\u0301é", 1, "e\u0301\u0301\né"},       // marks stay with their base
        {"🇯🇵🇯🇵", 1, "🇯🇵\n🇯🇵"},                         // flags pair up (East Asian Width N: 1 unit)
        {"a\tb", 2, "a\t\nb"},                           // a TAB is kept in UTF-8 output
    };
    for (const Case& c : cases) {
        const testing::TextRun run = RunText(c.input, Utf8ToUtf8(c.limit), 7);
        EXPECT_EQ(run.out, c.expected) << c.input;
        EXPECT_EQ(run.report.unwritable, 0u);
    }
}

// Code page 932 output: NFC first, variation selectors left out, one "?" for each
// character that still has no form, each noted.
TEST(SecondPipelineCharacters, Cp932OutputWritesOneQuestionMarkPerCharacter)
{
    struct Case {
        const char* input;
        const char* expected;  // in UTF-8, converted for the comparison
        std::uint64_t unwritable;
    };
    const Case cases[] = {
        {"か\u3099", "が", 0},      {"葛\U000E0100", "葛", 0}, {"😀", "?", 1},
        {"👨‍👩‍👧", "?", 1},       {"한국어", "???", 3},     {"𠮷", "?", 1},
        {"a\u00A0b", "a?b", 1},    {"ｶﾞ", "ｶﾞ", 0},
    };
    for (const Case& c : cases) {
        text::TextSettings s = Utf8ToUtf8(100);
        s.options.output = text::OutputEncoding::Cp932;
        const testing::TextRun run = RunText(c.input, s);
        EXPECT_EQ(run.out, Utf8ToAnsi(c.expected)) << c.input;
        EXPECT_EQ(run.report.unwritable, c.unwritable) << c.input;
    }
}

// Half-width units of a character: its 932 form's length, else by East Asian Width.
TEST(SecondPipelineCharacters, Widths)
{
    struct Case {
        std::u32string cps;
        int width;
    };
    const Case cases[] = {
        {U"①", 2}, {U"※", 2},        {U"α", 2}, {U"ｱ", 1},       {U"a", 1},       {U"漢", 2},
        {U"😀", 2}, {U"한", 2},       {U"\u00A0", 1}, {U"\u2014", 1},  // best fit only: not its width
        {U"か\u3099", 2},             {U"ｶﾞ", 2}, {U"e\u0301", 1}, {U"👨‍👩‍👧", 2},
    };
    for (const Case& c : cases) {
        text::Cluster cluster;
        for (char32_t cp : c.cps) cluster.cps[cluster.length++] = cp;
        text::Classify(cluster, true, false);
        EXPECT_EQ(cluster.width, c.width) << "U+" << std::hex << static_cast<unsigned>(c.cps[0]);
    }
}

// The report names the line and the character of what it could not write, and of the
// first ill-formed piece of UTF-8; a long cluster is cut, not kept whole.
TEST(SecondPipelineReport, PlacesAndInvalidInput)
{
    text::TextSettings s = Utf8ToUtf8(100);
    s.options.output = text::OutputEncoding::Cp932;
    const testing::TextRun run = RunText("ab\n😀c\r\nd한\re\xFF\xE3\x81", s, 3);
    ASSERT_EQ(run.report.unwritable, 4u);  // 😀, 한 and the two ill-formed pieces
    ASSERT_EQ(run.report.unwritableAt.size(), 4u);
    EXPECT_EQ(run.report.unwritableAt[0].line, 2u);
    EXPECT_EQ(run.report.unwritableAt[0].column, 1u);
    EXPECT_EQ(run.report.unwritableAt[0].cps[0], U'😀');
    EXPECT_EQ(run.report.unwritableAt[1].line, 3u);
    EXPECT_EQ(run.report.unwritableAt[1].column, 2u);
    EXPECT_EQ(run.report.invalid, 2u);
    EXPECT_EQ(run.report.firstInvalid.line, 4u);
    EXPECT_EQ(run.report.firstInvalid.column, 2u);
    EXPECT_EQ(run.out, "ab?cd?e??");  // line ends dropped

    std::string marks = "a";
    for (int i = 0; i < 100; ++i) marks += "\u0301";
    const testing::TextRun cut = RunText(marks, Utf8ToUtf8(-1), 5);
    EXPECT_EQ(cut.out, marks);  // nothing lost in UTF-8
}

// The default run's scan finds the same places whatever the blocks, a sequence cut
// by a block's end included; a byte-order mark is not a character.
TEST(DefaultRunReport, ScanDoesNotDependOnBlocks)
{
    const std::string input = "\xEF\xBB\xBF" "ab\r\n😀c\n\n\xE3\x81" "d한\r\re\xFF\xF0\x9F\x98" + std::string(40, 'x') + "𠮷";
    auto scan = [&](std::size_t block) {
        text::TextReport report;
        text::Utf8LossScanner scanner(report);
        for (std::size_t at = 0; at < input.size(); at += block)
            scanner.Feed(reinterpret_cast<const unsigned char*>(input.data()) + at, std::min(block, input.size() - at));
        scanner.Finish();
        return report;
    };
    const text::TextReport whole = scan(input.size());
    ASSERT_EQ(whole.unwritable, 6u);  // 😀, the cut piece, 한, 0xFF, the cut emoji, 𠮷
    EXPECT_EQ(whole.invalid, 3u);
    EXPECT_EQ(whole.firstInvalid.line, 4u);
    EXPECT_EQ(whole.firstInvalid.column, 1u);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> places = {{2, 1}, {4, 1}, {4, 3}, {6, 2}, {6, 3}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(whole.unwritableAt[i].line, places[i].first) << i;
        EXPECT_EQ(whole.unwritableAt[i].column, places[i].second) << i;
    }
    for (std::size_t block : {1, 2, 3, 5, 7}) {
        const text::TextReport split = scan(block);
        EXPECT_EQ(split.unwritable, whole.unwritable) << block;
        EXPECT_EQ(split.invalid, whole.invalid) << block;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(split.unwritableAt[i].line, whole.unwritableAt[i].line) << block;
            EXPECT_EQ(split.unwritableAt[i].column, whole.unwritableAt[i].column) << block;
            EXPECT_EQ(split.unwritableAt[i].cps[0], whole.unwritableAt[i].cps[0]) << block;
        }
    }
}

TEST(SecondPipelineReport, Utf16Signs)
{
    struct Case {
        std::string input;
        text::Utf16Sign sign;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), text::Utf16Sign::ByteOrderMark},
        {std::string("\xFE\xFF\0a", 4), text::Utf16Sign::ByteOrderMark},
        {std::string("a\0b\0c\0\r\0\n\0", 10), text::Utf16Sign::ZeroBytes},
        {std::string("\0a\0b", 4), text::Utf16Sign::ZeroBytes},
        {"plain text", text::Utf16Sign::None},
        {std::string("\0\0\0\0", 4), text::Utf16Sign::None},
        {std::string("a\0", 2), text::Utf16Sign::None},
    };
    for (const Case& c : cases) EXPECT_EQ(RunText(c.input, Utf8ToUtf8(40), 9).report.utf16, c.sign);
}

}  // namespace
}  // namespace tolvern
