#include "app/look.h"

#include <QFontDatabase>

// The resources live in a static library; referring to their initialiser keeps them linked.
static void InitTarnwickResources() { Q_INIT_RESOURCE(tarnwick); }

namespace tarnwick {

namespace {

constexpr int kLayoutPointSize = 8;

void EnsureResources()
{
    static const bool done = (InitTarnwickResources(), true);
    (void)done;
}

} // namespace

QFont LayoutFont(const QString& family)
{
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kLayoutPointSize);
    return font;
}

QIcon ProgramIconSet()
{
    EnsureResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/tarnwick/tarnwick-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap AboutPicture()
{
    EnsureResources();
    return QPixmap(QStringLiteral(":/tarnwick/about.jpg"));
}

} // namespace tarnwick
