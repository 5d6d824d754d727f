#include "run/Run.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/WrapStream.h"
#include "platform/AnsiFile.h"
#include "run/CountText.h"
#include "run/RunPaths.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

// How many numbered alternatives to "-temp" a run tries before it gives up.
constexpr int kTempVariants = 1000;

// Closes a stream file when the run leaves, whichever way it leaves.
class OpenFile {
public:
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { Close(); }

    void Reset(std::FILE* f)
    {
        Close();
        file_ = f;
    }
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // True when everything written reached the file.
    bool Close()
    {
        if (!file_) return true;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_ = nullptr;
};

// Deletes the run's temporary file when the run leaves, if the run created one.
class TempFile {
public:
    ~TempFile()
    {
        if (!path_.empty()) AnsiFileDelete(path_);
    }
    void Own(const std::string& path) { path_ = path; }

private:
    std::string path_;
};

class Run {
public:
    Run(const RunRequest& request, RunHost& host) : request_(request), host_(host) {}
    RunOutcome Execute();

private:
    RunOutcome Show(StatusId id) { return Report(id, StatusText(id)); }
    RunOutcome Report(StatusId id, const std::string& text) { return ShowOutcome(host_, id, text); }
    bool OpenEngineInput(RunOutcome& failure);
    bool ConvertToTemp(RunOutcome& failure);
    RunOutcome WrapIntoOutput();

    const RunRequest& request_;
    RunHost& host_;
    RunPaths paths_;
    TempFile temp_;
    OpenFile input_;
    OpenFile output_;
};

RunOutcome Run::Execute()
{
    paths_ = MakeRunPaths(request_.droppedPath);
    if (CountTextPrefix(request_.countText).empty()) return Show(StatusId::EnterCount);

    if (AnsiPathExists(paths_.outputPath) &&
        !host_.ConfirmOverwrite(StatusText(StatusId::OverwriteQuestion)))
        return RunOutcome::Declined;

    // The input is made readable before the output is created or truncated, so a
    // run that cannot read its input leaves no empty "-J" file behind.
    RunOutcome failure{};
    if (!OpenEngineInput(failure)) return failure;

    output_.Reset(AnsiFileOpen(paths_.outputPath, "wb"));
    if (!output_) return Show(StatusId::OutputOpenFailed);
    return WrapIntoOutput();
}

// Opens what the engine reads: the dropped file itself in ANSI mode, its
// conversion into a temporary file in UTF-8 mode.
bool Run::OpenEngineInput(RunOutcome& failure)
{
    std::string path = request_.droppedPath;
    if (request_.mode == InputMode::Utf8) {
        if (!ConvertToTemp(failure)) return false;
        path = paths_.tempPath;
    }
    input_.Reset(AnsiFileOpen(path, "rb"));
    if (!input_) {
        failure = Report(StatusId::InputPath, path);
        return false;
    }
    return true;
}

// Runs the UTF-8 pre-pass into a temporary file that the run creates itself: when
// the "-temp" name is taken, "-temp1", "-temp2" and so on are tried in turn.
bool Run::ConvertToTemp(RunOutcome& failure)
{
    const PathParts parts = SplitPath(request_.droppedPath);
    for (int variant = 0; variant < kTempVariants; ++variant) {
        const std::string candidate =
            variant == 0 ? paths_.tempPath : InsertBeforeExtension(parts, "-temp" + std::to_string(variant));
        if (AnsiPathExists(candidate)) continue;

        const PrePassResult result = ConvertUtf8FileToAnsi(request_.droppedPath, candidate);
        if (result == PrePassResult::TempOpenFailed && errno == EEXIST) continue;  // taken meanwhile
        if (result != PrePassResult::TempOpenFailed && result != PrePassResult::InputOpenFailed)
            temp_.Own(candidate);

        switch (result) {
        case PrePassResult::Ok:
            paths_.tempPath = candidate;
            return true;
        case PrePassResult::InputOpenFailed: failure = Show(StatusId::InputOpenFailed); return false;
        case PrePassResult::TempOpenFailed: failure = Show(StatusId::OutputOpenFailed); return false;
        case PrePassResult::ReadError: failure = Show(StatusId::ReadError); return false;
        case PrePassResult::WriteError: failure = Show(StatusId::WriteError); return false;
        }
    }
    failure = Show(StatusId::OutputOpenFailed);
    return false;
}

RunOutcome Run::WrapIntoOutput()
{
    const WrapSettings settings{ParseCountText(request_.countText), request_.breakAtFullStop,
                                request_.keepLineEnds, request_.countHalfWidth};
    const WrapStatus status = WrapStreamChecked(input_.get(), output_.get(), settings);
    const bool closed = output_.Close();
    input_.Close();

    if (status == WrapStatus::Ok && closed) return Show(StatusId::Finished);

    // An incomplete output is not left behind looking like a result.
    AnsiFileDelete(paths_.outputPath);
    return Show(status == WrapStatus::ReadError ? StatusId::ReadError : StatusId::WriteError);
}

}  // namespace

RunOutcome ShowOutcome(RunHost& host, StatusId id, const std::string& text)
{
    host.ShowStatus(id, text);
    return id == StatusId::Finished ? RunOutcome::Finished : RunOutcome::Failed;
}

RunOutcome ExecuteRun(const RunRequest& request, RunHost& host)
{
    Run run(request, host);
    return run.Execute();
}

}  // namespace tolvern
