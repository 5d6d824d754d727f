// How tolvern-cli's --help and usage line look: each option as it is typed
// (--kinsoku[=strict|normal|loose]), the texts wrapped to 80 terminal columns by
// display width (a Japanese character takes two), the columns aligned by it too.
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tolvern::cli {

// An 80-column terminal, its last column left free.
inline constexpr int kHelpWidth = 79;

// Terminal columns of UTF-8 text: two for East Asian wide characters, none for
// combining marks.
int DisplayWidth(std::string_view utf8);

// Where lines of the help may end. At spaces (English), and between two characters
// of which one is wide where the Japanese line-breaking rules allow it; or for
// Japanese, between phrases (the phrase segmenter's, with the built-in model) where
// the rules allow it, and only where none fits a line, at the places above.
enum class HelpBreaks { AtSpaces, AtPhrases };

// The text in lines of at most `width` columns, a line feed starting a new one; a
// word longer than a line stays whole.
std::vector<std::string> WrapToWidth(std::string_view text, int width, HelpBreaks breaks);

class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(HelpBreaks breaks) : breaks_(breaks) {}
    // The text in lines of the help's width, each ending in a line feed.
    std::string Wrapped(std::string_view text) const;
    // The usage line: every option in order, the required ones bare, two that
    // exclude each other as [--a|--b], wrapped under the program's name.
    std::string make_usage(const CLI::App* app, std::string name) const override;
    // The option as typed (names and option_text), its description beside it.
    std::string make_option(const CLI::Option* option, bool isPositional) const override;
    std::string make_description(const CLI::App* app) const override;

private:
    HelpBreaks breaks_;
};

}  // namespace tolvern::cli
