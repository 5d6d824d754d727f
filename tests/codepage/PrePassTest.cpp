// The UTF-8 pre-pass on real files in a temporary folder, and on a pipe.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/RandomText.h"
#include "support/CodepageReference.h"
#include "support/TempDir.h"
#include "platform/AnsiFile.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

using testing::Hex;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class PrePass : public ::testing::Test {
protected:
    std::string In() const { return (dir_ / "in.txt").string(); }
    std::string Temp() const { return (dir_ / "in-temp.txt").string(); }

    // Converts `bytes` through a file and returns the temporary file's content.
    std::string ConvertFile(const std::string& bytes)
    {
        WriteFile(In(), bytes);
        // The conversion refuses a path that is already taken, so the result of an earlier call in
        // the same test must go first. With nothing there, remove just returns false.
        std::filesystem::remove(Temp());
        EXPECT_EQ(ConvertUtf8FileToAnsi(In(), Temp()).result, PrePassResult::Ok);
        return ReadFile(Temp());
    }

    TempDir dir_;
};

// Converts `bytes` read from a pipe, which cannot be sought back.
std::string ConvertPipe(const std::string& bytes)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    // A pipe holds a limited number of bytes. Writing a long text from this thread would block
    // before ConvertUtf8Stream began to read, so a second thread writes while this one converts.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // This close gives the reader its end of file; with the write end left open, the
        // conversion would wait for more bytes forever.
        close(fds[1]);
    });
    std::FILE* in = fdopen(fds[0], "rb");
    std::FILE* out = std::tmpfile();
    const StreamResult result = ConvertUtf8Stream(in, out);
    writer.join();
    std::fclose(in);
    std::string converted;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) converted += static_cast<char>(c);
    std::fclose(out);
    return result.ok() ? converted : "failed";
}

struct ProbeCase {
    const char* name;
    std::string utf8;
    std::string ansi;
};

