// The words of the report on standard error, all in one place (UTF-8).
#pragma once
#include <string>
#include <vector>

#include "text/TextReport.h"

namespace tolvern::text {

// The report's lines, without a file name in front; none when there is nothing to say.
std::vector<std::string> ReportLines(const TextReport& report);

}  // namespace tolvern::text
