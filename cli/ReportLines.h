// The report of what a run could not carry over, in tolvern-cli's words: every line
// follows the locale (po/), and a hint names the option that reads the input right.
#pragma once
#include <string>
#include <vector>

#include "text/TextReport.h"

namespace tolvern::cli {

// The report's lines in UTF-8, without a file name in front; none when there is
// nothing to say. `encodingNamed`: the input's encoding was given by --input-encoding,
// which --utf8 and --ansi cannot go with, so the hints name that option. `quiet`
// (--quiet) leaves out what is not a warning: a guess that could tell.
std::vector<std::string> ReportLines(const text::TextReport& report, bool encodingNamed, bool quiet = false);

}  // namespace tolvern::cli
