// Readable names for the cases of value-parameterized tests, made from the text
// that describes each case: INSTANTIATE_TEST_SUITE_P(..., NamedBy<&Case::what>())
// names a case "a URL whole" a_URL_whole instead of 3 (and ctest shows that name
// instead of the case's bytes).
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvern::testing {

inline std::string CodePointName(char32_t code)
{
    char hex[12];
    std::snprintf(hex, sizeof hex, "U%04X", static_cast<unsigned>(code));
    return hex;
}

// GoogleTest takes only ASCII letters, digits and '_' in a name: words are joined
// by '_', a character beyond ASCII becomes its code point (。 gives U3002), and
// the other signs only part words; a description of such signs alone (".") is
// named by their code points.
inline std::string CaseName(std::string_view description)
{
    std::string name;
    bool partWord = false;
    auto add = [&](const std::string& piece) {
        if (partWord && !name.empty()) name += '_';
        partWord = false;
        name += piece;
    };
    for (std::size_t i = 0; i < description.size();) {
        const auto lead = static_cast<unsigned char>(description[i]);
        if (lead < 0x80) {
            if (std::isalnum(lead)) add(std::string(1, static_cast<char>(lead)));
            else partWord = true;
            ++i;
            continue;
        }
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t code = lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < description.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(description[i + k]) & 0x3F);
        partWord = true;
        add(CodePointName(code));
        partWord = true;
        i += length;
    }
    if (name.empty())
        for (const char sign : description) add(CodePointName(static_cast<unsigned char>(sign)));
    return name;
}

// The name generator that names each case by its description, the member `Field`.
template <auto Field>
struct NamedBy {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return CaseName(info.param.*Field);
    }
};

}  // namespace tolvern::testing
