#include "run/RunStages.h"

#include <cerrno>

#include "engine/WrapStream.h"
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

}  // namespace

StreamResult RewrapForRequest(std::FILE* in, std::FILE* out, const RunRequest& request, const WrapSettings& settings,
                              RunInput input, const PipelineOptions& options)
{
    text::TextReport unused;
    text::TextReport& report = request.report ? *request.report : unused;
    if (request.text) {
        // Decoding on the reading thread, the rest on this one.
        text::TextPipeline pipeline(TextSettingsFor(request, settings), report);
        return RunBlockPipeline(in, out, {&pipeline.Decoding(), &pipeline.Breaking()}, WithStagesOnReader(options, 1));
    }

    WrapStage wrap(settings);
    StreamResult result;
    if (input == RunInput::Converted) {
        result = RunBlockPipeline(in, out, {&wrap}, options);  // the report was gathered while converting
    } else if (request.mode == InputMode::Ansi) {
        text::InputWatchStage watch(report);
        result = RunBlockPipeline(in, out, {&watch, &wrap}, options);
    } else {
        // The watch and the conversion on the reading threads, the engine on this one.
        text::InputWatchStage watch(report);
        ByteOrderMarkStage mark;
        text::ConversionLosses losses(report);
        Utf8To932Stage convert(request.report ? &losses : nullptr);
        result = RunBlockPipeline(in, out, {&watch, &mark, &convert, &wrap},
                                  WithConversionShared(WithStagesOnReader(options, 3)));
    }
    report.loneLineEnds += wrap.LoneLineEnds();
    return result;
}

StreamResult ConvertForRequest(std::FILE* in, std::FILE* out, const RunRequest& request)
{
    if (!request.report) return ConvertUtf8Stream(in, out);
    text::InputWatchStage watch(*request.report);
    ByteOrderMarkStage mark;
    text::ConversionLosses losses(*request.report);
    Utf8To932Stage convert(&losses);
    StreamResult result = RunBlockPipeline(in, out, {&watch, &mark, &convert});
    if (result.ok() && std::fflush(out) != 0) result = {StreamStatus::WriteError, errno};
    return result;
}

}  // namespace tolvern
