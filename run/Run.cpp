#include "run/Run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "engine/WrapStream.h"
#include "platform/AnsiFile.h"
#include "platform/SignalCleanup.h"
#include "run/CountText.h"
#include "run/RunPaths.h"
#include "run/RunStages.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

// How many numbered alternatives to "-temp" a run tries before it gives up.
constexpr int kTempVariants = 1000;

// A file the run created itself: open for writing and reading, deleted when the run
// leaves (or a signal ends the program) unless the run kept it under another name.
class OwnFile {
public:
    OwnFile() = default;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile() { Discard(); }

    // Creates `path` exclusively with `mode` (as the umask allows); false with errno
    // set when it can't.
    bool Create(const std::string& path, mode_t mode)
    {
        Discard();
        SignalsHeld held;  // created and registered with no signal in between
        std::FILE* f = AnsiFileCreate(path, mode);
        if (!f) return false;
        file_.Reset(f);
        path_ = path;
        std::string disk;
        if (AnsiPathOnDisk(path, disk)) onSignal_.Register(disk);
        return true;
    }
    std::FILE* get() const { return file_.get(); }
    const std::string& path() const { return path_; }
    bool Close() { return file_.Close(); }
    // The file now lives on under another name: nothing to delete any more.
    void Kept()
    {
        onSignal_.Release();
        path_.clear();
    }
    void Discard()
    {
        file_.Close();
        if (!path_.empty()) AnsiFileDelete(path_);
        onSignal_.Release();
        path_.clear();
    }

private:
    StreamFile file_;
    std::string path_;
    RemoveOnSignal onSignal_;
};

// A name in `folder` that nobody takes for a result: hidden, with random letters.
std::string ScratchName(const std::string& folder)
{
    static std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + ".tolvern-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name + ".tmp";
}

constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;

