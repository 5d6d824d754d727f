#include "cli/ParseErrors.h"

#include <string_view>

#include "cli/Messages.h"

namespace tolvern::cli {
namespace {

// "{cp932,utf-8}" as a user types one of them: "cp932|utf-8".
std::string Choices(std::string_view set)
{
    // The size test comes first because front() and back() need a character; a set without braces
    // keeps its text.
    if (set.size() >= 2 && set.front() == '{' && set.back() == '}') set = set.substr(1, set.size() - 2);
    std::string choices(set);
    for (char& c : choices)
        if (c == ',') c = '|';
    return choices;
}

// CLI11's message split at `mark` into what comes before and after it, when it
// holds the mark and a name (no space) before it.
bool SplitAt(std::string_view said, std::string_view mark, std::string& name, std::string& rest)
{
    // On false, `name` and `rest` are left as they were, so use them only after a true result.
    const std::size_t at = said.find(mark);
    if (at == std::string_view::npos || at == 0 || said.substr(0, at).find(' ') != std::string_view::npos)
        return false;
    name = said.substr(0, at);
    rest = said.substr(at + mark.size());
    return true;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string TranslatedParseError(const CLI::ParseError& error, const std::vector<std::string>& unexpected)
{
    const std::string said = error.what();
    std::string name, rest;
    if (SplitAt(said, " is required", name, rest) && rest.empty()) return FillIn(_("%s is required"), {name});
    if (SplitAt(said, " excludes ", name, rest) && rest.find(' ') == std::string::npos)
        return FillIn(_("%s and %s cannot be given together"), {name, rest});
    if (SplitAt(said, ": ", name, rest)) {
        const std::size_t notIn = rest.rfind(" not in {");
        if (notIn != std::string::npos && EndsWith(rest, "}"))
            return name + ": " +
                   FillIn(_("%s is not one of %s"), {rest.substr(0, notIn), Choices(rest.substr(notIn + 8))});
        if (rest.find(" required ") != std::string::npos && EndsWith(rest, " missing"))
            return FillIn(_("%s needs a value"), {name});
        if (rest.rfind("At Most ", 0) == 0) return FillIn(_("%s is given more than once"), {name});
    }
    if (!unexpected.empty() && said.rfind("The following argument", 0) == 0) {
        std::string words;
        for (const std::string& word : unexpected) words += (words.empty() ? "" : " ") + word;
        return FillIn(ngettext("unexpected argument: %s", "unexpected arguments: %s", unexpected.size()), {words});
    }
    return said;
}

}  // namespace tolvern::cli
