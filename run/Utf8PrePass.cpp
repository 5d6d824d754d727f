#include "run/Utf8PrePass.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/AnsiFile.h"
#include "platform/Codepage.h"
#include "platform/Utf8To932.h"

namespace tolvern {
namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

bool WriteAll(std::FILE* out, const char* data, std::size_t n)
{
    return n == 0 || std::fwrite(data, 1, n, out) == n;
}

// Reads up to three bytes, stopping after a line feed.
std::size_t ReadProbe(std::FILE* in, unsigned char (&probe)[3])
{
    std::size_t got = 0;
    while (got < 3) {
        const int c = std::getc(in);
        if (c == EOF)
            break;
        probe[got++] = static_cast<unsigned char>(c);
        if (c == '\n')
            break;
    }
    return got;
}

}  // namespace

bool IsByteOrderMark(const unsigned char* start, std::size_t length)
{
    return length == sizeof kByteOrderMark && std::memcmp(start, kByteOrderMark, length) == 0;
}

std::string Utf8ToAnsi(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() >= (std::size_t{1} << 30))
        throw std::length_error("Utf8ToAnsi: text too long");
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::vector<char16_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wideLength);

    const int ansiLength =
        WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wideLength, ansi.data(), ansiLength, nullptr,
                        nullptr);
    return ansi;
}

PrePassResult ConvertUtf8Stream(std::FILE* in, std::FILE* out)
{
    Utf8To932Converter converter;
    auto block = std::make_unique_for_overwrite<unsigned char[]>(kPrePassBlockSize);
    auto converted = std::make_unique_for_overwrite<char[]>(
        Utf8To932Converter::MaxOutput(kPrePassBlockSize));

    unsigned char probe[3];
    const std::size_t probed = ReadProbe(in, probe);
    if (std::ferror(in))
        return PrePassResult::ReadError;
    // Anything but a whole mark is text: feeding it now gives what reading it again would.
    const bool mark = IsByteOrderMark(probe, probed);
    char* end = converter.Feed(probe, mark ? 0 : probed, converted.get());
    if (!WriteAll(out, converted.get(), static_cast<std::size_t>(end - converted.get())))
        return PrePassResult::WriteError;

    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, kPrePassBlockSize, in);
        end = converter.Feed(block.get(), got, converted.get());
        if (got < kPrePassBlockSize) {
            if (std::ferror(in))
                return PrePassResult::ReadError;
            end = converter.Finish(end);
        }
        if (!WriteAll(out, converted.get(), static_cast<std::size_t>(end - converted.get())))
            return PrePassResult::WriteError;
        if (got < kPrePassBlockSize)
            break;
    }
    return std::fflush(out) == 0 ? PrePassResult::Ok : PrePassResult::WriteError;
}

PrePassResult ConvertUtf8FileToAnsi(const std::string& droppedPath, const std::string& tempPath)
{
    std::FILE* in = AnsiFileOpen(droppedPath, "rb");
    if (in == nullptr)
        return PrePassResult::InputOpenFailed;
    std::FILE* out = AnsiFileCreate(tempPath, S_IRUSR | S_IWUSR);
    if (out == nullptr) {
        const int openError = errno;
        std::fclose(in);
        errno = openError;
        return PrePassResult::TempOpenFailed;
    }
    PrePassResult result = ConvertUtf8Stream(in, out);
    std::fclose(in);
    if (std::fclose(out) != 0 && result == PrePassResult::Ok)
        result = PrePassResult::WriteError;
    return result;
}

}  // namespace tolvern
