#include "Desktop.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tolvern::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Runs in the forked child and does not return: either execvp replaces the process or it ends with
// 127, the shell's status for a command it cannot run.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, int stdoutFd, bool withStderr)
{
    dup2(stdoutFd, STDOUT_FILENO);
    if (withStderr) dup2(stdoutFd, STDERR_FILENO);
    close(stdoutFd);
    for (const auto& entry : env) {
        // putenv keeps the pointer instead of copying, so the strings in `env` must stay alive
        // until execvp.
        if (entry.find('=') == std::string::npos) unsetenv(entry.c_str());
        else putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed a second time.
    _exit(127);
}

// A child ended by SIGTERM (15) gives 143.
int DecodeStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Pause between the motion events of a drag, so that each reaches the
// drop target's handshake in turn.
constexpr Millis kPauseBetweenMoves{50};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           bool withStderr)
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        ExecChild(argv, env, fds[1], withStderr);
    }
    // With this write end left open, read would not report end of file after the child exits.
    close(fds[1]);
    stdoutFd_ = fds[0];
}

// WaitForExit also reaps the child, so none is left as a zombie once it ends; SIGKILL follows if
// SIGTERM has no effect within two seconds.
ChildProcess::~ChildProcess()
{
    if (!exitStatus_ && pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!WaitForExit(2s)) {
            kill(pid_, SIGKILL);
            WaitForExit(2s);
        }
    }
    if (stdoutFd_ >= 0) close(stdoutFd_);
}

// True only when bytes were appended. A false result means nothing came in time, or the pipe ended
// or failed; in the latter case stdoutFd_ becomes -1, which callers can test.
bool ChildProcess::ReadSome(Millis wait)
{
    if (stdoutFd_ < 0) return false;
    pollfd pfd{stdoutFd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
    if (n <= 0) {
        close(stdoutFd_);
        stdoutFd_ = -1;
        return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

// Reads while it waits, since a child that fills the pipe would block in its write and not exit.
// The stored status answers later calls, as a reaped pid cannot be waited for again.
std::optional<int> ChildProcess::WaitForExit(Millis deadline)
{
    const auto end = Clock::now() + deadline;
    while (!exitStatus_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = DecodeStatus(status);
            break;
        }
        if (Clock::now() >= end) break;
        // The sleep keeps the loop from spinning when the pipe is closed and ReadSome returns at
        // once.
        if (!ReadSome(20ms)) std::this_thread::sleep_for(20ms);
    }
    while (ReadSome(0ms)) {
    }
    return exitStatus_;
}

bool ChildProcess::WaitForLine(const std::string& line, Millis deadline)
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        // The added leading newline lets the first line match; the trailing one rejects a line
        // that has only partly arrived.
        if (("\n" + output_).find("\n" + line + "\n") != std::string::npos) return true;
        if (Clock::now() >= end) return false;
        if (!ReadSome(50ms) && stdoutFd_ < 0) std::this_thread::sleep_for(50ms);
    }
}

const std::string& ChildProcess::Output()
{
    while (ReadSome(0ms)) {
    }
    return output_;
}

ToolResult RunTool(const std::vector<std::string>& argv, Millis deadline)
{
    ChildProcess tool(argv);
    ToolResult result;
    auto status = tool.WaitForExit(deadline);
    // -1 stands for a tool still running at the deadline; the destructor then ends it.
    result.exitStatus = status ? *status : -1;
    result.output = tool.Output();
    return result;
}

namespace {

void Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolResult result = RunTool(argv);
    if (result.exitStatus != 0) {
        std::string command;
        for (const auto& arg : argv) command += arg + " ";
        throw std::runtime_error("failed: " + command);
    }
}

// GTK maps a 1 x 1 window off screen for drag and drop, titled like the
// program's other windows; it is not one a person could see.
bool IsHelperWindow(const std::string& window)
{
    // A window whose geometry cannot be read stays 0 x 0 and is skipped as well.
    Rect rect = WindowGeometry(window);
    return rect.width <= 1 && rect.height <= 1;
}

