// Real Japanese prose that nobody here wrote: the text edition of Debian's
// debian-reference-ja package, converted line by line and compared with the C
// library's CP932 converter and with the iconv command itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/CodepageReference.h"
#include "support/DebianReference.h"
#include "support/TempDir.h"
#include "codepage/AnsiText.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

using testing::Hex;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Where the converter refuses a line: each character as the converter writes it
// alone, and where it refuses the character, its best-fit form or "?".
std::string CharacterByCharacter(const std::string& line)
{
    std::string out;
    for (const char32_t cp : reference::DecodeUtf8(line)) {
        if (auto bytes = reference::GlibcEncode(cp)) {
            out += *bytes;
        } else {
            const auto fit = reference::BestFit().find(cp);
            out += fit != reference::BestFit().end() ? fit->second : "?";
        }
    }
    return out;
}

TEST(DebianReference, EveryLineConvertsAsTheCp932ConverterDoes)
{
    const std::string text = testing::DebianReferenceJa();
    ASSERT_GT(text.size(), 500000u) << "the package debian-reference-ja is missing";
    const std::vector<std::string> lines = Lines(text);

    TempDir dir;
    std::string accepted, acceptedConverted, allExpected;
    std::size_t refused = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string plain = Utf8ToAnsi(line);
        ASSERT_EQ(Utf8ToAnsiText(line), plain) << "fast and plain paths differ on line " << i + 1;
        if (auto expected = reference::GlibcUtf8To932(line)) {
            ASSERT_EQ(Hex(plain), Hex(*expected)) << "line " << i + 1;
            accepted += line;
            acceptedConverted += plain;
            allExpected += *expected;
        } else {
            ++refused;
            const std::string byCharacter = CharacterByCharacter(line);
            ASSERT_EQ(Hex(plain), Hex(byCharacter)) << "refused line " << i + 1;
            allExpected += byCharacter;
        }
    }
    // Enough lines to mean something, most of them compared byte for byte. The refused
    // ones are nearly all refused for U+00A0 (no-break space), which becomes "?".
    EXPECT_GT(lines.size(), 10000u);
    EXPECT_LT(refused * 5, lines.size());
    std::printf("%zu lines, %zu refused by the converter\n", lines.size(), refused);

    // The iconv command itself on all the lines it accepts.
    WriteFile(dir / "accepted.txt", accepted);
    const std::string command = "iconv -f UTF-8 -t CP932 '" + (dir / "accepted.txt").string() + "' > '" +
                                (dir / "iconv.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadFile(dir / "iconv.txt") == acceptedConverted) << "differs from the iconv command";

    // The whole file through the pre-pass.
    WriteFile(dir / "whole.txt", text);
    ASSERT_EQ(ConvertUtf8FileToAnsi((dir / "whole.txt").string(), (dir / "whole-temp.txt").string()).result,
              PrePassResult::Ok);
    EXPECT_TRUE(ReadFile(dir / "whole-temp.txt") == allExpected) << "the pre-pass differs";
}

}  // namespace
}  // namespace tolvern
