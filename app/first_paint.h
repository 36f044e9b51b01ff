#pragma once

#include <functional>

class QWidget;

namespace tarnwick {

// Runs act once window has been painted for the first time, back in the event loop, so
// that work which holds the event loop for a while (reading a big project given at start)
// leaves the user looking at the window rather than at an empty frame, and a message box
// it shows is centred where the window now stands. Call it before the window is first
// painted: right after showing it.
void AfterFirstPaint(QWidget& window, std::function<void()> act);

} // namespace tarnwick
