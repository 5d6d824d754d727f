// Real Japanese prose that nobody here wrote: the text edition of Debian's
// debian-reference-ja package, unpacked.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvern::testing {

constexpr const char* kDebianReferenceJa = "/usr/share/debian-reference/debian-reference.ja.txt.gz";

// The whole text (about 1 MB of UTF-8), or empty when the package is missing.
// Windows has no gzip to ask: the Windows tests read the text unpacked, from the
// file that TOLVERN_DEBIAN_REFERENCE_JA names (tests/windows/run-windows-tests.sh).
inline std::string DebianReferenceJa()
{
    std::string text;
#ifdef _WIN32
    const char* unpacked = std::getenv("TOLVERN_DEBIAN_REFERENCE_JA");
    std::FILE* in = unpacked ? std::fopen(unpacked, "rb") : nullptr;
#else
    std::FILE* in = popen((std::string("gzip -dc ") + kDebianReferenceJa).c_str(), "r");
#endif
    if (in == nullptr) return text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
#ifdef _WIN32
    std::fclose(in);
#else
    pclose(in);
#endif
    return text;
}

}  // namespace tolvern::testing
