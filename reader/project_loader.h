#pragma once

#include "reader/cif_record.h"
#include "reader/log_sink.h"

#include <functional>
#include <string>

namespace tarnwick {

// Reads the project at projectPath and every component file its [FILES] lists into CIFFiles, in order, logging
// "Parsing " and each file as read, then links the parts. A file listed again is read once; its entries share a record.
// Throws Error when a file cannot be opened, the files before it logged by then and nothing linked.
void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log);

// Told of a component file that cannot be read: its position among the [FILES] entries, the path tried, and why.
using UnreadableComponent = std::function<void(size_t entry, const std::string& path, const std::string& why)>;

// Told once per file read, with its record and raw bytes: the project first, then each component with its first entry.
using FileText = std::function<void(const tCIFfile& record, std::string bytes)>;

// What a caller that looks further than the table is told while the load goes on.
struct LoadWatch {
    // Given, an unreadable component is told here once per entry, left empty, and the load goes on: only the project
    // file itself throws.
    UnreadableComponent onUnreadable;
    // Given, receives the text of every file, so that nothing need be read twice.
    FileText onText;
};

void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log, const LoadWatch& watch);

} // namespace tarnwick
