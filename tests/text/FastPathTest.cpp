// Every fast path of the second pipeline against its plain twin: the runs of single
// code points, the rule breaker's quiet run (its ASCII copies and word mover), the
// decoder's and the report scanner's shortcuts. Random texts and settings, fed in
// random blocks; the bytes and the report must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/BreakerText.h"
#include "support/DebianReference.h"
#include "support/Hex.h"
#include "engine/BlockPipeline.h"
#include "engine/WrapStream.h"
#include "run/Utf8PrePass.h"
#include "text/InputWatch.h"
#include "text/LineBreaker.h"
#include "text/PhraseModel.h"
#include "PlainTwin.h"
#include "RandomPhraseModel.h"
#include "TextRun.h"

namespace tolvern {
namespace {

using testing::Describe;
using testing::ExpectSameReport;
using testing::ExpectThePlainPathsResult;
using testing::RunText;

text::TextSettings RandomSettings(std::mt19937& random)
{
    text::TextSettings s;
    s.wrap.limit = 1 + static_cast<std::int32_t>(random() % 200);
    if (random() % 4 == 0) s.wrap.limit = 1 + static_cast<std::int32_t>(random() % 8);
    // Longer than what the rule breaker holds back, or no length breaks at all.
    if (random() % 10 == 0) s.wrap.limit = std::array{0, 4097, 6000}[random() % 3];
    s.wrap.breakAtFullStop = random() % 3 == 0;
    s.wrap.keepLineEnds = random() % 3 == 0;
    s.wrap.countHalfWidth = random() % 2 == 0;
    s.input = random() % 5 == 0 ? text::InputEncoding::Cp932 : text::InputEncoding::Utf8;
    s.options.output = random() % 2 == 0 ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
    s.options.newline = random() % 2 == 0 ? text::Newline::Lf : text::Newline::CrLf;
    s.options.anyLineEnd = random() % 2 == 0;
    if (random() % 3 != 0) {
        text::LineRules& r = s.options.rules;
        r.kinsoku = random() % 3 != 0;
        r.strictness = static_cast<text::Strictness>(random() % 3);
        r.hang = random() % 2 == 0;
        r.wholeWords = random() % 2 == 0;
        r.paragraphs = random() % 2 == 0;
        if (!r.Any()) r.wholeWords = true;
    }
    // Phrases: lines ending between them, or marked.
    const unsigned phrases = random() % 5;
    if (phrases == 0) {
        s.options.phrases.wrap = true;
        s.options.phrases.slack = static_cast<int>(random() % 12);
        s.options.rules.kinsoku = true;
    } else if (phrases == 1) {
        s.options.phrases.mark.emplace(1, U'|');
    }
    return s;
}

TEST(FastPaths, GiveThePlainPathsBytesAndReport)
{
    for (unsigned seed = 1; seed <= 2500; ++seed) {
        std::mt19937 random(seed);
        testing::BreakerText texts(seed);
        const std::string input = texts.Make(seed % 25 == 0 ? 3000 : 150);
        const text::TextSettings fast = RandomSettings(random);
        ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << Describe(fast);
    }
}

// Aozora Bunko notation, whole, cut short or unclosed, among the breakers' random
// texts: the reader's own way for characters of one code point, and the fast paths
// past it, against the plain twins, which gather every character as a cluster.
std::string AozoraText(unsigned seed, std::mt19937& random)
{
    static const char* const kNotation[] = {
        "漢字《かんじ》", "臆病《おくびょう》", "｜青空文庫《あおぞらぶんこ》", "｜", "《", "》", "［＃", "［", "］", "※",
        "［＃「第一篇」は大見出し］", "［＃２字下げ］［＃改ページ］\n", "※［＃「木＋吶のつくり」、第3水準1-85-54］",
        "什※［＃「麾」の「毛」にかえて「公」、第4水準2-94-57］《どんな》", "〔Crevez chiens〕", "〔e^tre a` c,a〕",
        "［＃「※［＃「木＋吶のつくり」］」はママ］", "時々刻々《じじこっこく》", "𠮷野家《よしのや》", "葛\xF3\xA0\x84\x80《かずら》",
        "e\xCC\x81《え》", "漢《か\xCC\x81ん》", "\xF0\x9F\x91\x8D［＃絵］"};
    testing::BreakerText texts(seed, {.longLines = seed % 7 == 0});
    std::string text;
    for (std::size_t i = 0, n = random() % 40; i < n; ++i) {
        if (random() % 3 == 0) {
            text += texts.Make(12);
            continue;
        }
        std::string piece = kNotation[random() % std::size(kNotation)];
        text += piece;
        if (random() % 30 == 0) {  // a reading or note longer than the reader holds, then its end or not
            for (std::size_t k = 200 + random() % 200; k > 0; --k) text += "よ";
            if (random() % 2 == 0) text += random() % 2 == 0 ? "》" : "］";
        }
    }
    return text;
}

// Real prose, whose phrases begin every few characters: a slice of it with line
// ends of every kind put in at random places, blank lines among them.
std::string ProseWithLineEnds(const std::string& prose, std::mt19937& random)
{
    static const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\n\n"};
    std::size_t at = random() % (prose.size() - 4000);
    while ((prose[at] & 0xC0) == 0x80) ++at;
    const std::size_t every = 4 + random() % 40;  // characters between line ends, on average
    std::string text;
    for (const std::size_t end = at + 500 + random() % 3000; at < end || (prose[at] & 0xC0) == 0x80; ++at) {
        if ((prose[at] & 0xC0) != 0x80 && random() % every == 0) text += kLineEnds[random() % std::size(kLineEnds)];
        text += prose[at];
    }
    return text;
}

TEST(FastPaths, AozoraNotationGivesThePlainPathsBytesAndReport)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        std::mt19937 random(seed);
        const std::string input = AozoraText(seed, random);
        text::TextSettings fast = RandomSettings(random);
        fast.options.aozora = true;
        ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << Describe(fast);
    }
}

