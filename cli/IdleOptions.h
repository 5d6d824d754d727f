// Options that do nothing beside the others given (--phrase-slack without
// --phrases, --count with --mark-phrases, …): they are accepted, and each gets a
// warning on standard error.
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tolvern::cli {

// Warns of each option of the parsed `app` that does nothing with the others, one
// line each; `files` are the FILE arguments.
void WarnOfIdleOptions(const CLI::App& app, const std::vector<std::string>& files);

}  // namespace tolvern::cli
