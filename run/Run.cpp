#include "run/Run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/WrapStream.h"
#include "platform/AnsiFile.h"
#include "platform/SignalCleanup.h"
#include "run/CountText.h"
#include "run/RunPaths.h"
#include "run/RunStages.h"
#include "run/ScratchFiles.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

// How many numbered alternatives to "-temp" a run tries before it gives up.
constexpr int kTempVariants = 1000;

// A file the run created itself: open for writing and reading. Without a name it
// vanishes when closed; with one it is deleted when the run leaves (or a signal ends
// the program) unless the run gave it away under another name.
class OwnFile {
public:
    OwnFile() = default;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile() { Discard(); }

    // Creates `path` exclusively with `mode` (as the umask allows); false with errno
    // set when it can't.
    bool Create(const std::string& path, FileMode mode)
    {
        Discard();
        SignalsHeld held;  // created and registered with no signal in between
        std::FILE* f = AnsiFileCreate(path, mode);
        if (!f) return false;
        file_.Reset(f);
        Named(path);
        hadName_ = true;
        return true;
    }
    // Creates a file without a name in `folder`; false with errno set when the file
    // system has no such files.
    bool CreateUnnamed(const std::string& folder, FileMode mode)
    {
        Discard();
        file_.Reset(AnsiUnnamedFileCreate(folder, mode));
        return static_cast<bool>(file_);
    }
    // Takes the name away at once, keeping the open file; 0, or the errno of the
    // failed unlink (the file then keeps its name until the run leaves).
    int Unname()
    {
        SignalsHeld held;
        if (!AnsiFileDelete(path_) && errno != ENOENT) return errno;
        onSignal_.Release();
        path_.clear();
        return 0;
    }
    // Gives the complete file the name `to`: replacing what is there, or only where
    // nothing is (EEXIST otherwise). False with errno set when it failed.
    bool Publish(const std::string& to, bool replace, const std::string& folder);

    std::FILE* get() const { return file_.get(); }
    const std::string& path() const { return path_; }
    // A name was given to the file or taken from it, in its folder.
    bool HadName() const { return hadName_; }
    bool Close() { return file_.Close(); }
    // Closes the file and removes its name; false (errno set) when the name stays.
    bool Discard()
    {
        file_.Close();
        const bool removed = path_.empty() || AnsiFileDelete(path_) || errno == ENOENT;
        const int error = errno;
        onSignal_.Release();
        path_.clear();
        errno = error;
        return removed;
    }
    // After Publish linked the file to its new name: the old name, when it could not
    // be removed, and the errno of that removal (0 when it went).
    std::string leftName;
    int leftError = 0;

private:
    void Named(const std::string& path)
    {
        path_ = path;
        std::string disk;
        if (AnsiPathOnDisk(path, disk)) onSignal_.Register(disk);
    }
    // The name is handed over: nothing to delete any more.
    void Kept()
    {
        onSignal_.Release();
        path_.clear();
    }

    StreamFile file_;
    std::string path_;
    RemoveOnSignal onSignal_;
    bool hadName_ = false;
};

constexpr FileMode kPrivate = S_IRUSR | S_IWUSR;

