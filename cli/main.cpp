// tolvern-cli: the dialog's conversion run for scripts and many files at once.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Messages.h"
#include "cli/ReportLines.h"
#include "codepage/AnsiText.h"
#include "platform/AnsiFile.h"
#include "platform/Console.h"
#include "platform/PathName.h"
#include "platform/SignalCleanup.h"
#include "run/Filter.h"
#include "run/Run.h"
#include "run/RunPaths.h"

namespace tolvern::cli {
namespace {

// Writes whole lines to standard error at once: one write each, however many lines
// a file's run has to tell, so that many files do not cost a write per word.
void Say(const std::string& lines)
{
    std::cerr << lines << std::flush;
}

// What the run could not write, or found wrong with its input, after the file's name.
// Under --quiet only the warnings: a guess that could tell is not one.
void PrintReport(const std::string& fileName, const text::TextReport& report, bool encodingNamed, bool quiet)
{
    std::string lines;
    for (const std::string& line : ReportLines(report, encodingNamed, quiet)) lines += fileName + ": " + line + "\n";
    Say(lines);
}

// Reports each status on standard error after the file's name, in UTF-8 (a byte of a
// name that is not UTF-8 shows as \xNN).
class TerminalHost : public RunHost {
public:
    // `quiet`: the status of a run that finished is not said.
    TerminalHost(std::string fileName, std::string outputName, bool alwaysYes, bool quiet)
        : fileName_(std::move(fileName)), outputName_(std::move(outputName)), alwaysYes_(alwaysYes), quiet_(quiet)
    {
    }

    // The report told after a finished run, if any; `encodingNamed` as ReportLines takes it.
    void TellReport(const text::TextReport* report, bool encodingNamed)
    {
        report_ = report;
        encodingNamed_ = encodingNamed;
    }

    void ShowStatus(StatusId id, const std::string&, const RunError& why) override
    {
        if (!quiet_ || id != StatusId::Finished || !why.notRemoved.empty()) Hold(Wording(id) + Reason(why));
        if (!why.notRemoved.empty()) {
            leftBehind_ = true;
            RunError removal;
            removal.systemError = why.removeError;
            Hold(FillIn(_("%s could not be removed and is left behind"), {AnsiPathToDisplay(why.notRemoved)}) +
                 Reason(removal));
        }
        SayHeld();
    }

    // Asks on the terminal when there is one; otherwise the answer is No.
    bool ConfirmOverwrite(const std::string&) override
    {
        if (alwaysYes_) return true;
        if (!StandardInputIsTerminal()) {
            Hold(FillIn(_("%s exists already; not overwritten (--yes overwrites)"), {outputName_}));
            return false;
        }
        return Ask();
    }

    // A file that appeared during the run is replaced under --yes; one put in place of
    // the file agreed to is replaced only when the user says so on the terminal.
    bool ConfirmOverwriteAgain(const std::string&, OverwriteCase why) override
    {
        const bool appeared = why == OverwriteCase::AppearedDuringRun;
        if (appeared && alwaysYes_) return true;
        if (!StandardInputIsTerminal()) {
            Hold(FillIn(appeared ? _("%s was created by someone else during the run; not overwritten "
                                     "(--yes overwrites)")
                                 : _("%s was replaced by another file during the run; not overwritten"),
                        {outputName_}));
            return false;
        }
        Hold(FillIn(appeared ? _("%s was created by someone else during the run.")
                             : _("%s was replaced by another file during the run."),
                    {outputName_}));
        return Ask();
    }

    // What the run could not write, or found wrong with its input, follows the status
    // of a finished run.
    void RunSettled(RunOutcome outcome) override
    {
        SayHeld();
        finished_ = outcome == RunOutcome::Finished;
        if (finished_ && report_) PrintReport(fileName_, *report_, encodingNamed_, quiet_);
    }

