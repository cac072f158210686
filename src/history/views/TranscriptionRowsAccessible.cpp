/*
 * Exposes TranscriptionRowsView to assistive technology as a list whose items are the history
 * entries, each item having one button child per control its card shows. The factory at the end
 * builds RowsAccessible for the view. That object makes a RowAccessible per entry id on demand,
 * registers it with QAccessible and caches its id. Each row does the same for its
 * ControlAccessible children. Every interface holds the view through a QPointer plus the entry id,
 * and finds its current row through rowOf with its last known row as a hint. Geometry comes from
 * the view's visual rects mapped to screen coordinates, and focus from the current index together
 * with focusedControl, where a negative value means the row itself.
 */
#include "history/views/TranscriptionRowsAccessible.h"

#include "history/views/FullWidthTranscriptionCard.h"
#include "history/views/TranscriptionListModel.h"
#include "history/views/TranscriptionRowsView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace {

using Control = FullWidthTranscriptionCard::Control;

// Rows may offer different controls, so child counts and indices are always worked out from this
// row's own list.
QList<Control> controlsOf(const TranscriptionRowsView& view, int row)
{
    return view.card().controls(row);
}

// One row's interfaces are made once per entry and kept by the accessibility cache; they find
// their row again by the entry's id, so they stay right when rows move.
class RowAccessible;

class ControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ControlAccessible(TranscriptionRowsView* view, const QUuid& id, Control control, int row)
        : m_view(view)
        , m_id(id)
        , m_control(control)
        , m_row(row)
    {
    }

    // Becomes invalid once the view is gone, the entry has left the list, or the row no longer
    // offers this control.
    bool isValid() const override { return m_view && row() >= 0 && controlsOf(*m_view, row()).contains(m_control); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        switch (m_control) {
        case Control::copy:
            return QStringLiteral("Copy");
        case Control::playPause:
            // The name follows the entry's playback, so after pressing it reads "Pause" until
            // playback stops.
            return m_view->card().isPlaying(m_view->transcriptions().entry(row()).id) ? QStringLiteral("Pause") : QStringLiteral("Play");
        case Control::save:
            return QStringLiteral("Save");
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The control's rect is worked out inside the row's visual rect in viewport coordinates,
        // then moved to screen coordinates for the screen reader.
        const QRect local = m_view->card().controlRect(m_view->visualRect(m_view->transcriptions().index(row(), 0)), row(), m_control);
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_view->isVisible();
        state.focusable = true;
        // Focused only when the view's focused control index equals this control's position in the
        // row's current list.
        state.focused = isValid() && m_view->hasFocus() && m_view->currentIndex().row() == row()
            && m_view->focusedControl() == controlsOf(*m_view, row()).indexOf(m_control);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; every other kind gives nullptr.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        // "Press" is the only action; anything else, or a stale control, is ignored.
        if (name != pressAction() || !isValid())
            return;
        // Pressing goes through the card, so it acts like a click on that control.
        m_view->card().press(row(), m_control);
    }

    // Where the entry was last found is looked at first: a screen reader asks a row many questions
    // in a row, and a search through a long history for each would hold up the page.
    int row() const { return m_row = m_view ? m_view->transcriptions().rowOf(m_id, m_row) : -1; }
    const QUuid& id() const { return m_id; }
    Control control() const { return m_control; }

private:
    QPointer<TranscriptionRowsView> m_view;
    QUuid m_id;
    Control m_control;
    // Mutable so the const row() can store the row it last found as the next hint.
    mutable int m_row = -1;
};

class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(TranscriptionRowsView* view, const QUuid& id, int row)
        : m_view(view)
        , m_id(id)
        , m_row(row)
    {
    }

    // The view is not checked separately, since row() gives -1 once the view is gone.
    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Hit testing goes through child(), so it builds any control interfaces that do not exist
        // yet.
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        if (!isValid())
            return nullptr;
        const QList<Control> controls = controlsOf(*m_view, row());
        if (index < 0 || index >= controls.size())
            return nullptr;
        const Control control = controls.at(index);
        // Each kind of control has one cached id slot, picked by the control's enum value.
        QAccessible::Id& cached = m_controls[static_cast<int>(control)];
        // A new interface is registered if none was made yet or if QAccessible no longer knows the
        // cached id.
        if (!cached || !QAccessible::accessibleInterface(cached))
            cached = QAccessible::registerAccessibleInterface(new ControlAccessible(m_view.data(), m_id, control, row()));
        return QAccessible::accessibleInterface(cached);
    }
    int childCount() const override { return isValid() ? static_cast<int>(controlsOf(*m_view, row()).size()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Controls that belong to another entry give -1.
        const auto* control = dynamic_cast<const ControlAccessible*>(child);
        if (!control || control->id() != m_id || !isValid())
            return -1;
        return static_cast<int>(controlsOf(*m_view, row()).indexOf(control->control()));
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        // Both the name and the description read the entry's transcript text.
        return m_view->transcriptions().entry(row()).text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_view->visualRect(m_view->transcriptions().index(row(), 0));
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        // The row counts as focused only while none of its controls has focus.
        state.focused = isValid() && m_view->hasFocus() && m_view->currentIndex().row() == row() && m_view->focusedControl() < 0;
        state.invisible = !isValid() || !m_view->isVisible();
        return state;
    }

    // Where the entry was last found is looked at first: a screen reader asks a row many questions
    // in a row, and a search through a long history for each would hold up the page.
    int row() const { return m_row = m_view ? m_view->transcriptions().rowOf(m_id, m_row) : -1; }
    const QUuid& id() const { return m_id; }

private:
    QPointer<TranscriptionRowsView> m_view;
    QUuid m_id;
    mutable QAccessible::Id m_controls[3] = {0, 0, 0};
    mutable int m_row = -1;
};

// The parent is the row the list hands out for the entry's current position, which is the cached
// RowAccessible for this id.
QAccessibleInterface* ControlAccessible::parent() const
{
    QAccessibleInterface* list = m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    const int index = row();
    return list && index >= 0 ? list->child(index) : nullptr;
}

class RowsAccessible : public QAccessibleWidget {
public:
    explicit RowsAccessible(TranscriptionRowsView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    TranscriptionRowsView* view() const { return static_cast<TranscriptionRowsView*>(widget()); }

    // One accessible child per model row.
    int childCount() const override { return view()->transcriptions().rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const QUuid id = view()->transcriptions().entry(index).id;
        // Interfaces are cached by entry id rather than by row, so an entry that moves keeps the
        // same interface.
        QAccessible::Id& cached = m_rows[id];
        if (!cached || !QAccessible::accessibleInterface(cached))
            cached = QAccessible::registerAccessibleInterface(new RowAccessible(view(), id, index));
        return QAccessible::accessibleInterface(cached);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        return row ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates are mapped into the viewport before indexAt, since rows are laid out
        // there.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid())
            return nullptr;
        QAccessibleInterface* row = child(current.row());
        // When a control has focus, that control is reported as the focused child instead of its
        // row.
        if (row && view()->focusedControl() >= 0)
            return row->child(view()->focusedControl());
        return row;
    }

private:
    mutable QHash<QUuid, QAccessible::Id> m_rows;
};

} // namespace

QAccessibleInterface* transcriptionRowsAccessibleFactory(const QString& className, QObject* object)
{
    // Matched by class name; any other name returns nullptr so QAccessible can try other
    // factories.
    if (className == QLatin1String("TranscriptionRowsView"))
        return new RowsAccessible(static_cast<TranscriptionRowsView*>(object));
    return nullptr;
}
