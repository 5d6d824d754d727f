#include "cli/CliOptions.h"

#include "cli/Messages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace tolvern::cli {
namespace {

// The words CLI11 puts around the options in --help.
void TranslateLabels(CLI::App& app)
{
    auto formatter = app.get_formatter();
    formatter->label("Usage", _("Usage"));
    formatter->label("OPTIONS", _("OPTIONS"));
    formatter->label("Positionals", _("Positionals"));
    formatter->label("REQUIRED", _("REQUIRED"));
    formatter->label("Excludes", _("Excludes"));
    formatter->label("TEXT", _("TEXT"));
    app.option_defaults()->group(_("Options"));
}

}  // namespace

ParseResult ParseCommandLine(int argc, char** argv)
{
    CLI::App app{_("Re-breaks the lines of Japanese text files at a chosen length.\n"
                   "Each FILE is written beside itself with \"-J\" before its extension, in\n"
                   "code page 932 (Shift_JIS) with CR LF line ends. FILE \"-\" filters standard\n"
                   "input to standard output."),
                 "tolvern-cli"};
    TranslateLabels(app);
    CliOptions o;
    bool ansi = false, utf8 = false;
    app.set_help_flag("-h,--help", _("print this help and exit"));
    app.add_option("-n,--count", o.countText, _("line length, as typed in the dialog's count box"))
        ->required();
    app.add_flag("--full-stop", o.fullStop, _("break after every ideographic full stop"));
    app.add_flag("--keep-line-ends", o.keepLineEnds, _("keep the input's CR LF line ends"));
    app.add_flag("--half-width", o.halfWidth, _("count in half-width units"));
    auto* utf8Flag = app.add_flag("--utf8", utf8, _("the input is UTF-8 (the default)"));
    app.add_flag("--ansi", ansi, _("the input is code page 932 (Shift_JIS)"))->excludes(utf8Flag);
    app.add_flag("--yes", o.yes, _("overwrite existing outputs without asking"));
    app.add_option("FILE", o.files, _("input files"))->required();
    app.set_version_flag("--version", std::string("tolvern-cli ") + TOLVERN_VERSION, _("print the version and exit"));

    // CLI11 reads "--count=" as "--count" taking the next word; an empty count box
    // is a real input here, so it is passed on as an explicit empty value.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "--count=") {
            args[i] = "--count";
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, "");
        }
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes its vector in reverse order

    try {
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::ParseError& e) {
        std::cerr << "tolvern-cli: " << e.what() << "\n"
                  << _("usage: tolvern-cli --count=TEXT [--full-stop] [--keep-line-ends] [--half-width]"
                       " [--utf8|--ansi] [--yes] FILE...") << "\n"
                  << _("Try 'tolvern-cli --help' for more information.") << "\n";
        return {std::nullopt, 2};
    }
    o.mode = ansi ? InputMode::Ansi : InputMode::Utf8;
    return {o, 0};
}

}  // namespace tolvern::cli
