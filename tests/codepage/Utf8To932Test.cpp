// The fast converter against the plain path (the conversion calls through UTF-16)
// and against the model, on random texts cut into random blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "support/RandomText.h"
#include "support/CodepageReference.h"
#include "codepage/AnsiText.h"
#include "codepage/Utf8To932.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

using testing::Hex;

// Feeds `text` in blocks that end at `cuts` (ascending offsets), checking the bound
// on what each call may write.
std::string FeedInBlocks(const std::string& text, const std::vector<std::size_t>& cuts)
{
    Utf8To932Converter converter;
    std::string out;
    std::size_t start = 0;
    auto feed = [&](std::size_t end) {
        // `n` is unsigned, so a cut that lay before `start` would wrap to a huge length; an equal
        // one gives an empty block, which the converter has to accept.
        const std::size_t n = end - start;
        std::string block(Utf8To932Converter::MaxOutput(n), '\0');
        char* written = converter.Feed(reinterpret_cast<const unsigned char*>(text.data()) + start, n, block.data());
        EXPECT_LE(static_cast<std::size_t>(written - block.data()), Utf8To932Converter::MaxOutput(n));
        out.append(block.data(), written);
        start = end;
    };
    for (std::size_t cut : cuts) feed(cut);
    // What follows the last cut is fed here, down to nothing when a cut lies at the end. Finish
    // then settles a character the text left unfinished, such as E3 81, which becomes one question
    // mark.
    feed(text.size());
    std::string tail(Utf8To932Converter::MaxOutput(0), '\0');
    out.append(tail.data(), converter.Finish(tail.data()));
    return out;
}

TEST(Utf8To932, RandomTextsInRandomBlocksMatchThePlainPathAndTheModel)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        testing::RandomText random(seed);
        const std::string text = random.Make(1 + random.Below(200));
        const std::string model = reference::Utf8To932(text);
        // The plain path comes first: ASSERT ends the test at the first mismatch, so the message
        // tells which of the three ways went wrong for that seed.
        ASSERT_EQ(Hex(Utf8ToAnsi(text)), Hex(model)) << "plain path, seed " << seed << ", input " << Hex(text);
        ASSERT_EQ(Hex(Utf8ToAnsiText(text)), Hex(model)) << "whole, seed " << seed << ", input " << Hex(text);

        std::vector<std::size_t> cuts;
        // The first cut is at 0, so the first block is empty, and a step of 0 repeats a cut.
        for (std::size_t at = 0; at < text.size(); at += random.Below(9)) cuts.push_back(at);  // empty blocks too
        ASSERT_EQ(Hex(FeedInBlocks(text, cuts)), Hex(model)) << "blocks, seed " << seed << ", input " << Hex(text);
    }
}

// Every string of up to four bytes over the bytes where the rules change, whole and
// cut at every offset.
TEST(Utf8To932, EveryShortStringOfBoundaryBytesAtEveryCut)
{
    // The values sit on the edges of UTF-8's ranges. After E0 the second byte runs from A0 to BF,
    // after ED from 80 to 9F, after F0 from 90 to BF and after F4 from 80 to 8F; C0, F5 and FF fit
    // nowhere. The length is given because the first byte is zero. The 20 values make 160,000
    // strings, each fed with 5 cuts.
    const std::string alphabet("\x00\x41\x80\x8F\x90\x9F\xA0\xBF\xC0\xC2\xDF\xE0\xE3\xED\xEF\xF0\xF3\xF4\xF5\xFF",
                               20);
    std::vector<std::string> inputs;
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet)
                for (char d : alphabet) inputs.push_back(std::string{a, b, c, d});
    int failures = 0;
    for (const std::string& in : inputs) {
        const std::string model = reference::Utf8To932(in);
        for (std::size_t cut = 0; cut <= in.size(); ++cut) {
            const std::string fast = FeedInBlocks(in, {cut});
            if (fast != model && ++failures <= 10)
                ADD_FAILURE() << Hex(in) << " cut at " << cut << ": expected " << Hex(model) << " actual " << Hex(fast);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Utf8To932, EveryCodePointThroughTheFastPathMatchesTheModel)
{
    int failures = 0;
    // Each code point up to U+FFFF is tried, apart from surrogates, and then each 97th: U+10000,
    // U+10061 and so on, 10,811 in all, since the code page has no characters up there.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 97) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string utf8 = reference::EncodeUtf8(cp) + "x";
        const std::string expected = reference::Expected932(cp) + "x";
        const std::string actual = Utf8ToAnsiText(utf8);
        if (actual != expected && ++failures <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << ": expected " << Hex(expected)
                          << " actual " << Hex(actual);
    }
    EXPECT_EQ(failures, 0);
}

// Notes every character written as "?", with its place.
class AllLosses final : public Utf8To932Losses {
public:
    void Lost(std::uint64_t line, std::uint64_t column, char32_t cp) override { seen.push_back({line, column, cp}); }
    std::size_t PlacesNeeded() const override { return SIZE_MAX; }
    void LostMore(std::uint64_t count, std::uint64_t) override { more += count; }

    std::vector<std::tuple<std::uint64_t, std::uint64_t, char32_t>> seen;
    std::uint64_t more = 0;
};

// Converted apart, the two sides of a cut give the bytes of the whole text, and their
// losses, told at the places of the text, are those of the whole: at every place the
// text may be cut, among lone CRs and LFs, CR LFs and pieces of every kind.
TEST(Utf8To932, TheSidesOfACutGiveTheWholeTextAndItsLosses)
{
    using Place = Utf8To932Converter::Place;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        testing::RandomText random(seed);
        std::string text;
        while (text.size() < 400) text += random.Below(4) == 0 ? (random.Below(2) ? "\r" : "\n") : random.Make(1);
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        auto convert = [](const unsigned char* in, std::size_t n, Utf8To932Losses& losses, bool end, Place* at) {
            Utf8To932Converter converter(&losses);
            std::string out(Utf8To932Converter::MaxOutput(n), '\0');
            char* written = converter.Feed(in, n, out.data());
            written = end ? converter.Finish(written) : converter.Flush(written);
            if (at) *at = converter.Where();
            out.resize(static_cast<std::size_t>(written - out.data()));
            return out;
        };
        AllLosses whole;
        const std::string bytes = convert(data, text.size(), whole, true, nullptr);
        for (std::size_t n = 0; n <= text.size(); ++n) {
            const std::size_t cut = Utf8To932Converter::Cut(data, n);
            ASSERT_LE(cut, n);
            ASSERT_LE(n - cut, Utf8To932Converter::kMostLeftByCut) << "seed " << seed << ", " << n;
            Utf8To932BlockLosses first(SIZE_MAX), second(SIZE_MAX);
            Place firstEnd;
            const std::string joined = convert(data, cut, first, false, &firstEnd) +
                                       convert(data + cut, text.size() - cut, second, true, nullptr);
            AllLosses told;
            first.Tell(told, Place{});
            second.Tell(told, firstEnd.From(Place{}));
            ASSERT_EQ(Hex(joined), Hex(bytes)) << "seed " << seed << ", cut at " << cut << " of " << Hex(text);
            ASSERT_TRUE(told.seen == whole.seen) << "seed " << seed << ", cut at " << cut << " of " << Hex(text);
            ASSERT_EQ(told.more, 0u);
        }
    }
}

