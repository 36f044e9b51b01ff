#pragma once

#include "app/log_model.h"
#include "app/log_lines.h"

#include <QListView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace tarnwick {

class LogFindBar;

// The log pane: a list of one row a line over a model that reads a compact store of the
// lines, so that a log of a million files costs little more than their text, and Qt draws
// only the rows in view and tells a screen reader what they say. Lines are not wrapped:
// a line wider than the pane scrolls sideways, and hovering over it shows it whole. The
// user selects lines with the mouse (Shift extends), the arrow keys or Ctrl+A, and copies
// them as text with Ctrl+C or the right-click menu. While the last line is in view, the
// view follows new lines. A line may be a link, which opens what it stands for. Ctrl+F
// finds in the log while it has the focus, F3 and Shift+F3 find again; the right-click
// menu's "Save log…" and Ctrl+Shift+S save it, where a save was asked for.
class LogView : public QListView {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    void AppendLines(const LogLines& lines);
    void AppendLine(std::string_view line);
    // Appends line drawn as a link: a click on it, Enter while it is the current line, or
    // the right-click menu's item named menuText calls open. The menu's item opens the
    // link at the current line, else the last one.
    void AppendLink(std::string_view line, const QString& menuText, std::function<void()> open);
    // Opens the link at line, if it is one; whether it was.
    bool OpenLink(size_t line);

    const LogLines& Lines() const { return model_->Lines(); }
    // Every line, with a line break between each two, as text to read.
    QString Text() const;
    // The lines selected, [first, end); first == end when there are none.
    std::pair<size_t, size_t> Selection() const;
    // Makes line the current one, selected alone and in view.
    void SelectLine(size_t line);
    void SelectAll();
    // Puts the selected lines on the clipboard as text.
    void CopySelection() const;
    // Brings the last line into view, and follows new lines from there.
    void ShowLastLine();
    // What "Save log…" and Ctrl+Shift+S do; without it they are not offered.
    void SetSaveLog(std::function<void()> save) { saveLog_ = std::move(save); }
    LogFindBar& FindBar() { return *findBar_; }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    // Lays out the rows come since the last time, now or, while laying out takes long,
    // once it is due; keeps the last line in view if it was.
    void LayOutNewRows(bool now = false);
    // The link line right under a point of the viewport, if any.
    std::optional<size_t> LinkUnder(QPoint point) const;

    LogModel* model_;
    LogFindBar* findBar_;
    std::function<void()> saveLog_;
    std::optional<size_t> pressedLink_; // a link the left button went down on
    bool newRows_ = false;              // rows not laid out yet
    std::chrono::steady_clock::time_point nextLayout_;
    QTimer layoutTimer_;
};

} // namespace tarnwick
