#pragma once

#include <QLineEdit>

namespace tarnwick {

class LogView;

// Find in the log, over the bottom of its rows: Open shows a field, Enter (or F3) selects
// the next line that holds what was typed, whatever its letters' case, Shift+Enter (or
// Shift+F3) the one before, wrapping round at either end; Escape closes it. F3 in the log
// repeats the last find with the field closed.
class LogFindBar : public QLineEdit {
public:
    explicit LogFindBar(LogView& log);

    // Opens the field with its text selected, ready to be typed over.
    void Open();
    // Selects the next line that matches after the current one (before it when not forward).
    void FindNext(bool forward);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceOverLog();
    // A field that found nothing says so by its colour, until it is typed in again.
    void ShowNoMatch(bool noMatch);

    LogView& log_;
};

} // namespace tarnwick