    // True when the run finished and left no file of its own behind.
    bool Succeeded() const { return finished_ && !leftBehind_; }

private:
    // A line about the run, said with its status: the runs of a group settle in turn.
    void Hold(const std::string& line) { held_ += fileName_ + ": " + line + "\n"; }
    void SayHeld()
    {
        if (held_.empty()) return;
        Say(held_);
        held_.clear();
    }

    // A destructive question on a terminal defaults to No, and a No is said; it is
    // the dialog's, in the locale's language.
    bool Ask()
    {
        SayHeld();
        Say(fileName_ + ": " + Wording(StatusId::OverwriteQuestion) + " [y/N] ");
        std::string answer;
        const bool yes = std::getline(std::cin, answer) &&
                         (answer == "y" || answer == "Y" || answer == "yes" || answer == "はい");
        if (!yes) Hold(FillIn(_("%s was not overwritten"), {outputName_}));
        return yes;
    }

    // The system's reason for a failure, after the status text.
    static std::string Reason(const RunError& why)
    {
        if (why.outputIsInput) return Parenthesised(_("the output is the input file itself"));
        if (!why.folder.empty() && (why.systemError == EACCES || why.systemError == EPERM))
            return Parenthesised(FillIn(_("no permission to create a file in the folder %s"),
                                        {AnsiPathToDisplay(why.folder)}).c_str());
        switch (why.systemError) {
        case 0: return "";
        case ENOENT: return Parenthesised(_("no such file or folder"));
        case EACCES:
        case EPERM: return Parenthesised(_("permission denied"));
        case ENOSPC:
#ifdef EDQUOT  // Windows tells of a full quota as of a full disk
        case EDQUOT:
#endif
            return Parenthesised(_("no space left"));
        case ENAMETOOLONG: return Parenthesised(_("file name too long"));
        case EISDIR: return Parenthesised(_("it is a folder"));
        case EROFS: return Parenthesised(_("read-only file system"));
        case EIO: return Parenthesised(_("input/output error"));
        case EFBIG: return Parenthesised(_("file too large"));
        // What AnsiFileOpen says of a FIFO, a device or a socket.
        case ENXIO:
            return Parenthesised(_("not a regular file; to convert a stream, give - and send the stream to "
                                   "standard input"));
        default: return Parenthesised(std::strerror(why.systemError));
        }
    }
    static std::string Parenthesised(const char* reason) { return std::string(" (") + reason + ")"; }

    // The dialog's status texts in the locale's language (under ja, as the dialog
    // has them); those that speak of dragging are worded for a shell.
    std::string Wording(StatusId id) const
    {
        switch (id) {
        case StatusId::EnterCount: return _("Enter the number of characters per line.");
        case StatusId::OutputOpenFailed: return _("Cannot open the output file.");
        case StatusId::InputOpenFailed:
        case StatusId::InputPath: return _("Cannot open the input file.");
        case StatusId::ReadError: return _("An error occurred while reading.");
        case StatusId::WriteError: return _("An error occurred while writing.");
        case StatusId::Finished: return FillIn(_("Finished. Wrote %s."), {outputName_});
        case StatusId::OverwriteQuestion: break;
        }
        return FillIn(_("%s will be overwritten."), {outputName_});
    }

