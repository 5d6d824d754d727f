// The encodings' names as the command line takes them: the help lists one name of
// each (utf-8, cp932, euc-jp, …), and the other usual spellings of it are read too,
// in any case (UTF-8, utf8, Shift_JIS, sjis, MS932, Windows-31J, EUC-JP, JIS, …).
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "text/Decoders.h"

namespace tolvern::cli {

// The names the help lists, in its order.
extern const std::vector<std::string> kInputEncodingNames;   // utf-8 … auto
extern const std::vector<std::string> kOutputEncodingNames;  // cp932, utf-8

// Reads a typed name as the listed name it stands for, and puts that in its place;
// anything else is refused, the listed names given as the choices.
CLI::Validator EncodingNameAmong(const std::vector<std::string>& listed);

// The encoding of a listed input name.
text::InputEncoding InputEncodingNamed(const std::string& listed);

}  // namespace tolvern::cli
