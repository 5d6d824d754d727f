#include "cli/ParseErrors.h"

#include <regex>
#include <vector>

#include "cli/Messages.h"

namespace tolvern::cli {
namespace {

// "{cp932,utf-8}" as a user types one of them: "cp932|utf-8".
std::string Choices(std::string set)
{
    for (char& c : set)
        if (c == ',') c = '|';
    return set;
}

}  // namespace

std::string TranslatedParseError(const CLI::ParseError& error, const std::vector<std::string>& unexpected)
{
    const std::string said = error.what();
    std::smatch part;
    if (std::regex_match(said, part, std::regex(R"((\S+) is required)")))
        return FillIn(_("%s is required"), {part[1]});
    if (std::regex_match(said, part, std::regex(R"((\S+) excludes (\S+))")))
        return FillIn(_("%s and %s cannot be given together"), {part[1], part[2]});
    if (std::regex_match(said, part, std::regex(R"((\S+): (.*) not in \{(.*)\})")))
        return FillIn(_("%s: %s is not one of %s"), {part[1], part[2], Choices(part[3])});
    if (std::regex_match(said, part, std::regex(R"((\S+): \d+ required \S+ missing)")))
        return FillIn(_("%s needs a value"), {part[1]});
    if (std::regex_match(said, part, std::regex(R"((\S+): At Most \d+ required but received \d+)")))
        return FillIn(_("%s is given more than once"), {part[1]});
    if (!unexpected.empty() && std::regex_match(said, std::regex(R"(The following arguments? (?:was|were) not expected: .*)"))) {
        std::string words;
        for (const std::string& word : unexpected) words += (words.empty() ? "" : " ") + word;
        return FillIn(ngettext("unexpected argument: %s", "unexpected arguments: %s", unexpected.size()), {words});
    }
    return said;
}

}  // namespace tolvern::cli
