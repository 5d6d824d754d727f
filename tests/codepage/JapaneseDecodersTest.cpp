// The decoders of EUC-JP, ISO-2022-JP and UTF-16 against the C library's converters
// code by code, their readings of ill-formed input, and blocks cut at every byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/CodepageReference.h"
#include "codepage/JapaneseDecoders.h"
#include "codepage/Utf8.h"

namespace tolvern {
namespace {

using codepage::EucJpDecoder;
using codepage::Iso2022JpDecoder;
using codepage::Utf16Decoder;
// Checks the streaming decoders against the C library over whole ranges of codes, against readings
// written out by hand, and against themselves with other block boundaries and with the fast paths
// off. Decode carries each check: it passes a text to a new decoder block by block through Feed,
// then calls Finish once, so a sequence cut by a boundary has to survive between calls. In the
// output kIll marks one ill-formed piece, and Show turns the result into text that can be compared
// and printed.
constexpr char32_t kIll = utf8::kIllFormed;

enum class Kind { EucJp, Iso2022Jp, Utf16Le, Utf16Be };

// Decodes `bytes` in blocks that end at each of `cuts` (ascending), then finishes;
// without `fastPaths` by the general step alone.
std::u32string Decode(Kind kind, std::string_view bytes, const std::vector<std::size_t>& cuts = {},
                      bool fastPaths = true)
{
    // All three decoders are built anew on each call and only the one for `kind` is fed, so no
    // shift state or byte order carries over from one text to the next.
    EucJpDecoder euc(fastPaths);
    Iso2022JpDecoder iso(fastPaths);
    Utf16Decoder utf16(kind == Kind::Utf16Be, fastPaths);
    // The decoders write through a bare pointer and are not told where the buffer ends, so it must
    // be large enough beforehand: one code point per input byte, and 8 to spare.
    std::u32string out(bytes.size() + 8, U'\0');
    char32_t* at = out.data();
    std::size_t start = 0;
    auto feed = [&](std::size_t end) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
        // The subtraction is unsigned, so a cut below the previous one would wrap to a huge
        // length; this is why cuts must ascend. Equal cuts are fine and feed an empty block.
        const std::size_t n = end - start;
        at = kind == Kind::EucJp       ? euc.Feed(p, n, at)
             : kind == Kind::Iso2022Jp ? iso.Feed(p, n, at)
                                       : utf16.Feed(p, n, at);
        start = end;
    };
    for (const std::size_t cut : cuts) feed(cut);
    feed(bytes.size());
    // Only here can a decoder know that no more bytes follow, so a sequence still open becomes
    // ill-formed now: EUC-JP 8F A1 at the end gives one kIll.
    at = kind == Kind::EucJp ? euc.Finish(at) : kind == Kind::Iso2022Jp ? iso.Finish(at) : utf16.Finish(at);
    out.resize(at - out.data());
    return out;
}

// What the C library reads from `bytes`, or nothing when it refuses them.
std::optional<std::u32string> Glibc(std::string_view bytes, const char* encoding)
{
    // Naming the byte order keeps the converter from putting a byte order mark first. The bytes
    // are then copied unchanged into char32_t, which needs a little-endian host.
    const auto utf32 = reference::GlibcConvert(bytes, encoding, "UTF-32LE");
    if (!utf32) return std::nullopt;
    std::u32string cps(utf32->size() / 4, U'\0');
    std::memcpy(cps.data(), utf32->data(), utf32->size());
    return cps;
}

std::string Show(const std::u32string& cps)
{
    std::string s;
    for (const char32_t cp : cps) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X ", static_cast<unsigned>(cp));
        s += cp == kIll ? "ill " : code;
    }
    return s;
}

// Where the C library reads `bytes`, the decoder reads them alike; where it refuses
// them, the decoder reads an ill-formed piece.
void ExpectAsGlibc(Kind kind, const char* encoding, const std::string& bytes, int& mismatches)
{
    const auto expected = Glibc(bytes, encoding);
    const std::u32string actual = Decode(kind, bytes);
    // A refusal does not say which bytes were at fault, so one kIll anywhere is enough here. How
    // many pieces there are, and where, is checked by the written-out cases.
    const bool same = expected ? actual == *expected : actual.find(kIll) != std::u32string::npos;
    // The count goes up for every mismatch but only the first ten are printed; the caller's final
    // check on the count reports the total.
    if (!same && ++mismatches <= 10)
        ADD_FAILURE() << encoding << " " << testing::Hex(bytes) << ": expected "
                      << (expected ? Show(*expected) : "an ill-formed piece") << "actual " << Show(actual);
}

