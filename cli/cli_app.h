#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

// tarnwick-cli with its arguments (without the program name), writing to out and err.
// Returns the exit status: 0 done, 1 some copy failed, 2 bad usage or a failed open.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tarnwick
