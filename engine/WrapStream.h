// Re-wraps a whole stream file with WrapCore.
#pragma once
#include <cstdio>

#include "WrapSettings.h"

namespace tolvern {

enum class WrapStatus { Ok, ReadError, WriteError };

// Reads `input` to its end and writes the re-wrapped text to `output`. Neither
// stream is opened or closed here. Read errors end the input; nothing is reported.
void WrapStream(std::FILE* input, std::FILE* output, const WrapSettings& settings);

// The same pass, telling whether a read or a write failed. It stops at the first
// failure. Buffered output is handed to `output` but not flushed: the caller checks
// the flush and the close.
WrapStatus WrapStreamChecked(std::FILE* input, std::FILE* output, const WrapSettings& settings);

}  // namespace tolvern
