// The command line and the standard streams on Windows.
#include "platform/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "platform/windows/Wide.h"

namespace tolvern {
namespace {

bool IsConsole(DWORD standardHandle)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// The length of the longest start of `text` that ends on a whole UTF-8 sequence.
std::size_t WholeSequences(const std::string& text)
{
    std::size_t end = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) end = text.size() - back;
        break;
    }
    return end;
}

// A stream buffer that shows UTF-8 text on a console as the characters it stands
// for, whatever the console's code page (WriteConsoleW). A sequence cut between two
// writes waits for its end.
class ConsoleText : public std::streambuf {
public:
    explicit ConsoleText(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending_.append(s, static_cast<std::size_t>(n));
        return sync() == 0 ? n : 0;
    }
    int sync() override
    {
        const std::size_t whole = WholeSequences(pending_);
        const std::wstring wide = windows::WideFromUtf8(std::string_view(pending_).substr(0, whole)).value_or(L"\uFFFD");
        pending_.erase(0, whole);
        DWORD wrote = 0;
        return wide.empty() || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &wrote, nullptr) ? 0
                                                                                                                     : -1;
    }

private:
    HANDLE console_;
    std::string pending_;
};

}  // namespace

// The C library's own reading of the wide command line, as a wmain would get it
// (no wildcards expanded). CommandLineToArgvW would do the same, but its library
// brings the window libraries in, which cost Wine some 50 ms at each start.
struct StartInfo {
    int newMode;
};
extern "C" int __wgetmainargs(int* count, wchar_t*** words, wchar_t*** environment, int expandWildcards,
                              StartInfo* start);

std::vector<std::string> ProgramArguments(int, char**)
{
    int count = 0;
    wchar_t** words = nullptr;
    wchar_t** environment = nullptr;
    StartInfo start{};
    std::vector<std::string> arguments;
    if (__wgetmainargs(&count, &words, &environment, 0, &start) < 0) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(words[i]));
    return arguments;
}

void SetUpStandardStreams()
{
    // Text read or written as data passes unchanged, line ends included, and the
    // messages' line ends are LF as on Linux.
    if (!IsConsole(STD_INPUT_HANDLE)) _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static ConsoleText out(GetStdHandle(STD_OUTPUT_HANDLE));
    static ConsoleText error(GetStdHandle(STD_ERROR_HANDLE));
    if (IsConsole(STD_OUTPUT_HANDLE)) std::cout.rdbuf(&out);
    if (IsConsole(STD_ERROR_HANDLE)) std::cerr.rdbuf(&error);
}

bool StandardInputIsTerminal()
{
    return IsConsole(STD_INPUT_HANDLE);
}

// The C library's limit on open streams, raised to its most.
std::optional<std::uint64_t> OpenFilesLimit()
{
    _setmaxstdio(2048);
    return static_cast<std::uint64_t>(_getmaxstdio());
}

}  // namespace tolvern
