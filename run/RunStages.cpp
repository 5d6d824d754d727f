#include "run/RunStages.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/StreamSystem.h"
#include "engine/WrapStream.h"
#include "platform/AnsiFile.h"
#include "run/Utf8PrePass.h"
#include "text/InputWatch.h"
#include "text/TextPipeline.h"
#include "text/TextReport.h"

namespace tolvern {
namespace {

text::TextSettings TextSettingsFor(const RunRequest& request, const WrapSettings& wrap)
{
    const text::InputEncoding byMode =
        request.mode == InputMode::Ansi ? text::InputEncoding::Cp932 : text::InputEncoding::Utf8;
    // An encoding set in the text settings wins over the mode. The caller has already checked that
    // request.text is set.
    return {wrap, request.text->input.value_or(byMode), *request.text};
}

// The options with the first `count` stages on the reading thread.
PipelineOptions WithStagesOnReader(PipelineOptions options, std::size_t count)
{
    options.stagesOnReader = count;
    return options;
}

// Two threads read and convert UTF-8 to 932 in turn: the conversion alone runs at
// half the pace of the engine.
PipelineOptions WithConversionShared(PipelineOptions options)
{
    options.splitThreads = 2;
    return options;
}

// Writes the bytes that pass it into the copy and hands them on as they are: in
// turn, or where the pass shares out the conversion, from the threads that convert,
// each block at its place.
class CopyStage final : public BlockStage {
public:
    explicit CopyStage(ConvertedCopy& copy) : copy_(copy), start_(ftello(copy.file)) {}
    CopyStage(const CopyStage&) = delete;
    CopyStage& operator=(const CopyStage&) = delete;
    ~CopyStage() { Settle(); }

    std::size_t MaxOutput(std::size_t n) const override { return n; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override
    {
        Watch(in, n);
        std::memcpy(out, in, n);
        return out + n;
    }
    char* Finish(char* out) override
    {
        if (error_ == 0 && std::fflush(copy_.file) != 0) Failed(errno);
        Settle();
        return out;
    }
    bool PassesThrough() const override { return true; }
    void Watch(const unsigned char* in, std::size_t n) override
    {
        if (error_ == 0 && !stream_system::WriteAll(copy_.file, in, n)) Failed(errno);
    }
    bool WatchesByPlace() const override { return true; }
    void WatchAt(const unsigned char* in, std::size_t n, std::uint64_t place) override
    {
        for (std::size_t done = 0; done < n && error_ == 0;) {
            const long long wrote =
                AnsiFileWriteAt(copy_.file, in + done, n - done, start_ + static_cast<off_t>(place + done));
            if (wrote <= 0) return Failed(wrote < 0 ? errno : EIO);
            done += static_cast<std::size_t>(wrote);
        }
    }

private:
    // The first error wins; writing stops there.
    void Failed(int error)
    {
        int none = 0;
        error_.compare_exchange_strong(none, error);
    }
    void Settle()
    {
        if (copy_.writeError == 0) copy_.writeError = error_;
    }

    ConvertedCopy& copy_;
    const off_t start_;  // where the copy's first byte goes
    std::atomic<int> error_{0};
};

}  // namespace

StreamResult RewrapForRequest(std::FILE* in, std::FILE* out, const RunRequest& request, const WrapSettings& settings,
                              const PipelineOptions& options, ConvertedCopy* copy)
{
    text::TextReport unused;
    text::TextReport& report = request.report ? *request.report : unused;
    if (request.text) {
        // Decoding on the reading thread, the rest on this one; where lines end at
        // phrases, their starts marked there as well, when the pass starts threads.
        text::TextSettings textSettings = TextSettingsFor(request, settings);
        if (!SmallFile(in, options.threadsFrom)) textSettings.phraseMarkParts = text::PhraseMarker::PartsWorthMarking();
        text::TextPipeline pipeline(textSettings, report);
        return RunBlockPipeline(in, out, {&pipeline.Decoding(), &pipeline.Breaking()}, WithStagesOnReader(options, 1));
    }

    WrapStage wrap(settings);
    StreamResult result;
    if (request.mode == InputMode::Ansi) {
        report.readAs = text::InputEncoding::Cp932;
        text::InputWatchStage watch(report);
        result = RunBlockPipeline(in, out, {&watch, &wrap}, options);
    } else {
        // The watch, the conversion and the copy on the reading threads, the engine on
        // this one.
        text::InputWatchStage watch(report);
        ByteOrderMarkStage mark;
        text::ConversionLosses losses(report);
        Utf8To932Stage convert(request.report ? &losses : nullptr);
        const PipelineOptions onReader = WithConversionShared(WithStagesOnReader(options, 3));
        if (copy) {
            CopyStage keep(*copy);
            result = RunBlockPipeline(in, out, {&watch, &mark, &convert, &keep, &wrap}, onReader);
        } else {
            result = RunBlockPipeline(in, out, {&watch, &mark, &convert, &wrap}, onReader);
        }
    }
    report.loneLineEnds += wrap.LoneLineEnds();
    return result;
}

}  // namespace tolvern
