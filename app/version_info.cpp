/*
 * Finds the major version number stored inside a program file and gives nullopt when the file
 * cannot be read or holds none in the expected form. On Windows the system's version functions do
 * the work. Elsewhere the file is parsed as ELF: its header leads to the section header table, the
 * table to a section with a fixed name, and that section's notes to the number.
 * ElfFile::ReadHeader has to succeed first, because the byte order and width it records decide how
 * later fields are located and decoded.
 */
#include "app/version_info.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#endif

namespace tarnwick {

#ifdef _WIN32

std::optional<uint16_t> ReadFileVersionMajor(const std::filesystem::path& path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    // VerQueryValueW sets fixed to point into block, so block must live until the number has been
    // taken.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    // The major number is the high half of the upper version word: 0x00020005 gives 2.
    return static_cast<uint16_t>(HIWORD(fixed->dwFileVersionMS));
}

#else

namespace {

constexpr std::string_view kSectionName = ".note.tarnwick.version";
// The length is spelled out because the zero belongs to the name; built from the literal alone,
// the view would stop at 8 characters.
constexpr std::string_view kNoteName{"Tarnwick\0", 9};
constexpr uint32_t kNoteType = 1;
// Far more than any note section of ours; a larger one belongs to somebody else.
constexpr uint64_t kMaxSectionBytes = 64 * 1024;

// Reads ELF fields of either byte order and width from an open file; every read is
// bounds-checked, so a damaged file yields nothing rather than garbage.
class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {}

    bool ReadHeader()
    {
        std::array<unsigned char, 16> ident{};
        if (!Read(0, ident.data(), ident.size()))
            return false;
        // The literal is in two pieces because E is a hex digit and would otherwise be taken into
        // the \x7f escape.
        if (std::memcmp(ident.data(), "\x7f" "ELF", 4) != 0)
            return false;
        // Byte 4 is 1 for 32-bit files and 2 for 64-bit ones; byte 5 is 1 for little-endian and 2
        // for big-endian.
        if (ident[4] != 1 && ident[4] != 2)
            return false;
        if (ident[5] != 1 && ident[5] != 2)
            return false;
        wide_ = ident[4] == 2;
        bigEndian_ = ident[5] == 2;
        return true;
    }

    bool Wide() const { return wide_; }

    // size may be at most 8, the length of the buffer.
    std::optional<uint64_t> Unsigned(uint64_t offset, size_t size)
    {
        std::array<unsigned char, 8> bytes{};
        if (!Read(offset, bytes.data(), size))
            return std::nullopt;
        return Decode(bytes.data(), size);
    }

    // Takes the most significant byte first, whatever the host's order: in a little-endian file
    // the bytes 34 12 give 0x1234.
    uint64_t Decode(const unsigned char* bytes, size_t size) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const unsigned char byte = bigEndian_ ? bytes[i] : bytes[size - 1 - i];
            value = (value << 8) | byte;
        }
        return value;
    }

    bool Read(uint64_t offset, void* target, size_t size)
    {
        // A read that ran past the end leaves the stream failed, and without this each later read
        // would fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_)
            return false;
        in_.read(static_cast<char*>(target), static_cast<std::streamsize>(size));
        return static_cast<size_t>(in_.gcount()) == size;
    }

private:
    std::ifstream in_;
    bool wide_ = false;
    bool bigEndian_ = false;
};

struct Section {
    uint32_t nameOffset = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
};

std::optional<Section> ReadSectionHeader(ElfFile& elf, uint64_t tableOffset, uint64_t entrySize, uint64_t index)
{
    // In a 64-bit file with the table at 0x1000 and entries of 0x40 bytes, entry 3 starts at
    // 0x10C0 and its offset field at 0x10D8.
    const uint64_t at = tableOffset + index * entrySize;
    const bool wide = elf.Wide();
    const auto name = elf.Unsigned(at, 4);
    const auto offset = elf.Unsigned(at + (wide ? 0x18 : 0x10), wide ? 8 : 4);
    const auto size = elf.Unsigned(at + (wide ? 0x20 : 0x14), wide ? 8 : 4);
    const auto link = elf.Unsigned(at + (wide ? 0x28 : 0x18), 4);
    if (!name || !offset || !size || !link)
        return std::nullopt;
    return Section{static_cast<uint32_t>(*name), *offset, *size, static_cast<uint32_t>(*link)};
}

