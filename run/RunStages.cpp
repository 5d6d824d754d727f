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
    if (input == RunInput::Converted) return RunBlockPipeline(in, out, {&wrap}, options);  // watched while converted
    const bool utf8 = request.mode == InputMode::Utf8;
    ByteOrderMarkStage mark;
    Utf8To932Stage convert;
    text::InputWatchStage watch(report, utf8);
    // In UTF-8 mode the conversion (and the watch) on the reading thread, the engine on
    // this one. The Shift_JIS watch takes next to nothing: all on this thread.
    if (!request.report)
        return utf8 ? RunBlockPipeline(in, out, {&mark, &convert, &wrap}, WithStagesOnReader(options, 2))
                    : RunBlockPipeline(in, out, {&wrap}, options);
    return utf8 ? RunBlockPipeline(in, out, {&watch, &mark, &convert, &wrap}, WithStagesOnReader(options, 3))
                : RunBlockPipeline(in, out, {&watch, &wrap}, options);
}

StreamResult ConvertForRequest(std::FILE* in, std::FILE* out, const RunRequest& request)
{
    if (!request.report) return ConvertUtf8Stream(in, out);
    text::InputWatchStage watch(*request.report, true);
    ByteOrderMarkStage mark;
    Utf8To932Stage convert;
    // The watch looks on the reading thread while this one converts.
    StreamResult result = RunBlockPipeline(in, out, {&watch, &mark, &convert}, {.stagesOnReader = 2});
    if (result.ok() && std::fflush(out) != 0) result = {StreamStatus::WriteError, errno};
    return result;
}

}  // namespace tolvern
