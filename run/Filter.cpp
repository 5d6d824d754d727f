#include "run/Filter.h"

#include <memory>
#include <optional>

#include "engine/WrapCore.h"
#include "platform/Utf8To932.h"
#include "run/CountText.h"
#include "run/Utf8PrePass.h"
#include "text/TextPipeline.h"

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

// Watches the engine's input for the report: the signs of UTF-16 in any mode, and
// in UTF-8 mode what the conversion writes as "?".
class InputWatch {
public:
    InputWatch(const RunRequest& request) : report_(request.report)
    {
        if (report_ && request.mode == InputMode::Utf8) scanner_.emplace(*report_);
    }
    void Feed(const unsigned char* data, std::size_t n)
    {
        if (!report_) return;
        sniffer_.Feed(data, n);
        if (scanner_) scanner_->Feed(data, n);
    }
    void Finish()
    {
        if (!report_) return;
        if (scanner_) scanner_->Finish();
        report_->utf16 = sniffer_.Verdict();
    }

private:
    text::TextReport* report_;
    text::Utf16Sniffer sniffer_;
    std::optional<text::Utf8LossScanner> scanner_;
};

class FileSink : public text::ByteSink {
public:
    explicit FileSink(std::FILE* out) : out_(out) {}
    void Write(const char* data, std::size_t n) override
    {
        if (!failed_ && std::fwrite(data, 1, n, out_) != n) failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    std::FILE* out_;
    bool failed_ = false;
};

text::TextSettings MakeTextSettings(const RunRequest& request, const WrapSettings& wrap)
{
    return {wrap, request.mode == InputMode::Ansi ? text::InputEncoding::Cp932 : text::InputEncoding::Utf8,
            *request.text};
}

}  // namespace

RunOutcome RunTextFilter(std::FILE* in, std::FILE* out, const RunRequest& request, const WrapSettings& settings,
                         RunHost& host)
{
    auto show = [&host](StatusId id) { return ShowOutcome(host, id, StatusText(id)); };
    text::TextReport scratch;
    text::TextPipeline pipeline(MakeTextSettings(request, settings), request.report ? *request.report : scratch);
    FileSink sink(out);
    auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, kBlockSize, in);
        if (got < kBlockSize && std::ferror(in)) return show(StatusId::ReadError);
        pipeline.Feed(block.get(), got, sink);
        if (sink.failed()) return show(StatusId::WriteError);
        if (got < kBlockSize) break;
    }
    pipeline.Finish(sink);
    if (sink.failed() || std::fflush(out) != 0) return show(StatusId::WriteError);
    return show(StatusId::Finished);
}

RunOutcome RunFilter(std::FILE* in, std::FILE* out, const RunRequest& request, RunHost& host)
{
    auto show = [&host](StatusId id) { return ShowOutcome(host, id, StatusText(id)); };
    if (CountTextPrefix(request.countText).empty()) return show(StatusId::EnterCount);

    const WrapSettings settings{ParseCountText(request.countText), request.breakAtFullStop,
                                request.keepLineEnds, request.countHalfWidth};
    if (request.text) return RunTextFilter(in, out, request, settings, host);

    FilterPipeline pipeline(request, settings);
    InputWatch watch(request);
    auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);

    bool first = true;
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, kBlockSize, in);
        const bool last = got < kBlockSize;
        if (last && std::ferror(in)) return show(StatusId::ReadError);
        watch.Feed(block.get(), got);
        if (last) watch.Finish();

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
