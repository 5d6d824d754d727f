#include "run/Filter.h"

#include <cerrno>
#include <memory>

#include "engine/WrapCore.h"
#include "platform/Utf8To932.h"
#include "run/CountText.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
// Room for one converted block plus what the converter's Finish may add.
constexpr std::size_t kConvertedCapacity = Utf8To932Converter::MaxOutput(kBlockSize) + 16;
constexpr std::size_t kWrappedCapacity = WrapCore::MaxOutput(kConvertedCapacity) + WrapCore::kMaxFinishOutput;

// Converts (in UTF-8 mode) and wraps block after block.
class FilterPipeline {
public:
    FilterPipeline(const RunRequest& request, const WrapSettings& settings)
        : utf8_(request.mode == InputMode::Utf8),
          core_(settings),
          converted_(std::make_unique_for_overwrite<char[]>(kConvertedCapacity)),
          wrapped_(std::make_unique_for_overwrite<char[]>(kWrappedCapacity))
    {
    }

    // Returns the wrapped bytes of one input block.
    std::size_t Feed(const unsigned char* data, std::size_t n, bool last)
    {
        const unsigned char* text = data;
        std::size_t length = n;
        if (utf8_) {
            char* end = converter_.Feed(data, n, converted_.get());
            if (last) end = converter_.Finish(end);
            text = reinterpret_cast<const unsigned char*>(converted_.get());
            length = static_cast<std::size_t>(end - converted_.get());
        }
        char* end = core_.Feed(text, length, wrapped_.get());
        if (last) end = core_.Finish(end);
        return static_cast<std::size_t>(end - wrapped_.get());
    }
    const char* wrapped() const { return wrapped_.get(); }

private:
    bool utf8_;
    Utf8To932Converter converter_;
    WrapCore core_;
    std::unique_ptr<char[]> converted_;
    std::unique_ptr<char[]> wrapped_;
};

}  // namespace

RunOutcome RunFilter(std::FILE* in, std::FILE* out, const RunRequest& request, RunHost& host)
{
    auto show = [&host](StatusId id) {
        const RunError why{id == StatusId::ReadError || id == StatusId::WriteError ? errno : 0, false};
        return ShowOutcome(host, id, StatusText(id), why);
    };
    if (CountTextPrefix(request.countText).empty()) return show(StatusId::EnterCount);

    const WrapSettings settings{ParseCountText(request.countText), request.breakAtFullStop,
                                request.keepLineEnds, request.countHalfWidth};
    FilterPipeline pipeline(request, settings);
    auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);

    bool first = true;
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, kBlockSize, in);
        const bool last = got < kBlockSize;
        if (last && std::ferror(in)) return show(StatusId::ReadError);

        std::size_t skip = 0;
        if (first && request.mode == InputMode::Utf8 && got >= 3 && IsByteOrderMark(block.get(), 3))
            skip = 3;
        first = false;

        const std::size_t n = pipeline.Feed(block.get() + skip, got - skip, last);
        if (n > 0 && std::fwrite(pipeline.wrapped(), 1, n, out) != n) return show(StatusId::WriteError);
        if (last) break;
    }
    if (std::fflush(out) != 0) return show(StatusId::WriteError);
    return show(StatusId::Finished);
}

}  // namespace tolvern