// Creates a scratch file in `folder`, trying new names while they are taken.
bool CreateScratch(OwnFile& file, const std::string& folder, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file.Create(ScratchName(folder), mode)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Run {
public:
    Run(const RunRequest& request, RunHost& host) : request_(request), host_(host) {}
    RunOutcome Execute();

private:
    RunOutcome Show(StatusId id, const RunError& why = {}) { return Report(id, StatusText(id), why); }
    RunOutcome Report(StatusId id, const std::string& text, const RunError& why = {})
    {
        return ShowOutcome(host_, id, text, why);
    }
    static RunError SystemError(int error, const std::string& path) { return RunError{error, false, path}; }

    // UTF-8 mode of the default pipeline: the engine reads a 932 copy of the input.
    bool ConvertsFirst() const { return request_.mode == InputMode::Utf8 && !request_.text; }
    bool CheckOutputTarget(RunOutcome& failure);
    bool OpenDroppedFile(RunOutcome& failure);
    bool ConvertToTemp(RunOutcome& failure);
    bool CreateTempFile();
    RunOutcome WrapIntoResult();
    bool GiveResultItsMode();

    const RunRequest& request_;
    RunHost& host_;
    PathParts parts_;  // the dropped path, split once
    RunPaths paths_;
    StreamFile dropped_;
    struct stat droppedInfo_ {};
    OwnFile temp_;    // UTF-8 mode: the input converted to 932
    OwnFile result_;  // the result until it is complete and renamed to outputPath
    bool replacing_ = false;
    struct stat oldOutput_ {};
};

RunOutcome Run::Execute()
{
    parts_ = SplitPath(request_.droppedPath);
    paths_ = MakeRunPaths(parts_);
    if (CountTextPrefix(request_.countText).empty()) return Show(StatusId::EnterCount);

    if (AnsiPathExists(paths_.outputPath) &&
        !host_.ConfirmOverwrite(StatusText(StatusId::OverwriteQuestion)))
        return RunOutcome::Declined;

    // The input is made readable before anything is created, so a run that cannot
    // read its input leaves nothing behind.
    RunOutcome failure{};
    if (!OpenDroppedFile(failure)) return failure;
    if (!CheckOutputTarget(failure)) return failure;

    // The result is private while it is incomplete. A new output gets the input's
    // permission bits as the umask allows; a replaced one its old mode, at the end.
    const mode_t mode = replacing_ ? kPrivate : (droppedInfo_.st_mode & 0777);
    if (!CreateScratch(result_, parts_.drive + parts_.directory, mode))
        return Show(StatusId::OutputOpenFailed, SystemError(errno, paths_.outputPath));

    if (ConvertsFirst() && !ConvertToTemp(failure)) return failure;
    return WrapIntoResult();
}

// What is at outputPath must be replaceable: a file or a link, not a folder and not
// the input itself, and its name must be one the system takes. Found out before any
// work is done.
bool Run::CheckOutputTarget(RunOutcome& failure)
{
    if (!AnsiPathLstat(paths_.outputPath, oldOutput_)) {
        if (errno == ENOENT) return true;
        failure = Show(StatusId::OutputOpenFailed, SystemError(errno, paths_.outputPath));
        return false;
    }
    if (S_ISDIR(oldOutput_.st_mode)) {
        failure = Show(StatusId::OutputOpenFailed, SystemError(EISDIR, paths_.outputPath));
        return false;
    }
    // Through a hard or a symbolic link, the output would be the input itself.
    struct stat target {};
    if (AnsiPathStat(paths_.outputPath, target) && SameFile(target, droppedInfo_)) {
        failure = Show(StatusId::OutputOpenFailed, RunError{0, true, paths_.outputPath});
        return false;
    }
    replacing_ = S_ISREG(oldOutput_.st_mode);
    return true;
}

// Opens the dropped file. In ANSI mode it is the engine's input; in UTF-8 mode the
// pre-pass reads it.
bool Run::OpenDroppedFile(RunOutcome& failure)
{
    dropped_.Reset(AnsiFileOpen(request_.droppedPath, "rb"));
    if (!dropped_) {
        const RunError why = SystemError(errno, request_.droppedPath);
        failure = request_.mode == InputMode::Utf8 ? Show(StatusId::InputOpenFailed, why)
                                                   : Report(StatusId::InputPath, request_.droppedPath, why);
        return false;
    }
    fstat(fileno(dropped_.get()), &droppedInfo_);
    return true;
}

// Creates the temporary file: "-temp" before the extension, or "-temp1", "-temp2"
// and so on while those are taken, or a short scratch name when the name would be
// too long for the file system.
bool Run::CreateTempFile()
{
    const PathParts& parts = parts_;
    for (int variant = 0; variant < kTempVariants; ++variant) {
        const std::string candidate =
            variant == 0 ? paths_.tempPath : InsertBeforeExtension(parts, "-temp" + std::to_string(variant));
        if (temp_.Create(candidate, kPrivate)) return true;
        if (errno == ENAMETOOLONG) return CreateScratch(temp_, parts.drive + parts.directory, kPrivate);
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Runs the UTF-8 pre-pass into the temporary file, which then is the engine's input.
bool Run::ConvertToTemp(RunOutcome& failure)
{
    if (!CreateTempFile()) {
        failure = Show(StatusId::OutputOpenFailed, SystemError(errno, paths_.tempPath));
        return false;
    }
    const StreamResult result = ConvertForRequest(dropped_.get(), temp_.get(), request_);
    dropped_.Close();
    if (result.status == StreamStatus::ReadError) {
        failure = Show(StatusId::ReadError, SystemError(result.systemError, request_.droppedPath));
        return false;
    }
    if (result.status == StreamStatus::WriteError) {
        failure = Show(StatusId::WriteError, SystemError(result.systemError, temp_.path()));
        return false;
    }
    std::rewind(temp_.get());
    paths_.tempPath = temp_.path();
    return true;
}

RunOutcome Run::WrapIntoResult()
{
    std::FILE* input = ConvertsFirst() ? temp_.get() : dropped_.get();
    const WrapSettings settings{ParseCountText(request_.countText), request_.breakAtFullStop,
                                request_.keepLineEnds, request_.countHalfWidth};
    // Written to the disk while it is made, so that the sync at the end is short.
    const StreamResult wrapped = RewrapForRequest(input, result_.get(), request_, settings,
                                                  ConvertsFirst() ? RunInput::Converted : RunInput::AsDropped,
                                                  {.startWriteBack = true});
    if (wrapped.status == StreamStatus::ReadError) {
        const std::string& path = ConvertsFirst() ? temp_.path() : request_.droppedPath;
        return Show(StatusId::ReadError, SystemError(wrapped.systemError, path));
    }
    if (wrapped.status == StreamStatus::WriteError)
        return Show(StatusId::WriteError, SystemError(wrapped.systemError, paths_.outputPath));
    // On disk before it is renamed, so that not even a power cut leaves a torn result.
    if (std::fflush(result_.get()) != 0 || fdatasync(fileno(result_.get())) != 0 || !GiveResultItsMode() ||
        !result_.Close())
        return Show(StatusId::WriteError, SystemError(errno, paths_.outputPath));
    if (!AnsiFileRename(result_.path(), paths_.outputPath))
        return Show(StatusId::OutputOpenFailed, SystemError(errno, paths_.outputPath));
    result_.Kept();
    return Show(StatusId::Finished);
}

// A replaced output keeps its mode, and its owner and group where the process may
// set them. (A new one was created with its mode.)
bool Run::GiveResultItsMode()
{
    if (!replacing_) return true;
    const int fd = fileno(result_.get());
    // Changing the owner may clear set-user-ID bits, so the mode comes after it.
    if (fchown(fd, oldOutput_.st_uid, oldOutput_.st_gid) != 0 && errno != EPERM) return false;
    return fchmod(fd, oldOutput_.st_mode & 07777) == 0;
}

}  // namespace

RunOutcome ShowOutcome(RunHost& host, StatusId id, const std::string& text, const RunError& why)
{
    host.ShowStatus(id, text, why);
    return id == StatusId::Finished ? RunOutcome::Finished : RunOutcome::Failed;
}

RunOutcome ExecuteRun(const RunRequest& request, RunHost& host)
{
    Run run(request, host);
    return run.Execute();
}

}  // namespace tolvern
