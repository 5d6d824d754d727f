#include "app/CommandLineFile.h"

#include "platform/PathName.h"

std::optional<std::string> DroppedPathFromArgument(const std::string& argument)
{
    // The argument is the name's bytes on disk, as a drop hands them over.
    return tolvern::DiskPathToAnsi(argument);
}
