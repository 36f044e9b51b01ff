#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace tarnwick {

// Lets the main window be resized while its controls keep the form's places: the window
// opens at the form's size, and as it grows the tree and the log grow with it, sharing the
// width as the form shares it, while the "Operation" box stays in the top right corner at
// its size. The form's size is the least the window takes, unless the screen is smaller:
// then the window fits the screen, and the controls shrink the same way they grow.
class FormLayout : public QObject {
public:
    // Takes the measures from where the form put the controls; form takes ownership.
    FormLayout(QWidget& form, QWidget& tree, QWidget& group, QWidget& log);

    // Where the controls go in a window of size, from the form's measures.
    struct Places {
        QRect tree;
        QRect group;
        QRect log;
    };
    Places PlacesFor(QSize size) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the least size the form's, or what the screen holds, and the window no larger.
    void FitScreen();
    void Place();

    QWidget& form_;
    QWidget& tree_;
    QWidget& group_;
    QWidget& log_;
    QSize formSize_;
    Places formPlaces_;
};

} // namespace tarnwick
