/*
 * Searches the log's compact store for the typed text and moves the log's selection to the match.
 * That selection is the only search position kept: a find starts beside it, and the line found
 * becomes the start of the next. Lines are decoded in chunks from the near end of the range, and a
 * find without a match leaves the selection alone and recolours the field.
 */
#include "app/log_find_bar.h"

#include "app/core_text.h"
#include "app/log_view.h"
#include "app/palette_colours.h"

#include <QKeyEvent>

#include <algorithm>
#include <optional>

namespace tarnwick {

namespace {

// Lines are read this many at a time, so that a find stops soon after its match.
constexpr size_t kChunk = 4096;

// The first of the lines [first, end) that holds needle, the last when not forward.
std::optional<size_t> FindIn(const LogLines& lines, size_t first, size_t end, const QString& needle, bool forward)
{
    // Taking the minimum keeps the unsigned subtraction from wrapping when first lies past end, so
    // such a range is simply empty. Backward over 0 to 5000, the first chunk is 904 to 5000 and
    // the second 0 to 904.
    for (size_t done = 0; done < end - std::min(first, end); done += kChunk) {
        const size_t from = forward ? first + done : std::max(first, end - std::min(end, done + kChunk));
        const size_t to = forward ? std::min(end, from + kChunk) : end - done;
        std::optional<size_t> found;
        size_t line = from;
        lines.ForEach(from, to, [&](std::string_view bytes) {
            // ForEach cannot be stopped midway, so a forward find skips the text conversion once
            // it has a match, while a backward one overwrites found until the chunk's last match
            // remains.
            if ((!forward || !found) && FromCore(bytes).contains(needle, Qt::CaseInsensitive))
                found = line;
            ++line;
        });
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace

LogFindBar::LogFindBar(LogView& log) : QLineEdit(&log), log_(log)
{
    setObjectName(QStringLiteral("LogFindBar"));
    setPlaceholderText(QStringLiteral("Find in the log"));
    setClearButtonEnabled(true);
    hide();
    connect(this, &QLineEdit::textEdited, this, [this] { ShowNoMatch(false); });
}

void LogFindBar::ShowNoMatch(bool noMatch)
{
    // A default palette sets no roles, so without a colour set here the field inherits its usual
    // ones again.
    QPalette colours;
    if (noMatch)
        colours.setColor(QPalette::Base, NoMatchBackground(log_.palette()));
    setPalette(colours);
}

void LogFindBar::PlaceOverLog()
{
    const QRect area = log_.viewport()->geometry();
    const int height = sizeHint().height();
    setGeometry(area.left() + 2, area.bottom() - height - 1, std::min(area.width() - 4, 260), height);
}

void LogFindBar::Open()
{
    PlaceOverLog();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void LogFindBar::FindNext(bool forward)
{
    const LogLines& lines = log_.Lines();
    if (text().isEmpty() || lines.Empty())
        return;
    const auto [first, end] = log_.Selection();
    // From the line after the selection (before it), round to where it started.
    const size_t count = lines.Size();
    // The second pass takes in the selection itself, so a sole match is found again.
    std::optional<size_t> found;
    if (forward) {
        const size_t from = first < end ? end : 0;
        found = FindIn(lines, from, count, text(), true);
        if (!found)
            found = FindIn(lines, 0, std::min(from, count), text(), true);
    } else {
        const size_t before = first < end ? first : count;
        found = FindIn(lines, 0, before, text(), false);
        if (!found)
            found = FindIn(lines, before, count, text(), false);
    }
    ShowNoMatch(!found);
    if (!found)
        return;
    log_.SelectLine(*found);
    if (isVisible()) {
        // The log may have been resized since Open, and the row is compared with the field's place
        // below.
        PlaceOverLog();
        // A line found under the field is brought above it.
        const QRect row = log_.visualRect(log_.model()->index(static_cast<int>(*found), 0));
        if (row.bottom() >= geometry().top() - log_.viewport()->y())
            log_.scrollTo(log_.model()->index(static_cast<int>(*found), 0), QAbstractItemView::PositionAtCenter);
    }
}

void LogFindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindNext(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Escape:
        hide();
        log_.setFocus(Qt::OtherFocusReason);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace tarnwick
