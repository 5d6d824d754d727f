#include "cli/CliOptions.h"

#include "cli/EncodingNames.h"
#include "cli/HelpFormat.h"
#include "cli/IdleOptions.h"
#include "cli/Messages.h"
#include "cli/ParseErrors.h"
#include "cli/PhraseOptions.h"
#include "codepage/AnsiText.h"
#include "platform/AnsiFile.h"
#include "platform/PathName.h"
#include "run/CountText.h"


#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace tolvern::cli {
namespace {

// The look of --help (HelpFormat.h) and the words CLI11 puts around the options.
std::shared_ptr<HelpFormatter> SetUpHelp(CLI::App& app)
{
    auto formatter =
        std::make_shared<HelpFormatter>(MessagesInJapanese() ? HelpBreaks::AtPhrases : HelpBreaks::AtSpaces);
    formatter->label("Usage", _("Usage"));
    formatter->label("Positionals", _("Positionals"));
    app.formatter(formatter);
    app.option_defaults()->group(_("Options"));
    return formatter;
}

// The count as the dialog reads it, whole: a command line refuses what the dialog
// would read only in part, or as 0 for want of digits.
std::string CheckCount(const std::string& typed)
{
    // A CLI11 validator answers with an empty string for a good value and with the error text
    // otherwise. The text is converted first because the count is judged in the dialog's code
    // page: "40" passes, while "" and "abc" each get their own message.
    if (IsWholeCountText(Utf8ToAnsiText(typed))) return "";
    if (typed.empty()) return _("the line length is empty; give it in digits, such as 40");
    return FillIn(_("\"%s\" is not a whole number; give the line length in digits, such as 40"), {typed});
}

// After a usage error: a word before "--" that names an existing file but begins
// with "-" was taken for an option. Says so, once for each.
void ExplainNamesTakenForOptions(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (word == "--") return;
        if (word.size() < 2 || word[0] != '-' || !DiskPathExists(word)) continue;
        std::cerr << "tolvern-cli: "
                  << FillIn(_("%s was taken for an option; put -- before file names that begin with -"),
                            {DiskPathToDisplay(word)})
                  << " (tolvern-cli --count=40 -- " << DiskPathToDisplay(word) << ")\n";
    }
}

// Says what is wrong with the command line, first what it may have been meant as,
// then the usage; the exit status of a usage error.
int UsageError(const std::string& what, const std::vector<std::string>& words, const CLI::App& app,
               const HelpFormatter& help)
{
    ExplainNamesTakenForOptions(words);
    std::cerr << "tolvern-cli: " << what << "\n"
              << help.make_usage(&app, "tolvern-cli") << _("Try 'tolvern-cli --help' for more information.")
              << "\n";
    return 2;
}

// The options that send the text through the second pipeline and wrap it; the first
// of them given, or null.
const char* SecondPipelineWrapOption(const CLI::App& app)
{
    for (const char* name : {"--any-line-end", "--input-encoding", "--output-encoding", "--newline", "--kinsoku",
                             "--hang", "--whole-words", "--paragraphs", "--aozora", "--phrases", "--phrase-slack",
                             "--phrase-model"})
        if (app.count(name) > 0) return name;
    return nullptr;
}

// The second pipeline wraps at 1 or more; the default run reads a count below 1 as
// the dialog does, so only the second pipeline refuses it.
std::string CheckSecondPipelineCount(const CLI::App& app, const std::string& countText)
{
    const char* selecting = SecondPipelineWrapOption(app);
    if (!selecting || app.count("--mark-phrases") > 0 || ParseCountText(Utf8ToAnsiText(countText)) >= 1) return "";
    return "--count: " +
           FillIn(_("%s: with %s the line length must be 1 or more (below 1 only the default run takes it)"),
                  {countText, selecting});
}

}  // namespace

