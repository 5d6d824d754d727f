// The stages a run or the filter puts between what it reads and its result: the
// engine (after the UTF-8 conversion where the input needs it) or, when the request
// asks for it, the second pipeline; and the watch that gathers the report.
#pragma once
#include <cstdio>

#include "engine/BlockPipeline.h"
#include "engine/WrapSettings.h"
#include "run/Run.h"

namespace tolvern {

// What the stream holds: the dropped bytes as they are, or their conversion to 932
// that the run made beforehand (UTF-8 mode of the default pipeline).
enum class RunInput { AsDropped, Converted };

// Re-wraps `in` into `out` as the request asks, noting the report where the request
// has one. `out` is not flushed.
StreamResult RewrapForRequest(std::FILE* in, std::FILE* out, const RunRequest& request, const WrapSettings& settings,
                              RunInput input,
                              const PipelineOptions& options = {});

// The UTF-8 pre-pass of a run (ConvertUtf8Stream), watched for the report where the
// request has one.
StreamResult ConvertForRequest(std::FILE* in, std::FILE* out, const RunRequest& request);

}  // namespace tolvern
