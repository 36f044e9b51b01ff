#include "reader/project_loader.h"

#include "reader/ascii_text.h"
#include "reader/cif_reader.h"
#include "reader/error.h"
#include "reader/linker.h"
#include "reader/paths.h"
#include "platform/letter_case_resolver.h"
#include "reader/tokens.h"

#include <algorithm>
#include <unordered_map>

namespace tarnwick {

namespace {

// Reads record from path, or from the path that differs from it only in letter case.
void ReadComponent(const std::string& path, CaseInsensitiveResolver& resolver, tCIFfile& record, std::string* bytes)
{
    try {
        ReadCIFFile(path, record, bytes);
    } catch (const Error&) {
        // Written with other letter case than the file has, perhaps.
        const std::string found = resolver.Resolve(path);
        if (found == path)
            throw;
        ReadCIFFile(found, record, bytes);
    }
}

} // namespace

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log)
{
    LoadProject(projectPath, CIFFiles, log, LoadWatch{});
}

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log, const LoadWatch& watch)
{
    std::string bytes;
    std::string* const keepBytes = watch.onText ? &bytes : nullptr;
    tCIFfile project;
    ReadCIFFile(projectPath, project, keepBytes);
    if (watch.onText)
        watch.onText(project, std::move(bytes));
    log("Parsing " + projectPath);
    // Opened all the same, but a user who picked the wrong file should hear of it.
    if (UpperCase(projectPath).ends_with(".CIF"))
        log("This may not be a project file: " + projectPath + " is named like a component file");
    else if (project.Files.empty())
        log("This may not be a project file: " + projectPath + " lists no [FILES] entry");

    const std::string projectFolder = ExtractFilePath(projectPath);
    CaseInsensitiveResolver resolver;
    // The first entry read from each path, and why it failed if it did: a project listing one file over and over
    // (itself, say) would otherwise hold a whole copy per entry, memory growing with the square of its size.
    struct FirstRead {
        size_t entry;
        std::string why;
    };
    std::unordered_map<std::string, FirstRead> firstReads;
    // The table grows as files are read, not made whole first, so a huge project whose first entry is missing fails at
    // once, without memory for millions of empty entries.
    CIFFiles.clear();
    CIFFiles.reserve(std::min<size_t>(project.Files.size(), 1 << 16));
    for (size_t i = 0; i < project.Files.size(); ++i) {
        const std::string entryName = StripQuotes(project.Files[i].FileName);
        const std::string path = projectFolder + ToPathText(entryName);
        const auto [first, isFirst] = firstReads.try_emplace(path, FirstRead{i, {}});
        if (!isFirst) {
            CIFFiles.push_back_shared(first->second.entry);
            if (!first->second.why.empty())
                watch.onUnreadable(i, path, first->second.why);
            log("Parsing " + entryName);
            continue;
        }
        tCIFfile& component = CIFFiles.emplace_back();
        try {
            ReadComponent(path, resolver, component, keepBytes);
            if (watch.onText)
                watch.onText(component, std::move(bytes));
        } catch (const Error& error) {
            if (!watch.onUnreadable)
                throw;
            first->second.why = error.what();
            watch.onUnreadable(i, path, first->second.why);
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