    std::string fileName_;
    std::string outputName_;
    bool alwaysYes_;
    bool quiet_;
    bool leftBehind_ = false;
    bool finished_ = false;
    const text::TextReport* report_ = nullptr;
    bool encodingNamed_ = false;
    std::string held_;
};

// The input's encoding was given by --input-encoding.
bool EncodingNamed(const CliOptions& o)
{
    return o.text && o.text->input.has_value();
}

RunRequest MakeRequest(const CliOptions& o, const std::string& ansiPath)
{
    RunRequest r;
    r.droppedPath = ansiPath;  // as the dialog receives a dropped name
    r.countText = Utf8ToAnsiText(o.countText);
    r.mode = o.mode;
    r.breakAtFullStop = o.fullStop;
    r.keepLineEnds = o.keepLineEnds;
    r.countHalfWidth = o.halfWidth;
    r.text = o.text;
    return r;
}

// A file of the call, with what its run is asked and who tells of it.
struct FileRun {
    RunRequest request;
    text::TextReport report;
    std::unique_ptr<TerminalHost> host;
};

// Says that `file` cannot be run: its name cannot be given in code page 932.
bool NoCodeLeft(const std::string& file)
{
    Say(DiskPathToDisplay(file) + ": " +
        _("no code is left for this name: this run has used up the 1,880 codes for names "
          "that code page 932 cannot write exactly; convert it in a run of its own.") +
        "\n");
    return false;
}

std::unique_ptr<FileRun> MakeFileRun(const CliOptions& o, const std::string& file, const std::string& ansiPath)
{
    auto run = std::make_unique<FileRun>();
    run->request = MakeRequest(o, ansiPath);
    run->request.report = &run->report;
    run->host = std::make_unique<TerminalHost>(DiskPathToDisplay(file),
                                               AnsiPathToDisplay(MakeRunPaths(ansiPath).outputPath), o.yes, o.quiet);
    run->host->TellReport(&run->report, EncodingNamed(o));
    return run;
}

// The files of a call gathered into one group: where each leads, its input's and its
// output's place.
struct Gathered {
    std::vector<std::unique_ptr<FileRun>> files;
    std::set<std::string> outputs;
    std::set<std::string> places;  // the inputs' and the outputs'
};

// The groups of a call, one after another. Where no question can come between them,
// a group is prepared and converted while the one before it goes to the disk, unless
// it reads or writes an output of that one.
class Groups {
public:
    explicit Groups(bool overlap) : overlap_(overlap) {}

    // Starts the files gathered as a group and empties them; true when each run of a
    // group finished here finished and left nothing behind.
    bool Start(Gathered& next)
    {
        if (next.files.empty()) return true;
        bool all = true;
        if (!overlap_ || TouchesOutputsBefore(next.places)) all = Finish();
        auto started = std::make_unique<Started>();
        started->files = std::move(next.files);
        started->outputs = std::move(next.outputs);
        std::vector<GroupedRun> runs;
        for (const auto& file : started->files) runs.push_back({&file->request, file->host.get()});
        started->group = std::make_unique<RunGroup>(runs);
        all = Finish() && all;
        started_ = std::move(started);
        next = {};
        return all;
    }
    // Finishes the group started last, if any; true when each of its runs finished
    // and left nothing behind.
    bool Finish()
    {
        if (!started_) return true;
        started_->group->Finish();
        bool all = true;
        for (const auto& file : started_->files) all = file->host->Succeeded() && all;
        started_.reset();
        return all;
    }

private:
    struct Started {
        std::vector<std::unique_ptr<FileRun>> files;  // live until the group is finished
        std::set<std::string> outputs;
        std::unique_ptr<RunGroup> group;
    };
    bool TouchesOutputsBefore(const std::set<std::string>& places) const
    {
        return started_ && std::ranges::any_of(places, [this](const std::string& p) { return started_->outputs.contains(p); });
    }

