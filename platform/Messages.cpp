#include "platform/Messages.h"

#include <string>

namespace tolvern {

std::string FillIn(const char* message, const std::vector<std::string>& values)
{
    std::string text = message;
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

}  // namespace tolvern
