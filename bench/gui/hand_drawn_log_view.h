#pragma once

#include "app/log_lines.h"

#include <QAbstractScrollArea>

#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace tarnwick {

// The log pane as it was drawn by hand before it became a list view, kept to measure
// the list view against: one line to a row, drawn straight from a compact store of the lines, so
// that a log of a million files costs little more than their text and a batch of new
// lines costs only the rows on screen. Lines are not wrapped: a line wider than the pane
// scrolls sideways, and hovering over it shows it whole. The user selects lines with the
// mouse (Shift extends), the arrow keys or Ctrl+A, and copies them as text with Ctrl+C or
// the right-click menu. While the last line is in view, the view follows new lines. A
// line may be a link, which opens what it stands for.
class HandDrawnLogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit HandDrawnLogView(QWidget* parent = nullptr);

    void AppendLines(const LogLines& lines);
    void AppendLine(std::string_view line);
    // Appends line drawn as a link: a click on it, Enter while it is the current line, or
    // the right-click menu's item named menuText calls open. The menu's item opens the
    // link at the current line, else the last one.
    void AppendLink(std::string_view line, const QString& menuText, std::function<void()> open);
    // Opens the link at line, if it is one; whether it was.
    bool OpenLink(size_t line);

    const LogLines& Lines() const { return lines_; }
    // Every line, with a line break between each two, as text to read.
    QString Text() const;
    // The lines selected, [first, end); first == end when there are none.
    std::pair<size_t, size_t> Selection() const;
    void SelectAll();
    // Puts the selected lines on the clipboard as text.
    void CopySelection() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs append, which adds lines, and brings the view up to date with them.
    void Grow(const std::function<void()>& append);
    int RowHeight() const;
    int RowsInView() const;
    // The line at a point of the viewport: the nearest one above or below the lines.
    size_t LineAt(QPoint point) const;
    // The link line right under a point of the viewport, if any.
    std::optional<size_t> LinkUnder(QPoint point) const;
    void MoveCursor(size_t line, bool extend);
    void UpdateScrollBars();
    void Widen(int width);

    struct Link {
        QString menuText;
        std::function<void()> open;
    };
    // The link the menu offers: the current line's, else the last one; none when there is none.
    const Link* MenuLink(size_t* line) const;

    LogLines lines_;
    std::map<size_t, Link> links_;      // by line
    std::optional<size_t> pressedLink_; // a link the left button went down on
    bool selected_ = false;
    size_t anchor_ = 0; // where a selection was started
    size_t cursor_ = 0; // where it now ends, the line keys move from
    int widest_ = 0;    // the widest line measured, in pixels
};

} // namespace tarnwick
