#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

// tarnwick-cli with its arguments (without the program name), writing to out and err.
// Returns the exit status: 0 done, 1 some copy failed, 2 bad usage or a failed open,
// 128 + the signal when stop (a signal number, 0 while none came) ended a copy.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::atomic<int>* stop = nullptr);

} // namespace tarnwick
