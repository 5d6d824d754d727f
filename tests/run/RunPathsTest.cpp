/*
 * Runs two functions over tables of byte strings: MakeRunPaths, which derives the output and
 * temporary paths from the dropped path, and ParseCountText, which turns the count box's text into
 * a 32-bit number. The inputs hold code page 932 bytes, so failure messages convert them to UTF-8.
 * The tests create no files, and the paths in the tables need not exist.
 */
#include <gtest/gtest.h>

#include <limits>

#include "codepage/AnsiText.h"
#include "run/CountText.h"
#include "run/RunPaths.h"

namespace tolvern {
namespace {

struct PathCase {
    std::string dropped, output, temp;
};

// The suffix goes before the last dot of the last path component, or at the end if that component
// has no dot. In "C:\my.dir\memo" the dot belongs to the folder, so the result is "memo-J". Lead
// bytes must be skipped together with their second byte: taking the 5C inside ソ for a separator
// would leave "-x" as the name and put the suffix after it.
TEST(MakeRunPaths, SplitsLikeThePlatform)
{
    const std::string so = "\x83\x5C";  // ソ: its second byte is a backslash
    const std::vector<PathCase> cases = {
        {"C:\\doc\\memo.txt", "C:\\doc\\memo-J.txt", "C:\\doc\\memo-temp.txt"},
        {"C:\\doc\\memo", "C:\\doc\\memo-J", "C:\\doc\\memo-temp"},
        {"C:\\doc\\a.b.txt", "C:\\doc\\a.b-J.txt", "C:\\doc\\a.b-temp.txt"},
        {"C:\\doc\\.txt", "C:\\doc\\-J.txt", "C:\\doc\\-temp.txt"},
        {"C:\\doc\\data." + so + "-x", "C:\\doc\\data-J." + so + "-x", "C:\\doc\\data-temp." + so + "-x"},
        {"C:\\my.dir\\memo", "C:\\my.dir\\memo-J", "C:\\my.dir\\memo-temp"},
        {"/home/u/" + so + "/memo.txt", "/home/u/" + so + "/memo-J.txt", "/home/u/" + so + "/memo-temp.txt"},
        {"/a.b/c", "/a.b/c-J", "/a.b/c-temp"},
        {"memo.txt", "memo-J.txt", "memo-temp.txt"},
        {"C:memo.txt", "C:memo-J.txt", "C:memo-temp.txt"},
        {"", "-J", "-temp"},
        {"dir/", "dir/-J", "dir/-temp"},
        {"a\x82", "a\x82-J", "a\x82-temp"},  // a lone lead byte at the end
        // 纊 (FA 5C) and the user-defined area (F0-F9): lead bytes of the code page too
        {"a.b\xFA\x5C" "c", "a-J.b\xFA\x5C" "c", "a-temp.b\xFA\x5C" "c"},
        {"d\xF0\x5C" "x/m\xF9\x2E", "d\xF0\x5C" "x/m\xF9\x2E-J", "d\xF0\x5C" "x/m\xF9\x2E-temp"},
    };
    for (const auto& c : cases) {
        const RunPaths p = MakeRunPaths(c.dropped);
        EXPECT_EQ(p.outputPath, c.output) << "dropped: " << AnsiToUtf8(c.dropped);
        EXPECT_EQ(p.tempPath, c.temp) << "dropped: " << AnsiToUtf8(c.dropped);
    }
}

// The dropped path is 1,006 bytes long and its output path 1,008, well beyond the classic
// 260-character limit of Windows paths, so a fixed buffer of that size would cut it.
TEST(MakeRunPaths, LongPathsHaveNoFixedLimit)
{
    const std::string dir = "/" + std::string(600, 'd') + "/";
    const RunPaths p = MakeRunPaths(dir + std::string(400, 'n') + ".txt");
    EXPECT_EQ(p.outputPath, dir + std::string(400, 'n') + "-J.txt");
}

struct CountCase {
    std::string text;
    std::int32_t value;
};

// Reading skips leading white space, takes one optional sign, then digits up to the first other
// character; without digits the result is 0. A value out of range stops at the nearest limit
// instead of wrapping, so 2147483648 gives 2147483647.
TEST(ParseCountText, AsTheCountBoxReadsIt)
{
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const std::vector<CountCase> cases = {
        {"40", 40},
        {"abc", 0},
        {" 12x", 12},
        {"-5", -5},
        {"+7", 7},
        {"\t\n\v\f\r 3", 3},
        {"1 2", 1},
        {"- 5", 0},
        {"", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"99999999999999999999999", kMax},
        {"-2147483648", kMin},
        {"-99999999999", kMin},
        {std::string(22, '0') + "7", 7},
        {std::string(23, '0') + "7", 0},  // the 24th byte is beyond the count box's reach
        {"\x82\x53\x82\x4F", 40},                 // ４０
        {"\x81\x7C\x82\x54", -5},                 // －５
        {"\x81\x7B\x82\x58", 9},                  // ＋９
        {"\x81\x40\x82\x50\x82\x51", 12},         // ideographic space, １２
        {"\x82\x50" "0", 10},                     // mixed full-width and ASCII
        {"\x82\x60", 0},                          // Ａ is not a digit
        {"1\x82\x4F\x82", 10},                    // a lone lead byte at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCountText(c.text), c.value) << "text: " << AnsiToUtf8(c.text);
}

}  // namespace
}  // namespace tolvern
