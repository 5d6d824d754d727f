// Re-wraps a whole stream file with WrapCore.
#pragma once
#include <cstdio>

#include "BlockPipeline.h"
#include "WrapCore.h"
#include "WrapSettings.h"

namespace tolvern {

// The engine as a stage of a block pipeline.
class WrapStage final : public BlockStage {
public:
    explicit WrapStage(const WrapSettings& settings) : core_(settings) {}
    std::size_t MaxOutput(std::size_t n) const override { return WrapCore::MaxOutput(n); }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override { return core_.Feed(in, n, out); }
    char* Finish(char* out) override { return core_.Finish(out); }
    std::uint64_t LoneLineEnds() const { return core_.LoneLineEnds(); }

private:
    WrapCore core_;
};

using WrapStatus = StreamStatus;

// Reads `input` to its end and writes the re-wrapped text to `output`. Neither
// stream is opened or closed here. Read errors end the input; nothing is reported.
void WrapStream(std::FILE* input, std::FILE* output, const WrapSettings& settings);

// The same pass, telling whether a read or a write failed, and why. It stops at the
// first failed write. Buffered output is handed to `output` but not flushed: the
// caller checks the flush and the close.
StreamResult WrapStreamChecked(std::FILE* input, std::FILE* output, const WrapSettings& settings,
                               const PipelineOptions& options = {});

}  // namespace tolvern
