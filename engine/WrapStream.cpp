#include "WrapStream.h"

namespace tolvern {

StreamResult WrapStreamChecked(std::FILE* input, std::FILE* output, const WrapSettings& settings)
{
    WrapStage wrap(settings);
    return RunBlockPipeline(input, output, {&wrap});
}

void WrapStream(std::FILE* input, std::FILE* output, const WrapSettings& settings)
{
    (void)WrapStreamChecked(input, output, settings);
}

}  // namespace tolvern
