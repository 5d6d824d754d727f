// Aozora Bunko notation in the second pipeline: each form of notation with its lines
// written out, unclosed notation and its report, and random texts with notation put
// in, which must break as the same texts without it once the notation is taken out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TextRun.h"
#include "support/CaseName.h"
#include "support/CodepageReference.h"

namespace tolvern {
namespace {

using testing::RunText;

struct Case {
    const char* name;
    int limit;
    const char* input;
    const char* lines;  // the output, LF line ends
    bool kinsoku = false;
    bool keepLineEnds = false;
    bool wholeWords = false;
    bool phrases = false;  // lines end between phrases
};

text::TextSettings AozoraSettings(const Case& c)
{
    text::TextSettings s = testing::Utf8ToUtf8(c.limit);
    s.options.aozora = true;
    s.options.rules.kinsoku = c.kinsoku;
    s.options.rules.wholeWords = c.wholeWords;
    s.wrap.keepLineEnds = c.keepLineEnds;
    s.options.phrases.wrap = c.phrases;
    return s;
}

const Case kCases[] = {
    // A reading counts 0 and its base of kanji is not split.
    {"reading", 6, "あいうえお臆病《おくびょう》かきくけこ", "あいうえお\n臆病《おくびょう》かきくけ\nこ"},
    {"reading fits", 7, "あいうえお臆病《おくびょう》かきく", "あいうえお臆病《おくびょう》\nかきく"},
    {"reading of kanji run with 々", 5, "あいう時々刻々《じじこっこく》です", "あいう\n時々刻々《じじこっこく》で\nす"},
    {"base after a bar", 6, "あいう｜青空文庫《あおぞらぶんこ》かきくけこ", "あいう\n｜青空文庫《あおぞらぶんこ》かき\nくけこ"},
    {"bar not followed by a reading is text", 4, "あ｜いうえお", "あ｜いう\nえお"},
    {"reading longer than the line", 3, "あ漢《かんかんかんかんかんかん》い", "あ漢《かんかんかんかんかんかん》い"},
    {"base longer than the line stays whole", 3, "あ東京特許《とうきょうとっきょ》い", "あ\n東京特許《とうきょうとっきょ》\nい"},
    // A note counts 0 and stays with the character before it.
    {"note", 5, "あいうえお［＃「第一篇」は大見出し］かきくけこ", "あいうえお［＃「第一篇」は大見出し］\nかきくけこ"},
    {"nested note", 3, "あいう［＃「※［＃「木＋吶のつくり」］」はママ］え", "あいう［＃「※［＃「木＋吶のつくり」］」はママ］\nえ"},
    {"line of notes only", 4, "あいうえお\n［＃改ページ］［＃２字下げ］\nかきくけこ",
     "あいうえ\nお\n［＃改ページ］［＃２字下げ］\nかきくけ\nこ"},
    {"line of notes only, line ends kept", 4, "あい\n［＃改ページ］\nかき", "あい\n［＃改ページ］\nかき", false, true},
    {"note at a line's start goes with the line before", 4, "あい\n［＃２字下げ］かき", "あい［＃２字下げ］かき"},
    // A gaiji counts as one full-width character.
    {"gaiji", 5, "あいうえ※［＃「木＋吶のつくり」、第3水準1-85-54］かきくけこ",
     "あいうえ※［＃「木＋吶のつくり」、第3水準1-85-54］\nかきくけこ"},
    {"gaiji in a run", 3, "あ※［＃「口＋世」、第3水準1-15-10］い※［＃「木＋吶のつくり」］う",
     "あ※［＃「口＋世」、第3水準1-15-10］い\n※［＃「木＋吶のつくり」］う"},
    {"gaiji in a base", 2, "そ什※［＃「麾」の「毛」にかえて「公」、第4水準2-94-57］《どんな》に",
     "そ\n什※［＃「麾」の「毛」にかえて「公」、第4水準2-94-57］《どんな》\nに"},
    // Accents count as their letters; with whole words, words stay whole.
    {"accents", 5, "〔e^tre〕ab", "〔e^tre〕a\nb"},
    {"accents with whole words", 8, "〔Crevez chiens, vous n'e^tes〕", "〔Crevez\nchiens,\nvous n'\ne^tes〕", false, false, true},
    // A dropped line end joins two words before the accents' opening, which goes with
    // the word after it: the space comes first, whichever way the characters go.
    {"line end joining words before accents", 40, "ab\n〔Crevez〕", "ab 〔Crevez〕", true, false, true},
    {"line end joining words before accents, phrases found", 40, "ab\n〔Crevez〕\n漢《かん》\n〔e^tre〕",
     "ab 〔Crevez〕漢《かん》〔e^tre〕", true, false, true, true},
    // Notation whole among the decoded text goes out at once: the same lines.
    {"gaiji run as a base", 3, "あいう※※［＃注］漢《よみ》え", "あいう\n※※［＃注］漢《よみ》\nえ"},
    {"kanji before a bar", 4, "あい漢字｜青空《あおぞら》う", "あい漢字\n｜青空《あおぞら》う"},
    {"note after kanji", 3, "あい漢［＃傍点］うえ", "あい漢［＃傍点］\nうえ"},
    {"gaiji before text", 3, "あい※［＃注］うえお", "あい※［＃注］\nうえお"},
    {"note at a line's start before text", 4, "あいうえおか\n［＃地から１字上げ］（大正）",
     "あいうえ\nおか［＃地から１字上げ］（大\n正）"},
    {"kanji before accents", 3, "あ漢〔e^tre〕う", "あ漢〔e^\ntre〕\nう"},
    {"base ending in a kanji with a variation selector", 6, "あいうえお漢葛\xF3\xA0\x84\x80《かずら》か",
     "あいうえお\n漢葛\xF3\xA0\x84\x80《かずら》か"},
    // The rules see through the notation: 、 after a reading does not start a line.
    {"kinsoku across a reading", 4, "あいう漢《かん》、え", "あいう\n漢《かん》、え", true},
    {"kinsoku across a note", 4, "あいうえ［＃傍点］、お", "あいう\nえ［＃傍点］、お", true},
};

class AozoraCases : public ::testing::TestWithParam<Case> {};

TEST_P(AozoraCases, LinesAsWrittenOut)
{
    const Case& c = GetParam();
    for (const bool fast : {true, false}) {
        text::TextSettings s = AozoraSettings(c);
        s.fastPaths = fast;
        for (const unsigned seed : {0u, 3u}) {
            const auto run = RunText(c.input, s, seed);
            EXPECT_EQ(run.out, c.lines) << c.name << " fast paths " << fast << " seed " << seed;
            EXPECT_EQ(run.report.unclosed, 0u) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, AozoraCases, ::testing::ValuesIn(kCases), testing::NamedBy<&Case::name>());

// An opening that is not closed on its line is text, and its place is reported.
TEST(AozoraUnclosed, TakenAsTextAndReported)
{
    struct Unclosed {
        const char* input;
        const char* lines;
        std::uint64_t count, line, column;
    };
    const Unclosed cases[] = {
        {"あいうえお《かきくけこ", "あいうえ\nお《かき\nくけこ", 1, 1, 6},
        {"あいうえ［＃かきくけこ", "あいうえ\n［＃かき\nくけこ", 1, 1, 5},
        {"あい\nう漢《か\nき》く", "あいう漢\n《かき》\nく", 1, 2, 3},  // a line end closes nothing
        {"あ［＃い《う\n漢《か》", "あ［＃い\n《う漢《か》", 2, 1, 2},
        {"｜あ［＃い］う《え", "｜あ［＃い］う《\nえ", 1, 1, 8},  // the base is read again
        {"｜漢《か", "｜漢《か", 1, 1, 3},
    };
    for (const Unclosed& u : cases)
        for (const bool fast : {true, false}) {
            Case c{"unclosed", 4, u.input, u.lines};
            text::TextSettings s = AozoraSettings(c);
            s.fastPaths = fast;
            const auto run = RunText(u.input, s, 0);
            EXPECT_EQ(run.out, u.lines) << u.input;
            EXPECT_EQ(run.report.unclosed, u.count) << u.input;
            EXPECT_EQ(run.report.firstUnclosed.line, u.line) << u.input;
            EXPECT_EQ(run.report.firstUnclosed.column, u.column) << u.input;
        }
}

// A bracket that is never closed, on a line far longer than what waits: the text
// comes out whole, at the length asked for.
TEST(AozoraUnclosed, HugeLineIsTextAtTheLengthAskedFor)
{
    std::string input = "［＃";
    for (int i = 0; i < 100000; ++i) input += i % 1000 == 0 ? "《" : "あ";
    Case c{"huge", 40, input.c_str(), ""};
    const auto run = RunText(input, AozoraSettings(c), 5);
    std::string joined;
    std::size_t from = 0, longest = 0;
    for (std::size_t at; (at = run.out.find('\n', from)) != std::string::npos; from = at + 1) {
        joined += run.out.substr(from, at - from);
        longest = std::max(longest, at - from);
    }
    joined += run.out.substr(from);
    EXPECT_EQ(joined, input);
    EXPECT_EQ(longest, 40u * 3);
    EXPECT_EQ(run.report.unclosed, 101u);
}

// Thousands of notes after one character, while the phrase finder holds it: they
// come out whole and in order, in blocks of any size, wrapped or marked.
TEST(AozoraPhrases, ManyNotesAfterOneCharacter)
{
    std::string input = "あ";
    for (int i = 0; i < 3000; ++i) input += "［＃注］";
    input += "いう";
    for (const bool mark : {false, true}) {
        Case c{"notes", 2, input.c_str(), ""};
        text::TextSettings s = AozoraSettings(c);
        if (mark)
            s.options.phrases.mark = U"|";
        else
            s.options.phrases.wrap = true;
        for (const unsigned seed : {0u, 7u}) {
            std::string out = RunText(input, s, seed).out;
            std::erase(out, mark ? '|' : '\n');
            EXPECT_EQ(out, input) << "mark " << mark << " seed " << seed;
        }
    }
}

// ---------------------------------------------------------------------------------
// Random texts with notation put in.

std::string Utf8(char32_t cp) { return reference::EncodeUtf8(cp); }

// Takes the notation out of an output line that was made with the forms below.
std::string WithoutNotation(const std::string& line)
{
    std::string out;
    int depth = 0;
    bool reading = false;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
        const std::string ch = line.substr(i, n);
        i += n;
        if (ch == "［" && i + 2 < line.size() + 1 && line.compare(i, 3, "＃") == 0) {
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (ch == "］") --depth;
            continue;
        }
        if (ch == "《") reading = true;
        if (reading) {
            if (ch == "》") reading = false;
            continue;
        }
        if (ch == "｜") continue;
        out += ch;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(s.substr(from, at - from));
    lines.push_back(s.substr(from));
    return lines;
}

TEST(AozoraRandom, NotationTakenOutGivesTheLinesOfThePlainText)
{
    const char32_t kPunctuation[] = {U'。', U'、', U'「', U'」', U'ー', U'ゃ', U'　', U'（', U'）', U'？'};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
        std::string plain, marked;
        bool afterKanji = false;
        for (unsigned i = 0, n = 20 + below(200); i < n; ++i) {
            std::string ch;
            bool kanji = false;
            switch (below(8)) {
            case 0: case 1: ch = Utf8(0x3041 + below(0x50)); break;
            case 2: case 3: ch = Utf8(0x4E00 + below(0x5000)); kanji = true; break;
            case 4: ch = Utf8(kPunctuation[below(std::size(kPunctuation))]); break;
            case 5: ch = std::string(1, static_cast<char>('a' + below(26))); break;
            case 6: ch = below(4) == 0 ? "\n" : " "; break;
            default: ch = "※"; break;
            }
            plain += ch;
            // A reading goes on a base of one character, so that keeping it whole
            // cannot move a break.
            const unsigned form = below(6);
            if (form == 0 && kanji && !afterKanji)
                marked += ch + "《" + Utf8(0x3041 + below(0x50)) + "》";
            else if (form == 1 && ch != "\n")
                marked += "｜" + ch + "《よみ》";
            else if (form == 2 && ch != "\n")
                marked += ch + "［＃「" + ch + "」に傍点］";
            else if (form == 3 && ch == "※")
                marked += ch + "［＃「木＋吶のつくり」、第3水準1-85-54］";
            else
                marked += ch;
            afterKanji = kanji || ch == "※";  // a gaiji may be part of a base
        }
        text::TextSettings s = testing::Utf8ToUtf8(2 + static_cast<int>(below(14)));
        s.options.rules.kinsoku = below(2) == 0;
        s.options.rules.hang = s.options.rules.kinsoku && below(2) == 0;
        s.options.rules.wholeWords = below(2) == 0;
        s.options.rules.paragraphs = below(2) == 0;
        // --aozora breaks with the rule breaker even without rules: the run without
        // notation takes it too.
        if (!s.options.rules.Any()) s.options.rules.paragraphs = true;
        s.wrap.keepLineEnds = below(3) == 0;
        s.wrap.countHalfWidth = below(2) == 0;
        s.wrap.breakAtFullStop = below(3) == 0;
        s.fastPaths = below(2) == 0;
        // Phrases are found on what a reader sees: lines end, or marks go, as without it.
        if (below(3) == 0) s.options.phrases.wrap = true;
        if (below(5) == 0) s.options.phrases.mark = U"|";
        const auto without = RunText(plain, s, seed);
        s.options.aozora = true;
        const auto with = RunText(marked, s, seed);
        s.fastPaths = !s.fastPaths;  // the fast paths past the reader, and their plain twin
        ASSERT_EQ(RunText(marked, s, seed + 1).out, with.out) << "seed " << seed;
        const auto plainLines = Lines(without.out);
        const auto markedLines = Lines(with.out);
        ASSERT_EQ(markedLines.size(), plainLines.size()) << "seed " << seed << "\n" << with.out << "\n--\n" << without.out;
        for (std::size_t i = 0; i < plainLines.size(); ++i)
            ASSERT_EQ(WithoutNotation(markedLines[i]), plainLines[i]) << "seed " << seed << " line " << i;
        EXPECT_EQ(with.report.unclosed, 0u);
    }
}

}  // namespace
}  // namespace tolvern
