// The run's own hidden files beside an output.
#pragma once
#include <string>

namespace tolvern {

// A new hidden name in `folder` (a 932 path ending in its separator, or empty) that
// nobody takes for a result: ".tolvern-HOST-PID-RANDOM.tmp", where HOST stands for
// this machine and PID for this process, so that a later run can tell whether the
// process that made it still runs.
std::string ScratchName(const std::string& folder);

// Removes from `folder` the hidden files that runs of this machine left there when
// they were killed: only names of ScratchName's form, only regular files, and only
// where the process named in them no longer runs. Each folder is looked at once for
// the whole process. Returns how many were removed.
int ClearLeftScratch(const std::string& folder);

}  // namespace tolvern
