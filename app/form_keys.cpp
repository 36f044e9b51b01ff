#include "app/form_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tarnwick {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad's Enter comes with the keypad modifier; Ctrl+Enter and the like are
        // left to whatever shortcut wants them.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr)
            return false;
        // A held key presses once: each of these buttons starts a whole operation.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void PressButtonsOnEnter(QWidget& window)
{
    auto* filter = new EnterPressesButton(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

} // namespace tarnwick
