#include "cli/IdleOptions.h"

#include <algorithm>
#include <iostream>

#include "cli/Messages.h"

namespace tolvern::cli {
namespace {

// What --mark-phrases leaves out: it writes each line as it came, with its line end,
// and wraps nothing.
constexpr const char* kWrappingOptions[] = {"--count",       "--full-stop", "--keep-line-ends", "--half-width",
                                            "--kinsoku",     "--hang",      "--whole-words",    "--paragraphs",
                                            "--phrase-slack"};

void Warn(const std::string& line)
{
    std::cerr << "tolvern-cli: " << line << "\n";
}

}  // namespace

void WarnOfIdleOptions(const CLI::App& app, const std::vector<std::string>& files)
{
    const auto given = [&app](const char* name) { return app.count(name) > 0; };
    if (given("--mark-phrases")) {
        for (const char* name : kWrappingOptions)
            if (given(name))
                Warn(FillIn(_("warning: %s does nothing with --mark-phrases, which does not wrap lines"), {name}));
    } else {
        if (given("--phrase-slack") && !given("--phrases"))
            Warn(_("warning: --phrase-slack does nothing without --phrases"));
        if (given("--phrase-model") && !given("--phrases"))
            Warn(_("warning: --phrase-model does nothing without --phrases or --mark-phrases"));
        if (given("--paragraphs") && given("--keep-line-ends"))
            Warn(_("warning: --paragraphs does nothing with --keep-line-ends, which keeps every line end"));
    }
    if (given("--yes") && std::ranges::all_of(files, [](const std::string& f) { return f == "-"; }))
        Warn(_("warning: --yes does nothing when every FILE is -: standard output replaces no file"));
}

}  // namespace tolvern::cli
