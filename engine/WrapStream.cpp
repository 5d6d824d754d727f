#include "WrapStream.h"

#include <memory>

#include "WrapCore.h"

namespace tolvern {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

bool WriteAll(std::FILE* output, const char* data, std::size_t n)
{
    return n == 0 || std::fwrite(data, 1, n, output) == n;
}

}  // namespace

WrapStatus WrapStreamChecked(std::FILE* input, std::FILE* output, const WrapSettings& settings)
{
    WrapCore core(settings);
    auto inBuf = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    auto outBuf = std::make_unique_for_overwrite<char[]>(WrapCore::MaxOutput(kBlockSize));

    bool readError = false;
    for (;;) {
        const std::size_t got = std::fread(inBuf.get(), 1, kBlockSize, input);
        if (got > 0) {
            char* end = core.Feed(inBuf.get(), got, outBuf.get());
            if (!WriteAll(output, outBuf.get(), static_cast<std::size_t>(end - outBuf.get())))
                return WrapStatus::WriteError;
        }
        if (got < kBlockSize) {  // end of input, or a read error that ends it the same way
            readError = std::ferror(input) != 0;
            break;
        }
    }
    char* end = core.Finish(outBuf.get());
    if (!WriteAll(output, outBuf.get(), static_cast<std::size_t>(end - outBuf.get())))
        return WrapStatus::WriteError;
    return readError ? WrapStatus::ReadError : WrapStatus::Ok;
}

void WrapStream(std::FILE* input, std::FILE* output, const WrapSettings& settings)
{
    (void)WrapStreamChecked(input, output, settings);
}

}  // namespace tolvern