// Creates a scratch file in `folder`, trying new names while they are taken.
bool CreateScratch(OwnFile& file, const std::string& folder, FileMode mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file.Create(ScratchName(folder), mode)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool OwnFile::Publish(const std::string& to, bool replace, const std::string& folder)
{
    if (path_.empty()) {
        // Without a name: linked where nothing is, or under a hidden name first and
        // renamed over what is there.
        hadName_ = true;
        if (!replace) return AnsiFileNameUnnamed(file_.get(), to);
        for (int attempt = 0;; ++attempt) {
            SignalsHeld held;
            const std::string hidden = ScratchName(folder);
            if (AnsiFileNameUnnamed(file_.get(), hidden)) {
                Named(hidden);
                break;
            }
            if (errno != EEXIST || attempt == 100) return false;
        }
    }
    if (replace ? AnsiFileRename(path_, to) : AnsiFileRenameNoReplace(path_, to, leftError)) {
        if (leftError != 0) leftName = path_;
        Kept();
        return true;
    }
    return false;
}

bool SameFile(const FileStatus& a, const FileStatus& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How often the run looks again when the output changes under it while it names the
// result.
constexpr int kNamingRounds = 5;

class Run {
public:
    Run(const RunRequest& request, RunHost& host) : request_(request), host_(host) {}
    // Everything before the conversion: the question asked, the input opened, the
    // result's file (and in UTF-8 mode the copy's) created; nothing when the run may
    // convert, otherwise how it ended.
    std::optional<RunOutcome> Prepare();
    // The conversion into a complete result that is not yet on disk; nothing when the
    // run got there, otherwise how it ended. It touches no host and no file but the
    // run's own, so the runs of a group may convert at the same time.
    std::optional<RunOutcome> Convert();
    // The input is small enough for the pipeline to run it on one thread.
    bool Small() const { return SmallFile(droppedInfo_); }
    // Puts the written result on disk; nothing when it is there, otherwise how the run
    // ended.
    std::optional<RunOutcome> Sync();
    // Syncs the whole file system the result is on; false when that failed.
    bool SyncFileSystem() const { return AnsiFileSystemSync(result_.get()); }
    auto ResultDevice() const
    {
        FileStatus info{};
        AnsiFileStatus(result_.get(), info);
        return info.st_dev;
    }
    RunOutcome NameResult();
    // Closes every file and removes the run's own.
    void ReleaseFiles();
    // The folder whose names the run changed, which must go to the disk before the
    // run is said to be done; nothing when it changed none.
    std::optional<std::string> FolderNamedIn() const
    {
        if (!result_.HadName() && !temp_.HadName()) return std::nullopt;
        return Folder();
    }
    // The folder's names could not be put on disk: a finished run has failed.
    void FolderNotSynced(int error)
    {
        if (ending_ && ending_->id == StatusId::Finished) Show(StatusId::WriteError, FolderError(error));
    }
    // Shows the status that ends the run, if any; RunGroup::Finish has released its
    // files already.
    RunOutcome Settle(RunOutcome outcome);

private:
    RunOutcome Show(StatusId id, const RunError& why = {}) { return Report(id, StatusText(id), why); }
    RunOutcome Report(StatusId id, const std::string& text, const RunError& why = {})
    {
        ending_ = Ending{id, text, why};
        if (id == StatusId::Finished) return RunOutcome::Finished;
        // A failed run lets go of its files at once, so that the other runs of its
        // call have the space and the descriptors they held.
        ReleaseFiles();
        return RunOutcome::Failed;
    }
    static RunError SystemError(int error, const std::string& path)
    {
        RunError why;
        why.systemError = error;
        why.path = path;
        return why;
    }
    RunError FolderError(int error) const
    {
        RunError why = SystemError(error, paths_.outputPath);
        why.folder = Folder().empty() ? "." : Folder();
        return why;
    }
    std::string Folder() const { return parts_.drive + parts_.directory; }

    // UTF-8 mode of the default pipeline: the input's conversion to 932, which the
    // engine reads, is also kept in a copy of its own.
    bool ConvertsFirst() const { return request_.mode == InputMode::Utf8 && !request_.text; }
    bool CheckOutputTarget(RunOutcome& failure);
    bool NothingAtOutput(int lookError, RunOutcome& failure);
    bool OpenDroppedFile(RunOutcome& failure);
    bool CreateResultFile();
    bool CreateTempFile();
    bool AgreedToReplace(const FileStatus& now, RunOutcome& stop);
    bool GiveResultItsMode(const FileStatus* replaced);
    void NoteLeft(const std::string& name, int error);

    struct Ending {
        StatusId id;
        std::string text;
        RunError why;
    };

    const RunRequest& request_;
    RunHost& host_;
    PathParts parts_;  // the dropped path, split once
    RunPaths paths_;
    StreamFile dropped_;
    FileStatus droppedInfo_{};
    OwnFile temp_;     // UTF-8 mode: the input converted to 932, without a name once made
    OwnFile result_;   // the result until it is complete and named outputPath
    bool agreed_ = false;  // the user agreed to replace what was at outputPath
    FileStatus agreedTo_{};
    std::optional<Ending> ending_;
    RunError left_;  // a file of the run's own that it could not remove
};

std::optional<RunOutcome> Run::Prepare()
{
    parts_ = SplitPath(request_.droppedPath);
    paths_ = MakeRunPaths(parts_);
    if (CountTextPrefix(request_.countText).empty()) return Show(StatusId::EnterCount);

    // The answer is about the file there now: the run replaces that one only.
    const bool existed = AnsiPathLstat(paths_.outputPath, agreedTo_);
    const int lookError = errno;
    if (existed) {
        if (!host_.ConfirmOverwrite(StatusText(StatusId::OverwriteQuestion))) return RunOutcome::Declined;
        agreed_ = true;
    }

    // The input is made readable before anything is created, so a run that cannot
    // read its input leaves nothing behind.
    RunOutcome failure{};
    if (!OpenDroppedFile(failure)) return failure;
    // Where no question was asked, what the first look found stands: nothing waited
    // between the two.
    if (!(existed ? CheckOutputTarget(failure) : NothingAtOutput(lookError, failure))) return failure;
    ClearLeftScratch(Folder());
    if (!CreateResultFile()) return Show(StatusId::OutputOpenFailed, FolderError(errno));
    if (ConvertsFirst() && !CreateTempFile()) {
        RunError why = SystemError(errno, paths_.tempPath);
        if (errno == EACCES || errno == EPERM) why.folder = Folder().empty() ? "." : Folder();
        return Show(StatusId::OutputOpenFailed, why);
    }
    return std::nullopt;
}


std::optional<RunOutcome> Run::Sync()
{
    // On disk before it is named, so that not even a power cut leaves a torn result.
    if (!AnsiFileSync(result_.get())) return Show(StatusId::WriteError, SystemError(errno, paths_.outputPath));
    return std::nullopt;
}

// Converts `runs` of a group at the same time, on up to `converters` threads.
void ConvertAtOnce(const std::vector<std::unique_ptr<Run>>& group, std::vector<std::optional<RunOutcome>>& ended,
                   const std::vector<std::size_t>& runs, unsigned converters)
{
    std::atomic<std::size_t> next{0};
    const auto convert = [&] {
        for (std::size_t k = next++; k < runs.size(); k = next++) ended[runs[k]] = group[runs[k]]->Convert();
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < std::min<std::size_t>(converters, runs.size()); ++t) helpers.emplace_back(convert);
    convert();
}

// Converts the runs of a group that got that far, in the order of the group, so that
// the disk's space goes to them as it would one run after the other. Small inputs in
// a row go to `converters` threads at once, one run each; a large one is converted
// alone, on its own pipeline's threads, so that memory stays what one run needs.
void ConvertGroup(const std::vector<std::unique_ptr<Run>>& group, std::vector<std::optional<RunOutcome>>& ended,
                  unsigned converters)
{
    std::vector<std::size_t> small;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (ended[i]) continue;
        if (converters > 1 && group[i]->Small()) {
            small.push_back(i);
            continue;
        }
        ConvertAtOnce(group, ended, small, converters);
        small.clear();
        ended[i] = group[i]->Convert();
    }
    ConvertAtOnce(group, ended, small, converters);
}

// Puts the written results of a group on disk. A file system that holds several of
// them is synced once as a whole: one wait for the disk instead of one for each
// result. Should that fail, each result is synced by itself.
void SyncResults(const std::vector<std::unique_ptr<Run>>& group, std::vector<std::optional<RunOutcome>>& ended)
{
    std::map<decltype(FileStatus::st_dev), std::vector<std::size_t>> onDevice;
    for (std::size_t i = 0; i < group.size(); ++i)
        if (!ended[i]) onDevice[group[i]->ResultDevice()].push_back(i);
    for (const auto& [device, runs] : onDevice) {
        if (runs.size() > 1 && group[runs[0]]->SyncFileSystem()) continue;
        for (const std::size_t i : runs) ended[i] = group[i]->Sync();
    }
}

// What is at outputPath must be replaceable: a file or a link, not a folder and not
// the input itself, and its name must be one the system takes. Found out before any
// work is done.
bool Run::CheckOutputTarget(RunOutcome& failure)
{
    FileStatus there{};
    if (!AnsiPathLstat(paths_.outputPath, there)) return NothingAtOutput(errno, failure);
    if (S_ISDIR(there.st_mode)) {
        failure = Show(StatusId::OutputOpenFailed, SystemError(EISDIR, paths_.outputPath));
        return false;
    }
    // Through a hard or a symbolic link, the output would be the input itself.
    FileStatus target{};
    if (AnsiPathStat(paths_.outputPath, target) && SameFile(target, droppedInfo_)) {
        RunError why = SystemError(0, paths_.outputPath);
        why.outputIsInput = true;
        failure = Show(StatusId::OutputOpenFailed, why);
        return false;
    }
    // A file that appeared since the question (or where none was asked) is not agreed
    // to: the question comes again when the result is named.
    return true;
}

// True when the output's place could not be looked at only because nothing is
// there (`lookError`, the errno of the look); otherwise `failure` says so.
bool Run::NothingAtOutput(int lookError, RunOutcome& failure)
{
    if (lookError == ENOENT) return true;
    failure = Show(StatusId::OutputOpenFailed, SystemError(lookError, paths_.outputPath));
    return false;
}

// The result's file: without a name where the file system allows, a hidden one
// otherwise. A new output gets the input's permission bits as the umask allows; a
// hidden file that is to replace an output is private until then.
bool Run::CreateResultFile()
{
    const FileMode inputMode = droppedInfo_.st_mode & 0777;
    if (result_.CreateUnnamed(Folder(), inputMode)) return true;
    return CreateScratch(result_, Folder(), agreed_ && S_ISREG(agreedTo_.st_mode) ? kPrivate : inputMode);
}

// Opens the dropped file. In ANSI mode it is the engine's input; in UTF-8 mode the
// pre-pass reads it.
bool Run::OpenDroppedFile(RunOutcome& failure)
{
    dropped_.Reset(AnsiFileOpen(request_.droppedPath, "rb", droppedInfo_));
    if (!dropped_) {
        const RunError why = SystemError(errno, request_.droppedPath);
        failure = request_.mode == InputMode::Utf8 ? Show(StatusId::InputOpenFailed, why)
                                                   : Report(StatusId::InputPath, request_.droppedPath, why);
        return false;
    }
    return true;
}

// Creates the temporary file: without a name where the file system allows, so that no
// way the program ends, SIGKILL included, can leave it behind. Elsewhere it is
// "-temp" before the extension, or "-temp1", "-temp2" and so on while those are
// taken, or a short scratch name when the name would be too long for the file system;
// that name is removed at once, and the run keeps the file open.
bool Run::CreateTempFile()
{
    if (temp_.CreateUnnamed(Folder(), kPrivate)) return true;
    const PathParts& parts = parts_;
    bool created = false;
    for (int variant = 0; variant < kTempVariants && !created; ++variant) {
        const std::string candidate =
            variant == 0 ? paths_.tempPath : InsertBeforeExtension(parts, "-temp" + std::to_string(variant));
        created = temp_.Create(candidate, kPrivate);
        if (!created && errno == ENAMETOOLONG) created = CreateScratch(temp_, Folder(), kPrivate);
        if (!created && errno != EEXIST) return false;
    }
    if (!created) {
        errno = EEXIST;
        return false;
    }
    paths_.tempPath = temp_.path();
    // Should the name stay, it is removed again (and reported) when the run leaves.
    temp_.Unname();
    return true;
}

std::optional<RunOutcome> Run::Convert()
{
    const WrapSettings settings{ParseCountText(request_.countText), request_.breakAtFullStop,
                                request_.keepLineEnds, request_.countHalfWidth};
    ConvertedCopy copy{temp_.get()};
    // Written to the disk while it is made, so that the sync at the end is short.
    const StreamResult wrapped = RewrapForRequest(dropped_.get(), result_.get(), request_, settings,
                                                  {.startWriteBack = true}, ConvertsFirst() ? &copy : nullptr);
    if (wrapped.status == StreamStatus::ReadError)
        return Show(StatusId::ReadError, SystemError(wrapped.systemError, request_.droppedPath));
    if (copy.writeError != 0) return Show(StatusId::WriteError, SystemError(copy.writeError, paths_.tempPath));
    if (wrapped.status == StreamStatus::WriteError)
        return Show(StatusId::WriteError, SystemError(wrapped.systemError, paths_.outputPath));
    if (std::fflush(result_.get()) != 0) return Show(StatusId::WriteError, SystemError(errno, paths_.outputPath));
    // The input and its converted copy are done with: only the result stays open.
    dropped_.Close();
    temp_.Close();
    return std::nullopt;
}

// Gives the complete result the output's name. Where nothing is, it never replaces
// what may appear meanwhile; where the user agreed to replace a file, it replaces
// that one only. Anything else brings the question again.
RunOutcome Run::NameResult()
{
    for (int round = 0; round < kNamingRounds; ++round) {
        FileStatus now{};
        const bool exists = AnsiPathLstat(paths_.outputPath, now);
        if (!exists && errno != ENOENT) return Show(StatusId::OutputOpenFailed, SystemError(errno, paths_.outputPath));
        RunOutcome stop{};
        if (exists && !AgreedToReplace(now, stop)) return stop;
        if (!GiveResultItsMode(exists && S_ISREG(now.st_mode) ? &now : nullptr))
            return Show(StatusId::WriteError, SystemError(errno, paths_.outputPath));
        if (result_.Publish(paths_.outputPath, exists, Folder())) {
            NoteLeft(result_.leftName, result_.leftError);
            return Show(StatusId::Finished);
        }
        // EEXIST: a file appeared just now; ENOENT: the one agreed to went away.
        if (errno != EEXIST && errno != ENOENT) {
            const int error = errno;
            return Show(StatusId::OutputOpenFailed, error == EACCES || error == EPERM ? FolderError(error)
                                                                                      : SystemError(error, paths_.outputPath));
        }
    }
    return Show(StatusId::OutputOpenFailed, SystemError(EBUSY, paths_.outputPath));
}

// True when `now`, found at outputPath at the end, may be replaced: it is the file the
// user agreed to, or the user agrees now. Otherwise `stop` says how the run ends.
bool Run::AgreedToReplace(const FileStatus& now, RunOutcome& stop)
{
    if (S_ISDIR(now.st_mode)) {
        stop = Show(StatusId::OutputOpenFailed, SystemError(EISDIR, paths_.outputPath));
        return false;
    }
    if (agreed_ && SameFile(now, agreedTo_)) return true;
    const OverwriteCase why = agreed_ ? OverwriteCase::ReplacedDuringRun : OverwriteCase::AppearedDuringRun;
    if (!host_.ConfirmOverwriteAgain(StatusText(StatusId::OverwriteQuestion), why)) {
        stop = RunOutcome::Declined;
        return false;
    }
    agreed_ = true;
    agreedTo_ = now;
    return true;
}

// A replaced output keeps its mode, and its owner and group where the process may
// set them; a new one has the input's permission bits as the umask allows.
bool Run::GiveResultItsMode(const FileStatus* replaced)
{
    std::FILE* result = result_.get();
    if (!replaced) {
        // A file created without a name has that mode already, as a rule; setting it
        // again would write the inode once more.
        const FileMode mode = droppedInfo_.st_mode & 0777 & ~AnsiProcessUmask();
        FileStatus now{};
        if (AnsiFileStatus(result, now) && (now.st_mode & 07777) == mode) return true;
        return AnsiFileSetMode(result, mode);
    }
    // Changing the owner may clear set-user-ID bits, so the mode comes after it.
    if (!AnsiFileSetOwner(result, *replaced) && errno != EPERM) return false;
    return AnsiFileSetMode(result, replaced->st_mode & 07777);
}

void Run::NoteLeft(const std::string& name, int error)
{
    if (error == 0 || !left_.notRemoved.empty()) return;
    left_.notRemoved = name;
    left_.removeError = error;
}

void Run::ReleaseFiles()
{
    dropped_.Close();
    for (OwnFile* own : {&temp_, &result_}) {
        const std::string name = own->path();
        if (!own->Discard()) NoteLeft(name, errno);
    }
}

RunOutcome Run::Settle(RunOutcome outcome)
{
    if (!left_.notRemoved.empty()) {
        // Even a declined run says so when a file of its own stays behind.
        if (!ending_) ending_ = Ending{StatusId::WriteError, StatusText(StatusId::WriteError), {}};
        ending_->why.notRemoved = left_.notRemoved;
        ending_->why.removeError = left_.removeError;
    }
    if (!ending_) return outcome;
    return ShowOutcome(host_, ending_->id, ending_->text, ending_->why);
}

}  // namespace

