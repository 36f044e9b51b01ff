/*
 * Replaces a file by filling a new one in the same folder and renaming it over the target. Bytes
 * from the producer gather in a block, go to the stream, and the stream is closed before the
 * rename. A failure after the temporary file is made removes it and throws.
 */
#include "tree/atomic_write.h"

#include "platform/file_system.h"
#include "platform/file_system.h"
#include "reader/error.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

Error CannotWrite(const std::string& path, const std::string& reason)
{
    return Error("Cannot write file \"" + path + "\". " + reason);
}

// Bytes are handed to the file this many at a time, not a line at a time.
constexpr size_t kBlock = 1 << 16;

} // namespace

// The write callback refers to locals here, so produce must not keep it after returning.
void WriteFileAtomically(const std::string& path,
                         const std::function<void(const std::function<void(std::string_view bytes)>& write)>& produce)
{
    // Made anew, never opened where it stands: a link put at the temporary name must not lead the write elsewhere.
    std::string temporary;
    std::FILE* out = nullptr;
    // Tries up to 100 names, and goes on only when the name is taken.
    for (int attempt = 0; out == nullptr; ++attempt) {
        temporary = path + ".tarnwick-new" + (attempt == 0 ? "" : std::to_string(attempt));
        out = CreateStreamForWriting(temporary);
        if (out == nullptr && (errno != EEXIST || attempt == 99))
            throw CannotWrite(path, std::generic_category().message(errno));
    }
    bool written = true;
    std::string block;
    const auto writeBlock = [&] {
        // After one short write the later blocks are dropped, though produce still runs to its
        // end.
        written = written && std::fwrite(block.data(), 1, block.size(), out) == block.size();
        block.clear();
    };
    try {
        produce([&](std::string_view bytes) {
            block.append(bytes);
            // Two pieces of 40,000 bytes go out together as 80,000.
            if (block.size() >= kBlock)
                writeBlock();
        });
    } catch (...) {
        std::fclose(out);
        std::error_code ignored;
        fs::remove(FileSystemPath(temporary), ignored);
        throw;
    }
    writeBlock();
    // Taken first, as fclose may change errno.
    const int reason = errno;
    // Closing flushes the stream's buffer, so a full disk may show only here.
    if (std::fclose(out) != 0 || !written) {
        std::error_code ignored;
        fs::remove(FileSystemPath(temporary), ignored);
        throw CannotWrite(path, std::generic_category().message(written ? errno : reason));
    }
    std::error_code ec;
    fs::rename(FileSystemPath(temporary), FileSystemPath(path), ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(FileSystemPath(temporary), ignored);
        throw CannotWrite(path, ec.message());
    }
}

} // namespace tarnwick
