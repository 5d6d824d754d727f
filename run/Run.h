// The conversion run: everything a press of 実行 does, independent of any window.
// The dialog and tolvern-cli both drive it through a RunHost.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SignalCleanup.h"
#include "run/StatusTexts.h"
#include "text/TextOptions.h"
#include "text/TextReport.h"

namespace tolvern {

// Why a run failed, beyond its status text, for hosts that say more than the dialog.
struct RunError {
    int systemError = 0;         // errno of the call that failed, 0 when there was none
    bool outputIsInput = false;  // the output would have been written through the input
    std::string path;            // the file concerned (code page 932), empty when none
    std::string folder;          // set when the call that failed created a file in this folder
    std::string notRemoved;      // a file of the run's own it could not remove, empty when none
    int removeError = 0;         // errno of that removal
};

// Why the run asks whether to overwrite the output.
enum class OverwriteCase {
    Existing,           // it was there when the run started
    AppearedDuringRun,  // there was none at the start; one was created while the run worked
    ReplacedDuringRun,  // the file agreed to was replaced by another while the run worked
};

enum class RunOutcome {
    Finished,  // the output was written; the status says 終了
    Declined,  // the overwrite question was answered No; nothing changed
    Failed,    // the status names the failure
};

// What the run needs from whoever started it. All texts are code page 932.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Shows one status text (the dialog's label 1005). `id` tells which of the
    // run's outcomes the text reports, for hosts that word it for themselves; `why`
    // is empty unless the run failed for a reason it can name.
    virtual void ShowStatus(StatusId id, const std::string& text, const RunError& why) = 0;
    // Asks a Yes/No question before an existing output is overwritten; true is Yes.
    virtual bool ConfirmOverwrite(const std::string& question) = 0;
    // Asks again when, at the end, another file stands at the output than the one
    // the answer was about; the dialog asks its one question.
    virtual bool ConfirmOverwriteAgain(const std::string& question, OverwriteCase) { return ConfirmOverwrite(question); }
    // The run has ended: its files are settled and its status, if any, is shown.
    virtual void RunSettled(RunOutcome) {}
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

// Writes the result into a file without a name (or, where the file system has no
// such files, a hidden one) beside the output and gives it the output's name only
// when it is complete and on disk, so an old output stays as it was after any failure
// or interruption, and the input is never written through a link. The folder is
// synced before the run says it is done. Only the file the
// question was about is replaced: one that appeared or was put in its place while
// the run worked brings the question again. The status is shown after the run's
// own files are closed and removed.
RunOutcome ExecuteRun(const RunRequest& request, RunHost& host);

// One run of a group: what it is asked, and who is told.
struct GroupedRun {
    const RunRequest* request;
    RunHost* host;
};

// The most runs one group holds: each keeps its result open (and, without files
// without names, registered for removal on a signal) until the group is named, which
// may be while the next group is prepared.
constexpr std::size_t kMaxGroupRuns = 256;
static_assert(2 * kMaxGroupRuns + 8 <= kRemoveOnSignalSlots);

// How many runs of a group convert at the same time by default: one for each core
// the process may run on, up to eight (on fifteen cores, 2,000 files of 20 KB took
// 0.20 s with eight at once against 0.22 s with four).
unsigned DefaultConverters();

// Runs each as ExecuteRun does, but puts their results on disk together: each run in
// turn asks its question, opens its input and creates its files; then the results
// are written in the order of the runs, those of small inputs in a row up to
// `converters` at the same time (only one with 1); then they are synced (a file
// system that holds several of them at once, as a whole); then each run in turn names
// its result and settles its files; then each folder that received a name is synced
// once; then each run shows its status (RunSettled follows). No result is named
// before it is on disk, and none is said to be done before its name is. A run that
// fails lets go of its files at once, so that each run ends as it would alone.
// Returns the outcomes in order. At most kMaxGroupRuns runs.
std::vector<RunOutcome> ExecuteRunGroup(const std::vector<GroupedRun>& runs,
                                        unsigned converters = DefaultConverters());

// A group as ExecuteRunGroup runs it, in two halves, so that the caller can prepare
// and convert the next group while this one's results go to the disk.
class RunGroup {
public:
    // Prepares and converts the runs, then starts syncing their results on a thread
    // of its own (which leaves the clean-up signals to the others).
    explicit RunGroup(const std::vector<GroupedRun>& runs, unsigned converters = DefaultConverters());
    RunGroup(const RunGroup&) = delete;
    RunGroup& operator=(const RunGroup&) = delete;
    ~RunGroup();
    // Waits until the results are on disk; then each run in turn names its result
    // and settles its files, the folders that received names are synced, and each
    // run shows its status (RunSettled follows). Returns the outcomes in order.
    // Called once.
    std::vector<RunOutcome> Finish();

private:
    struct Runs;
    std::unique_ptr<Runs> runs_;
};

// Shows the status that ends a run and returns the outcome it stands for.
RunOutcome ShowOutcome(RunHost& host, StatusId id, const std::string& text, const RunError& why = {});

}  // namespace tolvern
