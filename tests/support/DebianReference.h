// Real Japanese prose that nobody here wrote: the text edition of Debian's
// debian-reference-ja package, unpacked.
#pragma once
#include <cstdio>
#include <string>

namespace tolvern::testing {

constexpr const char* kDebianReferenceJa = "/usr/share/debian-reference/debian-reference.ja.txt.gz";

// The whole text (about 1 MB of UTF-8), or empty when the package is missing.
inline std::string DebianReferenceJa()
{
    std::string text;
    std::FILE* pipe = popen((std::string("gzip -dc ") + kDebianReferenceJa).c_str(), "r");
    if (pipe == nullptr) return text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    pclose(pipe);
    return text;
}

}  // namespace tolvern::testing
