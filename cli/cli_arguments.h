#pragma once

#include "copy/mirror.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {

// What tarnwick-cli --help prints.
extern const char* const kUsage;

// Bad usage, said in one line and followed by a pointer to --help; exit status 2.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Verb { Tree, Copy, Archive, Check };

enum class TreeFormat { Lines, CheckedPaths, Json };

// One SELECTION option, in the order given.
struct SelectionOption {
    enum class Kind { Check, Uncheck, ChecksFrom };
    Kind kind;
    std::string value; // the NODE, or the FILE of --checks-from
};

struct Command {
    bool help = false; // --help where an option can stand: the rest does not matter
    Verb verb = Verb::Tree;
    std::string project;
    std::string destination; // DEST of copy, FILE of archive
    std::vector<SelectionOption> selection;
    TreeFormat format = TreeFormat::Lines;
    bool dryRun = false;
    bool safeLinks = false;
    bool keepNewer = false;
    MirrorMode mirror = MirrorMode::Off;
};

// The command that args (without the program name) ask for. Reads nothing: a FILE of
// --checks-from is read when the command runs. Throws UsageError.
Command ParseArguments(const std::vector<std::string>& args);

} // namespace tarnwick