TEST_F(PrePass, ByteOrderMarkProbe)
{
    // A lone EF BB is one character cut short and gives one question mark, while a second mark is
    // a character code page 932 lacks, so two marks and x give ?x. Literals are split after \xBF
    // because a hex escape would take the a, b and c that follow as further digits.
    const std::vector<ProbeCase> cases = {
        {"mark then text", "\xEF\xBB\xBF" "abc\r\n", "abc\r\n"},
        {"same text without mark", "abc\r\n", "abc\r\n"},
        {"mark then Japanese", "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
        {"mark only", "\xEF\xBB\xBF", ""},
        {"mark then line feed", "\xEF\xBB\xBF\n", "\n"},
        {"first line ends inside the probe", "a\n\xE6\x97\xA5", "a\n\x93\xFA"},
        {"line feed first, mark after it", "\n\xEF\xBB\xBF" "a", "\n?a"},
        {"one byte", "a", "a"},
        {"two bytes", "ab", "ab"},
        {"first two bytes of a mark", "\xEF\xBB", "?"},
        {"first two bytes of a mark, then line feed", "\xEF\xBB\n", "?\n"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "x", "?x"},
        {"a character cut by the probe's end", "ab\xE6\x97\xA5", "ab\x93\xFA"},
        {"empty", "", ""},
    };
    for (const ProbeCase& c : cases) {
        EXPECT_EQ(Hex(ConvertFile(c.utf8)), Hex(c.ansi)) << "file: " << c.name;
        // A pipe cannot give back the bytes read in search of a mark, so ab coming out whole shows
        // that the probe's bytes are converted and not lost.
        EXPECT_EQ(Hex(ConvertPipe(c.utf8)), Hex(c.ansi)) << "pipe: " << c.name;
    }
}

TEST_F(PrePass, EmptyFileGivesAnEmptyTemporaryFile)
{
    EXPECT_EQ(ConvertFile(""), "");
    EXPECT_TRUE(std::filesystem::exists(Temp()));
}

TEST_F(PrePass, ZeroBytesPassThroughWithTheRestOfTheLine)
{
    // The length is passed because a string built from the literal alone would end at the first
    // zero, after ab. The 12 bytes become 11, as the three bytes E3 81 82 turn into the two bytes
    // 82 A0.
    const std::string text("ab\0\xE3\x81\x82\0cd\r\n\0", 12);
    EXPECT_EQ(Hex(ConvertFile(text)), Hex(std::string("ab\0\x82\xA0\0cd\r\n\0", 11)));
}

// One line far longer than any block: a character of each length starts at every
// offset before a block boundary, including the boundary after the three-byte probe.
TEST_F(PrePass, CharactersStraddlingEveryOffsetOfABlockBoundary)
{
    const std::vector<std::string> characters = {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xEF\xBD\xB1"};
    for (const std::string& ch : characters) {
        // Shifts from 0 to one less than the character's length cover every remainder, so a given
        // block boundary cuts the character at a different place in each run, whatever the block
        // size. A three-byte character starts at 0, 3, 6, then at 1, 4, 7, then at 2, 5, 8.
        for (std::size_t shift = 0; shift < ch.size(); ++shift) {
            std::string text(shift, 'a');
            while (text.size() < 2 * kPrePassBlockSize + 10) text += ch;
            text += "\r\n";
            const std::string expected = reference::Utf8To932(text);
            EXPECT_EQ(ConvertFile(text), expected) << Hex(ch) << " shifted by " << shift;
            EXPECT_EQ(ConvertFile("\xEF\xBB\xBF" + text), expected) << Hex(ch) << " after a mark, shifted by " << shift;
        }
    }
}

TEST_F(PrePass, LongRandomTextsMatchTheModel)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        testing::RandomText random(seed);
        const std::string text = random.Make(330000);  // several blocks, lines of any length
        // Guards the test itself: with a larger block size the text might no longer cross several
        // boundaries.
        ASSERT_GT(text.size(), kPrePassBlockSize * 2);
        EXPECT_TRUE(ConvertFile(text) == reference::Utf8To932(text)) << "seed " << seed;
        EXPECT_TRUE(ConvertPipe(text) == reference::Utf8To932(text)) << "seed " << seed;
    }
}

TEST_F(PrePass, InputThatCannotBeOpenedCreatesNothing)
{
    const PrePassOutcome missing = ConvertUtf8FileToAnsi((dir_ / "missing.txt").string(), Temp());
    EXPECT_EQ(missing.result, PrePassResult::InputOpenFailed);
    EXPECT_EQ(missing.systemError, ENOENT);
    // fopen can open a folder for reading here, as ReadErrorIsReported relies on, so a plain fopen
    // would not be enough to give InputOpenFailed.
    std::filesystem::create_directory(dir_ / "folder");
    EXPECT_EQ(ConvertUtf8FileToAnsi((dir_ / "folder").string(), Temp()).result, PrePassResult::InputOpenFailed);
    EXPECT_EQ(ConvertUtf8FileToAnsi("", Temp()).result, PrePassResult::InputOpenFailed);
    EXPECT_EQ(testing::Listing(dir_.path()), "folder ");
}

TEST_F(PrePass, TemporaryFileIsCreatedOnlyWhereNothingIs)
{
    WriteFile(In(), "new");
    WriteFile(Temp(), "someone else's");
    PrePassOutcome taken = ConvertUtf8FileToAnsi(In(), Temp());
    EXPECT_EQ(taken.result, PrePassResult::TempOpenFailed);
    EXPECT_EQ(taken.systemError, EEXIST);
    EXPECT_EQ(ReadFile(Temp()), "someone else's");

    const std::string link = (dir_ / "link-temp.txt").string();
    // The link's target does not exist. An open that merely creates would follow the link and make
    // target.txt, while an exclusive one fails with EEXIST even on a dangling link.
    std::filesystem::create_symlink(dir_ / "target.txt", link);
    taken = ConvertUtf8FileToAnsi(In(), link);
    EXPECT_EQ(taken.result, PrePassResult::TempOpenFailed);
    EXPECT_EQ(taken.systemError, EEXIST);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "target.txt"));

    EXPECT_EQ(ConvertUtf8FileToAnsi(In(), (dir_ / "no-folder" / "t.txt").string()).result,
              PrePassResult::TempOpenFailed);
}

