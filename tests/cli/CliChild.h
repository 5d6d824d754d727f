// What the tests of tolvern-cli's files share: a child run with its environment,
// standard error and limits, the fault shim, and a look at every file of a folder.
#pragma once
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tolvern::clitest {

namespace fs = std::filesystem;
using testing::ReadFile;

// Every entry of a folder: a file's bytes and mode, a link's target, a folder's mark.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Take(const fs::path& dir)
{
    Snapshot s;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        struct stat info {};
        lstat(e.path().c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            s[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            s[name] = "folder";
        } else {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
            s[name] = std::string(mode) + " " + ReadFile(e.path());
        }
    }
    return s;
}

// How a child run of tolvern-cli is set up besides its arguments.
struct Child {
    std::vector<std::string> env;  // NAME=value added to its environment
    std::string errPath;           // its standard error goes here; "" is /dev/null
    bool closedErr = false;        // its standard error is a pipe whose reader is gone
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t openFilesLimit = RLIM_INFINITY;  // set: it starts with standard input, output and error only
};

// The environment that preloads the fault shim with `setting` (see FaultShim.c). A
// sanitized program is told not to mind a library loaded before its runtime.
inline std::vector<std::string> ShimEnv(const std::string& setting)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + TOLVERN_FAULT_SHIM_PATH, setting,
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

inline pid_t StartCli(const std::vector<std::string>& args, const Child& how = {})
{
    int pipeEnds[2] = {-1, -1};
    if (how.closedErr && pipe(pipeEnds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(TOLVERN_CLI_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : how.env) putenv(const_cast<char*>(e.c_str()));
        // Every signal as a shell leaves it, and no core files from the signals that dump.
        for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0}, size{how.fileSizeLimit, how.fileSizeLimit};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &size);
        if (how.openFilesLimit != RLIM_INFINITY) {
            close_range(3, ~0u, 0);
            const rlimit files{how.openFilesLimit, how.openFilesLimit};
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (!freopen("/dev/null", "r", stdin)) _exit(126);
        if (how.closedErr) {
            close(pipeEnds[0]);
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[1]);
        } else if (!freopen(how.errPath.empty() ? "/dev/null" : how.errPath.c_str(), "w", stderr)) {
            _exit(126);
        }
        execv(TOLVERN_CLI_PATH, argv.data());
        _exit(127);
    }
    if (how.closedErr) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    return pid;
}

inline int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// What a run writes for a text of `n` times `c` at one character per line.
inline std::string OnePerLine(std::size_t n, char c = 'x')
{
    std::string out;
    out.reserve(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += c;
        if (i + 1 < n) out += "\r\n";
    }
    return out;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}


// Keeps the test (and the programs it starts) on one core while it lives: the files
// of a call are then converted one after the other.
class OneCore {
public:
    OneCore()
    {
        if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        set_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore()
    {
        if (set_) sched_setaffinity(0, sizeof before_, &before_);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t before_{};
    bool set_ = false;
};


}  // namespace tolvern::clitest