RunOutcome ShowOutcome(RunHost& host, StatusId id, const std::string& text, const RunError& why)
{
    host.ShowStatus(id, text, why);
    return id == StatusId::Finished ? RunOutcome::Finished : RunOutcome::Failed;
}

RunOutcome ExecuteRun(const RunRequest& request, RunHost& host)
{
    return ExecuteRunGroup({{&request, &host}}).front();
}

unsigned DefaultConverters()
{
    static const unsigned cores = std::min(UsableCores(), 8u);
    return cores;
}

std::vector<RunOutcome> ExecuteRunGroup(const std::vector<GroupedRun>& runs, unsigned converters)
{
    return RunGroup(runs, converters).Finish();
}

struct RunGroup::Runs {
    std::vector<RunHost*> hosts;
    std::vector<std::unique_ptr<Run>> group;
    std::vector<std::optional<RunOutcome>> ended;
    std::thread syncing;  // while the results go to the disk
};

RunGroup::RunGroup(const std::vector<GroupedRun>& runs, unsigned converters) : runs_(std::make_unique<Runs>())
{
    Runs& r = *runs_;
    for (const GroupedRun& one : runs) {
        r.hosts.push_back(one.host);
        r.group.push_back(std::make_unique<Run>(*one.request, *one.host));
        r.ended.push_back(r.group.back()->Prepare());
    }
    ConvertGroup(r.group, r.ended, converters);
    try {
        // A signal is then handled where the program holds it off while it creates
        // and registers a file.
        SignalsHeld held;
        r.syncing = std::thread([&r] { SyncResults(r.group, r.ended); });
    } catch (const std::system_error&) {
        SyncResults(r.group, r.ended);
    }
}

