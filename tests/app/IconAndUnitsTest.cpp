// Icon files and dialog units.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/TempDir.h"
#include "platform/afx/DialogUnits.h"
#include "platform/afx/IconFile.h"

namespace tolvern::afx {
namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low byte first, as icon files store their numbers; bits above the lowest 16 are
// dropped.
void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

// The low half goes first, so 40 becomes the bytes 28 00 00 00.
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// An icon file with one image; `bgra` holds the rows bottom up, as the format has them.
Bytes MakeIcon(int width, int height, int bitCount, const Bytes& bgra)
{
    Bytes image;
    // Size of the bitmap header that starts here: three 32-bit fields, two 16-bit ones and six
    // more 32-bit ones make 40 bytes.
    Put32(image, 40);
    Put32(image, width);
    // In an icon the header counts the colour rows and the mask rows together, so a picture 2 high
    // is entered as 4.
    Put32(image, 2 * height);
    Put16(image, 1);
    Put16(image, bitCount);
    // Compression, data size, two resolutions and two colour counts, all left at zero.
    for (int i = 0; i < 6; ++i) Put32(image, 0);
    image.insert(image.end(), bgra.begin(), bgra.end());
    // Four bytes hold 32 mask bits, so this is right for widths up to 32.
    image.insert(image.end(), 4 * height, 0);  // the 1-bit mask, rows padded to 4 bytes
    Bytes file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    // Width and height take one byte each in the directory, so a picture made here must stay below
    // 256 in both.
    file.push_back(width);
    file.push_back(height);
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, bitCount);
    Put32(file, image.size());
    // Offset of the image: 6 bytes of file header and 16 of directory entry come before it.
    Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(IconFile, RowsComeTopDownAsRgba)
{
    // 2 x 2: the file's first row is the picture's bottom row.
    const Bytes bgra = {
        1, 2, 3, 4,     5, 6, 7, 8,       // bottom left, bottom right
        9, 10, 11, 12,  13, 14, 15, 16};  // top left, top right
    platform::IconImage image;
    std::string problem;
    ASSERT_TRUE(ReadIconFile(MakeIcon(2, 2, 32, bgra), image, problem)) << problem;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // The third pixel in the file, 9 10 11 12, is the top left one. It comes out first, with blue
    // and red exchanged, as 11 10 9 12.
    const std::vector<std::uint8_t> rgba = {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(image.rgba, rgba);
}

TEST(IconFile, DamagedFilesAreRefused)
{
    // 86 bytes: 22 of directory, 40 of bitmap header, 16 of colour and 8 of mask. Each copy below
    // spoils one thing, so a refusal can be put down to that thing.
    const Bytes good = MakeIcon(2, 2, 32, Bytes(16, 0x7F));
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes wrongType = good;
    wrongType[2] = 2;  // a cursor file
    Bytes cut = good;
    // Leaves 66 bytes. The colour rows start at 62, so 4 of their 16 bytes remain.
    cut.resize(good.size() - 20);  // colour rows cut short
    // The 6-byte file header is whole, but only 4 of the 16 bytes of the directory entry are
    // there.
    Bytes shortDirectory(good.begin(), good.begin() + 10);
    Bytes pastEnd = good;
    // Byte 18 is the low byte of the image offset, which turns from 22 into 255 in a file of 86
    // bytes.
    pastEnd[18] = 0xFF;  // image offset beyond the file
    Bytes headerMismatch = good;
    headerMismatch[22 + 4] = 3;  // bitmap width 3, directory says 2
    const Case cases[] = {
        {"empty", {}},
        {"cursor type", wrongType},
        {"cut short", cut},
        {"short directory", shortDirectory},
        {"offset past the end", pastEnd},
        {"header mismatch", headerMismatch},
        {"24-bit only", MakeIcon(2, 2, 24, Bytes(12, 0))},
    };
    for (const Case& c : cases) {
        platform::IconImage image;
        // New for each case, so a message left by an earlier one cannot satisfy the check below.
        std::string problem;
        EXPECT_FALSE(ReadIconFile(c.file, image, problem)) << c.name;
        EXPECT_FALSE(problem.empty()) << c.name;
    }
}

TEST(IconFile, ProgramIconIs100By100WithSeeThroughCorners)
{
    const std::string file = testing::ReadFile(std::filesystem::path(TOLVERN_APP_RES_DIR) / "Tolvern.ico");
    platform::IconImage image;
    std::string problem;
    ASSERT_TRUE(ReadIconFile({reinterpret_cast<const unsigned char*>(file.data()), file.size()}, image, problem))
        << problem;
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 100);
    // Rows are 100 pixels of 4 bytes with alpha last, so pixel (50, 50) has its alpha at byte 4 *
    // 5050 + 3 = 20203.
    auto alpha = [&](int x, int y) { return image.rgba[4 * (y * 100 + x) + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(99, 99), 0);
    EXPECT_EQ(alpha(50, 50), 255);
}

TEST(DialogUnits, BaseUnitsRoundTheAverageLetter)
{
    // alphabetWidth covers the 26 capital and 26 small letters, so the average is a 52nd of it:
    // 416 / 52 = 8 and 442 / 52 = 8.5. The height passes through unchanged.
    struct Case {
        int alphabetWidth, height, x, y;
    };
    const Case cases[] = {
        {416, 15, 8, 15},  // 8 px a letter on average
        {468, 15, 9, 15},  // 9
        {442, 16, 9, 16},  // 8.5 rounds up
        {441, 16, 8, 16},  // just below 8.5
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const BaseUnits b = BaseUnitsFrom({c.alphabetWidth, c.height});
        EXPECT_EQ(b.x, c.x) << "alphabet width " << c.alphabetWidth;
        EXPECT_EQ(b.y, c.y) << "alphabet width " << c.alphabetWidth;
    }
}

// 118 * 9 / 4 = 265.5 gives 266, and 10 * 3 / -4 = -7.5 gives -8, away from zero. The product must
// be formed in more than 32 bits, or 0x7FFFFFFF * 2 would overflow before the division. A zero
// divisor yields -1 and does not trap.
TEST(DialogUnits, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, want;
    };
    const Case cases[] = {
        {118, 9, 4, 266}, {7, 9, 4, 16}, {6, 9, 4, 14}, {5, 9, 4, 11}, {-5, 9, 4, -11},
        {5, -9, 4, -11}, {10, 3, -4, -8}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {1, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
}

TEST(DialogUnits, RectanglesMapBothCorners)
{
    const BaseUnits base{9, 15};
    struct Case {
        int x, y, cx, cy;
        platform::PixelRect want;
    };
    const Case cases[] = {
        {0, 0, 118, 112, {0, 0, 266, 210}},  // the main dialog at 9 x 15
        {7, 7, 28, 12, {16, 13, 63, 23}},    // its count box
        {39, 7, 24, 8, {88, 13, 54, 15}},    // the label beside it touches where the units do
    };
    for (const Case& c : cases) {
        const platform::PixelRect r = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, base);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{c.want.x, c.want.y, c.want.width, c.want.height}))
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
    }
}

}  // namespace
}  // namespace tolvern::afx
