#include "cli/Messages.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolvern::cli {
namespace {

constexpr const char* kDomain = "tolvern-cli";

// The catalogues lie in share/locale beside the folder of the program, in the
// build tree (bin/ and share/) as installed (/usr/bin and /usr/share).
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

std::string Format(const char* message, const std::string& value)
{
    std::string text = message;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace tolvern::cli