// Notation whole among the decoded text, which the reader lets out at once: bases of
// kanji and gaiji before their readings or before other text, ｜ and its base, notes
// after a character or at a line's start; beside them forms that are not whole or
// not plain (cut by a line end or a block's end, too long to wait, a gaiji's note
// that opens a reading or accents, a kanji with a variation selector), among kana and
// kanji.
std::string WholeNotationText(std::mt19937& random)
{
    static const char* const kForms[] = {
        "漢字《かんじ》", "｜青空文庫《あおぞらぶんこ》", "文字｜青空《あおぞら》", "漢〔e^tre〕", "※※［＃注］漢※《よみ》",
        "漢［＃傍点］", "［＃地から１字上げ］", "［＃２字下げ］［＃改ページ］", "※［＃「※［＃「木＋吶のつくり」］」はママ］",
        "什※［＃「麾」の「毛」にかえて「公」、第4水準2-94-57］《どんな》", "｜※［＃注］《よみ》", "漢《》", "｜《よみ》",
        "漢《よ［み》", "※［＃注》］《よみ》", "※［＃注］［＃注］", "漢※［＃注〔e^〕］", "［＃注］［", "漢《よみ》\xCC\x81",
        "葛\xF3\xA0\x84\x80《かずら》", "※※※※※※※※※《多》", "𠮷野家《よしのや》", "漢《よ\nみ》", "［＃注\n］",
        "※［＃1］※［＃2］※［＃3］※［＃4］※［＃5］※［＃6］※［＃7］※［＃8］※［＃9］《九》", "※", "《", "》", "［＃", "］", "｜"};
    static const char* const kText[] = {"あ", "い", "漢", "字", "々", "、", "。", "a", " ", "\n", "\r\n"};
    std::string text;
    for (std::size_t i = 0, n = random() % 60; i < n; ++i) {
        if (random() % 2 == 0) {
            text += kText[random() % std::size(kText)];
            continue;
        }
        text += kForms[random() % std::size(kForms)];
        if (random() % 20 == 0) {  // a base and its reading, or a note, about as long as what waits
            std::string base;
            for (std::size_t k = 250 + random() % 9; k > 0; --k) base += random() % 2 == 0 ? "漢" : "※";
            text += random() % 2 == 0 ? base + "《よ》あ" : "あ［＃" + base + "］あ";
        }
    }
    return text;
}

