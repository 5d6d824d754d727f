// The stages a run or the filter puts between what it reads and its result: the
// engine (after the UTF-8 conversion where the input needs it) or, when the request
// asks for it, the second pipeline; and the watch that gathers the report.
#pragma once
#include <cstdio>

#include "engine/BlockPipeline.h"
#include "engine/WrapSettings.h"
#include "run/Run.h"

namespace tolvern {

// A file that also gets the UTF-8 input's conversion to 932, as the engine reads it
// (the run's -temp copy), and how writing it went.
struct ConvertedCopy {
    std::FILE* file;
    int writeError = 0;  // errno of the first write that failed; nothing more is written
};

// Re-wraps `in` into `out` as the request asks, noting the report where the request
// has one. With `copy`, in UTF-8 mode of the default pipeline, the conversion is
// written to the copy as it is made; the copy is flushed, `out` is not.
StreamResult RewrapForRequest(std::FILE* in, std::FILE* out, const RunRequest& request, const WrapSettings& settings,
                              const PipelineOptions& options = {}, ConvertedCopy* copy = nullptr);

}  // namespace tolvern
