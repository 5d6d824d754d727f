#include "run/RunStages.h"

#include <cerrno>

#include "engine/WrapStream.h"
#include "run/Utf8PrePass.h"
#include "text/TextPipeline.h"
#include "text/TextReport.h"

namespace tolvern {
namespace {

text::TextSettings TextSettingsFor(const RunRequest& request, const WrapSettings& wrap)
{
    return {wrap, request.mode == InputMode::Ansi ? text::InputEncoding::Cp932 : text::InputEncoding::Utf8,
            *request.text};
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
        PipelineOptions split = options;
        split.stagesOnReader = 1;
        return RunBlockPipeline(in, out, {&pipeline.Decoding(), &pipeline.Breaking()}, split);
    }

    WrapStage wrap(settings);
    if (input == RunInput::Converted) return RunBlockPipeline(in, out, {&wrap}, options);  // watched while converted
    const bool utf8 = request.mode == InputMode::Utf8;
    ByteOrderMarkStage mark;
    Utf8To932Stage convert;
    text::InputWatchStage watch(report, utf8);
    if (!request.report) {
        PipelineOptions split = options;
        split.stagesOnReader = 2;  // the conversion on the reading thread, the engine on this one
        return utf8 ? RunBlockPipeline(in, out, {&mark, &convert, &wrap}, split) : RunBlockPipeline(in, out, {&wrap}, options);
    }
    if (!utf8) return RunBlockPipeline(in, out, {&watch, &wrap}, options);  // the watch takes next to nothing here
    // The watch and the conversion on the reading thread, the engine on this one.
    PipelineOptions split = options;
    split.stagesOnReader = 3;
    return RunBlockPipeline(in, out, {&watch, &mark, &convert, &wrap}, split);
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
