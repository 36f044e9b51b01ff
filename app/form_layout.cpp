#include "app/form_layout.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tarnwick {

FormLayout::FormLayout(QWidget& form, QWidget& tree, QWidget& group, QWidget& log)
    : QObject(&form), form_(form), tree_(tree), group_(group), log_(log),
      formSize_(form.size()), formPlaces_{tree.geometry(), group.geometry(), log.geometry()}
{
    form_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FitScreen();
    form_.installEventFilter(this);
    Place();
}

FormLayout::Places FormLayout::PlacesFor(QSize size) const
{
    const Places& form = formPlaces_;
    const int rightMargin = formSize_.width() - form.log.left() - form.log.width();
    const int bottomMargin = formSize_.height() - form.log.top() - form.log.height();
    const int gap = form.log.left() - form.tree.left() - form.tree.width();
    // The width between the margins: narrower than the form's, the tree and the log share
    // it as the form does; wider, the log takes two thirds of what was added, as its
    // lines of two paths each are the longer.
    const int between = formSize_.width() - form.tree.left() - rightMargin;
    const int width = std::max(size.width() - form.tree.left() - rightMargin, gap + 2);
    const int treeWidth =
        width >= between ? form.tree.width() + (width - between) / 3
                         : std::max(1, static_cast<int>(static_cast<qint64>(form.tree.width()) * width / between));
    const int grown = size.height() - formSize_.height();

    Places places;
    places.tree = QRect(form.tree.left(), form.tree.top(), treeWidth, std::max(1, form.tree.height() + grown));
    places.group = form.group;
    places.group.moveRight(size.width() - 1 - (formSize_.width() - 1 - form.group.right()));
    const int logLeft = places.tree.left() + treeWidth + gap;
    places.log = QRect(logLeft, form.log.top(), std::max(1, size.width() - rightMargin - logLeft),
                       std::max(1, size.height() - bottomMargin - form.log.top()));
    return places;
}

void FormLayout::Place()
{
    const Places places = PlacesFor(form_.size());
    tree_.setGeometry(places.tree);
    group_.setGeometry(places.group);
    log_.setGeometry(places.log);
}

void FormLayout::FitScreen()
{
    const QScreen* screen = form_.screen();
    if (screen == nullptr)
        return;
    // The frame the desktop puts round the window takes of the screen too, once known.
    const QSize frame = form_.frameGeometry().size() - form_.geometry().size();
    const QSize available = screen->availableGeometry().size() - frame;
    const QSize least = formSize_.boundedTo(available);
    form_.setMinimumSize(least);
    if (form_.width() > available.width() || form_.height() > available.height()) {
        form_.resize(form_.size().boundedTo(available));
        form_.move(screen->availableGeometry().topLeft());
    }
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_) {
        if (event->type() == QEvent::Resize)
            Place();
        else if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
            FitScreen();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