RunGroup::~RunGroup()
{
    if (runs_->syncing.joinable()) runs_->syncing.join();
}

std::vector<RunOutcome> RunGroup::Finish()
{
    Runs& r = *runs_;
    if (r.syncing.joinable()) r.syncing.join();
    std::vector<RunOutcome> outcomes;
    std::vector<std::optional<std::string>> namedIn;  // each run's folder to sync, if any
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < r.group.size(); ++i) {
        outcomes.push_back(r.ended[i] ? *r.ended[i] : r.group[i]->NameResult());
        r.group[i]->ReleaseFiles();
        namedIn.push_back(r.group[i]->FolderNamedIn());
        if (namedIn.back()) folders.push_back(*namedIn.back());
    }
    // No run is said to be done before its name is on disk too.
    const std::map<std::string, int> notSynced = AnsiSyncFolders(folders);
    for (std::size_t i = 0; i < r.group.size(); ++i) {
        if (const auto failed = namedIn[i] ? notSynced.find(*namedIn[i]) : notSynced.end(); failed != notSynced.end())
            r.group[i]->FolderNotSynced(failed->second);
        outcomes[i] = r.group[i]->Settle(outcomes[i]);
        r.group[i].reset();
        r.hosts[i]->RunSettled(outcomes[i]);
    }
    return outcomes;
}

}  // namespace tolvern