std::vector<std::string> SearchWindows(pid_t pid, const std::string& title)
{
    // --all requires pid and title to match together.
    ToolResult result = RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 std::to_string(pid), "--name", title});
    std::vector<std::string> windows;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && !IsHelperWindow(line)) windows.push_back(line);
    return windows;
}

}  // namespace

std::vector<std::string> FindWindows(pid_t pid, const std::string& title, Millis deadline)
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        auto windows = SearchWindows(pid, title);
        // Searching comes before the deadline check, so even a zero deadline gets one search.
        if (!windows.empty() || Clock::now() >= end) return windows;
        std::this_thread::sleep_for(100ms);
    }
}

bool WaitUntilGone(pid_t pid, const std::string& title, Millis deadline)
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (SearchWindows(pid, title).empty()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
}

Rect WindowGeometry(const std::string& window)
{
    ToolResult result = RunTool({"xdotool", "getwindowgeometry", "--shell", window});
    Rect rect;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // For "WIDTH=266", `eq` is 5 and the value 266; names not listed below are ignored.
        int value = std::atoi(line.c_str() + eq + 1);
        std::string name = line.substr(0, eq);
        if (name == "X") rect.x = value;
        if (name == "Y") rect.y = value;
        if (name == "WIDTH") rect.width = value;
        if (name == "HEIGHT") rect.height = value;
    }
    return rect;
}

std::string WindowProperty(const std::string& window, const std::string& property)
{
    ToolResult result = RunTool({"env", "LC_ALL=C.UTF-8", "xprop", "-notype", "-id", window, property});
    const std::string prefix = property + " = ";
    if (result.exitStatus != 0 || result.output.rfind(prefix, 0) != 0) return {};
    std::string value = result.output.substr(prefix.size());
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

std::optional<MotifHints> ReadMotifHints(const std::string& window)
{
    std::vector<unsigned long> fields;
    std::istringstream items(WindowProperty(window, "_MOTIF_WM_HINTS"));
    for (std::string item; std::getline(items, item, ',');) fields.push_back(std::stoul(item, nullptr, 0));
    if (fields.size() < 3) return std::nullopt;
    return MotifHints{fields[0], fields[1], fields[2]};
}

void FocusWindow(const std::string& window) { Xdotool({"windowfocus", "--sync", window}); }

void PressKey(const std::string& keysym) { Xdotool({"key", "--delay", "50", keysym}); }

void TypeText(const std::string& text) { Xdotool({"type", "--delay", "50", text}); }

void MovePointer(int x, int y) { Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

void Click(int x, int y)
{
    MovePointer(x, y);
    Xdotool({"click", "1"});
}

void Drag(int fromX, int fromY, int toX, int toY)
{
    constexpr int kMoves = 5;
    Xdotool({"mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)});
    Xdotool({"mousedown", "1"});
    for (int i = 1; i <= kMoves; ++i) {
        std::this_thread::sleep_for(kPauseBetweenMoves);
        // Multiplying before dividing keeps rounding from adding up: from 10 to 17 the steps are
        // 11, 12, 14, 15, 17, ending exactly on the target.
        Xdotool({"mousemove", "--sync", std::to_string(fromX + (toX - fromX) * i / kMoves),
                 std::to_string(fromY + (toY - fromY) * i / kMoves)});
    }
    std::this_thread::sleep_for(kPauseBetweenMoves);
    Xdotool({"mouseup", "1"});
}

bool SaveScreenshot(const std::string& window, const std::string& pngPath)
{
    return RunTool({"import", "-window", window, pngPath}).exitStatus == 0;
}

bool SaveScreenArea(const Rect& area, const std::string& pngPath)
{
    // An area of 266 x 210 at 50,40 becomes "266x210+50+40"; +repage then drops the crop's offset
    // from the picture.
    const std::string geometry = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                                 std::to_string(area.x) + "+" + std::to_string(area.y);
    return RunTool({"import", "-window", "root", "-crop", geometry, "+repage", pngPath}).exitStatus == 0;
}

}  // namespace tolvern::desktop
