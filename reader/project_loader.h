#pragma once

#include "reader/cif_record.h"
#include "reader/log_sink.h"

#include <string>

namespace tarnwick {

// Reads the project file at projectPath and every component file its [FILES] section
// lists into CIFFiles, in the project's order, logging "Parsing " and each file as it is
// read, then links the parts. Throws Error when a file cannot be opened; the lines of the
// files read before it are logged by then, and nothing is linked.
void LoadProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log);

} // namespace tarnwick
