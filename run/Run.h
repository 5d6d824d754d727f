// The conversion run: everything a press of 実行 does, independent of any window.
// The dialog and tolvern-cli both drive it through a RunHost.
#pragma once
#include <optional>
#include <string>

#include "run/StatusTexts.h"
#include "text/TextPipeline.h"
#include "text/TextReport.h"

namespace tolvern {

// What the run needs from whoever started it. All texts are code page 932.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Shows one status text (the dialog's label 1005). `id` tells which of the
    // run's outcomes the text reports, for hosts that word it for themselves.
    virtual void ShowStatus(StatusId id, const std::string& text) = 0;
    // Asks a Yes/No question before an existing output is overwritten; true is Yes.
    virtual bool ConfirmOverwrite(const std::string& question) = 0;
};

enum class InputMode { Utf8, Ansi };

// The run's inputs, as read from the dialog's controls. Texts are code page 932.
struct RunRequest {
    std::string droppedPath;  // the latest dropped path, empty when none was dropped
    std::string countText;    // the count box's text (the run reads its first 23 bytes)
    InputMode mode = InputMode::Utf8;
    bool breakAtFullStop = false;
    bool keepLineEnds = false;
    bool countHalfWidth = false;
    // Set: the text goes through the second pipeline (whole characters, any line
    // end, UTF-8 output) instead of the engine.
    std::optional<text::TextOptions> text;
    // When set, the run notes here what it wrote as "?" and what input looked wrong.
    text::TextReport* report = nullptr;
};

enum class RunOutcome {
    Finished,  // the output was written; the status says 終了
    Declined,  // the overwrite question was answered No; nothing changed
    Failed,    // the status names the failure
};

RunOutcome ExecuteRun(const RunRequest& request, RunHost& host);

// Shows the status that ends a run and returns the outcome it stands for.
RunOutcome ShowOutcome(RunHost& host, StatusId id, const std::string& text);

}  // namespace tolvern
