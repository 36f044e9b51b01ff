/*
 * Splits the process's command line by Windows' own rules and converts each argument to UTF-8,
 * stopping with an exception at the first that has no exact form.
 */
#include "cli/wide_arguments.h"

#include "cli/cli_arguments.h"
#include "platform/file_system.h"

#include <windows.h>

#include <shellapi.h>

namespace tarnwick {

std::vector<std::string> NarrowArguments(const std::vector<std::wstring>& wide)
{
    std::vector<std::string> narrow(wide.size());
    // The message counts from 1, so wide[0] is called argument 1.
    for (size_t i = 0; i < wide.size(); ++i)
        if (!NarrowTextExactly(wide[i], narrow[i]))
            throw UsageError("argument " + std::to_string(i + 1) + " (" + narrow[i] +
                             ") holds half of a character (a lone surrogate), which would name another "
                             "file; rename it, or give its short name");
    return narrow;
}

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr)
        return {};
    // Skips the program's name, if there is one. The strings are copied, so the block can be freed
    // before NarrowArguments, which may throw.
    std::vector<std::wstring> wide(arguments + (count > 0 ? 1 : 0), arguments + count);
    ::LocalFree(arguments);
    return NarrowArguments(wide);
}

} // namespace tarnwick
