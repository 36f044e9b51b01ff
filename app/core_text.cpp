#include "app/core_text.h"

#include "reader/text_encoding.h"

#include <QFile>

namespace tarnwick {

QString FromCore(std::string_view text)
{
    const std::string utf8 = DisplayText(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCore(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace tarnwick
