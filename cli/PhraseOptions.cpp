#include "cli/PhraseOptions.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/Messages.h"
#include "codepage/Utf8.h"
#include "platform/AnsiFile.h"
#include "text/CharTable.h"
#include "text/PhraseModelReader.h"

namespace tolvern::cli {
namespace {

// 67,108,864 bytes; a file of exactly this size still passes.
constexpr std::size_t kMostModelBytes = 64u << 20;

// A whole number from `least` to `most` in ASCII digits; the error names the range
// in digits too.
CLI::Validator WholeNumberFrom(long long least, long long most)
{
    return CLI::Validator(
        [least, most](const std::string& typed) -> std::string {
            long long value = 0;
            const char* const end = typed.data() + typed.size();
            const auto [stop, error] = std::from_chars(typed.data(), end, value);
            if (!typed.empty() && error == std::errc() && stop == end && value >= least && value <= most) return "";
            return FillIn(_("%s is not a whole number from %s to %s"),
                          {typed, std::to_string(least), std::to_string(most)});
        },
        "");
}

// DecodeStep moves `p` forward itself, which is what ends the loop.
std::u32string CodePoints(const std::string& s)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) out += utf8::DecodeStep(p, end);
    return out;
}

// The switch has no default, so a compiler can warn when a Kind is added without a text; the empty
// string after it covers values outside the enum.
std::string ProblemText(const text::PhraseModelProblem& p)
{
    using Kind = text::PhraseModelProblem::Kind;
    switch (p.kind) {
    case Kind::NotJson: return _("not a valid JSON text");
    case Kind::NotAnObject: return _("a phrase model is an object of groups, each an object of weights");
    case Kind::UnknownGroup:
        return FillIn(_("unknown group \"%s\" (the groups are UW1-UW6, BW1-BW3 and TW1-TW4)"), {p.detail});
    case Kind::NotAnInteger:
        return FillIn(_("the weight of \"%s\" is not an integer of 32 bits"), {p.detail});
    case Kind::TooManyCharacters: return _("the keys hold more than 65,535 distinct characters");
    }
    return {};
}

// The bytes of `file`, up to one past the most a model may have; false when it cannot
// be read. Read in pieces, so that no copy of the whole is made on the way.
bool ReadUpToTheMost(std::ifstream& in, std::string& bytes)
{
    std::vector<char> piece(1 << 20);
    while (in && bytes.size() <= kMostModelBytes) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    return in || in.eof();
}

// The weights in `file`, or none after saying why. The file's bytes go when this
// returns, before the model's tables are made.
std::optional<text::PhraseWeights> ReadWeightsFile(const std::string& file)
{
    std::ifstream in(DiskPathForLibrary(file), std::ios::binary);
    std::string bytes;
    if (!in || !ReadUpToTheMost(in, bytes)) {
        const int error = errno;
        std::cerr << "tolvern-cli: " << FillIn(_("%s: the phrase model cannot be read"), {file}) << " ("
                  << std::strerror(error) << ")\n";
        return std::nullopt;
    }
    if (bytes.size() > kMostModelBytes) {
        std::cerr << "tolvern-cli: " << FillIn(_("%s: a phrase model of more than 64 MB is refused"), {file}) << "\n";
        return std::nullopt;
    }
    auto result = text::ReadPhraseWeights(bytes);
    if (auto* problem = std::get_if<text::PhraseModelProblem>(&result)) {
        std::cerr << "tolvern-cli: " << file << ":" << problem->line << ":" << problem->column << ": "
                  << ProblemText(*problem) << "\n";
        return std::nullopt;
    }
    return std::move(std::get<text::PhraseWeights>(result));
}

// The model in `file`, or null after saying why.
std::shared_ptr<const text::PhraseModel> ReadModelFile(const std::string& file)
{
    auto weights = ReadWeightsFile(file);
    if (!weights) return nullptr;
    return std::make_shared<const text::PhraseModel>(std::move(*weights));
}

}  // namespace

// The extern declaration in the header gives this const pointer external linkage. The text does
// not go through gettext and so stays the same in any locale.
const char* const kPhraseModelNotice =
    "Built-in phrase model: the \"ja\" model of BudouX 0.9.2,\n"
    "Copyright 2021 Google LLC, licensed under the Apache License, Version 2.0\n"
    "(https://www.apache.org/licenses/LICENSE-2.0).";

PhraseArguments::PhraseArguments(CLI::App& app)
{
    phrases_ = app.add_flag("--phrases", wrap_,
                            _("end lines between phrases (bunsetsu) found by a phrase model, where one lies "
                              "within the slack of the line's end and the line-breaking rules allow it "
                              "(implies --kinsoku)"));
    slack_ = app.add_option("--phrase-slack", slackValue_,
                            FillIn(_("with --phrases, how much shorter than N a line may be to end between "
                                     "phrases (default %s)"),
                                   {std::to_string(text::PhraseOptions::kDefaultSlack)}))
                 ->check(WholeNumberFrom(0, std::numeric_limits<int>::max()))
                 ->option_text("=K");
    mark_ = app.add_option("--mark-phrases", markValue_,
                           _("no wrapping: write each line with SEP between its phrases (such as U+200B or "
                             "<wbr>); needs no --count"))
                ->option_text("=SEP");
    model_ = app.add_option("--phrase-model", modelFile_,
                            _("the phrase model to use, a BudouX model in JSON, instead of the built-in "
                              "Japanese one"))
                 ->option_text("=FILE");
    mark_->excludes(phrases_);
}

// Works on the raw words, so it needs neither an object nor a finished parse.
bool PhraseArguments::MarksPhrases(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        // Words after "--" are file names, even one spelled --mark-phrases.
        if (a == "--") return false;
        if (a == "--mark-phrases" || a.starts_with("--mark-phrases=")) return true;
    }
    return false;
}

// Counts what was typed rather than comparing values, so --phrase-slack with its default value
// still counts as given.
bool PhraseArguments::Given() const
{
    return phrases_->count() + slack_->count() + mark_->count() + model_->count() > 0;
}

// `t.output` must be set before the call, as the check of the mark depends on it. On false, `t`
// may already be partly changed and should not be used.
bool PhraseArguments::Apply(text::TextOptions& t) const
{
    text::PhraseOptions& p = t.phrases;
    p.wrap = wrap_;
    p.slack = slackValue_;
    // Only ever switched on here, so a kinsoku setting made earlier survives when --phrases is
    // absent.
    if (wrap_) t.rules.kinsoku = true;
    if (mark_->count() > 0) {
        p.mark = CodePoints(markValue_);
        // ASCII is accepted without a lookup, so "<wbr>" passes; each other character needs a code
        // in the table, and the first without one ends the call.
        if (t.output == text::OutputEncoding::Cp932)
            for (const char32_t cp : *p.mark)
                if (cp >= 0x80 && text::LookUpChar(cp).code == text::kNoCode) {
                    std::cerr << "tolvern-cli: "
                              << FillIn(_("--mark-phrases: \"%s\" cannot be written in code page 932; add "
                                          "--output-encoding=utf-8"),
                                        {markValue_})
                              << "\n";
                    return false;
                }
    }
    // Without the option `p.model` is left untouched. A null result has already been explained by
    // ReadModelFile, so nothing more is printed.
    if (model_->count() > 0) {
        p.model = ReadModelFile(modelFile_);
        if (!p.model) return false;
    }
    return true;
}

}  // namespace tolvern::cli
