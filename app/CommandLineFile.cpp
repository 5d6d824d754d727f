#include "app/CommandLineFile.h"

#include "platform/AnsiText.h"

std::string DroppedPathFromArgument(const std::string& argument)
{
    // The name is the bytes of the name on disk, UTF-8 on this system. It is read
    // the way a drop reads a name for now; the lossless path form of a name on
    // disk takes its place here.
    return tolvern::Utf8ToAnsiText(argument);
}
