/*
 * Wraps a stream through a one-stage block pipeline; the unchecked form drops the checked one's
 * result.
 */
#include "WrapStream.h"

namespace tolvern {

StreamResult WrapStreamChecked(std::FILE* input, std::FILE* output, const WrapSettings& settings,
                               const PipelineOptions& options)
{
    // The pipeline gets only its address, so it must outlive the run.
    WrapStage wrap(settings);
    return RunBlockPipeline(input, output, {&wrap}, options);
}

void WrapStream(std::FILE* input, std::FILE* output, const WrapSettings& settings)
{
    (void)WrapStreamChecked(input, output, settings);
}

}  // namespace tolvern
