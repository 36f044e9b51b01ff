#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tarnwick {

// Text from the core for people to read: UTF-8 where the bytes are valid UTF-8, else the
// Windows code page the projects are written in. Paths handed back to the file system
// never go through here; they stay the bytes as read.
QString FromCore(std::string_view text);

// A path the user chose, as the core holds paths: the file system's bytes, and UTF-8 on
// Windows, where a path that UTF-8 cannot hold exactly throws Error rather than become
// another.
std::string ToCore(const QString& path);

} // namespace tarnwick
