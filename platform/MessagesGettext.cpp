#include "platform/Messages.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolvern {
namespace {

// One catalogue for both programs, named after tolvern-cli, whose messages it
// held first.
constexpr const char* kDomain = "tolvern-cli";

// The catalogues lie in share/locale beside the folder of the program, in the build tree
// (bin/ and share/) as installed (/usr/bin and /usr/share).
std::string CatalogueFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return TOLVERN_LOCALEDIR;
    return (self.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace

void SetUpMessages()
{
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(kDomain, CatalogueFolder().c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

}  // namespace tolvern
