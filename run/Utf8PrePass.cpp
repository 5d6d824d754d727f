#include "run/Utf8PrePass.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/AnsiFile.h"
#include "codepage/Codepage.h"
#include "codepage/Utf8To932.h"

namespace tolvern {
namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// One block's conversion, apart from the text around it: what it lost, with places
// counted from the block's start, and where the block ended.
class Utf8To932BlockWork final : public SplitStage::BlockWork {
public:
    explicit Utf8To932BlockWork(const Utf8To932Losses* losses)
        : counts_(losses != nullptr), lost_(losses ? losses->PlacesNeeded() : 0)
    {
    }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override
    {
        lost_.Clear();
        Utf8To932Converter converter(counts_ ? &lost_ : nullptr);
        out = converter.Flush(converter.Feed(in, n, out));
        end_ = converter.Where();
        return out;
    }
    const Utf8To932BlockLosses& Lost() const { return lost_; }
    const Utf8To932Converter::Place& End() const { return end_; }

private:
    bool counts_;
    Utf8To932BlockLosses lost_;
    Utf8To932Converter::Place end_;
};

}  // namespace

std::unique_ptr<SplitStage::BlockWork> Utf8To932Stage::NewBlockWork()
{
    return std::make_unique<Utf8To932BlockWork>(losses_);
}

void Utf8To932Stage::TakeIn(const BlockWork& work)
{
    if (!losses_) return;
    const auto& done = static_cast<const Utf8To932BlockWork&>(work);
    done.Lost().Tell(*losses_, next_);
    next_ = done.End().From(next_);
}

std::string Utf8ToAnsi(std::string_view text)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text never reaches it.
    if (text.empty())
        return {};
    if (text.size() >= (std::size_t{1} << 30))
        throw std::length_error("Utf8ToAnsi: text too long");
    const int length = static_cast<int>(text.size());
    // Called without a buffer, it only measures. The length is explicit, so no terminator is
    // counted and both buffers fit exactly.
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

char* ByteOrderMarkStage::Feed(const unsigned char* in, std::size_t n, char* out)
{
    while (!decided_ && n > 0) {
        // Stored before it is compared, so a mismatch writes this byte along with those held: for
        // EF BB 41 nothing comes out until 41 arrives, then all three bytes do.
        probe_[probed_++] = *in++;
        --n;
        if (probe_[probed_ - 1] != kByteOrderMark[probed_ - 1]) {
            out = Finish(out);  // not the mark: the probed bytes are text
        } else if (probed_ == sizeof kByteOrderMark) {
            decided_ = true;  // the mark: dropped
        }
    }
    if (n > 0) std::memcpy(out, in, n);
    return out + n;
}

char* ByteOrderMarkStage::Finish(char* out)
{
    // Writes what is held when the text ends inside a possible mark, such as a lone EF BB. Once
    // decided, a further call adds nothing.
    if (!decided_) {
        std::memcpy(out, probe_, probed_);
        out += probed_;
        decided_ = true;
    }
    return out;
}

StreamResult ConvertUtf8Stream(std::FILE* in, std::FILE* out)
{
    ByteOrderMarkStage mark;
    Utf8To932Stage convert;
    StreamResult result = RunBlockPipeline(in, out, {&mark, &convert});
    // Buffered bytes may fail to reach the disk only now, so success is not reported before the
    // flush. An earlier error is kept.
    if (result.ok() && std::fflush(out) != 0) result = {StreamStatus::WriteError, errno};
    return result;
}

PrePassOutcome ConvertUtf8FileToAnsi(const std::string& droppedPath, const std::string& tempPath)
{
    StreamFile in(AnsiFileOpen(droppedPath, "rb"));
    if (!in)
        return {PrePassResult::InputOpenFailed, errno};
    StreamFile out(AnsiFileCreate(tempPath, S_IRUSR | S_IWUSR));
    if (!out)
        return {PrePassResult::TempOpenFailed, errno};
    const StreamResult stream = ConvertUtf8Stream(in.get(), out.get());
    PrePassOutcome outcome;
    if (stream.status == StreamStatus::ReadError) outcome = {PrePassResult::ReadError, stream.systemError};
    if (stream.status == StreamStatus::WriteError) outcome = {PrePassResult::WriteError, stream.systemError};
    // Close runs whatever the outcome so far, but its failure counts only when nothing failed
    // before it, so the first cause is the one reported.
    if (!out.Close() && outcome.result == PrePassResult::Ok) outcome = {PrePassResult::WriteError, errno};
    return outcome;
}

}  // namespace tolvern
