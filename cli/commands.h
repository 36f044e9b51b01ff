#pragma once

#include "cli/cli_arguments.h"

#include <atomic>
#include <ostream>

namespace tarnwick {

// Each command of tarnwick-cli, run with its output going to out and err; the exit
// status is returned, as RunCli describes it. A FILE of --checks-from that cannot be
// read throws UsageError.

// Prints the tree in command.format.
int RunTree(const Command& command, std::ostream& out, std::ostream& err);

// Copies the checked nodes' files, or with --dry-run says what that would do; stop, a
// signal number (0 while none came), ends a copy early.
int RunCopy(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop);

// Writes the checked nodes' files into an archive, or with --dry-run says what that would do; stop as for RunCopy.
int RunArchive(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop);

// Prints the project's problems.
int RunCheck(const Command& command, std::ostream& out, std::ostream& err);

} // namespace tarnwick
