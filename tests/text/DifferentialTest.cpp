// The second pipeline against the engine: with any-line-end alone and code page 932
// output, on valid text without a lone LF or CR, both give the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/WrapSettings.h"
#include "support/CaseName.h"
#include "support/Hex.h"
#include "support/WrapInBlocks.h"
#include "codepage/AnsiText.h"
#include "run/Utf8PrePass.h"
#include "TextRun.h"

namespace tolvern {
namespace {

using testing::Hex;
using testing::RunText;
using testing::WrapInBlocks;

// The characters the texts are made of, each one character in 932 and in Unicode
// alike. Half-width voiced marks (ﾞ ﾟ) are left out: they join the katakana before
// them into one character, where the engine counts two bytes.
const std::vector<std::string> kPieces = {
    "a", "Z", "5", " ", ".", "?", "~",                                  // ASCII
    "ｱ", "ｲ", "ｶ", "ｰ", "｡", "｢", "｣", "､", "･",                     // half-width katakana
    "あ", "い", "漢", "字", "カ", "ナ", "ー", "、", "「", "」", "・",  // double-byte
    "①", "※", "α", "―", "～", "＼", "　", "＃",                      // more double-byte
    "。", "。", "。",                                                   // the full stop, often
    "\r\n", "\r\n", "\r\n", "\t",                                      // line ends and a TAB
};

// A random text (UTF-8) of up to `length` pieces, runs of one kind now and then.
std::string RandomText(std::mt19937& random, int length, const std::vector<std::string>& pieces)
{
    std::string text;
    const int n = static_cast<int>(random() % (length + 1));
    for (int i = 0; i < n; ++i) {
        const std::string& piece = pieces[random() % pieces.size()];
        const int repeat = random() % 8 == 0 ? 1 + static_cast<int>(random() % 50) : 1;
        for (int r = 0; r < repeat; ++r) text += piece;
    }
    return text;
}

// Without --any-line-end a lone LF or CR is an ordinary character, as in the engine.
const std::vector<std::string> kLonePieces = {"\n", "\r", "\r\r\n", "\n\r"};

struct DifferentialCase {
    const char* name;
    bool anyLineEnd;
    bool lonePieces;
};

class SecondPipelineAgainstEngine : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(SecondPipelineAgainstEngine, GivesTheEngineBytesOnValidText)
{
    std::vector<std::string> pieces = kPieces;
    if (GetParam().lonePieces) pieces.insert(pieces.end(), kLonePieces.begin(), kLonePieces.end());
    const std::vector<std::int32_t> limits = {-3, -1, 0, 1, 2, 3, 4, 5, 7, 10, 40, 1000, INT32_MAX};
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        const std::string utf8 = RandomText(random, seed % 10 == 0 ? 3000 : 60, pieces);
        const std::string ansi = Utf8ToAnsi(utf8);
        for (std::int32_t limit : limits) {
            for (int flags = 0; flags < 8; ++flags) {
                const WrapSettings wrap{limit, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
                const std::string engine = WrapInBlocks(ansi, wrap);
                for (auto input : {text::InputEncoding::Utf8, text::InputEncoding::Cp932}) {
                    text::TextSettings s;
                    s.wrap = wrap;
                    s.input = input;
                    s.options.anyLineEnd = GetParam().anyLineEnd;
                    const std::string& in = input == text::InputEncoding::Utf8 ? utf8 : ansi;
                    const testing::TextRun run = RunText(in, s, seed);
                    if (run.out != engine) {
                        ASSERT_EQ(Hex(run.out), Hex(engine))
                            << "seed " << seed << " limit " << limit << " flags " << flags << " input "
                            << (input == text::InputEncoding::Utf8 ? "UTF-8" : "932") << "\ntext: " << utf8;
                    }
                    ASSERT_EQ(run.report.unwritable, 0u);
                    ASSERT_EQ(run.report.invalid, 0u);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, SecondPipelineAgainstEngine,
                         ::testing::Values(DifferentialCase{"AnyLineEndOnCrLfText", true, false},
                                           DifferentialCase{"LoneLineEndsAsCharacters", false, true}),
                         testing::NamedBy<&DifferentialCase::name>());

}  // namespace
}  // namespace tolvern
