#pragma once

#include "reader/cif_record.h"
#include "reader/log_sink.h"

#include <functional>
#include <string>

namespace tarnwick {

// Reads the project file at projectPath and every component file its [FILES] section
// lists into CIFFiles, in the project's order, logging "Parsing " and each file as it is
// read, then links the parts. A component file listed again is read once, and its
// entries share its record. Throws Error when a file cannot be opened; the lines of the
// files read before it are logged by then, and nothing is linked.
void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log);

// Called for a component file that cannot be read: its position among the [FILES]
// entries, the path it was looked for at, and why.
using UnreadableComponent = std::function<void(size_t entry, const std::string& path, const std::string& why)>;

// Called once per file read, with its record and its bytes as read: the project file
// first, then each component file with the first entry that lists it.
using FileText = std::function<void(const tCIFfile& record, std::string bytes)>;

// What a caller that looks further than the table is told while the load goes on.
struct LoadWatch {
    // Given, a component file that cannot be read is handed here, left empty in CIFFiles,
    // and the load goes on; only the project file itself throws. Once per entry.
    UnreadableComponent onUnreadable;
    // Given, receives the text of every file, so that nothing need be read twice.
    FileText onText;
};

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log, const LoadWatch& watch);

} // namespace tarnwick
