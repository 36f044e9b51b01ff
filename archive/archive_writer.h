#pragma once

#include "archive/archive_format.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct archive;

namespace tarnwick {

// Writes an archive of regular files to an open file, in one pass. Every entry gets the same owner (0), permissions
// (0644) and no other times than its modification time, and gzip's header no time or name, so that the same files
// make the same bytes. Each call that fails throws Error with the system's reason, after which the writer only
// abandons the archive.
class ArchiveWriter {
public:
    // archiveName is for messages only: libarchive never opens a file by name here.
    ArchiveWriter(ArchiveFormat format, FileHandle output, std::string archiveName);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Starts an entry of size bytes; name is UTF-8 with '/' between folders.
    void BeginFile(const std::string& name, uint64_t size, int64_t modificationSeconds);
    // Exactly the size given to BeginFile, in as many calls as suit.
    void Write(const void* data, size_t size);
    // Ends the archive and writes all that libarchive still holds.
    void Finish();

private:
    friend struct ArchiveOutput;
    // Hands what libarchive made to output_: 0, or the system's code of the failure.
    int Output(const void* buffer, size_t length);
    [[noreturn]] void Fail();
    void Check(int status);

    archive* archive_;
    FileHandle output_;
    std::string archiveName_;
    int writeError_ = 0; // the system's code of the last failed write to output_
    bool finished_ = false;
    bool abandoned_ = false; // what libarchive still writes goes nowhere
};

} // namespace tarnwick