TEST(JapaneseDecoders, EucJpReadsEveryOneAndTwoByteSequenceAsTheConverter)
{
    int mismatches = 0;
    for (unsigned first = 0; first < 256; ++first) {
        // A lead byte by itself, such as A4, tests a sequence cut short by the end of the text.
        ExpectAsGlibc(Kind::EucJp, "EUC-JP", std::string(1, static_cast<char>(first)), mismatches);
        for (unsigned second = 0; second < 256; ++second)
            ExpectAsGlibc(Kind::EucJp, "EUC-JP", {static_cast<char>(first), static_cast<char>(second)}, mismatches);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JapaneseDecoders, EucJpReadsEveryJisX0212CodeAsTheConverter)
{
    int mismatches = 0;
    // Starts at A0 and runs through FF, one step outside the valid A1-FE on both sides, so
    // refusals at the edges are compared too: 96 x 96 codes.
    for (unsigned row = 0xA0; row < 0x100; ++row)
        for (unsigned cell = 0xA0; cell < 0x100; ++cell)
            ExpectAsGlibc(Kind::EucJp, "EUC-JP", {'\x8F', static_cast<char>(row), static_cast<char>(cell)},
                          mismatches);
    EXPECT_EQ(mismatches, 0);
}

TEST(JapaneseDecoders, Iso2022JpReadsEveryCodeOfEachSetAsTheConverter)
{
    int mismatches = 0;
    // After the two double-byte escapes the pair is one code; after the two single-byte ones it is
    // two characters. The closing escape returns to ASCII, as ISO-2022-JP text has to end.
    for (const char* escape : {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(B"})
        for (unsigned first = 0x20; first < 0x80; ++first)
            for (unsigned second = 0x20; second < 0x80; ++second)
                ExpectAsGlibc(Kind::Iso2022Jp, "ISO-2022-JP",
                              std::string(escape) + static_cast<char>(first) + static_cast<char>(second) + "\x1B(B",
                              mismatches);
    EXPECT_EQ(mismatches, 0);
}

struct Case {
    Kind kind;
    std::string bytes;
    // Left empty where a text is compared with its own uncut reading instead.
    std::u32string expected;
};

TEST(JapaneseDecoders, ReadIllFormedAndMarkedInputAsWrittenOut)
{
    // These fix how many bytes one kIll covers. In A1 41 the bad lead is dropped alone and 41
    // still reads as A, while in 8F A1 41 the first two bytes make a single piece. UTF-16 texts
    // with zero bytes give their length, since a plain literal would stop at the first zero, and
    // "\xFE" "A" is split because A would otherwise count as a hex digit.
    const Case cases[] = {
        {Kind::EucJp, "\xA4\xA2\x8E\xB1\x8F\xB0\xA1\x85", U"\u3042\uFF71\u4E02\u0085"},
        {Kind::EucJp, "\xA0\xFF", {kIll, kIll}},
        {Kind::EucJp, "\xA1\x41", {kIll, U'A'}},
        {Kind::EucJp, "\x8E\xE0", {kIll, kIll}},          // no kana there; E0 cut short by the end
        {Kind::EucJp, "\x8F\xA1\x41", {kIll, U'A'}},
        {Kind::EucJp, "\x8F\xA1", {kIll}},
        {Kind::Iso2022Jp, "\x1B$B\x24\x22\n\x24\x22\x1B(B", U"\u3042\n\u3042"},  // controls in any set
        {Kind::Iso2022Jp, "\x1B(J\x5C\x7E\x1B(BA", U"\u00A5\u203EA"},
        {Kind::Iso2022Jp, "\x1B(I\x31\x5F\x60", {U'\uFF71', U'\uFF9F', kIll}},
        {Kind::Iso2022Jp, "\x1B$(D\x30\x21\x1B$(B\x24\x22", U"\u4E02\u3042"},
        {Kind::Iso2022Jp, "\x1BXa\xA4", {kIll, U'X', U'a', kIll}},
        {Kind::Iso2022Jp, "\x1B$B\x24\x0A", {kIll, U'\n'}},
        {Kind::Iso2022Jp, "\x1B$B\x24", {kIll}},
        {Kind::Iso2022Jp, "a\x1B$", {U'a', kIll}},
        {Kind::Utf16Le, std::string("\xFF\xFE" "A\0", 4), U"A"},
        {Kind::Utf16Le, std::string("\xFE\xFF\0A", 4), U"A"},     // the mark says big-endian
        {Kind::Utf16Be, std::string("\xFF\xFE" "A\0", 4), U"A"},  // ... and little-endian
        {Kind::Utf16Le, std::string("A\0\xFF\xFE", 4), U"A\uFEFF"},  // a mark later on is a character
        {Kind::Utf16Le, std::string("\x3D\xD8\x00\xDE", 4), U"\U0001F600"},
        {Kind::Utf16Be, std::string("\xD8\x3D\xDE\x00", 4), U"\U0001F600"},
        {Kind::Utf16Le, std::string("\x00\xD8" "A\0", 4), {kIll, U'A'}},
        {Kind::Utf16Le, std::string("\x00\xDC" "A", 3), {kIll, kIll}},
        {Kind::Utf16Le, std::string("\x00\xD8", 2), {kIll}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(Decode(c.kind, c.bytes)), Show(c.expected)) << testing::Hex(c.bytes);
}

// Every sequence and escape of each encoding, cut by a block boundary at each byte,
// at each pair of bytes, and after every byte, reads as it does whole.
TEST(JapaneseDecoders, ReadAlikeWhereverBlocksEnd)
{
    // Each text ends inside a sequence, so Finish has something pending as well. The last one is
    // declared big-endian but opens with FF FE, so the change of byte order must also hold when a
    // cut splits the mark.
    const Case texts[] = {
        {Kind::EucJp, "a\xA4\xA2\x8E\xB1\x8F\xB0\xA1\x85\xA1\x41\x8E\xE0\x8F\xA1\x41\xA4\xA4\xA1", {}},
        {Kind::Iso2022Jp, "a\x1B$B\x24\x22\n\x24\x22\x1B(J\x5C\x1B(I\x31\x1B$(D\x30\x21\x1BX\x1B$(B\x24\x22\x1B(B"
                          "b\x1B$B\x24",
         {}},
        {Kind::Utf16Le, std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE\x00\xD8" "B\0\x00\xDC\x42\x30\x3D\xD8", 18), {}},
        {Kind::Utf16Be, std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE\x00\xD8" "B\0\x00\xDC\x42\x30\x3D", 17), {}},
    };
    for (const Case& t : texts) {
        const std::u32string whole = Decode(t.kind, t.bytes);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 0; i <= t.bytes.size(); ++i) {
            everyByte.push_back(i);
            // Starting j at i includes the empty block between two equal cuts. The 17-byte text
            // gives 18 positions and so 171 pairs.
            for (std::size_t j = i; j <= t.bytes.size(); ++j)
                ASSERT_EQ(Show(Decode(t.kind, t.bytes, {i, j})), Show(whole)) << testing::Hex(t.bytes) << " cut at "
                                                                              << i << " and " << j;
        }
        EXPECT_EQ(Show(Decode(t.kind, t.bytes, everyByte)), Show(whole)) << testing::Hex(t.bytes);
    }
}

// The fast paths against the general step: random texts of every kind of piece,
// valid or not, in random blocks (fixed seeds).
TEST(JapaneseDecoders, FastPathsReadAsThePlainStep)
{
    // Lone leads such as A4 and 8F join with whatever piece comes next, making sequences that no
    // single piece holds, and the ten-letter piece gives the fast paths a run of ASCII.
    const std::vector<std::string> eucPieces = {"a", "\n", "abcdefghij", "\xA4\xA2", "\xB0\xA1", "\xA9\xA1",
                                                "\x8E\xB1", "\x8F\xB0\xA1", "\x85", "\xA4", "\xFF", "\x8F"};
    const std::vector<std::string> isoPieces = {"a", "\r\n", "abcdefghij", "\x1B$B", "\x1B(B", "\x1B(J", "\x1B(I",
                                                "\x1B$(D", "\x24\x22", "\x30\x21", "\x22\x2F", "\x5C",
                                                "\x1B", "\xA4", "\x24"};
    // The single byte "x" shifts all that follows it by one, so later pairs are read across piece
    // boundaries.
    const std::vector<std::string> utf16Pieces = {std::string("A\0", 2), std::string("\0A", 2), "\x42\x30",
                                                  "\x30\x42", "\xFF\xFE", "\xFE\xFF",
                                                  std::string("\x3D\xD8\x00\xDE", 4), std::string("\x00\xD8", 2),
                                                  std::string("\x00\xDC", 2), "x"};
    for (const Kind kind : {Kind::EucJp, Kind::Iso2022Jp, Kind::Utf16Le, Kind::Utf16Be}) {
        const auto& pieces = kind == Kind::EucJp ? eucPieces : kind == Kind::Iso2022Jp ? isoPieces : utf16Pieces;
        for (unsigned seed = 1; seed <= 400; ++seed) {
            std::mt19937 random(seed);
            std::string text;
            for (int i = static_cast<int>(random() % 60); i > 0; --i) text += pieces[random() % pieces.size()];
            std::vector<std::size_t> cuts;
            // The first cut is 0, an empty block; the following blocks are 1 to 9 bytes long, and
            // Decode feeds what is left after the last cut.
            for (std::size_t at = 0; at < text.size(); at += 1 + random() % 9) cuts.push_back(at);
            // The general step on the uncut text is the yardstick. The fast paths must match it
            // first on the whole text, then on blocks, where they have to stop and resume in the
            // middle of a sequence.
            const std::u32string plain = Decode(kind, text, {}, false);
            ASSERT_EQ(Show(Decode(kind, text)), Show(plain)) << "seed " << seed << " " << testing::Hex(text);
            ASSERT_EQ(Show(Decode(kind, text, cuts)), Show(plain)) << "seed " << seed << " " << testing::Hex(text);
        }
    }
}

}  // namespace
}  // namespace tolvern
