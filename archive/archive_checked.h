#pragma once

#include "archive/archive_format.h"
#include "copy/copy_checked.h"
#include "copy/planned_copy.h"
#include "reader/log_sink.h"
#include "tree/component_tree.h"

#include <string>
#include <vector>

namespace tarnwick {

// Writes the file of every checked node with a payload into the archive archivePath, in the format its name tells
// (ArchiveFormatOf), each at its path relative to the project folder with '/' between folders and in UTF-8 (a
// project's Windows-1252 names read as DisplayText does), with its modification time in whole seconds. Each source is
// judged as a copy judges it, with "<archivePath>/<relative path>" as its target in the log: "Copy <source> to
// <target>" for a file added, "Error in coping <source> TO <target>" and the reason for one that is not. A file
// reached through several nodes goes in once, at the first. The archive appears under its name only complete,
// replacing what had it; a cancel (options.stop) leaves the file that was there as it was, and nothing else.
// options.keepNewerTargets means nothing here. Throws Error for a name of no known format and for an archive that
// cannot be written, leaving nothing behind either.
CopySummary ArchiveCheckedFiles(const ComponentTree& tree, const std::string& archivePath, const LogSink& log,
                                const CopyOptions& options = {});

// What ArchiveCheckedFiles would do with each checked node's file, writing nothing, as PlanCopy tells a copy's: new or
// outside for a file it adds, missing, refused or failed for one it leaves out.
std::vector<PlannedCopy> PlanArchive(const ComponentTree& tree, const std::string& archivePath,
                                     const CopyOptions& options = {});

} // namespace tarnwick
