#pragma once

#include "platform/file_system.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The chosen folder, opened once. Every target folder is reached below it without ever
// following a symbolic link, so neither a link planted in it nor a folder swapped for a
// link while a copy runs can carry a write elsewhere.
class DestinationRoot {
public:
    explicit DestinationRoot(const std::string& chosenFolder);

    // 0 when the chosen folder is open, else why it could not be opened (the system's code).
    int OpenError() const { return openError_; }

    struct Folder {
        UniqueFolder fd;          // the folder, for the calls below it; invalid on failure
        int error = 0;            // the system's code of the failure
        bool throughLink = false; // a symbolic link, a junction (or a way out) stood on the way
    };

    // The folder at relative below the root, made level by level when create is set and
    // it is missing. relative is lexically normal, holds no "..", and is empty for the
    // root itself. created is set when this call made a folder.
    Folder Open(std::string_view relative, bool create, bool* created = nullptr) const;

private:
    Folder WalkLevels(std::string_view relative, bool create, bool* created) const;

    UniqueFolder root_;
    int openError_ = 0;
};

} // namespace tarnwick
