// The phrase options of tolvern-cli: lines ending between phrases (文節), phrases
// marked, a phrase model of the user's own.
#pragma once
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "text/TextOptions.h"

namespace tolvern::cli {

class PhraseArguments {
public:
    // Adds the options to `app`.
    explicit PhraseArguments(CLI::App& app);

    // Whether the command line asks for phrases marked: it needs no count then.
    static bool MarksPhrases(const std::vector<std::string>& args);
    // Whether any phrase option was given (they run the second pipeline).
    bool Given() const;
    // Puts the options into `t`; reads the model file. Returns false after saying why
    // on standard error.
    bool Apply(text::TextOptions& t) const;

private:
    CLI::Option* phrases_;
    CLI::Option* slack_;
    CLI::Option* mark_;
    CLI::Option* model_;
    bool wrap_ = false;
    int slackValue_ = text::PhraseOptions::kDefaultSlack;
    std::string markValue_;
    std::string modelFile_;
};

// The notice of the built-in phrase model, for --version.
extern const char* const kPhraseModelNotice;

}  // namespace tolvern::cli
