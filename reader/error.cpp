/*
 * Builds the error for a file that cannot be opened, with the wording kept in the overload that
 * takes text.
 */
#include "reader/error.h"

#include <system_error>

namespace tarnwick {

Error::Error(const std::string& message) : std::runtime_error(message) {}

Error CannotOpenFile(const std::string& path, int errorNumber)
{
    // generic_category reads the number as an errno value, not a GetLastError code.
    return CannotOpenFile(path, std::generic_category().message(errorNumber));
}

Error CannotOpenFile(const std::string& path, const std::string& reason)
{
    return Error("Cannot open file \"" + path + "\". " + reason);
}

} // namespace tarnwick
