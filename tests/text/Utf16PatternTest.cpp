// UTF-16 without a byte-order mark, told from its bytes: Japanese text in either
// byte order is recognised, with or without line ends; the same text in UTF-8 or
// code page 932, and ASCII text, is not.
#include <gtest/gtest.h>

#include <string>

#include "codepage/AnsiText.h"
#include "support/Utf16Text.h"
#include "text/Utf16Pattern.h"

namespace tolvern {
namespace {

using text::Utf16Order;

std::string ToUtf16(const std::string& utf8Text, Utf16Order order)
{
    return testing::ToUtf16(utf8Text, order == Utf16Order::BigEndian);
}

Utf16Order Guess(const std::string& bytes)
{
    return text::GuessUnmarkedUtf16(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

const std::string kProse = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
const std::string kKanji = "日本国憲法前文";
const std::string kMixed = "価格は5,000円です（税込）。ＡＢＣ社の「新製品」";

TEST(Utf16Pattern, JapaneseInEitherOrderIsRecognised)
{
    for (Utf16Order order : {Utf16Order::BigEndian, Utf16Order::LittleEndian}) {
        const char* name = order == Utf16Order::BigEndian ? "big-endian" : "little-endian";
        EXPECT_EQ(Guess(ToUtf16(kProse, order)), order) << name;
        EXPECT_EQ(Guess(ToUtf16(kMixed, order)), order) << name;
        EXPECT_EQ(Guess(ToUtf16("abc\r\n", order)), order) << name << ": an aligned CR LF";
        // Kanji only, no kana or ASCII: still a CR LF at a 16-bit boundary.
        EXPECT_EQ(Guess(ToUtf16(kKanji + "\r\n" + kKanji, order)), order) << name;
        // Odd length: the last byte cut off.
        const std::string cut = ToUtf16(kProse, order);
        EXPECT_EQ(Guess(cut.substr(0, cut.size() - 1)), order) << name;
    }
}

TEST(Utf16Pattern, OtherTextIsNotTakenForUtf16)
{
    const std::string cases[] = {
        kProse,                                        // UTF-8
        Utf8ToAnsiText(kProse),                        // code page 932
        Utf8ToAnsiText(kMixed + "\r\n" + kProse),      // 932 with ASCII at odd places
        Utf8ToAnsiText("価格は100000円、2024年10月1日"),  // 932 with many digits
        kMixed + "\r\n" + kProse,
        "the quick brown fox jumps over the lazy dog\r\n",
        "0000000000000000",                            // reads as U+3030 but is ASCII
        "abc",                                         // too short to tell
    };
    for (const std::string& c : cases) EXPECT_EQ(Guess(c), Utf16Order::None) << c;
}

}  // namespace
}  // namespace tolvern
