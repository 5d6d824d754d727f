// The argument parser's errors in the catalogue's words.
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tolvern::cli {

// CLI11 words its errors in English only: each message of a shape CLI11 2.x
// gives is read back into its parts (option names, values) and said again
// through gettext. A message of another shape stays as CLI11 wrote it. `unexpected`: the arguments
// the parser left over, in the order given (its message lists them backwards).
std::string TranslatedParseError(const CLI::ParseError& error, const std::vector<std::string>& unexpected);

}  // namespace tolvern::cli
