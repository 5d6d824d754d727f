/*
 * Picks the largest 32-bit image of an icon file and turns it into top-down RGBA pixels.
 * ReadIconFile checks the directory and chooses an entry, then ReadImage checks that entry's data
 * against it and converts the rows. The read helpers do no bounds checks, so each length test has
 * to come before the reads it covers.
 */
#include "platform/afx/IconFile.h"

#include <cstdint>

namespace tolvern::afx {
namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

// Little-endian, low byte first: the bytes 34 12 give 0x1234.
std::uint32_t Read16(std::span<const unsigned char> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t Read32(std::span<const unsigned char> b, std::size_t at)
{
    return Read16(b, at) | (Read16(b, at + 2) << 16);
}

struct Entry {
    int width;
    int height;
    std::uint32_t bitCount;
    std::uint32_t size;
    std::uint32_t offset;
};

Entry ReadEntry(std::span<const unsigned char> file, std::size_t at)
{
    // A width or height byte of 0 means 256.
    return Entry{file[at] ? file[at] : 256, file[at + 1] ? file[at + 1] : 256, Read16(file, at + 6),
                 Read32(file, at + 8), Read32(file, at + 12)};
}

// The image data is a bitmap header, then the colour rows bottom up (4 bytes a pixel:
// blue, green, red, alpha), then a 1-bit mask that 32-bit images do not need.
bool ReadImage(std::span<const unsigned char> data, const Entry& entry, platform::IconImage& image,
               std::string& problem)
{
    // A header length other than 40 is refused, which also turns away images stored as PNG.
    if (data.size() < kInfoHeaderSize || Read32(data, 0) != kInfoHeaderSize) {
        problem = "the image is not an uncompressed bitmap";
        return false;
    }
    const auto width = static_cast<std::int32_t>(Read32(data, 4));
    const auto doubledHeight = static_cast<std::int32_t>(Read32(data, 8));
    // An icon's bitmap header counts the colour rows and the mask rows together, so a
    // 32-pixel-high image says 64. Matching the entry also keeps both sides within 1 to 256, which
    // bounds the sizes computed below.
    if (width != entry.width || doubledHeight != 2 * entry.height || Read16(data, 14) != 32 ||
        Read32(data, 16) != 0) {
        problem = "the bitmap header does not match its directory entry";
        return false;
    }
    const std::size_t rowBytes = 4u * static_cast<std::size_t>(width);
    if (data.size() < kInfoHeaderSize + rowBytes * entry.height) {
        problem = "the image is cut short";
        return false;
    }
    image.width = width;
    image.height = entry.height;
    image.rgba.resize(rowBytes * entry.height);
    for (int row = 0; row < entry.height; ++row) {
        // Turns the rows over: with a height of 32, row 0 is read from stored row 31.
        const unsigned char* src = data.data() + kInfoHeaderSize + rowBytes * (entry.height - 1 - row);
        unsigned char* dst = image.rgba.data() + rowBytes * row;
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }
    return true;
}

}  // namespace

bool ReadIconFile(std::span<const unsigned char> file, platform::IconImage& image, std::string& problem)
{
    if (file.size() < kDirectorySize || Read16(file, 0) != 0 || Read16(file, 2) != 1) {
        problem = "not an icon file";
        return false;
    }
    const std::size_t count = Read16(file, 4);
    // Two entries, for example, need 6 + 2 * 16 = 38 bytes.
    if (file.size() < kDirectorySize + count * kEntrySize) {
        problem = "the icon directory is cut short";
        return false;
    }
    const Entry* best = nullptr;
    Entry candidate{};
    Entry chosen{};
    for (std::size_t i = 0; i < count; ++i) {
        candidate = ReadEntry(file, kDirectorySize + i * kEntrySize);
        if (candidate.bitCount != 32) continue;
        // With equal areas the earlier entry stays. `best` points at the copy in `chosen`, because
        // `candidate` is overwritten on the next round.
        if (!best || candidate.width * candidate.height > best->width * best->height) {
            chosen = candidate;
            best = &chosen;
        }
    }
    if (!best) {
        problem = "the icon file holds no 32-bit image";
        return false;
    }
    // The size is compared with what remains after the offset, since adding the two 32-bit values
    // could wrap round. The offset test must come first to keep that subtraction from going below
    // zero.
    if (best->offset > file.size() || best->size > file.size() - best->offset) {
        problem = "the image lies outside the file";
        return false;
    }
    return ReadImage(file.subspan(best->offset, best->size), *best, image, problem);
}

}  // namespace tolvern::afx
