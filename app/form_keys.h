#pragma once

class QWidget;

namespace tarnwick {

// Enter and Return press the push button that has the focus, as the space bar does. Qt
// does that by itself only for the buttons of a dialog, and the main window is a plain
// widget. Call it once the window's buttons are made; buttons added later are left out.
void PressButtonsOnEnter(QWidget& window);

} // namespace tarnwick
