// The code page 932 table against the C library's "CP932" converter and the
// best-fit list, and the round trip of every double-byte code through UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Convert.h"
#include "support/CodepageReference.h"
#include "codepage/Cp932.h"

namespace tolvern {
namespace {

using testing::Hex;
using testing::ToBytes;
using testing::ToWide;
using testing::Units;

std::string Code(unsigned lead, unsigned second)
{
    return std::string{static_cast<char>(lead), static_cast<char>(second)};
}

// Gathers mismatches and reports the first few in full.
class Mismatches {
public:
    void Add(const std::string& what) { if (list_.size() < 20) list_.push_back(what); ++count_; }
    std::string Report() const
    {
        std::string s = std::to_string(count_) + " mismatches";
        for (const auto& m : list_) s += "\n  " + m;
        return s;
    }
    bool empty() const { return count_ == 0; }

private:
    std::vector<std::string> list_;
    std::size_t count_ = 0;
};

TEST(Cp932Table, EveryBmpCodePointWritesAsTheConverterOrBestFitOrQuestionMark)
{
    Mismatches bad;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        const std::u16string unit(1, static_cast<char16_t>(cp));
        const std::string expected = reference::Expected932(cp);
        const std::string actual = ToBytes(CP_THREAD_ACP, unit);
        if (actual != expected)
            bad.Add("U+" + Units(unit) + " expected " + Hex(expected) + " actual " + Hex(actual));
    }
    EXPECT_TRUE(bad.empty()) << bad.Report();
}

TEST(Cp932Table, EverySingleByteReadsAsTheConverterOrMiddleDot)
{
    Mismatches bad;
    for (unsigned b = 0; b < 256; ++b) {
        if (cp932::IsCodePageLeadByte(static_cast<unsigned char>(b)))
            continue;
        const std::string byte(1, static_cast<char>(b));
        const std::u16string expected(1, static_cast<char16_t>(reference::GlibcDecode(byte).value_or(0x30FB)));
        const std::u16string actual = ToWide(932, byte);
        if (actual != expected)
            bad.Add(Hex(byte) + " expected " + Units(expected) + " actual " + Units(actual));
    }
    EXPECT_TRUE(bad.empty()) << bad.Report();
}

// A lead byte takes a trail byte with it; with any other byte after it, the lead
// byte alone is a sequence with no mapping and the other byte is read by itself.
TEST(Cp932Table, EveryLeadByteWithEverySecondByteReadsAsTheConverterOrMiddleDot)
{
    Mismatches bad;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!cp932::IsCodePageLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned second = 0; second < 256; ++second) {
            const std::string code = Code(lead, second);
            std::u16string expected;
            if (cp932::IsCodePageTrailByte(static_cast<unsigned char>(second))) {
                expected += static_cast<char16_t>(reference::GlibcDecode(code).value_or(0x30FB));
            } else {
                expected += u'\x30FB';
                expected += static_cast<char16_t>(
                    reference::GlibcDecode(code.substr(1)).value_or(0x30FB));
            }
            const std::u16string actual = ToWide(CP_ACP, code);
            if (actual != expected)
                bad.Add(Hex(code) + " expected " + Units(expected) + " actual " + Units(actual));
        }
        const std::u16string alone = ToWide(CP_ACP, std::string(1, static_cast<char>(lead)));
        if (alone != u"\x30FB")
            bad.Add("lone lead " + Hex(std::string(1, static_cast<char>(lead))) + " actual " + Units(alone));
    }
    EXPECT_TRUE(bad.empty()) << bad.Report();
}

// The code page has twins: NEC row 13 repeats some row 2 symbols (8790-879C), the
// NEC-selected IBM extensions (ED, EE) repeat the IBM extensions (FA-FC), and the IBM
// symbols at FA4A-FA5B repeat NEC row 13 and row 2 characters. A twin writes back as
// another code of the same character; every other code comes back as itself.
bool IsTwinCode(unsigned code)
{
    return (code >= 0x8790 && code <= 0x879C) || (code >= 0xED40 && code <= 0xEEFC) ||
           (code >= 0xFA4A && code <= 0xFA5B);
}