TEST(FastPaths, WholeNotationGivesThePlainPathsBytesAndReport)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        std::mt19937 random(seed);
        const std::string input = WholeNotationText(random);
        text::TextSettings fast = RandomSettings(random);
        fast.options.aozora = true;
        ExpectThePlainPathsResult(input, fast, seed);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " " << Describe(fast);
    }
}

// Where notation may begin, found four code points at a time and one at a time.
TEST(FastPaths, NotationSearchFindsWhatTheCharacterLoopFinds)
{
    const char32_t kDrawn[] = {U'《', U'｜', U'［', U'〔', U'※', U'》', U'］', U'あ', U'漢', U'a', 0x300B, 0x2F3B, 0x1FF5C};
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        std::u32string text(random() % 40, U'あ');
        for (char32_t& cp : text)
            if (random() % 6 == 0) cp = kDrawn[random() % std::size(kDrawn)];
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const char32_t* const p = text.data() + from;
            const char32_t* const end = text.data() + text.size();
            ASSERT_EQ(text::FindMayBeginAozora(p, end) - p, text::FindMayBeginAozora(p, end, true) - p)
                << "seed " << seed << " from " << from;
        }
    }
}

// Lines ending between phrases: the rule breaker's quiet run scores the characters
// where a line may end itself and passes single line ends, or takes the phrase starts
// marked as the text was decoded, whole blocks or parts of them at once; on real
// prose it must break as the plain path, which finds every phrase one character
// after another.
TEST(FastPaths, PhraseRunBreaksProseAsThePlainPath)
{
    static const std::string prose = testing::DebianReferenceJa();
    ASSERT_FALSE(prose.empty()) << "missing " << testing::kDebianReferenceJa;
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        const std::string input = ProseWithLineEnds(prose, random);
        text::TextSettings fast = testing::Utf8ToUtf8(1 + static_cast<std::int32_t>(random() % 60), random() % 4 != 0);
        fast.wrap.keepLineEnds = random() % 6 == 0;
        fast.wrap.countHalfWidth = random() % 3 == 0;
        fast.wrap.breakAtFullStop = random() % 6 == 0;
        if (random() % 2 == 0) fast.options.output = text::OutputEncoding::Cp932;
        text::LineRules& r = fast.options.rules;
        r.kinsoku = true;
        r.strictness = static_cast<text::Strictness>(random() % 3);
        r.hang = random() % 2 == 0;
        r.wholeWords = random() % 3 == 0;
        r.paragraphs = random() % 3 == 0;
        fast.options.aozora = random() % 6 == 0;
        fast.options.phrases.wrap = true;
        fast.options.phrases.slack = static_cast<int>(random() % 14);
        // Phrase starts found as the breaker takes the characters, or marked ahead as
        // the text is decoded, in one part or in three cut short blocks.
        fast.phraseMarkParts = seed % 3 == 0 ? 0 : seed % 3 == 1 ? 1 : 3;
        fast.phraseMarkSplitFrom = 64;
        text::TextSettings plain = fast;
        plain.fastPaths = false;
        const std::string want = RunText(input, plain, seed % 3 == 0 ? 0 : seed).out;
        const std::string got = RunText(input, fast, seed + 1).out;
        if (got != want) FAIL() << "seed " << seed << " " << Describe(fast) << " aozora " << fast.options.aozora;
    }
}

