// tolvern-cli's phrase options on real files and standard input: lines ending between
// phrases, phrases marked without a count, and phrase models refused with their place
// before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const std::chrono::seconds kAllowed(120);
// Seventeen characters in six phrases, 私は|その|人を|常に|先生と|呼んでいた。, which the expected line ends and
// marks below are counted from.
const std::string kText = "私はその人を常に先生と呼んでいた。\n";

// A run that times out or dies by a signal fails here, so the tests only have to compare exit
// codes and text.
testing::CliRun Cli(const std::vector<std::string>& args, const std::string& input = "")
{
    testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, kAllowed, {}, input);
    EXPECT_TRUE(run.finished && !run.signalled) << run.err;
    return run;
}

TEST(TolvernCliPhrases, WrapAndMarkOnFilesAndStandardInput)
{
    TempDir dir;
    WriteFile(dir / "in.txt", kText);
    const std::vector<std::string> utf8 = {"--any-line-end", "--output-encoding=utf-8", "--newline=lf"};
    // Takes its list by value and appends the shared options after the file name, so these runs
    // also rely on options being accepted behind the operand.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), utf8.begin(), utf8.end());
        return args;
    };

    // The first four phrases make 8 characters and 先生と would make 11, over the count of 10, so the
    // line ends after 常に; the remaining 9 fit on one line.
    const testing::CliRun wrapped = Cli(with({"--count=10", "--phrases", (dir / "in.txt").string()}));
    EXPECT_EQ(wrapped.exitCode, 0) << wrapped.err;
    // Dropped line ends: the last one too, as without phrases.
    EXPECT_EQ(ReadFile(dir / "in-J.txt"), "私はその人を常に\n先生と呼んでいた。");
    EXPECT_EQ(Cli(with({"--count=10", "--phrases", "--phrase-slack=1", "-"}), kText).out,
              "私はその人を常に先生\nと呼んでいた。");

    // No run here passes --yes, so an output left by the wrapping run would stand in the way of
    // the next one.
    fs::remove(dir / "in-J.txt");
    const testing::CliRun marked = Cli(with({"--mark-phrases=<wbr>", (dir / "in.txt").string()}));
    EXPECT_EQ(marked.exitCode, 0) << marked.err;
    // Six phrases take five marks: none goes before the line end, which stays because nothing is
    // wrapped.
    EXPECT_EQ(ReadFile(dir / "in-J.txt"), "私は<wbr>その<wbr>人を<wbr>常に<wbr>先生と<wbr>呼んでいた。\n");
    EXPECT_EQ(Cli(with({"--mark-phrases=/", "-"}), kText).out, "私は/その/人を/常に/先生と/呼んでいた。\n");

    // U+200B has no code page 932 form: refused before anything is written.
    const testing::CliRun refused = Cli({"--mark-phrases=\u200B", (dir / "in.txt").string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--output-encoding=utf-8"), std::string::npos) << refused.err;
    EXPECT_EQ(Cli({"--mark-phrases=/", "--phrases", "-"}, kText).exitCode, 2) << "no wrapping and wrapping at once";
    EXPECT_EQ(Cli({"--phrases", "-"}, kText).exitCode, 2) << "wrapping needs a count";
}

struct BadModelFile {
    const char* content;
    const char* place;  // after the file's name
};

TEST(TolvernCliPhrases, BadModelsAreRefusedWithTheirPlaceAndNothingIsWritten)
{
    // Columns count from 1 and point at the last character of the offending part: "UW7" with its
    // quotes spans columns 2 to 6, 0.5 spans 16 to 18, and the unclosed text ends at 17.
    const BadModelFile cases[] = {
        {"{\"UW1\": {\"a\": 1},\n \"UW7\": {}}\n", ":2:6: unknown group \"UW7\""},
        {"{\"BW2\": {\"ab\": 0.5}}", ":1:18: the weight of \"ab\" is not an integer"},
        {"{\"BW2\": {\"ab\": 5}", ":1:17: not a valid JSON text"},
    };
    for (const BadModelFile& c : cases) {
        TempDir dir;
        WriteFile(dir / "in.txt", kText);
        WriteFile(dir / "model.json", c.content);
        const std::string model = (dir / "model.json").string();
        // The two inputs have different destinations, in-J.txt and standard output, so both are
        // checked for being untouched after each run.
        for (const std::string& file : {(dir / "in.txt").string(), std::string("-")}) {
            const testing::CliRun r = Cli({"--count=10", "--phrases", "--phrase-model=" + model, file}, kText);
            EXPECT_EQ(r.exitCode, 2) << c.content;
            EXPECT_NE(r.err.find(model + c.place), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(dir / "in-J.txt"));
        }
    }
    // A file that cannot be opened has no line or column, so the reason follows the path directly.
    const testing::CliRun missing = Cli({"--count=10", "--phrases", "--phrase-model=/nonexistent/m.json", "-"}, kText);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("/nonexistent/m.json: the phrase model cannot be read"), std::string::npos)
        << missing.err;
}

TEST(TolvernCliPhrases, VersionNamesTheModelAndItsLicence)
{
    const testing::CliRun r = Cli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The exact version is pinned, so a change of model version has to be made here too.
    EXPECT_NE(r.out.find("BudouX 0.9.2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Apache License, Version 2.0"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tolvern
