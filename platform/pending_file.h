#pragma once

#include "platform/file_system.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnwick {

// A new file being written in a folder, unnamed where the file system allows it and
// under a short temporary name otherwise, until Publish gives it its final name. If it
// is dropped instead, nothing of it remains; if the process is killed, an unnamed file
// vanishes with it and a named one is removed by RemoveStaleTemporaries on the next run.
class PendingFile {
public:
    // A file in the folder, which must stay open as long as this object lives; mode is
    // masked by the umask as for any new file (on Windows a new file takes the folder's
    // access list instead). error is 0 or the system's code.
    PendingFile(FolderHandle folder, mode_t mode, int& error);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    FileHandle Fd() const { return fd_.get(); }

    // Closes the file (which must be complete) and gives it name. Something at name is
    // replaced, never written through, only when replace is set; otherwise a file that
    // took the name after the caller looked stays, and the call fails with the system's
    // "exists" code. 0 or the system's code.
    int Publish(const std::string& name, bool replace);

private:
#if defined(_WIN32)
    FolderHandle folder_;
    UniqueHandle fd_;
    std::wstring temporaryPath_;
#else
    int PublishNamed(const std::string& name, bool replace);
    int PublishUnnamed(const std::string& name, bool replace);

    int folderFd_;
    UniqueFd fd_;
    std::string temporaryName_; // empty while the file has no name of its own
#endif
    bool published_ = false;
};

// Removes the temporary files that runs killed part-way left in the folder; a file that
// a copy still running is writing is held by it and stays, and so does one for which
// keep(name) is true. Returns the names of files that look like such leftovers but
// cannot be proved to be ones, where the file system keeps no marks, which stay.
std::vector<std::string> RemoveStaleTemporaries(FolderHandle folder,
                                                const std::function<bool(const std::string&)>& keep);

} // namespace tarnwick