// The major number in the notes of one section, if one of them is ours.
std::optional<uint16_t> FindVersionNote(const ElfFile& elf, const std::vector<unsigned char>& notes)
{
    // Rounds up to a multiple of 4: 9 becomes 12, 8 stays 8.
    const auto padded = [](uint64_t n) { return (n + 3) & ~uint64_t{3}; };
    uint64_t at = 0;
    // Three 4-byte words precede each name. For a note at 0 with a name of 9 bytes and a
    // description of 2, the name is at 12, the description at 24 and the next note at 28.
    while (at + 12 <= notes.size()) {
        const uint64_t nameSize = elf.Decode(&notes[at], 4);
        const uint64_t descriptionSize = elf.Decode(&notes[at + 4], 4);
        const uint64_t type = elf.Decode(&notes[at + 8], 4);
        const uint64_t name = at + 12;
        const uint64_t description = name + padded(nameSize);
        const uint64_t next = description + padded(descriptionSize);
        if (next > notes.size())
            return std::nullopt;
        const std::string_view noteName(reinterpret_cast<const char*>(&notes[name]), nameSize);
        if (noteName == kNoteName && type == kNoteType && descriptionSize >= 2)
            return static_cast<uint16_t>(elf.Decode(&notes[description], 2));
        at = next;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint16_t> ReadFileVersionMajor(const std::filesystem::path& path)
{
    ElfFile elf(path);
    if (!elf.ReadHeader())
        return std::nullopt;
    const bool wide = elf.Wide();
    const auto tableOffset = elf.Unsigned(wide ? 0x28 : 0x20, wide ? 8 : 4);
    const auto entrySize = elf.Unsigned(wide ? 0x3A : 0x2E, 2);
    auto count = elf.Unsigned(wide ? 0x3C : 0x30, 2);
    auto namesIndex = elf.Unsigned(wide ? 0x3E : 0x32, 2);
    // An entry may be larger than the standard header, as entrySize is only the stride, but not
    // smaller. A table offset of 0 means there is no table.
    if (!tableOffset || !entrySize || !count || !namesIndex || *tableOffset == 0 || *entrySize < (wide ? 0x40u : 0x28u))
        return std::nullopt;

    // Files with very many sections keep the true counts in the first section header.
    constexpr uint64_t kExtendedIndex = 0xFFFF;
    if (*count == 0 || *namesIndex == kExtendedIndex) {
        const auto first = ReadSectionHeader(elf, *tableOffset, *entrySize, 0);
        if (!first)
            return std::nullopt;
        if (*count == 0)
            count = first->size;
        if (*namesIndex == kExtendedIndex)
            namesIndex = first->link;
    }
    if (*namesIndex >= *count)
        return std::nullopt;
    const auto names = ReadSectionHeader(elf, *tableOffset, *entrySize, *namesIndex);
    if (!names)
        return std::nullopt;

    std::string name(kSectionName.size() + 1, '\0');
    for (uint64_t index = 0; index < *count; ++index) {
        const auto section = ReadSectionHeader(elf, *tableOffset, *entrySize, index);
        if (!section)
            return std::nullopt;
        if (section->nameOffset >= names->size)
            continue;
        // Read one byte past the name, so that a longer name with the same start fails.
        if (!elf.Read(names->offset + section->nameOffset, name.data(), name.size()) ||
            std::string_view(name).substr(0, kSectionName.size()) != kSectionName || name.back() != '\0')
            continue;
        // Checked before the buffer is allocated, since the size comes from the file.
        if (section->size > kMaxSectionBytes)
            return std::nullopt;
        std::vector<unsigned char> notes(section->size);
        if (!elf.Read(section->offset, notes.data(), notes.size()))
            return std::nullopt;
        // The first section with the name decides; later ones are not searched.
        return FindVersionNote(elf, notes);
    }
    return std::nullopt;
}

#endif

} // namespace tarnwick
