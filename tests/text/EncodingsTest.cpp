// Real prose in each input encoding, converted by the C library's iconv: the second
// pipeline's output equals that of the same text in UTF-8, named or guessed; and the
// guess on samples of each encoding and on inputs that tell nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TextRun.h"
#include "support/CodepageReference.h"
#include "support/DebianReference.h"
#include "text/EncodingGuess.h"

namespace tolvern {
namespace {

using testing::RunText;
using text::InputEncoding;

// The name serves twice: iconv converts by it, and the guess test compares it with
// text::EncodingName, so each spelling has to suit both.
struct Encoding {
    InputEncoding encoding;
    const char* iconvName;
};

constexpr Encoding kEncodings[] = {
    {InputEncoding::Cp932, "CP932"},         {InputEncoding::EucJp, "EUC-JP"},
    {InputEncoding::Iso2022Jp, "ISO-2022-JP"}, {InputEncoding::Utf16Le, "UTF-16LE"},
    {InputEncoding::Utf16Be, "UTF-16BE"},    {InputEncoding::Utf8, "UTF-8"},
};

// The text is loaded at the first call and kept for the process, so the reference stays valid. An
// empty text means the package is missing, which the tests assert before they use it.
const std::string& Prose()
{
    static const std::string text = testing::DebianReferenceJa();
    return text;
}

// The lines of `utf8` that the C library can write in `encoding`, in that encoding.
std::string Convertible(const std::string& utf8, const char* encoding)
{
    // Converting line by line means a character the encoding lacks costs its own line, not the
    // whole text. The pieces can simply be joined because the UTF-16LE and UTF-16BE converters
    // write no byte order mark.
    std::string out;
    for (std::size_t start = 0; start < utf8.size();) {
        const std::size_t nl = utf8.find('\n', start);
        // The line end belongs to its line; a last line without one runs to the end of the text.
        const std::size_t end = nl == std::string::npos ? utf8.size() : nl + 1;
        if (const auto line = reference::GlibcConvert(utf8.substr(start, end - start), "UTF-8", encoding))
            out += *line;
        start = end;
    }
    return out;
}

// Whole lines of the prose from `offset` on, about `size` bytes of UTF-8.
std::string Sample(std::size_t offset, std::size_t size)
{
    const std::string& text = Prose();
    // An offset inside a character does no harm, since the byte '\n' never occurs within a UTF-8
    // sequence. The line holding the offset is skipped: in "ab\ncd\nef\n", offset 1 and size 1
    // give start 3, end 5 and the sample "cd\n". With no line end after the offset, npos + 1 wraps
    // to 0 and the sample starts at the beginning of the text.
    const std::size_t start = text.find('\n', offset) + 1;
    const std::size_t end = text.find('\n', start + size);
    return text.substr(start, end - start + 1);
}

text::TextSettings Settings(InputEncoding input)
{
    text::TextSettings s = testing::Utf8ToUtf8(40);
    s.input = input;
    s.options.rules.kinsoku = true;
    return s;
}

TEST(Encodings, RealProseInEachEncodingGivesTheOutputOfItsUtf8)
{
    ASSERT_FALSE(Prose().empty()) << "missing " << testing::kDebianReferenceJa;
    unsigned seed = 1;
    for (const Encoding& e : kEncodings) {
        const std::string input = Convertible(Prose(), e.iconvName);
        // Guards against a comparison of almost nothing. Kanji and kana take three bytes in UTF-8
        // and two in EUC-JP, so even a full conversion may shrink to about two thirds.
        ASSERT_GT(input.size(), Prose().size() / 2) << e.iconvName;
        // Converted back rather than taken from Prose(), because the lines the encoding cannot
        // hold are gone from the input.
        const auto utf8 = reference::GlibcConvert(input, e.iconvName, "UTF-8");
        ASSERT_TRUE(utf8.has_value()) << e.iconvName;
        const testing::TextRun expected = RunText(*utf8, Settings(InputEncoding::Utf8));
        for (const InputEncoding named : {e.encoding, InputEncoding::Auto}) {
            const testing::TextRun actual = RunText(input, Settings(named), ++seed);
            EXPECT_TRUE(actual.out == expected.out) << e.iconvName << (named == InputEncoding::Auto ? " guessed" : "");
            EXPECT_EQ(actual.report.invalid, 0u) << e.iconvName;
            EXPECT_EQ(actual.report.readAs, e.encoding) << e.iconvName;
            // The fallback is UTF-8 too, so for that row readAs alone would not tell a recognised
            // text from a fallback.
            EXPECT_EQ(actual.report.guessFellBack, false) << e.iconvName;
        }
    }
}

TEST(Encodings, GuessIsRightOnSamplesOfOneAndFiftyKilobytes)
{
    ASSERT_FALSE(Prose().empty()) << "missing " << testing::kDebianReferenceJa;
    for (const std::size_t size : {1024u, 50 * 1024u})
        for (const std::size_t offset : {20'000u, 150'000u, 400'000u, 700'000u, 900'000u})
            for (const Encoding& e : kEncodings) {
                // The size counts UTF-8 bytes before conversion: 1024 bytes of pure kanji become
                // about 682 in CP932.
                const std::string sample = Convertible(Sample(offset, size), e.iconvName);
                const auto guess = text::GuessEncoding(reinterpret_cast<const unsigned char*>(sample.data()),
                                                       sample.size());
                EXPECT_EQ(text::EncodingName(guess.encoding), std::string(e.iconvName))
                    << size << " bytes from " << offset;
                EXPECT_FALSE(guess.fellBack) << e.iconvName << " " << size << " bytes from " << offset;
            }
}

std::string RandomBytes(std::size_t n, unsigned seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every run.
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

TEST(Encodings, InputThatTellsNothingIsReadAsUtf8AndSaysSo)
{
    // In the last case "\x7F" stands apart from "ELF" because the escape would take the E as a hex
    // digit, and the explicit length 24 keeps the zero bytes.
    const std::string cases[] = {
        "",
        "plain ASCII text, nothing more\n",
        *reference::GlibcConvert("日本語", "UTF-8", "EUC-JP"),  // too short
        *reference::GlibcConvert("漢字", "UTF-8", "CP932"),
        "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA",  // half-width kana in 932, kanji in EUC-JP
        RandomBytes(4096, 7),
        RandomBytes(70'000, 8),
        std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0", 24) + RandomBytes(2000, 9),
    };
    for (const std::string& input : cases) {
        const auto guess = text::GuessEncoding(reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EXPECT_TRUE(guess.fellBack && guess.encoding == InputEncoding::Utf8) << testing::Hex(input.substr(0, 32));
    }
}

// More than the bytes held for the guess, fed in blocks of any size: the held bytes
// and the rest are read in one encoding, once each.
TEST(Encodings, GuessHoldsOnlyTheFirstBlocksAndReadsThemOnce)
{
    ASSERT_FALSE(Prose().empty()) << "missing " << testing::kDebianReferenceJa;
    // Three times the held amount, as EUC-JP shrinks Japanese to about two thirds and the input
    // must still exceed what is held.
    const std::string utf8 = Sample(0, 3 * text::TextDecodeStage::kGuessBytes);
    const std::string euc = Convertible(utf8, "EUC-JP");
    const auto back = reference::GlibcConvert(euc, "EUC-JP", "UTF-8");
    const testing::TextRun expected = RunText(*back, Settings(InputEncoding::Utf8));
    for (const unsigned seed : {0u, 3u, 4u}) {
        const testing::TextRun actual = RunText(euc, Settings(InputEncoding::Auto), seed);
        // Held bytes that were lost or read twice would make the start of the output missing or
        // repeated.
        EXPECT_TRUE(actual.out == expected.out) << "block seed " << seed;
        EXPECT_EQ(actual.report.readAs, InputEncoding::EucJp);
    }
}

TEST(Encodings, IllFormedInputIsReportedInTheEncodingRead)
{
    const std::string euc = *reference::GlibcConvert("あい\nう", "UTF-8", "EUC-JP") + "\xA4\n\xFF";
    const testing::TextRun run = RunText(euc, Settings(InputEncoding::EucJp));
    EXPECT_EQ(run.report.invalid, 2u);
    EXPECT_EQ(run.report.firstInvalid.line, 2u);
    EXPECT_EQ(run.report.firstInvalid.column, 2u);
    EXPECT_EQ(run.report.readAs, InputEncoding::EucJp);
    EXPECT_EQ(run.out, "あいう\uFFFD\uFFFD");  // line ends dropped, ill-formed pieces as U+FFFD
}

}  // namespace
}  // namespace tolvern
