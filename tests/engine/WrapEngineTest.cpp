/*
 * Checks the line wrapper against a table of expected outputs, against ReferenceWrap on random
 * inputs, and through WrapStreamChecked on real streams. The table is run through the model as
 * well as the engine, which ties the model to the same results before the random tests rely on it.
 * In those tests WrapInBlocks gets the text with random cuts while the model gets it whole, so a
 * mistake in what the engine carries between blocks shows as a difference. Each random test passes
 * one generator with a fixed seed to its helpers, and the order of their draws decides the cases.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ReferenceWrap.h"
#include "support/WrapInBlocks.h"
#include "engine/SjisBytes.h"
#include "engine/WrapStream.h"

namespace tolvern {
namespace {

using reference::ReferenceWrap;
using testing::Hex;
using testing::WrapInBlocks;

// Shift_JIS spellings of the characters the cases use.
const std::string A = "\x82\xA0";   // あ
const std::string I = "\x82\xA2";   // い
const std::string U = "\x82\xA4";   // う
// The second byte is also ASCII B, so the full stop can be recognised only as part of a pair.
const std::string FS = "\x81\x42";  // 。
const std::string KA = "\xB1", KI = "\xB2", KU = "\xB3", KE = "\xB4";  // ｱｲｳｴ
const std::string NL = "\r\n";

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct Flags {
    bool fullStop = false, keep = false, half = false;
};

struct EdgeCase {
    const char* name;
    std::int32_t limit;
    Flags flags;
    std::string input;
    std::string expected;
};

WrapSettings Settings(std::int32_t limit, Flags f)
{
    return WrapSettings{limit, f.fullStop, f.keep, f.half};
}

TEST(SjisBytes, Classes)
{
    for (int b = 0; b < 256; ++b) {
        // The trail range has a gap at 0x7F, and 0xF0 to 0xFC can be trail bytes but not lead
        // bytes.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        const bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
        EXPECT_EQ(IsSjisLeadByte(b), lead) << b;
        EXPECT_EQ(IsSjisTrailByte(b), trail) << b;
        EXPECT_EQ(IsSjisLeadByte(b + 0x100), lead) << "only the low 8 bits count: " << b;
    }
    // EOF is -1, whose low 8 bits are 0xFF, a value in neither range, so the end of input falls in
    // neither class.
    EXPECT_FALSE(IsSjisLeadByte(EOF));
    EXPECT_FALSE(IsSjisTrailByte(EOF));
}

TEST(WrapEngine, EdgeCases)
{
    const Flags none, keep{false, true, false}, half{false, false, true}, stop{true, false, false},
        stopKeep{true, true, false}, keepHalf{false, true, true};
    // Bytes pair up from the left: 82 81 42 is the pair 82 81 and a lone 42, not a full stop. CR
    // and LF count as bytes unless they come together, so ab and a lone LF fill a limit of 3. A
    // break at the limit and a kept line end right after it make one line end, while a break after
    // a full stop and a kept line end make two. A TAB is dropped, except as the last byte after a
    // single byte.
    const std::vector<EdgeCase> cases = {
        {"break after the limit", 3, none, "abcdef", "abc" + NL + "def"},
        {"short tail", 3, none, "abcd", "abc" + NL + "d"},
        {"pending last byte is not tested", 3, none, "abc", "abc"},
        {"third double-byte breaks", 3, none, A + I + U, A + I + U + NL},
        {"line end dropped", 10, none, "ab" + NL + "cd", "abcd"},
        {"line end kept", 10, keep, "ab" + NL + "cd", "ab" + NL + "cd"},
        {"break and kept line end make one", 3, keep, "abc" + NL + "def", "abc" + NL + "def"},
        {"full stop does not suppress kept end", 10, stopKeep, A + FS + NL + I, A + FS + NL + NL + I},
        {"full stop break", 10, stop, A + FS + I, A + FS + NL + I},
        {"half-width double-byte", 10, half, Repeat(A, 6), Repeat(A, 5) + NL + A},
        {"half-width mixed", 10, half, "a" + Repeat(A, 5), "a" + Repeat(A, 4) + NL + A},
        {"half-width single bytes", 10, half, "abcdefghijkl", "abcdefghij" + NL + "kl"},
        {"dropped line end brings the break", 10, half, "abcdefghi" + NL + "j", "abcdefghi" + NL + "j"},
        {"half-width katakana", 2, none, KA + KI + KU + KE, KA + KI + NL + KU + KE},
        {"+1 after double-byte", 4, half, "a" + A + I, "a" + A + NL + I},
        {"line one unit too long", 5, half, "abcd" + A + "e", "abcd" + A + NL + "e"},
        {"lone LF is a counted byte", 3, none, "ab\ncd", "ab\n" + NL + "cd"},
        {"lone LF kept the same", 3, keep, "ab\ncd", "ab\n" + NL + "cd"},
        {"lone CR is a counted byte", 3, none, "ab\rcd", "ab\r" + NL + "cd"},
        {"pairs from the left", 10, stop, "\x82\x81\x42", "\x82\x81\x42"},
        {"lead with 0x40-0x7E trail", 1, none, "\x82\x41\x82\x7E", "\x82\x41" + NL + "\x82\x7E" + NL},
        {"TAB last is written", 10, none, "abc\t", "abc\t"},
        {"TAB last after limit break", 3, none, "abc\t", "abc" + NL + "\t"},
        {"TAB after double-byte is dropped", 10, none, A + "\t", A},
        {"byte after TAB is kept", 10, none, "ab\tcd", "abcd"},
        {"byte after leading TAB is kept", 10, none, "\tab", "ab"},
        {"TAB steps run the tests", 0, none, "\tx", NL + "x"},
        {"limit 0 character mode", 0, stop, A + FS + NL + NL + I, A + FS + NL + NL + NL + NL + I},
        {"negative limit never breaks", -1, none, "abcdef" + NL + A, "abcdef" + A},
        {"half-width limit 0", 0, half, "ab", "a" + NL + "b"},
        {"half-width negative limit", -7, half, A + "b", A + NL + "b" + NL},
        {"limit 1", 1, none, "a", "a" + NL},
        {"limit 1 two bytes", 1, none, "ab", "a" + NL + "b"},
        {"limit 1 keep half", 1, keepHalf, "ab" + NL + "cd", "a" + NL + "b" + NL + NL + "c" + NL + "d"},
        {"empty input", 3, none, "", ""},
        {"lead byte at the end", 10, none, "a\x82", "a\x82"},
        {"lead byte before a non-trail", 1, none, "\x82\x20", "\x82" + NL + "\x20"},
        {"0xF0 is not a lead byte", 1, none, "\xF0\x40", "\xF0" + NL + "\x40"},
    };
    for (const auto& c : cases) {
        const WrapSettings s = Settings(c.limit, c.flags);
        const std::string actual = WrapInBlocks(c.input, s);
        EXPECT_EQ(Hex(actual), Hex(c.expected)) << "case: " << c.name;
        EXPECT_EQ(Hex(ReferenceWrap(c.input, s)), Hex(c.expected)) << "model, case: " << c.name;
    }
}

// Inputs built from the bytes and pairs that matter to the machine.
std::string RandomInput(std::mt19937& rng)
{
    // Repeated entries make line ends and full stops likelier. A lone lead byte may pair with the
    // piece after it: 82 and then 40 is one character, 82 and then a line end is not.
    static const std::vector<std::string> pieces = {
        "\r", "\n", "\r\n", "\r\n", "\t", "a", "b", " ", "0", "\x82\xA0", "\x81\x42", "\x81\x42",
        "\x82", "\x81", "\x9F", "\xE0", "\xEF", "\xF0", "\xFC", "\x40", "\x7E", "\x7F", "\x80",
        "\xA0", "\xB1", "\xDF", "\xFD", "\xFF", "\x00", std::string(1, '\0') + "\r\n",
        "abcdefghijklmnopq", "\x82\xA0\x82\xA2\x82\xA4",
    };
    std::uniform_int_distribution<int> len(0, 40), pick(0, static_cast<int>(pieces.size()) - 1);
    std::string s;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) s += pieces[static_cast<std::size_t>(pick(rng))];
    if (rng() % 8 == 0) s += "\x82";  // a lone lead byte at the end
    return s;
}

std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t size)
{
    std::vector<std::size_t> cuts;
    if (size == 0) return cuts;
    // Cuts are drawn from 0 to size inclusive and may repeat, which gives empty blocks; sorting
    // puts them in the order of the text.
    std::uniform_int_distribution<std::size_t> at(0, size);
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) cuts.push_back(at(rng));
    std::sort(cuts.begin(), cuts.end());
    if (rng() % 4 == 0) {  // sometimes one byte at a time
        cuts.clear();
        // Starting at 1 and stopping before the end gives blocks of one byte each, so every pair
        // and every line end is split.
        for (std::size_t i = 1; i < size; ++i) cuts.push_back(i);
    }
    return cuts;
}

TEST(WrapEngine, MatchesReferenceOnRandomInputs)
{
    // Small limits keep breaks frequent in inputs this short. The two extremes added below are
    // where adding to the limit or subtracting from it would overflow.
    std::vector<std::int32_t> limits;
    for (int l = -3; l <= 12; ++l) limits.push_back(l);
    limits.push_back(std::numeric_limits<std::int32_t>::min());
    limits.push_back(std::numeric_limits<std::int32_t>::max());

    std::mt19937 rng(20261214);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        const std::string input = RandomInput(rng);
        // Each setting takes a draw of its own, and the braces fix the order of the draws from
        // left to right.
        const WrapSettings s{limits[rng() % limits.size()], (rng() & 1) != 0, (rng() & 2) != 0,
                             (rng() & 4) != 0};
        const auto cuts = RandomCuts(rng, input.size());
        const std::string expected = ReferenceWrap(input, s);
        const std::string actual = WrapInBlocks(input, s, cuts);
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << "case " << i << " limit " << s.limit << " stop " << s.breakAtFullStop
                          << " keep " << s.keepLineEnds << " half " << s.countHalfWidth
                          << "\n input    " << Hex(input) << "\n expected " << Hex(expected)
                          << "\n actual   " << Hex(actual);
        }
    }
}

// Long lines of plain text take the engine's run-copying path; they must still
// break exactly where the byte-at-a-time rules do.
TEST(WrapEngine, MatchesReferenceOnLongLines)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string input;
        const int parts = 1 + static_cast<int>(rng() % 6);
        for (int p = 0; p < parts; ++p) {
            input += std::string(rng() % 300, static_cast<char>('a' + rng() % 26));
            input += (rng() % 2) ? "\r\n" : "\x82\xA0";
        }
        // The cast comes before the subtraction because rng() is unsigned and 0 - 5 would wrap;
        // the limits run from -5 to 84, so a run of up to 299 letters can break several times.
        const WrapSettings s{static_cast<std::int32_t>(rng() % 90) - 5, (rng() & 1) != 0,
                             (rng() & 2) != 0, (rng() & 4) != 0};
        EXPECT_EQ(WrapInBlocks(input, s, RandomCuts(rng, input.size())), ReferenceWrap(input, s))
            << "case " << i << " limit " << s.limit;
    }
}

// The stream driver over real files, larger than one block of the driver.
TEST(WrapStream, FilesLargerThanABlock)
{
    std::mt19937 rng(99);
    std::string input;
    while (input.size() < 700 * 1024) input += RandomInput(rng);
    for (const WrapSettings& s : {WrapSettings{40, false, false, true}, WrapSettings{7, true, true, false}}) {
        std::FILE* in = std::tmpfile();
        std::FILE* out = std::tmpfile();
        ASSERT_TRUE(in && out);
        ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), in), input.size());
        std::rewind(in);
        EXPECT_EQ(WrapStreamChecked(in, out, s).status, WrapStatus::Ok);
        std::fflush(out);
        std::rewind(out);
        std::string actual;
        char buf[65536];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, out)) > 0) actual.append(buf, got);
        EXPECT_TRUE(actual == ReferenceWrap(input, s)) << "limit " << s.limit;
        std::fclose(in);
        std::fclose(out);
    }
}

TEST(WrapStream, ReportsWriteErrors)
{
    std::FILE* in = std::tmpfile();
    ASSERT_TRUE(in);
    std::fputs("abcdef", in);
    std::rewind(in);
    std::FILE* out = std::fopen("/dev/full", "wb");
    if (!out) GTEST_SKIP() << "/dev/full is not available";
    // Without a buffer the device refuses the first write itself, so the error comes up during the
    // pass and not at a flush.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const StreamResult result = WrapStreamChecked(in, out, WrapSettings{3, false, false, false});
    EXPECT_EQ(result.status, WrapStatus::WriteError);
    EXPECT_EQ(result.systemError, ENOSPC) << "the cause travels with the result";
    std::fclose(out);
    std::fclose(in);
}

}  // namespace
}  // namespace tolvern
