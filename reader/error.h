#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick {

// The one exception the core raises: something outside the program failed (a file that cannot be opened, a tree too
// large to build). Its message is complete and meant for the user as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
};

// "Cannot open file "<path>". <reason>", the reason being the system's text for errorNumber.
Error CannotOpenFile(const std::string& path, int errorNumber);

// The same with the reason in words, for a refusal the system has no number for.
Error CannotOpenFile(const std::string& path, const std::string& reason);

} // namespace tarnwick
