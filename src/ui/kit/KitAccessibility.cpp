/*
 * Adds two behaviours to the application. An application-wide event filter makes Return or Enter
 * click the focused button. An accessibility factory presents each LoftSidebarCard as a selectable
 * page tab. install() acts only once and needs a QApplication to exist. The filter consumes only
 * the key presses it turns into clicks; every other event passes on.
 */
#include "ui/kit/KitAccessibility.h"

#include "ui/kit/LoftSidebarCard.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Presses the focused button on Return or Enter. A push button that a dialog already presses on
// Return (its default or auto-default button) is left to the dialog.
class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that modifier is masked out; any other modifier,
        // as in Ctrl+Return, leaves the key alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Auto-repeat is ignored so that holding the key clicks only once.
        if (!button || !button->hasFocus() || !button->isEnabled() || key->isAutoRepeat())
            return false;
        // Check boxes and radio buttons are left to their own handling.
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return false;
        if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        // animateClick shows the press briefly and then emits clicked; returning true consumes the
        // key.
        button->animateClick();
        return true;
    }
};

// A sidebar card: a page tab, selected while its page shows.
class SidebarCardAccessible : public QAccessibleWidget {
public:
    explicit SidebarCardAccessible(LoftSidebarCard* card)
        : QAccessibleWidget(card, QAccessible::PageTab)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* card = static_cast<const LoftSidebarCard*>(widget());
        state.selectable = true;
        // Selection mirrors the card's checked state, and checkable is cleared so that tools see a
        // tab rather than a toggle.
        state.selected = card->isChecked();
        state.checkable = false;
        state.checked = false;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* card = static_cast<const LoftSidebarCard*>(widget());
        // Falls back to the card's visible text when no accessible name is set.
        if (t == QAccessible::Name && card->accessibleName().isEmpty())
            return card->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        // The press action is listed ahead of the inherited ones.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<LoftSidebarCard*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* kitAccessibleFactory(const QString& className, QObject* object)
{
    // Matching by class name and then a checked cast gives other objects a null return, which
    // leaves them on Qt's default interfaces.
    if (className == QLatin1String("LoftSidebarCard"))
        if (auto* card = qobject_cast<LoftSidebarCard*>(object))
            return new SidebarCardAccessible(card);
    return nullptr;
}

} // namespace

void KitAccessibility::install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    // With qApp as its parent, the filter lives as long as the application.
    qApp->installEventFilter(new ReturnPressesButtons(qApp));
    QAccessible::installFactory(kitAccessibleFactory);
}