// Near a line's end the quiet run passes printable ASCII that the model does not
// know unscored: on models that know a few letters, among texts of those letters,
// others and line ends, it must break as the plain path, which scores every gap.
TEST(FastPaths, PhraseRunPassesUnknownLettersAsThePlainPath)
{
    static const char* const kPieces[] = {"a", "b", "c", "d", "x", "y", "xyxy", "yyyyyyy", " ", "あ", "\n", "\r\n"};
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        std::string input;
        for (std::size_t n = random() % 300; n > 0; --n) {
            const bool rare = random() % 4 == 0;  // mostly unknown letters
            input += kPieces[rare ? random() % std::size(kPieces) : 4 + random() % 4];
        }
        text::TextSettings fast = testing::Utf8ToUtf8(1 + static_cast<std::int32_t>(random() % 40), random() % 2 == 0);
        fast.wrap.countHalfWidth = random() % 3 == 0;
        fast.options.rules.kinsoku = true;
        fast.options.rules.hang = random() % 2 == 0;
        fast.options.phrases.wrap = true;
        fast.options.phrases.slack = static_cast<int>(random() % 14);
        fast.options.phrases.model = testing::RandomPhraseModel(U"abcdあ", random);
        text::TextSettings plain = fast;
        plain.fastPaths = false;
        const std::string want = RunText(input, plain).out;
        const std::string got = RunText(input, fast, seed).out;
        if (got != want) FAIL() << "seed " << seed << " " << Describe(fast);
    }
}

// The default run's report (a scan of the UTF-8 input) places what it cannot write
// where the second pipeline does, on text whose characters are one code point each;
// its shortcut finds what its general step finds, on any text.
TEST(FastPaths, DefaultRunReportAgreesWithTheSecondPipeline)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        testing::BreakerText texts(seed, {.severalCodePoints = false});
        const std::string input = texts.Make(200);
        auto scan = [&](bool fastPaths, std::size_t block) {
            text::TextReport report;
            text::Utf8LossScanner scanner(report, fastPaths);
            const auto* data = reinterpret_cast<const unsigned char*>(input.data());
            for (std::size_t at = 0; at < input.size(); at += block)
                scanner.Feed(data + at, std::min(block, input.size() - at));
            scanner.Finish();
            return report;
        };
        const text::TextReport fast = scan(true, 1 + seed % 97);
        ExpectSameReport(fast, scan(false, input.size() + 1));
        text::TextSettings s;
        s.wrap.limit = 40;
        const text::TextReport second = RunText(input, s, seed).report;
        EXPECT_EQ(fast.unwritable, second.unwritable);
        ASSERT_EQ(fast.unwritableAt.size(), second.unwritableAt.size());
        for (std::size_t i = 0; i < fast.unwritableAt.size(); ++i) {
            const text::TextPlace& a = fast.unwritableAt[i];
            const text::TextPlace& b = second.unwritableAt[i];
            EXPECT_EQ(a.line, b.line) << i;
            EXPECT_EQ(a.column, b.column) << i;
            // The scan shows an ill-formed piece as the U+FFFD it is written as.
            EXPECT_EQ(a.cps[0], b.cps[0] == text::kInvalid ? U'\uFFFD' : b.cps[0]) << i;
        }
        EXPECT_EQ(fast.invalid, second.invalid);
        EXPECT_EQ(fast.firstInvalid.line, second.firstInvalid.line);
        EXPECT_EQ(fast.firstInvalid.column, second.firstInvalid.column);
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " input " << testing::Hex(input);
    }
}

