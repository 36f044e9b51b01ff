#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarnwick {

// The program's icon, in every size it comes in.
QIcon ProgramIconSet();

// The About box's picture.
QPixmap AboutPicture();

} // namespace tarnwick
