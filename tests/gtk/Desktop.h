// What the end-to-end tests do on an X display: start programs, find their
// windows, and move the pointer and press keys through xdotool, the way a
// person at the desktop would.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tolvern::desktop {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A program started by a test. Its standard output is captured; it is
// terminated when the object goes away, if it still runs then.
class ChildProcess {
public:
    // `env` holds "NAME=value" entries to add to the child's environment and
    // bare "NAME" entries to remove from it. With `withStderr` the captured
    // output includes the standard error stream.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {}, bool withStderr = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status, or nothing when the program still runs at the deadline.
    // A program ended by a signal gives 128 + the signal number.
    std::optional<int> WaitForExit(Millis deadline);
    // True once the program has printed `line` as a whole line.
    bool WaitForLine(const std::string& line, Millis deadline);
    // Everything printed so far (reads what is waiting in the pipe first).
    const std::string& Output();

private:
    bool ReadSome(Millis wait);

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::optional<int> exitStatus_;
    std::string output_;
};

struct ToolResult {
    int exitStatus = -1;
    std::string output;
};
// Runs a command to its end (at most `deadline`) and returns its status and output.
ToolResult RunTool(const std::vector<std::string>& argv, Millis deadline = 10s);

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

// Visible windows of process `pid` whose title matches the regular expression
// `title`; waits up to `deadline` for at least one. Empty when none showed up.
std::vector<std::string> FindWindows(pid_t pid, const std::string& title, Millis deadline);
// True when no visible window of `pid` matches `title` any more within `deadline`.
bool WaitUntilGone(pid_t pid, const std::string& title, Millis deadline);

Rect WindowGeometry(const std::string& window);
// An X property of the window as xprop shows it, read in a UTF-8 locale so that
// a text property reads as UTF-8 (with its quotes, as in "\"title\""); empty when
// the window has no such property.
std::string WindowProperty(const std::string& window, const std::string& property);
// The hints of the Motif window manager (_MOTIF_WM_HINTS), which GTK sets and
// window managers follow: what they let the user do with the window and which
// buttons they draw, each only where its flag says the field is given.
struct MotifHints {
    static constexpr unsigned long kGivesFunctions = 1, kGivesDecorations = 2;
    static constexpr unsigned long kMove = 4, kMinimize = 8, kClose = 32;  // resize 2, maximise 16
    static constexpr unsigned long kMinimizeButton = 32, kMaximizeButton = 64;
    unsigned long flags = 0, functions = 0, decorations = 0;
};
std::optional<MotifHints> ReadMotifHints(const std::string& window);

void FocusWindow(const std::string& window);
// Presses one key (an X keysym name such as "Return", "Tab", "space", "Escape").
void PressKey(const std::string& keysym);
void TypeText(const std::string& text);
void MovePointer(int x, int y);
void Click(int x, int y);
// Drags with the first button from one point to another: press, several moves
// with short pauses (the drop handshake needs more than one motion event), release.
void Drag(int fromX, int fromY, int toX, int toY);
// Saves the window's picture as a PNG file; true on success.
bool SaveScreenshot(const std::string& window, const std::string& pngPath);
// Saves a part of the screen, whatever windows it shows, as a PNG file.
bool SaveScreenArea(const Rect& area, const std::string& pngPath);

}  // namespace tolvern::desktop