TEST(Cp932Table, EveryDoubleByteCodeRoundTripsThroughUtf16UnlessItIsATwin)
{
    Mismatches bad;
    int readable = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code = Code(lead, trail);
            if (!cp932::IsCodePageLeadByte(static_cast<unsigned char>(lead)) ||
                !cp932::IsCodePageTrailByte(static_cast<unsigned char>(trail)))
                continue;
            const std::u16string wide = ToWide(932, code);
            if (wide == u"\x30FB" && code != "\x81\x45")
                continue;  // no mapping: nothing to round-trip
            ++readable;
            const std::string back = ToBytes(932, wide);
            const bool same = back == code;
            const bool twin = !same && IsTwinCode(lead << 8 | trail) && ToWide(932, back) == wide;
            if (!same && !twin)
                bad.Add(Hex(code) + " -> " + Units(wide) + " -> " + Hex(back));
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.Report();
    // JIS X 0208 alone holds 6879 characters; the code page holds all of them and more.
    EXPECT_GT(readable, 6879);
}

TEST(Cp932Table, HalfWidthKatakanaAndAsciiRoundTrip)
{
    for (unsigned b = 0; b < 256; ++b) {
        if (b >= 0x80 && !(b >= 0xA1 && b <= 0xDF))
            continue;
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Hex(ToBytes(932, ToWide(932, byte))), Hex(byte));
    }
}

struct WriteCase {
    char32_t cp;
    const char* bytes;
};

void ExpectWrites(const std::vector<WriteCase>& cases)
{
    for (const WriteCase& c : cases) {
        std::u16string wide;
        if (c.cp < 0x10000) {
            wide += static_cast<char16_t>(c.cp);
        } else {
            wide += static_cast<char16_t>(0xD800 + ((c.cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c.cp - 0x10000) & 0x3FF));
        }
        EXPECT_EQ(Hex(ToBytes(CP_THREAD_ACP, wide)), Hex(c.bytes)) << "U+" << Units(wide);
    }
}

TEST(Cp932Table, JisStyleFormsAndExtensionsWrite)
{
    ExpectWrites({
        {0x301C, "\x81\x60"}, {0x2016, "\x81\x61"}, {0x2212, "\x81\x7C"}, {0x2014, "\x81\x5C"},
        {0x203E, "\x7E"}, {0x00A5, "\x5C"}, {0xFF5E, "\x81\x60"}, {0x2225, "\x81\x61"},
        {0x2170, "\xFA\x40"}, {0x2160, "\x87\x54"}, {0x2460, "\x87\x40"}, {0x2235, "\x81\xE6"},
        {0xFFE2, "\x81\xCA"}, {0x7E8A, "\xFA\x5C"}, {0xE000, "\xF0\x40"}, {0xE757, "\xF9\xFC"},
        {0x005C, "\x5C"}, {0x007E, "\x7E"}, {0xFF61, "\xA1"}, {0x3042, "\x82\xA0"},
    });
}

TEST(Cp932Table, BestFitRowsWrite)
{
    std::vector<WriteCase> cases;
    for (const auto& [cp, bytes] : reference::BestFit())
        cases.push_back({cp, bytes.c_str()});
    ExpectWrites(cases);
}

TEST(Cp932Table, CharactersOutsideTheCodePageWriteOneQuestionMarkEach)
{
    ExpectWrites({
        {0x00A0, "?"}, {0x00A4, "?"}, {0x20AC, "?"}, {0xFFFD, "?"}, {0xFEFF, "?"},
        {0xE758, "?"}, {0x0100, "?"}, {0x1F600, "?"}, {0x20000, "?"}, {0x10FFFF, "?"},
    });
    EXPECT_EQ(ToBytes(932, u"\xD83D"), "?");                  // lone high surrogate
    EXPECT_EQ(ToBytes(932, u"\xDE00" "a"), "?a");             // lone low surrogate
    EXPECT_EQ(ToBytes(932, u"\xD83D\xDE00\xD83D\xDE01"), "??");  // two emoji, two marks
}

}  // namespace
}  // namespace tolvern
