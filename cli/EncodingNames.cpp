#include "cli/EncodingNames.h"

#include <algorithm>
#include <string_view>

#include "cli/Messages.h"

namespace tolvern::cli {
namespace {

// Each spelling by its key (see Key), with the listed name it stands for.
struct Spelling {
    std::string_view key;
    std::string_view listed;
};
constexpr Spelling kSpellings[] = {
    {"utf8", "utf-8"},
    {"cp932", "cp932"},       {"ms932", "cp932"},     {"windows31j", "cp932"}, {"windows932", "cp932"},
    {"sjis", "cp932"},        {"shiftjis", "cp932"},  {"xsjis", "cp932"},      {"mskanji", "cp932"},
    {"eucjp", "euc-jp"},      {"xeucjp", "euc-jp"},   {"ujis", "euc-jp"},
    {"iso2022jp", "iso-2022-jp"}, {"csiso2022jp", "iso-2022-jp"}, {"jis", "iso-2022-jp"},
    {"utf16le", "utf-16le"},  {"utf16be", "utf-16be"},
    {"auto", "auto"},
};

// A spelling without case, hyphens or underscores: "Shift_JIS" and "shift-jis" are
// both "shiftjis".
std::string Key(std::string_view typed)
{
    std::string key;
    for (const char c : typed) {
        if (c == '-' || c == '_') continue;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::string Choices(const std::vector<std::string>& listed)
{
    std::string choices;
    for (const std::string& name : listed) choices += (choices.empty() ? "" : "|") + name;
    return choices;
}

}  // namespace

const std::vector<std::string> kInputEncodingNames = {"utf-8",    "cp932",    "euc-jp", "iso-2022-jp",
                                                      "utf-16le", "utf-16be", "auto"};
const std::vector<std::string> kOutputEncodingNames = {"cp932", "utf-8"};

CLI::Validator EncodingNameAmong(const std::vector<std::string>& listed)
{
    return CLI::Validator(
        [listed](std::string& typed) -> std::string {
            const std::string key = Key(typed);
            for (const Spelling& s : kSpellings)
                if (s.key == key && std::find(listed.begin(), listed.end(), s.listed) != listed.end()) {
                    typed = s.listed;
                    return "";
                }
            return FillIn(_("%s is not one of %s"), {typed, Choices(listed)});
        },
        "");
}

text::InputEncoding InputEncodingNamed(const std::string& listed)
{
    using text::InputEncoding;
    constexpr InputEncoding kInOrder[] = {InputEncoding::Utf8,      InputEncoding::Cp932,   InputEncoding::EucJp,
                                          InputEncoding::Iso2022Jp, InputEncoding::Utf16Le, InputEncoding::Utf16Be,
                                          InputEncoding::Auto};
    const auto at = std::find(kInputEncodingNames.begin(), kInputEncodingNames.end(), listed);
    return kInOrder[at - kInputEncodingNames.begin()];
}

}  // namespace tolvern::cli