struct InvalidCase {
    const char* kind;
    std::string utf8;
    const char* ansi;
};

TEST(Utf8To932, IllFormedInputOfEachKindBecomesQuestionMarks)
{
    // A byte that cannot start or continue a character gives a question mark of its own: E0 80 AF
    // gives three, as 80 may not follow E0. A valid beginning cut short gives one for all its
    // bytes, so E3 81 before E3 81 82 becomes ? and then 82 A0.
    const std::vector<InvalidCase> cases = {
        {"overlong", "a\xC0\xAF" "b", "a??b"},
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"stray continuation", "\x80\x81" "a", "??a"},
        {"truncated at the end", "a\xE3\x81", "a?"},
        {"truncated before a character", "\xE3\x81\xE3\x81\x82", "?\x82\xA0"},
        {"truncated four-byte", "\xF0\x9F\x98", "?"},
        {"emoji", "\xF0\x9F\x98\x80", "?"},
        {"replacement character itself", "\xEF\xBF\xBD", "?"},
        {"no-break space", "\xC2\xA0", "?"},
        {"byte-order mark inside the text", "a\xEF\xBB\xBF" "b", "a?b"},
    };
    for (const InvalidCase& c : cases) {
        EXPECT_EQ(Hex(Utf8ToAnsi(c.utf8)), Hex(c.ansi)) << "plain path: " << c.kind;
        EXPECT_EQ(Hex(Utf8ToAnsiText(c.utf8)), Hex(c.ansi)) << "fast path: " << c.kind;
    }
}

TEST(Utf8To932, ZeroBytesPassThroughAndNothingAfterThemIsLost)
{
    const std::string text("a\0\xE3\x81\x82\0\0z\n", 9);
    const std::string ansi("a\0\x82\xA0\0\0z\n", 8);
    EXPECT_EQ(Hex(Utf8ToAnsi(text)), Hex(ansi));
    EXPECT_EQ(Hex(Utf8ToAnsiText(text)), Hex(ansi));
    EXPECT_EQ(Utf8ToAnsi(""), "");
}

TEST(Utf8To932, ConverterIsReadyForANewTextAfterFinish)
{
    // E3 81 82 fed in one text would be a single character, 82 A0. Finish in between must forget
    // the first two bytes, so they give one 3F and the lone 82 gives another.
    Utf8To932Converter converter;
    char out[16];
    char* end = converter.Feed(reinterpret_cast<const unsigned char*>("\xE3\x81"), 2, out);
    end = converter.Finish(end);
    end = converter.Feed(reinterpret_cast<const unsigned char*>("\x82"), 1, end);
    end = converter.Finish(end);
    EXPECT_EQ(Hex(std::string_view(out, static_cast<std::size_t>(end - out))), "3F 3F");
}

}  // namespace
}  // namespace tolvern
