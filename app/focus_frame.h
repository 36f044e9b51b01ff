#pragma once

#include <QWidget>

namespace tarnwick {

// A frame in the palette's highlight colour over the border of a pane (the tree, the log)
// while it has the keyboard focus. Some desktop styles, Fusion among them, show no sign
// of which of them has it, and a user moving with Tab loses track of where keys go. The
// frame lies within the pane's own rectangle, so nothing of the layout moves, takes no
// mouse input, and is hidden while the pane is not focused.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget& pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow();

    QWidget& pane_;
};

} // namespace tarnwick
