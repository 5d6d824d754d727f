// The conversion calls: UTF-8 reading with its replacement rule, the length
// conventions, the default character and the code page names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Convert.h"
#include "support/CodepageReference.h"

namespace tolvern {
namespace {

using testing::Hex;
using testing::ToBytes;
using testing::ToWide;
using testing::Units;

// Both texts are string objects and not pointers, so that a case can hold a zero in the middle.
struct ReadCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf8Reading, IllFormedSequencesBecomeOneReplacementPerMaximalSubpart)
{
    // Bytes that start a valid sequence but break off share one U+FFFD: F0 9F 98 before A gives
    // one. A byte that cannot continue the sequence starts afresh: after E0 only A0 to BF may
    // follow, so E0 80 80 gives three. Literals such as "\xC3" "A" are split because the hex
    // escape would otherwise take the A as another digit.
    const std::vector<ReadCase> cases = {
        {"overlong two-byte", "\xC0\x80", u"\xFFFD\xFFFD"},
        {"overlong two-byte C1", "\xC1\xBF", u"\xFFFD\xFFFD"},
        {"overlong three-byte", "\xE0\x80\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"overlong three-byte top", "\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},
        {"overlong four-byte", "\xF0\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"overlong four-byte top", "\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"surrogate D800", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"surrogate DFFF", "\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD"},
        {"above 10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"F5 lead", "\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"FE FF", "\xFE\xFF", u"\xFFFD\xFFFD"},
        {"stray continuation", "a\x80z", u"a\xFFFDz"},
        {"two stray continuations", "\xBF\xBF", u"\xFFFD\xFFFD"},
        {"truncated two-byte at end", "\xC3", u"\xFFFD"},
        {"truncated two-byte before ASCII", "\xC3" "A", u"\xFFFD" "A"},
        {"truncated three-byte", "\xE3\x81" "A", u"\xFFFD" "A"},
        {"truncated three-byte at end", "\xE3\x81", u"\xFFFD"},
        {"truncated four-byte", "\xF0\x9F\x98" "A", u"\xFFFD" "A"},
        {"truncated four-byte then lead", "\xF0\x9F\xE3\x81\x82", u"\xFFFD\x3042"},
        {"lead then lead", "\xE3\xE3\x81\x82", u"\xFFFD\x3042"},
        {"the Unicode Standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\xFFFD\xFFFD\xFFFD" u"b\xFFFD" u"c\xFFFD\xFFFD" u"d"},
        {"zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"smallest two-byte", "\xC2\x80", u"\x0080"},
        {"last before surrogates", "\xED\x9F\xBF", u"\xD7FF"},
        {"first after surrogates", "\xEE\x80\x80", u"\xE000"},
        {"U+FFFF", "\xEF\xBF\xBF", u"\xFFFF"},
        {"emoji becomes a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(Units(ToWide(CP_UTF8, c.utf8)), Units(c.utf16))
            << c.name << ": input " << Hex(c.utf8);
    }
}

// Every string of up to three bytes over the bytes where the rules change, read by
// the calls and by the model, which knows only canonical encodings.
TEST(Utf8Reading, AgreesWithTheModelOnEveryShortStringOfBoundaryBytes)
{
    // The length is given because the first byte is zero. The 25 bytes make 25 + 625 + 15,625 =
    // 16,275 inputs.
    const std::string alphabet("\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE"
                               "\xEF\xF0\xF1\xF3\xF4\xF5\xFF", 25);
    int mismatches = 0;
    std::vector<std::string> inputs;
    for (char a : alphabet) {
        inputs.push_back(std::string(1, a));
        for (char b : alphabet) {
            inputs.push_back(std::string{a, b});
            for (char c : alphabet) inputs.push_back(std::string{a, b, c});
        }
    }
    for (const std::string& in : inputs) {
        std::u16string expected;
        // The model yields code points, which are turned into UTF-16 here so that both sides
        // compare in the same form.
        for (char32_t cp : reference::DecodeUtf8(in)) {
            if (cp < 0x10000) {
                expected += static_cast<char16_t>(cp);
            } else {
                expected += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                expected += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
        }
        const std::u16string actual = ToWide(CP_UTF8, in);
        // Details are printed for the first ten mismatches only, while the counter goes on, so one
        // broken rule does not flood the log.
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << Hex(in) << ": expected " << Units(expected) << " actual " << Units(actual);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Utf8Writing, PairsJoinAndUnpairedSurrogatesBecomeReplacement)
{
    EXPECT_EQ(Hex(ToBytes(CP_UTF8, u"\xD83D\xDE00")), "F0 9F 98 80");
    // A high surrogate with no low one after it becomes EF BF BD, and the b that follows is kept.
    EXPECT_EQ(Hex(ToBytes(CP_UTF8, u"a\xD83D" "b")), "61 EF BF BD 62");
    // A pair in the wrong order is two unpaired halves and gives two replacements.
    EXPECT_EQ(Hex(ToBytes(CP_UTF8, u"\xDE00\xD83D")), "EF BF BD EF BF BD");
    EXPECT_EQ(Hex(ToBytes(CP_UTF8, u"\x00E9\x3042")), "C3 A9 E3 81 82");
    // The first and last characters at the length borders: U+0080, U+07FF, U+0800, U+FFFF, U+10000
    // and U+10FFFF must come back as the same bytes.
    const std::string all = "x\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    EXPECT_EQ(Hex(ToBytes(CP_UTF8, ToWide(CP_UTF8, all))), Hex(all));
}

// The Windows calling conventions that the plain pre-pass path relies on.
TEST(CodepageCalls, LengthQueryTerminatorAndShortBuffer)
{
    const char* text = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    // A null buffer of size 0 asks for the length needed. Six bytes give two units; a length of -1
    // reads up to the zero and counts it, which gives three.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 6, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3);  // with the zero

    // Filled with x so that the terminator is seen to be written and not just found there.
    char16_t wide[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(Units(std::u16string_view(wide, 3)), "65E5 672C 0000");
    // A buffer too small returns 0, not a partial count. Its third unit, the zero, lies outside
    // the size passed, so the -1 calls below still find the end of the text.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 2), 0);  // too small

    EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
    char narrow[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, narrow, 5, nullptr, nullptr), 5);
    EXPECT_EQ(Hex(std::string_view(narrow, 5)), "93 FA 96 7B 00");
    // Without the terminator the two characters need four bytes, so three fail and four are just
    // enough.
    EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, 2, narrow, 3, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, 2, narrow, 4, nullptr, nullptr), 4);
}

TEST(CodepageCalls, BadArgumentsReturnZero)
{
    char16_t wide[8];
    char narrow[8];
    const char16_t* a = u"a";
    // A length of 0 is an error and not an empty text, so a caller with empty input cannot tell it
    // from a failure by the return value.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 8), 0);
    // Only -1 means "up to the zero"; other negative lengths are refused.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -1), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 8, "a", 1, wide, 8), 0);  // a flag
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, wide, 8), 0);     // another code page
    EXPECT_EQ(WideCharToMultiByte(932, 0, a, 0, narrow, 8, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(932, 0x400, a, 1, narrow, 8, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(20127, 0, a, 1, narrow, 8, nullptr, nullptr), 0);
    int used = 0;
    // For UTF-8 output the default character and the used flag must both be null. Each is tried
    // alone, so either one is enough to make the call fail.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, a, 1, narrow, 8, "?", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, a, 1, narrow, 8, nullptr, &used), 0);
    // And the good call with the same buffers works.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, 8), 1);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, a, 1, narrow, 8, nullptr, nullptr), 1);
}

TEST(CodepageCalls, AllNamesOfTheAnsiCodePageMean932)
{
    const std::string sjis = "\x82\xA0\x83\x5C\xB1";  // あソｱ
    // Both directions are checked under each name, with two double-byte characters and the
    // single-byte ｱ.
    for (unsigned cp : {CP_ACP, CP_THREAD_ACP, 932u}) {
        EXPECT_EQ(Units(ToWide(cp, sjis)), "3042 30BD FF71") << "code page " << cp;
        EXPECT_EQ(Hex(ToBytes(cp, u"\x3042\x30BD\xFF71")), Hex(sjis)) << "code page " << cp;
    }
}

// used is the flag the call must report: 1 when the default character was written, 0 otherwise.
struct DefaultCase {
    const char16_t* text;
    const char* defaultChar;
    const char* bytes;
    int used;
};

TEST(CodepageCalls, DefaultCharacterReplacesOnlyWhatHasNoFormAtAll)
{
    // A "?" in the output does not prove a loss by default: ¿ turns into "?" by best fit and
    // reports 0, while U+00A0 with no default given also yields "?" but reports 1. Only the flag
    // tells them apart. The emoji is two units yet gives one "*".
    const std::vector<DefaultCase> cases = {
        {u"a\x00A0" "b", "*", "a*b", 1},
        {u"\xD83D\xDE00", "*", "*", 1},          // one default per code point
        {u"\x00E9?", "*", "e?", 0},              // best fit and a real "?" are no default
        {u"\x00BF", "*", "?", 0},                // best fit to "?"
        {u"\x00A0", "\x81\x45", "\x81\x45", 1},  // a double-byte default
        {u"\x00A0", nullptr, "?", 1},
        {u"\x3042", nullptr, "\x82\xA0", 0},
    };
    for (const DefaultCase& c : cases) {
        const std::u16string_view text(c.text);
        char out[16] = {};
        // Starts at -1, a value no case expects, so the call has to write the flag even when it is
        // 0.
        int used = -1;
        // The length is given, so no terminator is converted and n counts only the bytes of the
        // text.
        const int n = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), out,
                                          sizeof out, c.defaultChar, &used);
        // A failed call becomes an empty view here, so the comparison fails with a readable
        // message.
        EXPECT_EQ(Hex(std::string_view(out, n > 0 ? n : 0)), Hex(c.bytes)) << Units(text);
        EXPECT_EQ(used, c.used) << Units(text);
    }
}

TEST(CodepageCalls, AnsiReadingOfBrokenSequences)
{
    // The whole pair gives one middle dot, the same unit as the real character on the next line,
    // so the result alone does not show that something was lost.
    EXPECT_EQ(Units(ToWide(932, "\x85\x40")), "30FB");       // a pair with no mapping
    EXPECT_EQ(Units(ToWide(932, "\x81\x45")), "30FB");       // the real middle dot
    EXPECT_EQ(Units(ToWide(932, "\x81" "/")), "30FB 002F");  // a lead byte never eats a separator
    EXPECT_EQ(Units(ToWide(932, "a\x81")), "0061 30FB");
    // Each of these five bytes is replaced on its own; none takes the next one with it.
    EXPECT_EQ(Units(ToWide(932, "\x80\xA0\xFD\xFE\xFF")), "30FB 30FB 30FB 30FB 30FB");
    // With its length given, the zero is ordinary input and comes out as a unit of its own.
    EXPECT_EQ(Units(ToWide(932, std::string("\x82\xA0\0", 3))), "3042 0000");
}

}  // namespace
}  // namespace tolvern