    bool overlap_;
    std::unique_ptr<Started> started_;
};

// Filters standard input to standard output.
bool RunStandardInput(const CliOptions& o)
{
    RunRequest request = MakeRequest(o, "-");
    text::TextReport report;
    request.report = &report;
    TerminalHost host("-", _("(standard output)"), o.yes, o.quiet);
    const bool finished = RunFilter(stdin, stdout, request, host) == RunOutcome::Finished;
    if (finished) PrintReport("-", report, EncodingNamed(o), o.quiet);
    return finished;
}

// Where a path leads, whatever its spelling: its folder's device and inode, and its
// name.
std::string Place(const std::string& ansiPath)
{
    const PathParts parts = SplitPath(ansiPath);
    const std::string folder = parts.drive + parts.directory;
    FileStatus info{};
    if (!AnsiPathStat(folder.empty() ? "." : folder, info)) return ansiPath;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" + parts.name + parts.extension;
}

// The descriptors open now (standard input, output and error, and any the program
// was started with).
std::uint64_t OpenDescriptors()
{
    std::error_code error;
    std::uint64_t open = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++open;
    return error || open == 0 ? 3 : open - 1;  // the listing's own descriptor is gone again
}

// How the files of a call go in groups under the limit on open files. While a group
// is written, each of its runs keeps up to three files open (its input, the UTF-8
// mode's copy and its result); while the next one is written, it keeps its result.
// A few descriptors stay spare for a run's own short looks (a folder read or synced).
struct GroupPlan {
    std::size_t size = kMaxGroupRuns;
    bool overlap = true;  // the next group may be written while one is synced
};

GroupPlan PlanGroups(bool mayOverlap)
{
    constexpr std::uint64_t kWhileWritten = 3, kWhileSynced = 1, kSpare = 2;
    const std::optional<std::uint64_t> files = OpenFilesLimit();
    if (!files) return {kMaxGroupRuns, mayOverlap};
    const std::uint64_t used = OpenDescriptors() + kSpare;
    const std::uint64_t free = *files > used ? *files - used : 0;
    const auto runs = [](std::uint64_t n) {
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 1, kMaxGroupRuns));
    };
    if (mayOverlap && free >= kWhileWritten + kWhileSynced) return {runs(free / (kWhileWritten + kWhileSynced)), true};
    return {runs(free / kWhileWritten), false};
}

// Runs every file in the order given, in groups whose results go to the disk
// together; standard input, and a name that cannot be run, between the groups. A file
// that reads or writes an output of the group begins a new group, so that it finds
// what the runs before it left, as one run after the other would.
bool RunAll(const CliOptions& o)
{
    bool allFinished = true;
    // With --yes, or with no terminal to ask on, no run asks before it converts.
    const GroupPlan plan = PlanGroups(o.yes || !StandardInputIsTerminal());
    const std::size_t groupLimit = plan.size;
    Groups groups(plan.overlap);
    Gathered group;
    for (const std::string& file : o.files) {
        // The name as the system gives it; its 932 form turns back into the same bytes.
        const std::optional<std::string> ansiPath = file == "-" ? std::nullopt : DiskPathToAnsi(file);
        if (ansiPath) {
            const std::string input = Place(*ansiPath);
            const std::string output = Place(MakeRunPaths(*ansiPath).outputPath);
            if (group.files.size() == groupLimit || group.outputs.contains(input) || group.outputs.contains(output))
                allFinished = groups.Start(group) && allFinished;
            group.files.push_back(MakeFileRun(o, file, *ansiPath));
            group.outputs.insert(output);
            group.places.insert({input, output});
            continue;
        }
        allFinished = groups.Start(group) && allFinished;
        allFinished = groups.Finish() && allFinished;
        allFinished = (file == "-" ? RunStandardInput(o) : NoCodeLeft(file)) && allFinished;
    }
    allFinished = groups.Start(group) && allFinished;
    return groups.Finish() && allFinished;
}

}  // namespace
}  // namespace tolvern::cli

int main(int argc, char** argv)
{
    using namespace tolvern::cli;
    tolvern::SetUpStandardStreams();
    SetUpMessages();
    std::vector<std::string> words = tolvern::ProgramArguments(argc, argv);
    std::vector<char*> wordPointers;
    for (std::string& word : words) wordPointers.push_back(word.data());
    const ParseResult parsed = ParseCommandLine(static_cast<int>(wordPointers.size()), wordPointers.data());
    if (!parsed.options) return parsed.exitCode;
    tolvern::InstallSignalCleanup();

    return RunAll(*parsed.options) ? 0 : 1;
}
