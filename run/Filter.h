// The run as a filter: standard input to standard output, no files created.
#pragma once
#include <cstdio>

#include "engine/WrapSettings.h"
#include "run/Run.h"

namespace tolvern {

// Re-wraps `in` into `out` with the request's settings (its path is not used).
// A UTF-8 input is converted as it streams through, its byte-order mark dropped.
// Reports the outcome through the host like a run does; `out` is flushed, not closed.
// With `request.text` set, the text goes through the second pipeline instead.
// With `request.text` set, the text goes through the second pipeline instead. With
// `request.report` set, what was written as "?" and what input looked wrong is noted.
RunOutcome RunFilter(std::FILE* in, std::FILE* out, const RunRequest& request, RunHost& host);

}  // namespace tolvern
