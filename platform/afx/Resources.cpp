/*
 * Parses the program's embedded resource script on first use and answers lookups of dialog
 * templates, icons and the version from that one parsed copy. The public functions all go through
 * TheResources, so the caller needs no start-up step. Icons are decoded one at a time when first
 * asked for and then kept. A failed lookup returns null and leaves its reason in the shared
 * problem text that ResourceProblem hands out.
 */
#include "platform/afx/Resources.h"

#include <map>
#include <memory>
#include <optional>

#include "platform/afx/IconFile.h"

namespace tolvern::afx {
namespace {

struct Loaded {
    std::optional<ResourceScript> script;  // empty when the script could not be read
    // Held by pointer, so an image keeps its address as the map grows; only icons that loaded are
    // stored.
    std::map<int, std::unique_ptr<platform::IconImage>> icons;
    std::string problem;
};

Loaded& TheResources()
{
    static Loaded loaded = [] {
        Loaded l;
        try {
            l.script = ParseResourceScript(ModuleResources().script);
        } catch (const ResourceScriptError& e) {
            // The script stays empty and the static is never built again, so one parse failure
            // lasts for the whole run.
            l.problem = std::string("the resource script, ") + e.what();
        }
        return l;
    }();
    return loaded;
}

const EmbeddedFile* FindEmbeddedFile(std::string_view name)
{
    for (const EmbeddedFile& f : ModuleResources().files)
        if (f.name == name) return &f;
    return nullptr;
}

std::unique_ptr<platform::IconImage> LoadIcon(const ResourceScript& script, int id, std::string& problem)
{
    for (const IconResource& icon : script.icons) {
        if (icon.id != id) continue;
        const EmbeddedFile* file = FindEmbeddedFile(icon.fileName);
        if (!file) {
            problem = "icon file " + icon.fileName + " was not embedded";
            return nullptr;
        }
        auto image = std::make_unique<platform::IconImage>();
        std::string why;
        if (!ReadIconFile({file->data, file->size}, *image, why)) {
            problem = icon.fileName + ": " + why;
            return nullptr;
        }
        return image;
    }
    problem = "no icon " + std::to_string(id);
    return nullptr;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    Loaded& loaded = TheResources();
    // Returns without touching the problem text, so the parse error recorded at load stays
    // readable.
    if (!loaded.script) return nullptr;
    for (const DialogTemplate& dialog : loaded.script->dialogs)
        if (dialog.id == id) return &dialog;
    loaded.problem = "no dialog template " + std::to_string(id);
    return nullptr;
}

const platform::IconImage* FindIconImage(int id)
{
    Loaded& loaded = TheResources();
    if (!loaded.script) return nullptr;
    auto it = loaded.icons.find(id);
    if (it == loaded.icons.end()) {
        auto image = LoadIcon(*loaded.script, id, loaded.problem);
        // A failure is not remembered: the next request for this id tries again and writes the
        // problem text anew.
        if (!image) return nullptr;
        it = loaded.icons.emplace(id, std::move(image)).first;
    }
    return it->second.get();
}

const std::vector<int>& ModuleVersion()
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<int> none;
    const Loaded& loaded = TheResources();
    return loaded.script ? loaded.script->version : none;
}

std::string ResourceProblem()
{
    return TheResources().problem;
}

}  // namespace tolvern::afx
