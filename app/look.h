#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace tarnwick {

// The windows are laid out in pixels for one particular 8-point face; where that face is
// missing, the desktop's own sans serif at the same size keeps the texts inside their
// controls.
QFont LayoutFont(const QString& family);

// The program's icon, in every size it comes in.
QIcon ProgramIconSet();

// The About box's picture.
QPixmap AboutPicture();

} // namespace tarnwick
