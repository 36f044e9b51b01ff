// The program's file version, major.minor.release.build, as an ELF note that
// ReadFileVersionMajor finds again in the executable. Windows builds carry the same
// numbers in the VERSIONINFO resource of tarnwick.rc.in instead.
#include <cstdint>

#if defined(__ELF__)

namespace {

struct VersionNote {
    uint32_t nameSize;
    uint32_t descriptionSize;
    uint32_t type;
    char name[12]; // "Tarnwick" and its NUL, padded to four bytes
    uint16_t version[4];
};

} // namespace

#if defined(__has_attribute)
#if __has_attribute(retain)
#define TARNWICK_RETAIN __attribute__((retain))
#endif
#endif
#ifndef TARNWICK_RETAIN
#define TARNWICK_RETAIN
#endif

// Nothing refers to the note, so it must be kept from the compiler's and the linker's
// clean-ups by hand.
__attribute__((section(".note.tarnwick.version"), used, aligned(4))) TARNWICK_RETAIN
const VersionNote tarnwickVersionNote = {
    9, sizeof(uint16_t[4]), 1, "Tarnwick",
    {TARNWICK_NOTE_MAJOR, TARNWICK_NOTE_MINOR, TARNWICK_NOTE_PATCH, TARNWICK_NOTE_TWEAK}};

#endif
