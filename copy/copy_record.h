#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What copies wrote into a chosen folder, kept there, so that a later copy removes what is no longer checked and
// nothing else: not a user's own file, nor one edited since.
constexpr const char* kCopyRecordName = ".tarnwick-copied";
// The first line: the format and its version.
constexpr const char* kCopyRecordHeader = "tarnwick copy record 1";

struct RecordedFile {
    std::string place;    // below the chosen folder, '/' between levels
    uint64_t size = 0;    // as the copy left it
    int64_t modified = 0; // nanoseconds since 1970-01-01 UTC

    bool operator==(const RecordedFile&) const = default;
};

struct CopyRecord {
    std::vector<RecordedFile> files;
    std::vector<std::string> folders; // those a copy made, '/' between levels
};

struct ReadRecord {
    CopyRecord record;
    std::string warning; // why part of it, or all, was left unread; empty when all was read
    bool found = false;  // there is one
    std::string text;    // as read
};

// Read as far as it is valid: a damaged line and all after it are left, with one warning.
ReadRecord ParseCopyRecord(std::string_view text);
std::string CopyRecordText(const CopyRecord& record);

// The record in the chosen folder; an empty one where there is none.
ReadRecord ReadCopyRecord(const DestinationRoot& root);
// Replaces it whole or not at all, unless its text would be unchangedFrom. 0 or the system's code.
int WriteCopyRecord(const DestinationRoot& root, const CopyRecord& record, std::string_view unchangedFrom = {});

// A place's hash, letter case folded where the destination ignores it: a run's tens of thousands of places are
// compared by these, and two places that share one are taken to be one, which at worst leaves a file where it is.
size_t PlaceKey(std::string_view place, bool ignoresLetterCase);

// A place as the record keeps it: '/' between levels whatever the system's separator.
std::string RecordedPlace(std::string_view place);

// Whether a recorded place names something below the chosen folder: no absolute path, no empty, "." or ".." level, and
// on Windows no drive, stream or device name.
bool PlaceStaysInside(std::string_view place);

} // namespace tarnwick
