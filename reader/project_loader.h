#pragma once

#include "reader/cif_record.h"
#include "reader/log_sink.h"

#include <functional>
#include <string>

namespace tarnwick {

// Reads the project file at projectPath and every component file its [FILES] section
// lists into CIFFiles, in the project's order, logging "Parsing " and each file as it is
// read, then links the parts. Throws Error when a file cannot be opened; the lines of the
// files read before it are logged by then, and nothing is linked.
void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log);

// Called for a component file that cannot be read: its position among the [FILES]
// entries, the path it was looked for at, and why.
using UnreadableComponent = std::function<void(size_t entry, const std::string& path, const std::string& why)>;

// The same, but a component file that cannot be read is handed to onUnreadable and left
// empty in CIFFiles, and the load goes on; only the project file itself throws.
void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log,
                 const UnreadableComponent& onUnreadable);

} // namespace tarnwick
