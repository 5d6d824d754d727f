// Code page 932 paths on the real file system, and the edge text helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CodepageReference.h"
#include "support/TempDir.h"
#include "platform/AnsiFile.h"
#include "codepage/AnsiText.h"

namespace tolvern {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class AnsiFiles : public ::testing::Test {
protected:
    // The folder as a 932 path, with a trailing slash.
    std::string Folder() const { return dir_.path().string() + "/"; }
    std::filesystem::path Utf8Name(const char* utf8) const
    {
        return dir_.path() / std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
    }
    // Makes a symbolic link; false where the system can't (Wine has none).
    bool Link(const char* target, const char* link) const
    {
        std::error_code ec;
        std::filesystem::create_symlink(Utf8Name(target), Utf8Name(link), ec);
        return !ec;
    }

    TempDir dir_;
};

TEST_F(AnsiFiles, A932NameIsWrittenAsItsUtf8Name)
{
    // データ.txt and ソース.txt (ソ is 83 5C: its trail byte is the backslash).
    const std::vector<std::pair<std::string, const char*>> names = {
        {"\x83\x66\x81\x5B\x83\x5E.txt", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt"},
        {"\x83\x5C\x81\x5B\x83\x58.txt", "\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt"},
    };
    for (const auto& [ansi, utf8] : names) {
        std::FILE* f = AnsiFileOpen(Folder() + ansi, "wb");
        ASSERT_NE(f, nullptr) << utf8;
        std::fputs("content", f);
        // The text may sit in the stream's buffer until the close, so the close must succeed
        // before the file is read back.
        ASSERT_EQ(std::fclose(f), 0);
        EXPECT_EQ(ReadFile(Utf8Name(utf8)), "content") << utf8;
        EXPECT_TRUE(AnsiPathExists(Folder() + ansi)) << utf8;

        f = AnsiFileOpen(Folder() + ansi, "rb");
        ASSERT_NE(f, nullptr) << utf8;
        char buf[16] = {};
        // The buffer is larger than the seven bytes of "content", so a count of 7 also shows that
        // nothing follows them.
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 7u);
        std::fclose(f);
    }
}

TEST_F(AnsiFiles, ANameWithNoUtf8FormFailsAndCreatesNothing)
{
    // A pair with no mapping, a lead byte at the end, and a zero byte inside the name. The last
    // needs its length given, and a C call would take it for plain "a".
    for (const std::string& name : {std::string("\x85\x40.txt"), std::string("a\x81"), std::string("a\0b", 3)}) {
        // Reset in each round, or EILSEQ left by the previous name could pass for this one.
        errno = 0;
        EXPECT_EQ(AnsiFileOpen(Folder() + name, "wb"), nullptr) << testing::Hex(name);
        EXPECT_EQ(errno, EILSEQ) << testing::Hex(name);
        EXPECT_FALSE(AnsiPathExists(Folder() + name));
        EXPECT_FALSE(AnsiFileDelete(Folder() + name));
    }
    // Shows that no file was made under a substitute name either, such as one with ・ for the bad
    // bytes or one cut at the zero.
    EXPECT_EQ(testing::Listing(dir_.path()), "");
}

TEST_F(AnsiFiles, AFolderDoesNotOpenForReadingOrWriting)
{
    errno = 0;
    // On Linux fopen can open a folder for reading and fail only at the first read, so the refusal
    // has to come at the opening itself.
    EXPECT_EQ(AnsiFileOpen(dir_.path().string(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(AnsiFileOpen(dir_.path().string(), "wb"), nullptr);
}

TEST_F(AnsiFiles, ExclusiveCreationNeverGoesThroughAFileOrALink)
{
    WriteFile(Utf8Name("taken"), "kept");
    errno = 0;
    EXPECT_EQ(AnsiFileOpen(Folder() + "taken", "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(Utf8Name("taken")), "kept");

    if (!Link("target", "link")) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(AnsiFileOpen(Folder() + "link", "wbx"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Utf8Name("target")));

    std::FILE* f = AnsiFileOpen(Folder() + "fresh", "wbx");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::is_regular_file(Utf8Name("fresh")));
}

TEST_F(AnsiFiles, ExistenceSeesFilesFoldersAndDanglingLinks)
{
    WriteFile(Utf8Name("file"), "x");
    std::filesystem::create_directory(Utf8Name("folder"));
    EXPECT_TRUE(AnsiPathExists(Folder() + "file"));
    EXPECT_TRUE(AnsiPathExists(Folder() + "folder"));
    if (!Link("nowhere", "dangling")) GTEST_SKIP() << "no symbolic links here";
    EXPECT_TRUE(AnsiPathExists(Folder() + "dangling"));
    EXPECT_FALSE(AnsiPathExists(Folder() + "nowhere"));
    EXPECT_FALSE(AnsiPathExists(""));
}

TEST_F(AnsiFiles, DeleteRemovesFilesAndLinksButNotWhatLinksPointTo)
{
    WriteFile(Utf8Name("file"), "x");
    WriteFile(Utf8Name("target"), "y");
    if (!Link("target", "link")) GTEST_SKIP() << "no symbolic links here";
    EXPECT_TRUE(AnsiFileDelete(Folder() + "file"));
    EXPECT_TRUE(AnsiFileDelete(Folder() + "link"));
    EXPECT_FALSE(AnsiFileDelete(Folder() + "file"));
    EXPECT_EQ(testing::Listing(dir_.path()), "target ");
}

// exact says whether AnsiToUtf8Exact must accept the bytes; utf8 is what AnsiToUtf8 gives either
// way.
struct EdgeCase {
    std::string ansi;
    const char* utf8;
    bool exact;
};

TEST(AnsiText, AnsiToUtf8AndItsExactForm)
{
    // 81 45 and 85 40 both read as ・, and only the exact form tells the real character from the
    // substitute. In 81 followed by "/", the lead byte alone is replaced and the slash survives,
    // so a path keeps its separator.
    const std::vector<EdgeCase> cases = {
        {"abc", "abc", true},
        {"\x82\xA0\x83\x5C\xB1", "\xE3\x81\x82\xE3\x82\xBD\xEF\xBD\xB1", true},  // あソｱ
        {"\x81\x45", "\xE3\x83\xBB", true},                                      // the real ・
        {"\x85\x40", "\xE3\x83\xBB", false},                                     // no mapping
        {"\x80", "\xE3\x83\xBB", false},
        {"a\x81", "a\xE3\x83\xBB", false},
        {"\x81/", "\xE3\x83\xBB/", false},  // a lead byte before a non-trail byte
        {"\xF0\x40", "\xEE\x80\x80", true},  // user-defined area
        {"\x5C\x7E", "\\~", true},
        {"", "", true},
    };
    for (const EdgeCase& c : cases) {
        EXPECT_EQ(testing::Hex(AnsiToUtf8(c.ansi)), testing::Hex(c.utf8)) << testing::Hex(c.ansi);
        std::string exact;
        EXPECT_EQ(AnsiToUtf8Exact(c.ansi, exact), c.exact) << testing::Hex(c.ansi);
        // After a refusal the content of the output string is not checked.
        if (c.exact) {
            EXPECT_EQ(exact, c.utf8) << testing::Hex(c.ansi);
        }
    }
}

TEST(AnsiText, Utf8ToAnsiTextRoundTripsEveryCodeThatRoundTrips)
{
    // Status texts and file names go both ways through these helpers.
    const std::string text = "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88-1 \xE2\x91\xA0\xE2\x85\xB0";
    // ① becomes 87 40 and ⅰ becomes FA 40. Code page 932 has a second code for ⅰ, EE EF, so the
    // bytes pin down which one is written.
    EXPECT_EQ(testing::Hex(Utf8ToAnsiText(text)), "83 65 83 4C 83 58 83 67 2D 31 20 87 40 FA 40");
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsiText(text)), text);
}

}  // namespace
}  // namespace tolvern
