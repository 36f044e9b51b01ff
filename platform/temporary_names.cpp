/*
 * Makes and recognises the short names that files bear while being written; nothing here looks at
 * the folder, so PendingFile creates exclusively and draws again when a name is taken.
 */
#include "platform/file_system.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>


namespace tarnwick {

namespace {

// RemoveStaleTemporaries skips names without the leading dot on POSIX and spells this prefix out
// in its Windows search pattern, so a change here must be made there too.
constexpr std::string_view kPrefix = ".tarnwick-";
constexpr size_t kRandomDigits = 8;

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Two runs draw different names even where random_device is a fixed sequence, as it is on some MinGW runtimes.
uint64_t Seed()
{
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::random_device{}() ^ now ^ (static_cast<uint64_t>(ProcessId()) << 32);
}

} // namespace

std::string TemporaryName()
{
    static std::mutex mutex;
    static std::mt19937_64 generator{Seed()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name(kPrefix);
    std::lock_guard lock(mutex);
    uint64_t bits = generator();
    // Uses the low 32 bits, lowest digit first: bits ending in 0x1a give digits that start with
    // "a1".
    for (size_t i = 0; i < kRandomDigits; ++i, bits >>= 4)
        name.push_back(kDigits[bits & 15]);
    return name;
}

bool IsTemporaryName(std::string_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    const std::string_view rest = name.substr(kPrefix.size());
    return rest.size() == kRandomDigits && IsHexDigits(rest);
}

} // namespace tarnwick
