// File names between the disk and code page 932: the round trip, the codes of the
// user-defined area, their exhaustion, and the paths that the run derives.
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/CodepageReference.h"
#include "codepage/AnsiText.h"
#include "platform/PathName.h"
#include "run/RunPaths.h"

namespace tolvern {
namespace {

using testing::Hex;

// The plain model of which characters keep their 932 form: the C library's converter
// writes them and reads them back as themselves, and they are neither user-defined
// nor the separator that the program's paths know and the disk does not.
bool ModelKeepsForm(char32_t cp)
{
    if (cp == '\\' || (cp >= 0xE000 && cp <= 0xE757)) return false;
    const std::optional<std::string> bytes = reference::GlibcEncode(cp);
    return bytes && reference::GlibcDecode(*bytes) == cp;
}

// The name with "-J" before its extension, worked out on the disk's bytes.
std::string ModelOutputName(const std::string& disk)
{
    const std::size_t nameStart = disk.rfind('/') == std::string::npos ? 0 : disk.rfind('/') + 1;
    std::size_t dot = disk.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = disk.size();
    return disk.substr(0, dot) + "-J" + disk.substr(dot);
}

TEST(PathName, NamesThatConvertExactlyKeepTheirFormAndTheRestGetCodes)
{
    struct Case {
        const char* disk;
        bool keepsForm;
    };
    const Case cases[] = {
        {"/d/\uE000.txt", true},       // user-defined, its own code still free
        {"/d/データ.txt", true},       {"/d/ソース 表.txt", true},  // trail bytes 5C
        {"/d/～.txt", true},           {"/d/纊①ｱ.txt", true},     // FF5E, FA5C, 8740, B1
        {"/d/〜.txt", false},          {"/d/café.txt", false},      // U+301C, é
        {"/d/−1.txt", false},          {"/d/한국어.txt", false},    // U+2212, Hangul
        {"/d/😀.txt", false},          {"/d/a\u00A0b.txt", false},  // emoji, no-break space
        {"/d/\x95\x5C.txt", false},    {"/d/a\\b.txt", false},      // raw Shift_JIS 表, backslash
        {"/d/\xE3\x81.txt", false},    {"/d/\xE3\x81\x93.txt", true},  // cut UTF-8, then complete
    };
    PathNameCodes codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.disk));
        const std::optional<std::string> ansi = codes.ToAnsi(c.disk);
        ASSERT_TRUE(ansi);
        std::string back;
        ASSERT_TRUE(codes.ToDisk(*ansi, back));
        EXPECT_EQ(Hex(back), Hex(c.disk));
        EXPECT_EQ(*ansi == Utf8ToAnsiText(c.disk), c.keepsForm) << Hex(*ansi);
        EXPECT_EQ(codes.ToDisplay(*ansi), DiskPathToDisplay(c.disk));
    }
    // The same character always gets the same code.
    const std::string wave = *codes.ToAnsi("〜");
    EXPECT_EQ(*codes.ToAnsi("〜.〜"), wave + "." + wave);
}

// Where a backslash separates a path's parts (Windows), it keeps its form, so that
// the run finds the folder; elsewhere it is a character of a name and gets a code.
TEST(PathName, ABackslashIsKeptWhereItSeparatesAndCodedWhereItIsACharacter)
{
    const char* disk = "C:\\d\\〜\\a.txt";
    PathNameCodes separator(PathNameCodes::Backslash::Separator);
    PathNameCodes coded;
    for (PathNameCodes* codes : {&separator, &coded}) {
        const std::optional<std::string> ansi = codes->ToAnsi(disk);
        ASSERT_TRUE(ansi);
        std::string back;
        ASSERT_TRUE(codes->ToDisk(*ansi, back));
        EXPECT_EQ(Hex(back), Hex(disk));
        const std::size_t backslashes = std::count(ansi->begin(), ansi->end(), '\\');
        EXPECT_EQ(backslashes, codes == &separator ? 3u : 0u) << Hex(*ansi);
    }
    EXPECT_EQ(separator.CodesUsed(), 1u);  // 〜 only
    EXPECT_EQ(coded.CodesUsed(), 2u);      // 〜 and the backslash
}

TEST(PathName, DisplayShowsTheRealNameAndEscapesBytesThatAreNotUtf8)
{
    PathNameCodes codes;
    const std::string ansi = *codes.ToAnsi("/d/\x93\xFA〜.txt");
    EXPECT_EQ(codes.ToDisplay(ansi), "/d/\\x93\\xfa〜.txt");
    EXPECT_EQ(DiskPathToDisplay("/d/\x93\xFA〜.txt"), "/d/\\x93\\xfa〜.txt");
    // Text without codes reads as it always did.
    EXPECT_EQ(codes.ToDisplay("\x83\x5C\x85\x40"), AnsiToUtf8("\x83\x5C\x85\x40"));
}

