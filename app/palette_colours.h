#pragma once

#include <QColor>

class QPalette;

namespace tarnwick {

// The few colours the windows choose themselves, worked out from the current palette so
// that they read as well on a dark desktop as on a light one.

// colour, made lighter or darker as far as it takes to stand out from background as
// plain text should (a contrast of 4.5 to 1, WCAG's measure).
QColor ReadableOn(const QColor& colour, const QColor& background);

// The find field's background while it has found nothing: the palette's Base turned
// towards red, no further than its Text stays readable on it.
QColor NoMatchBackground(const QPalette& palette);

// Text that is there but stands back, such as a node whose file is missing: the palette's
// placeholder text as it shows over Base, made readable on it.
QColor GreyedText(const QPalette& palette);

// The outline of a check box: the palette's text colour eased towards Base, no further
// than it stands out from Base as a control's edge should (3 to 1).
QColor BoxOutline(const QPalette& palette);

// A link's colour as it shows over Base, made readable there.
QColor ReadableLink(const QPalette& palette);

} // namespace tarnwick
