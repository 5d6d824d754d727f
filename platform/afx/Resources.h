// The program's resources: its resource script and the files the script names,
// embedded in the executable at build time (see EmbedResources.cmake).
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/Driver.h"
#include "platform/afx/DialogTemplate.h"

namespace tolvern::afx {

struct EmbeddedFile {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};

struct ModuleResourceData {
    std::string_view script;  // the resource script, UTF-8
    std::span<const EmbeddedFile> files;
};

// Provided by the program: generated from its resource folder when it is built.
const ModuleResourceData& ModuleResources();

// The dialog template with that id; null when the program has none or when its
// resource script cannot be read (ResourceProblem then says why).
const DialogTemplate* FindDialogTemplate(int id);

// The picture of icon `id`, read once and kept for the life of the program; null
// when missing or unreadable.
const platform::IconImage* FindIconImage(int id);

// The module's version, four numbers; empty when the script gives none.
const std::vector<int>& ModuleVersion();

// What went wrong the last time a resource could not be read; empty when nothing did.
std::string ResourceProblem();

}  // namespace tolvern::afx