// The default run notes what it cannot write while it converts; its plain twin, the
// scan of the input on its own, finds the same, and counting changes no byte of the
// conversion.
TEST(FastPaths, ConversionFindsWhatTheScanFinds)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        testing::BreakerText texts(seed);
        const std::string input = texts.Make(seed % 50 == 0 ? 2000 : 200);
        const auto* data = reinterpret_cast<const unsigned char*>(input.data());
        const std::size_t block = 1 + texts.Below(seed % 3 == 0 ? 9 : 300);

        text::TextReport counted;
        text::ConversionLosses losses(counted);
        ByteOrderMarkStage mark;
        Utf8To932Stage convert(&losses);
        std::string out;
        for (std::size_t at = 0; at <= input.size(); at += block) {
            const std::size_t n = std::min(block, input.size() - at);
            std::string unmarked(mark.MaxOutput(n), '\0');
            unmarked.resize(static_cast<std::size_t>(
                (at + n == input.size() ? mark.Finish(mark.Feed(data + at, n, unmarked.data()))
                                        : mark.Feed(data + at, n, unmarked.data())) -
                unmarked.data()));
            std::string piece(convert.MaxOutput(unmarked.size()) + convert.MaxOutput(0), '\0');
            char* end = convert.Feed(reinterpret_cast<const unsigned char*>(unmarked.data()), unmarked.size(),
                                     piece.data());
            if (at + n == input.size()) end = convert.Finish(end);
            out.append(piece.data(), end);
        }

        text::TextReport scanned;
        text::Utf8LossScanner scanner(scanned, seed % 2 == 0);
        scanner.Feed(data, input.size());
        scanner.Finish();
        ExpectSameReport(counted, scanned);
        const bool marked = input.rfind("\xEF\xBB\xBF", 0) == 0;
        EXPECT_EQ(testing::Hex(out), testing::Hex(Utf8ToAnsi(std::string_view(input).substr(marked ? 3 : 0))));
        if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " input " << testing::Hex(input);
    }
}

