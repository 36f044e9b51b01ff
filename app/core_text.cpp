#include "app/core_text.h"

#include "platform/text_encoding.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include "platform/file_system.h"
#include "reader/error.h"
#endif

namespace tarnwick {

QString FromCore(std::string_view text)
{
    const std::string utf8 = DisplayText(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCore(const QString& path)
{
#ifdef _WIN32
    // Qt hands paths over with "/"; the log and the caption show them as Windows writes
    // them. The core's paths are UTF-8, which holds every name but one with a lone half
    // of a surrogate pair: that would name another file.
    std::string narrow;
    if (!NarrowTextExactly(QDir::toNativeSeparators(path).toStdWString(), narrow))
        throw Error("\"" + narrow + "\" holds half of a character (a lone surrogate), so it would name another file; "
                    "rename it, or choose it by its short name");
    return narrow;
#else
    return QFile::encodeName(path).toStdString();
#endif
}

} // namespace tarnwick
