// Reads an icon file (.ico) holding uncompressed 32-bit images.
#pragma once
#include <span>
#include <string>

#include "platform/Driver.h"

namespace tolvern::afx {

// The largest 32-bit image of the file, in `image`. False, with `problem` set,
// when the file is not an icon file or holds no 32-bit image that can be read.
bool ReadIconFile(std::span<const unsigned char> file, platform::IconImage& image, std::string& problem);

}  // namespace tolvern::afx