// A text of a few blocks for the default run: ASCII, kana and kanji in lines of any
// length (some far longer than a block), and after a stretch without them (so that
// the report's places lie in later blocks too), characters code page 932 cannot
// hold, then ill-formed pieces as well. Where the reads end, some seeds put a CR LF,
// a sequence or a run of continuation bytes across the end.
std::string SharedConversionText(std::mt19937& rng)
{
    static const char* const kPieces[] = {"abc def ", "\t", "\xE3\x81\x82\xE3\x81\x84", "\xE6\xBC\xA2\xE5\xAD\x97",
                                          "\r\n", "\r", "\n"};
    static const char* const kUnmappable[] = {"\xC2\xA0", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF"};
    static const char* const kIllFormed[] = {"\xE3\x81", "\x80\x80\x80\x80\x80", "\xFF", "\xED\xA0\x80"};
    const std::size_t size = kStreamBlockSize / 2 * (2 + rng() % 5) + rng() % 1000;
    const std::size_t clean = rng() % 4 == 0 ? 0 : rng() % size;
    const std::size_t wellFormed = clean + rng() % (size - clean);
    const bool longLines = rng() % 3 == 0;
    std::string text = rng() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    while (text.size() < size) {
        if (text.size() >= clean && rng() % 8 == 0) {
            const bool illFormed = text.size() >= wellFormed && rng() % 2 == 0;
            text += illFormed ? kIllFormed[rng() % std::size(kIllFormed)] : kUnmappable[rng() % std::size(kUnmappable)];
            continue;
        }
        const std::size_t piece = rng() % std::size(kPieces);
        if (!longLines || piece < 4) text += kPieces[piece];
    }
    static const std::string kAcrossEnds[] = {"\r\n", "\xE3\x81\x82", "\xF0\x9F\x98\x80",
                                              "\x80\x80\x80\x80\x80\x80\x80", "\r\xE3\x81\x82\n"};
    for (std::size_t end = kStreamBlockSize / 2; end + 8 < text.size(); end += kStreamBlockSize / 2)
        if (rng() % 2 == 0) {
            const std::string& across = kAcrossEnds[rng() % std::size(kAcrossEnds)];
            text.replace(end - 1 - rng() % across.size(), across.size(), across);
        }
    return text;
}

// The default run's conversion shared among threads gives the bytes and the report of
// its run in turn on one thread, over real files of several blocks.
TEST(FastPaths, SharedConversionGivesTheBytesAndReportOfItsRunInTurn)
{
    std::mt19937 rng(2027);
    for (int round = 0; round < 24; ++round) {
        const std::string input = SharedConversionText(rng);
        const WrapSettings settings{static_cast<std::int32_t>(rng() % 60), true, false, true};
        auto run = [&](bool shared, text::TextReport& report) {
            std::FILE* in = std::tmpfile();
            std::FILE* out = std::tmpfile();
            if (!in || !out || std::fwrite(input.data(), 1, input.size(), in) != input.size()) std::abort();
            std::rewind(in);
            text::InputWatchStage watch(report);
            ByteOrderMarkStage mark;
            text::ConversionLosses losses(report);
            Utf8To932Stage convert(&losses);
            WrapStage wrap(settings);
            const PipelineOptions options{.stagesOnReader = 3, .splitThreads = 1 + rng() % 3, .threadsFrom = 0};
            const StreamResult result = shared ? RunBlockPipeline(in, out, {&watch, &mark, &convert, &wrap}, options)
                                               : RunBlockPipelineInTurn(in, out, {&watch, &mark, &convert, &wrap});
            EXPECT_TRUE(result.ok());
            std::rewind(out);
            std::string bytes;
            char buffer[65536];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes.append(buffer, got);
            std::fclose(in);
            std::fclose(out);
            return bytes;
        };
        text::TextReport want, got;
        const std::string plain = run(false, want);
        const std::string shared = run(true, got);
        EXPECT_TRUE(shared == plain) << "round " << round << ", " << input.size() << " bytes";
        ExpectSameReport(got, want);
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

// The plain breaker's shortcuts for runs of narrow and of wide characters against the
// wrap rules they are derived from, step by step, near the counters' limits too.
TEST(FastPaths, RunsOfCharactersFollowTheWrapRules)
{
    std::mt19937 random(11);
    const std::int32_t edges[] = {0, 1, 2, 5, 40, INT32_MAX - 3, INT32_MAX, INT32_MIN, -1};
    auto pick = [&] {
        return random() % 3 == 0 ? edges[random() % std::size(edges)] : static_cast<std::int32_t>(random() % 60) - 2;
    };
    for (int round = 0; round < 20000; ++round) {
        WrapSettings s;
        s.limit = pick();
        s.countHalfWidth = random() % 2 == 0;
        s.breakAtFullStop = random() % 2 == 0;
        const WrapLineState line{pick(), pick(), random() % 2 == 0, random() % 2 == 0};
        const std::string what = "round " + std::to_string(round);

        const std::uint32_t room = text::QuietNarrowRoom(line, s);
        const std::uint32_t k = std::min<std::uint32_t>(room, 300);
        WrapLineState stepped = line;
        for (std::uint32_t i = 0; i < k; ++i) {
            TakeCharacter(stepped, 1, false, s);
            ASSERT_FALSE(LengthBreak(stepped, s)) << what << " step " << i;
        }
        if (k > 0) {
            WrapLineState run = line;
            text::TakeQuietNarrow(run, k);
            EXPECT_EQ(run.count, stepped.count) << what;
            EXPECT_EQ(run.width, stepped.width) << what;
            EXPECT_EQ(run.pairLast, stepped.pairLast) << what;
            EXPECT_EQ(run.justBroke, stepped.justBroke) << what;
        }
        const std::int32_t counter = s.countHalfWidth ? stepped.width : stepped.count;
        if (room < 300 && counter < INT32_MAX - 2) {  // the room is exact: the next one breaks
            TakeCharacter(stepped, 1, false, s);
            EXPECT_TRUE(LengthBreak(stepped, s)) << what;
        }

        WrapLineState wide = line;
        WrapLineState decided = line;
        const text::Decision d = text::DecideLineEnd(decided, text::CharFacts{text::CharKind::Text, 2, false}, s);
        if (text::TakeQuietWide(wide, s)) {
            EXPECT_EQ(d.breaks, 0) << what;
            EXPECT_EQ(wide.count, decided.count) << what;
            EXPECT_EQ(wide.width, decided.width) << what;
            EXPECT_EQ(wide.pairLast, decided.pairLast) << what;
            EXPECT_EQ(wide.justBroke, decided.justBroke) << what;
        } else {
            EXPECT_EQ(d.breaks, 1) << what;
            EXPECT_EQ(wide.count, line.count) << what;
            EXPECT_EQ(wide.width, line.width) << what;
        }
        if (::testing::Test::HasFailure()) FAIL() << what << " limit " << s.limit << " halfWidth " << s.countHalfWidth;
    }
}

}  // namespace
}  // namespace tolvern
