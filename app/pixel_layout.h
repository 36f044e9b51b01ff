#pragma once

#include <QFont>
#include <QGroupBox>

namespace tarnwick {

// The windows are laid out in pixels for one particular 8-point face; where that face is
// missing, the desktop's own sans serif at the same size keeps the texts inside their
// controls.
QFont LayoutFont(const QString& family);

// A group box whose title sits on the top line of its frame, in a gap of the line, as the
// window was laid out for: its buttons are placed in pixels just below that line. Some
// desktop styles put the title above the frame instead, which pushes the frame down
// behind the buttons; this box keeps the desktop's style for everything else.
class FramedGroupBox : public QGroupBox {
    Q_OBJECT

public:
    explicit FramedGroupBox(QWidget* parent = nullptr);
};

} // namespace tarnwick
