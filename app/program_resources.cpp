#include "app/program_resources.h"

// The resources live in a static library; referring to their initialiser keeps them linked.
static void InitTarnwickResources() { Q_INIT_RESOURCE(tarnwick); }

namespace tarnwick {

namespace {

void EnsureResources()
{
    static const bool done = (InitTarnwickResources(), true);
    (void)done;
}

} // namespace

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
    // A PNG, which Qt reads with no image-format plugin: a JPEG needs one, and the static
    // Qt of the Windows build has none, which left the box without its picture.
    return QPixmap(QStringLiteral(":/tarnwick/about.png"));
}

} // namespace tarnwick
