/*
 * Learns what a file system can do by trying a symlink, a hard link and a lookup in other letter
 * case in a scratch folder, which is removed at the end.
 */
#include "file_system_traits.h"

#include <fstream>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarnwick::layouts {

namespace fs = std::filesystem;

FileSystemTraits ProbeFileSystem(const fs::path& folder)
{
    const fs::path scratch = folder / ("tarnwick-probe-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "Probe") << "probe";
    FileSystemTraits traits;
    std::error_code ec;
    fs::create_symlink("Probe", scratch / "link", ec);
    traits.symlinks = !ec;
    ec.clear();
    fs::create_hard_link(scratch / "Probe", scratch / "hard", ec);
    traits.hardLinks = !ec;
    // Only "Probe" was written, so "PROBE" is found just where lookups fold letter case.
    traits.ignoresCase = fs::exists(scratch / "PROBE", ec);
    constexpr long kFuse = 0x65735546;
    struct statfs kind {};
    traits.stableIdentities = !(::statfs(scratch.c_str(), &kind) == 0 && kind.f_type == kFuse);
    fs::remove_all(scratch, ec);
    return traits;
}

} // namespace tarnwick::layouts