// A full disk, made real by a file size limit in a child process.
TEST_F(PrePass, WriteErrorOnTheTemporaryFileIsReported)
{
    WriteFile(In(), std::string(3 * kPrePassBlockSize, 'x'));
    // An ordinary process cannot raise a hard limit again, so the limit is set in a child and the
    // test program keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the 1000-byte limit; ignored, it lets the
        // write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const PrePassOutcome outcome = ConvertUtf8FileToAnsi(In(), Temp());
        // The result travels back as the exit status, with 100 for a different system error. _exit
        // leaves without running destructors or flushing stream buffers copied from the parent.
        _exit(outcome.systemError == EFBIG ? static_cast<int>(outcome.result) : 100);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PrePassResult::WriteError));
    EXPECT_TRUE(std::filesystem::exists(Temp()));  // left for the caller to delete
}

TEST_F(PrePass, WriteErrorOnAStreamIsReported)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    WriteFile(In(), "short text\n");  // stays in the stream's buffer until the flush
    std::FILE* in = AnsiFileOpen(In(), "rb");
    ASSERT_NE(in, nullptr);
    // The result is due before `full` is closed, so ENOSPC can be reported only if the conversion
    // flushes the stream itself.
    const StreamResult result = ConvertUtf8Stream(in, full);
    EXPECT_EQ(result.status, StreamStatus::WriteError);
    EXPECT_EQ(result.systemError, ENOSPC);
    std::fclose(in);
    std::fclose(full);
}

TEST_F(PrePass, ReadErrorIsReported)
{
    std::FILE* folder = std::fopen(dir_.path().c_str(), "rb");  // opens here, but reading fails
    ASSERT_NE(folder, nullptr);
    std::FILE* out = std::tmpfile();
    const StreamResult result = ConvertUtf8Stream(folder, out);
    EXPECT_EQ(result.status, StreamStatus::ReadError);
    EXPECT_EQ(result.systemError, EISDIR);
    std::fclose(folder);
    std::fclose(out);
}

// The mark is dropped only when the text starts with all three of its bytes, however
// the start is cut into blocks.
TEST(ByteOrderMarkStage, WholeMarkOnlyAcrossEveryCut)
{
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string& text : {std::string(), std::string("\xEF"), std::string("\xEF\xBB"), mark,
                                   mark + "x", mark + mark, std::string("\xEFx"), std::string("\xEF\xBBx"),
                                   std::string("a\n"), std::string("\xBB\xBF")}) {
        const std::string expected = text.starts_with(mark) ? text.substr(3) : text;
        for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
            // Both cuts may coincide or lie at either end, which adds empty blocks. The three-byte
            // mark alone is fed in 10 ways, among them one byte at a time with cuts at 1 and 2.
            for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
                ByteOrderMarkStage stage;
                std::string out(text.size() + 9, '\0');
                const auto* in = reinterpret_cast<const unsigned char*>(text.data());
                char* end = stage.Feed(in, cut1, out.data());
                end = stage.Feed(in + cut1, cut2 - cut1, end);
                end = stage.Feed(in + cut2, text.size() - cut2, end);
                // The stage has to hold back a beginning such as EF BB until it knows whether BF
                // follows; when the text ends there, Finish writes it out unchanged.
                end = stage.Finish(end);
                out.resize(static_cast<std::size_t>(end - out.data()));
                EXPECT_EQ(Hex(out), Hex(expected)) << Hex(text) << " cut at " << cut1 << ", " << cut2;
            }
        }
    }
}

}  // namespace
}  // namespace tolvern
