/*
 * Streams the log line by line into an atomic file write, with a break before each line but the
 * first, so none trails the last.
 */
#include "app/log_file.h"

#include "tree/atomic_write.h"

#include <utility>

namespace tarnwick {

void WriteLogFile(const LogLines& lines, const std::string& path)
{
    WriteFileAtomically(path, [&](const std::function<void(std::string_view bytes)>& write) {
        bool later = false;
        lines.ForEach(0, lines.Size(), [&](std::string_view line) {
            if (std::exchange(later, true))
                write("\n");
            write(line);
        });
    });
}

} // namespace tarnwick
