#include "reader/project_loader.h"

#include "reader/ascii_text.h"
#include "reader/cif_reader.h"
#include "reader/error.h"
#include "reader/linker.h"
#include "reader/paths.h"
#include "reader/tokens.h"

#include <algorithm>

namespace tarnwick {

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log)
{
    LoadProject(projectPath, CIFFiles, log, nullptr);
}

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log,
                 const UnreadableComponent& onUnreadable)
{
    tCIFfile project;
    ReadCIFFile(projectPath, project);
    log("Parsing " + projectPath);
    // Opened all the same, but a user who picked the wrong file should hear of it.
    if (UpperCase(projectPath).ends_with(".CIF"))
        log("This may not be a project file: " + projectPath + " is named like a component file");
    else if (project.Files.empty())
        log("This may not be a project file: " + projectPath + " lists no [FILES] entry");

    const std::string projectFolder = ExtractFilePath(projectPath);
    CaseInsensitiveResolver resolver;
    // The table grows as its files are read, rather than being made whole first: a huge
    // project whose first entry is missing then fails at once, without memory for
    // millions of empty entries.
    CIFFiles.clear();
    CIFFiles.reserve(std::min<size_t>(project.Files.size(), 1 << 16));
    for (size_t i = 0; i < project.Files.size(); ++i) {
        const std::string entryName = StripQuotes(project.Files[i].FileName);
        const std::string path = projectFolder + ToPathText(entryName);
        tCIFfile& component = CIFFiles.emplace_back();
        try {
            try {
                ReadCIFFile(path, component);
            } catch (const Error&) {
                // Written with other letter case than the file has, perhaps.
                const std::string found = resolver.Resolve(path);
                if (found == path)
                    throw;
                ReadCIFFile(found, component);
            }
        } catch (const Error& error) {
            if (!onUnreadable)
                throw;
            onUnreadable(i, path, error.what());
            component.FileName = path;
        }
        log("Parsing " + entryName);
    }
    LinkParts(CIFFiles);
    for (const tCIFfile& component : CIFFiles)
        for (const tParts& part : component.Parts)
            if (part.Index == kNoComponent)
                log("Part \"" + StripQuotes(part.RefName) + "\" of " + StripQuotes(component.RefName) +
                    " names no component (" + component.FileName + ")");
}

} // namespace tarnwick