TEST(PathName, UserDefinedCharactersInRealNamesAreNeverTakenForACode)
{
    PathNameCodes codes;
    // 〜 takes F040, so U+E000, whose own code that is, must take another; U+E005
    // keeps its own F045, and the codes given out next step over it.
    EXPECT_EQ(Hex(*codes.ToAnsi("〜")), "F0 40");
    EXPECT_EQ(Hex(*codes.ToAnsi("\uE005")), "F0 45");
    EXPECT_EQ(Hex(*codes.ToAnsi("\uE000")), "F0 41");
    EXPECT_EQ(Hex(*codes.ToAnsi("éßñø")), "F0 42 F0 43 F0 44 F0 46");
    // A code not given out reads as its own character and is kept for it.
    std::string disk;
    ASSERT_TRUE(codes.ToDisk("\xF9\xFC", disk));
    EXPECT_EQ(disk, "\uE757");
    EXPECT_EQ(Hex(*codes.ToAnsi("\uE757")), "F9 FC");
    for (const char* name : {"〜", "\uE000", "\uE005", "éßñø", "\uE757"}) {
        ASSERT_TRUE(codes.ToDisk(*codes.ToAnsi(name), disk));
        EXPECT_EQ(disk, name);
    }
    // Sequences with no mapping, and zero bytes, still have no name on disk.
    for (const std::string& bad : {std::string("\x85\x40"), std::string("a\x81"), std::string("a\0b", 3)}) {
        errno = 0;
        EXPECT_FALSE(codes.ToDisk(bad, disk)) << Hex(bad);
        EXPECT_EQ(errno, EILSEQ);
    }
}

TEST(PathName, TheAreaRunsOutAfter1880CodesWithoutChangingAnything)
{
    PathNameCodes codes;
    auto hangul = [](int i) {  // distinct characters that code page 932 cannot hold
        std::string s;
        const char32_t cp = 0xAC00 + static_cast<char32_t>(i);
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
        return s;
    };
    std::map<std::string, std::string> given;
    for (int i = 0; i < 1879; ++i) {
        const std::optional<std::string> ansi = codes.ToAnsi(hangul(i));
        ASSERT_TRUE(ansi) << i;
        ASSERT_TRUE(given.emplace(*ansi, hangul(i)).second) << "two names share " << Hex(*ansi);
    }
    // Two new characters when one code is left: refused whole.
    errno = 0;
    EXPECT_FALSE(codes.ToAnsi("/d/" + hangul(5000) + hangul(5001)));
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_EQ(codes.CodesUsed(), 1879u);
    ASSERT_TRUE(codes.ToAnsi(hangul(5000) + hangul(0)));
    EXPECT_EQ(codes.CodesUsed(), 1880u);
    errno = 0;
    EXPECT_FALSE(codes.ToAnsi(hangul(5001)));
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_FALSE(codes.ToAnsi("\xFF"));
    // Names with codes already given, and names that need none, still convert.
    for (const auto& [ansi, disk] : given) {
        std::string back;
        ASSERT_TRUE(codes.ToDisk(ansi, back));
        ASSERT_EQ(back, disk);
        ASSERT_EQ(codes.ToAnsi(disk), ansi);
    }
    EXPECT_EQ(codes.ToAnsi("/d/データ.txt"), Utf8ToAnsiText("/d/データ.txt"));
}

// Random names from pieces chosen for their trouble, against the plain models: the
// round trip, no two names sharing a form, the form of names that convert exactly,
// and the "-J" name that the run derives from the form.
TEST(PathName, RandomNamesAgainstThePlainModels)
{
    const std::vector<std::string> pieces = {
        "a", "Z", ".", "/", "-", " ", "~", "あ", "ソ", "表", "纊", "～", "ｱ", "①", "－", "¬",
        "〜", "−", "é", "한", "😀", "\u00A0", "—", "\uFFFD", "¥", "\\",
        "\uE000", "\uE001", "\uE757", "\uE0BC",
        "\x93", "\x95\x5C", "\x83", "\xFF", "\xC0", "\xE3\x81", "\xED\xA0\x80",
    };
    std::mt19937 rng(20261214);
    PathNameCodes codes;
    std::map<std::string, std::string> formOwner;
    for (int round = 0; round < 3000; ++round) {
        std::string disk = "/d/";
        const int count = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < count; ++i) disk += pieces[rng() % pieces.size()];
        SCOPED_TRACE(Hex(disk));

        const std::optional<std::string> ansi = codes.ToAnsi(disk);
        ASSERT_TRUE(ansi);
        std::string back;
        ASSERT_TRUE(codes.ToDisk(*ansi, back));
        ASSERT_EQ(Hex(back), Hex(disk));
        const auto owner = formOwner.emplace(*ansi, disk).first;
        ASSERT_EQ(Hex(owner->second), Hex(disk)) << "two names share the form " << Hex(*ansi);

        bool allKept = true;
        for (char32_t cp : reference::DecodeUtf8(disk)) allKept = allKept && cp != 0xFFFD && ModelKeepsForm(cp);
        if (allKept) {
            EXPECT_EQ(Hex(*ansi), Hex(Utf8ToAnsiText(disk)));
        }
        ASSERT_TRUE(codes.ToDisk(MakeRunPaths(*ansi).outputPath, back));
        EXPECT_EQ(Hex(back), Hex(ModelOutputName(disk)));
    }
}

}  // namespace
}  // namespace tolvern
