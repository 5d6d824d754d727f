// The command line of tolvern-cli, parsed apart from what it does.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "run/Run.h"
#include "text/TextPipeline.h"

namespace tolvern::cli {

struct CliOptions {
    std::string countText;  // as typed, UTF-8
    bool fullStop = false;
    bool keepLineEnds = false;
    bool halfWidth = false;
    InputMode mode = InputMode::Utf8;
    bool yes = false;
    bool quiet = false;  // a finished run says nothing (see --quiet)
    // Set when --any-line-end, --input-encoding, --output-encoding, --newline or a line-breaking rule
    // (--kinsoku, --hang, --whole-words, --paragraphs) is given: the text
    // then goes through the second pipeline.
    std::optional<text::TextOptions> text;
    std::vector<std::string> files;  // "-" is standard input to standard output
};

// What parsing decided: run with the options, or exit with `exitCode` after the
// help, the version or a usage error has been printed.
struct ParseResult {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParseResult ParseCommandLine(int argc, char** argv);

}  // namespace tolvern::cli
