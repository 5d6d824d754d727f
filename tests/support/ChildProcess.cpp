/*
 * Runs one child process and gathers its result through files instead of pipes. The input is
 * written to a file first, the child is spawned with its three standard streams on files, and the
 * parent polls until the child ends or the deadline passes. Output is read only after the child
 * has been reaped, so it is complete for a finished run and partial for a killed one.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace tolvern::testing {

CliRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::seconds allowed, const std::vector<std::string>& prefix,
                  const std::string& input)
{
    TempDir io;
    WriteFile(io / "in", input);
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers go into the strings of argv, so argv must not change until the spawn has
    // returned.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = 0;
    CliRun run;
    const int spawned = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the defaults: not finished, exit code -1, no output.
    if (spawned != 0) return run;

    const auto deadline = std::chrono::steady_clock::now() + allowed;
    int status = 0;
    // With WNOHANG, 0 means the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.out = ReadFile(io / "out");
            run.err = ReadFile(io / "err");
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.finished = true;
    run.signalled = WIFSIGNALED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(io / "out");
    run.err = ReadFile(io / "err");
    return run;
}

}  // namespace tolvern::testing
