#include "platform/native_paths.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

std::string AbsolutePath(const std::string& path) { return fs::absolute(path).string(); }

bool IsSpecialFile(const std::string& path)
{
    std::error_code ec;
    const auto type = fs::status(path, ec).type();
    return !ec && type != fs::file_type::regular && type != fs::file_type::directory;
}

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.empty() ? "." : path.c_str(), nullptr),
                                                     &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace tarnwick