ParseResult ParseCommandLine(int argc, char** argv)
{
    // Texts of --help are wrapped when shown; a line feed in them starts a paragraph.
    CLI::App app{_("Re-breaks the lines of Japanese text files at a chosen length.\n"
                   "Each FILE is written beside itself with \"-J\" before its extension, in "
                   "code page 932 (Shift_JIS) with CR LF line ends unless --output-encoding or "
                   "--newline say otherwise. FILE \"-\" filters standard input to standard output.\n"
                   "--any-line-end, --input-encoding, --output-encoding, --newline and the line-breaking rules "
                   "(--kinsoku, --hang, --whole-words, --paragraphs) run the text through a second "
                   "pipeline that breaks between whole characters (a base with its marks, emoji "
                   "sequences) by the same rules. What is written as \"?\", input that is not "
                   "valid UTF-8 and input that looks like UTF-16 are reported on standard error."),
                 "tolvern-cli"};
    const auto help = SetUpHelp(app);
    CliOptions o;
    bool ansi = false, utf8 = false;
    app.set_help_flag("-h,--help", _("print this help and exit"));
    auto* countOption =
        app.add_option("-n,--count", o.countText,
                       _("line length, as typed in the dialog's count box; 1 or more with the options of the second "
                         "pipeline, while the default run takes 0 and below as the dialog does (counted in "
                         "characters, no line then ends by its length; in half-width units, every character ends "
                         "one)"))
            ->required()
            ->check(CLI::Validator(CheckCount, ""))
            ->option_text("=TEXT");
    app.add_flag("--full-stop", o.fullStop, _("break after every ideographic full stop"));
    app.add_flag("--keep-line-ends", o.keepLineEnds, _("keep the input's CR LF line ends"));
    app.add_flag("--half-width", o.halfWidth, _("count in half-width units"));
    auto* utf8Flag = app.add_flag("--utf8", utf8, _("the input is UTF-8 (the default)"));
    auto* ansiFlag = app.add_flag("--ansi", ansi, _("the input is code page 932 (Shift_JIS)"))->excludes(utf8Flag);
    std::string inputEncoding;
    auto* inputOption =
        app.add_option("--input-encoding", inputEncoding,
                       _("the input's encoding, in place of --utf8 and --ansi: utf-8, cp932, euc-jp, "
                         "iso-2022-jp, utf-16le, utf-16be (a byte-order mark decides the order), or auto: "
                         "guessed from the first 64 KB, the guess said on standard error (UTF-8 when it "
                         "cannot tell). Both encoding options take these names in any case, and their usual "
                         "other names (utf8, Shift_JIS, sjis, ms932, windows-31j, eucjp, jis, utf16le and more)"))
            ->transform(EncodingNameAmong(kInputEncodingNames))
            ->option_text("=ENCODING");
    app.add_flag("--yes", o.yes, _("overwrite existing outputs without asking"));
    app.add_flag("-q,--quiet", o.quiet,
                 _("say nothing of a run that finished; failures, declined overwrites and warnings (of characters "
                   "written as \"?\", of input that is not in its encoding, of options that do nothing) still go "
                   "to standard error"));
    bool anyLineEnd = false;
    std::string outputEncoding, newline;
    auto* anyFlag = app.add_flag("--any-line-end", anyLineEnd,
                                 _("a lone LF or CR in the input ends a line as CR LF does"));
    auto* encodingOption =
        app.add_option("--output-encoding", outputEncoding,
                       _("cp932: code page 932 (the default), NFC first, \"?\" for what it cannot hold;\n"
                         "utf-8: UTF-8, every character as it came"))
            ->transform(EncodingNameAmong(kOutputEncodingNames))
            ->option_text("=cp932|utf-8");
    auto* newlineOption = app.add_option("--newline", newline, _("line ends written: crlf (the default) or lf"))
                              ->check(CLI::IsMember({"crlf", "lf"}))
                              ->option_text("=crlf|lf");
    std::string kinsoku;
    bool hang = false, wholeWords = false, paragraphs = false;
    // The option texts are ASCII (the catalogue tools read no other); the Japanese
    // examples stand beside them untranslated.
    auto* kinsokuFlag =
        app.add_flag("--kinsoku{normal}", kinsoku,
                     std::string(_("Japanese line-breaking rules (kinsoku): closing brackets, full stops, commas and "
                                   "small kana do not start a line, opening brackets do not end one, doubled dashes "
                                   "and leaders are not split; strict, normal (the default) or loose as CSS "
                                   "line-break has them; a line that would break a rule ends earlier")) +
                         "\n(。、」ー ゃ / 「 / —— ……)")
            ->check(CLI::IsMember({"strict", "normal", "loose"}))
            ->option_text("[=strict|normal|loose]");
    auto* hangFlag = app.add_flag("--hang", hang,
                                  std::string(_("let the full stop and the comma hang as character N+1 instead of "
                                                "ending the line earlier (implies --kinsoku)")) +
                                      " (。、，．)");
    auto* wordsFlag = app.add_flag("--whole-words", wholeWords,
                                   _("move a half-width word, number or URL (5,000 https://example.com) "
                                     "to the next line whole unless it is longer than a line; a dropped line "
                                     "end between two such words becomes a space, and a break drops its spaces"));
    auto* paragraphsFlag = app.add_flag("--paragraphs", paragraphs,
                                        std::string(_("when line ends are dropped, keep those before a blank line "
                                                      "and before a line that starts with an ideographic space or "
                                                      "an opening bracket")) +
                                            " (　「『（)");
    bool aozora = false;
    auto* aozoraFlag =
        app.add_flag("--aozora", aozora,
                     std::string(_("the text has Aozora Bunko notation: readings, ruby bars and notes count 0 and "
                                   "stay with their base, a gaiji counts as one character, none is split")) +
                         " (漢字《かんじ》 ｜ ［＃…］ ※［＃…］)");
    const PhraseArguments phraseArguments(app);
    app.add_option("FILE", o.files, _("input files"))->required();
    app.footer(help->Wrapped(_("Example: a file with LF line ends, re-broken at 4 characters, in UTF-8:")) +
               "  printf 'あいうえお\\nかきくけこ\\n' | tolvern-cli --count=4 --any-line-end \\\n"
               "      --output-encoding=utf-8 --newline=lf -\n" +
               help->Wrapped(_("Japanese line-breaking rules at 5 characters (before: the first line ends at the 5th):")) +
               "  printf 'あいうえお。かきく' | tolvern-cli --count=5 --kinsoku \\\n"
               "      --output-encoding=utf-8 -\n"
               "      あいうえ / お。かきく       --hang:  あいうえお。 / かきく\n" +
               help->Wrapped(_("Lines ending between phrases at 10 characters (before: --kinsoku alone):")) +
               "  printf '私はその人を常に先生と呼んでいた。' | tolvern-cli --count=10 \\\n"
               "      --phrases --output-encoding=utf-8 -\n"
               "      --kinsoku:  私はその人を常に先生 / と呼んでいた。\n"
               "      --phrases:  私はその人を常に / 先生と呼んでいた。\n" +
               help->Wrapped(_("Aozora Bunko notation at 12 characters (before: without --aozora):")) +
               "  printf '庭の椿《つばき》の葉の上から、青空が硝子《ガラス》の樣に冷たく' \\\n"
               "      | tolvern-cli --count=12 --kinsoku --aozora --output-encoding=utf-8 -\n"
               "      --kinsoku:  …青空が硝子《ガラ / ス》の樣に冷たく\n"
               "      --aozora:   …青空 / が硝子《ガラス》の樣に冷たく\n" +
               help->Wrapped(_("Phrases marked with a zero-width space (U+200B) for a web page:")) +
               "  tolvern-cli --mark-phrases=$'\\u200b' --output-encoding=utf-8 - <in.txt");
    app.set_version_flag("--version", std::string("tolvern-cli ") + TOLVERN_VERSION + "\n" + kPhraseModelNotice,
                         _("print the version and exit"));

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
    if (PhraseArguments::MarksPhrases(args)) {
        countOption->required(false);  // nothing is wrapped
        o.countText = "0";
    }
    const std::vector<std::string> words = args;
    std::reverse(args.begin(), args.end());  // CLI11 takes its vector in reverse order

    try {
        app.parse(args);
        // Checked here, not by CLI11, so that the usage line keeps [--utf8|--ansi] short.
        for (const CLI::Option* mode : {utf8Flag, ansiFlag})
            if (inputOption->count() > 0 && mode->count() > 0)
                throw CLI::ExcludesError(inputOption->get_name(), mode->get_name());
    } catch (const CLI::CallForHelp& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, UsageError(TranslatedParseError(e, app.remaining()), words, app, *help)};
    }
    if (const std::string wrong = CheckSecondPipelineCount(app, o.countText); !wrong.empty())
        return {std::nullopt, UsageError(wrong, words, app, *help)};
    WarnOfIdleOptions(app, o.files);
    o.mode = ansi ? InputMode::Ansi : InputMode::Utf8;
    const std::size_t ruleFlags =
        kinsokuFlag->count() + hangFlag->count() + wordsFlag->count() + paragraphsFlag->count();
    if (anyFlag->count() + encodingOption->count() + newlineOption->count() + inputOption->count() + ruleFlags +
            aozoraFlag->count() > 0 ||
        phraseArguments.Given()) {
        text::TextOptions t;
        t.rules.kinsoku = kinsokuFlag->count() + hangFlag->count() > 0;
        t.rules.strictness = kinsoku == "strict"  ? text::Strictness::Strict
                             : kinsoku == "loose" ? text::Strictness::Loose
                                                  : text::Strictness::Normal;
        t.rules.hang = hang;
        t.rules.wholeWords = wholeWords;
        t.rules.paragraphs = paragraphs;
        t.aozora = aozora;
        t.anyLineEnd = anyLineEnd;
        t.output = outputEncoding == "utf-8" ? text::OutputEncoding::Utf8 : text::OutputEncoding::Cp932;
        t.newline = newline == "lf" ? text::Newline::Lf : text::Newline::CrLf;
        if (!phraseArguments.Apply(t)) return {std::nullopt, 2};
        if (inputOption->count() > 0) t.input = InputEncodingNamed(inputEncoding);
        o.text = t;
    }
    return {o, 0};
}

}  // namespace tolvern::cli
