/*
 * Shows a list of rows, each with one or two texts and a delete button, drawn by one QListView and
 * a custom delegate instead of a widget per row, and exposes the rows to screen readers. A private
 * list model holds the rows, and rowParts computes the single layout that painting, hit tests,
 * tooltips and accessibility rectangles all share. The view remembers which row's button is
 * pressed between mouse press and release. It turns a completed click, or Space or Return on the
 * current row, into a queued deleteRequested carrying the row's id. Accessibility interfaces find
 * their row again by id, so they survive resets.
 */
#include "library/views/WordListRows.h"

#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// All sizes are in pixels. A one-text row sets its button padding in from the top and the right,
// so rowHeight 54 = 12 + 30 + 12.
constexpr int padding = 12;
constexpr int partGap = 12;
constexpr int buttonSize = 30;
constexpr int symbolSize = 13;
constexpr qreal cardRadius = 14;
const QString arrowText = QStringLiteral("→");

QFont textFont()
{
    return AppTheme::font(14);
}

// Where the parts of a row lie within its rectangle.
struct RowParts {
    QList<QRect> cards;
    QList<QRect> texts;
    QRect arrow;
    QRect button;
};

RowParts rowParts(QRect row, qsizetype texts)
{
    // The option rectangle includes the gap below the row (rowHeight + rowGap), so it is cut back
    // to rowHeight to keep the gap out of the cards and the hit tests.
    row.setHeight(WordListRows::rowHeight);
    RowParts parts;
    // Zero texts take this branch too: such a row still gets one card and a button.
    if (texts <= 1) {
        parts.cards = {row};
        // Example: a row at left 0 and width 400 has right() 399, so the button's left is 399 - 12
        // - 30 + 1 = 358 and it ends 12 in from the right edge.
        parts.button = QRect(row.right() - padding - buttonSize + 1, row.top() + padding, buttonSize, buttonSize);
        // In that example the text width is 358 - 12 - 0 - 12 = 334; it is clamped at 0 when the
        // row is very narrow.
        parts.texts = {QRect(row.left() + padding, row.top() + padding, std::max(0, parts.button.left() - partGap - row.left() - padding),
                             buttonSize)};
        return parts;
    }
    const int arrowWidth = QFontMetrics(textFont()).horizontalAdvance(arrowText);
    // The free width is what remains after the arrow, the button and three gaps. Width 400 with an
    // arrow 14 wide gives 400 - 14 - 30 - 36 = 320, so each card is 160. An odd free width gives
    // its extra pixel to the second card through free - free / 2.
    const int free = std::max(0, row.width() - arrowWidth - buttonSize - 3 * partGap);
    // In the two-text layout the cards span the row's full height and the button lies outside both
    // of them, unlike the one-text layout where the button sits inside the single card.
    const QRect first(row.left(), row.top(), free / 2, row.height());
    parts.arrow = QRect(first.right() + 1 + partGap, row.top(), arrowWidth, row.height());
    const QRect second(parts.arrow.right() + 1 + partGap, row.top(), free - free / 2, row.height());
    parts.button = QRect(second.right() + 1 + partGap, row.top() + padding, buttonSize, buttonSize);
    parts.cards = {first, second};
    for (const QRect& card : parts.cards)
        parts.texts.append(card.adjusted(padding, padding, -padding, -padding));
    return parts;
}

} // namespace

class WordListRows::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<Row>& rows() const { return m_rows; }
    void setRows(QList<Row> rows)
    {
        // A full reset makes every index and size hint be recomputed; WordListRows::setRows
        // restores the current row afterwards.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // A linear scan by id that gives -1 when the id is absent.
    int rowOf(const QUuid& id) const
    {
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).id == id)
                return static_cast<int>(row);
        }
        return -1;
    }

    // The list is flat, so a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_rows.at(index.row()).texts.join(QStringLiteral(" → "));
        return {};
    }

private:
    QList<Row> m_rows;
};

class WordListRowDelegate : public QStyledItemDelegate {
public:
    explicit WordListRowDelegate(WordListRows* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The gap below every row but the last.
        const bool last = index.row() == m_view->m_model->rowCount() - 1;
        // Three rows therefore take 62 + 62 + 54 = 178, which equals contentHeight's 3 * 62 - 8.
        return QSize(0, WordListRows::rowHeight + (last ? 0 : WordListRows::rowGap));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // This guards against painting an index the rows no longer hold.
        if (index.row() >= m_view->rows().size())
            return;
        const WordListRows::Row& row = m_view->rows().at(index.row());
        const Appearance appearance = KitPainter::appearance(m_view);
        const RowParts parts = rowParts(option.rect, row.texts.size());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The card fill is the window base colour at 55% opacity.
        const QColor cardFill = AppTheme::withOpacity(LoftPalette::windowBase().resolve(appearance), 0.55);
        const QColor hairline = LoftPalette::hairline().resolve(appearance);
        for (const QRect& card : parts.cards) {
            KitPainter::fill(*painter, KitPainter::rounded(card, cardRadius), cardFill);
            KitPainter::innerStroke(*painter, card, cardRadius, hairline);
        }
        painter->setFont(textFont());
        const QFontMetrics metrics(textFont());
        painter->setPen(LoftPalette::primaryText().resolve(appearance));
        // The loop is bounded by both lists, so a row with no text draws nothing and a row with
        // more than two texts shows only its first two.
        for (qsizetype i = 0; i < row.texts.size() && i < parts.texts.size(); ++i) {
            const QRect& place = parts.texts.at(i);
            // Each text stays on one line and is cut with an ellipsis at the width of its place.
            painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(row.texts.at(i), Qt::ElideRight, place.width()));
        }
        // The arrow rectangle is null in the one-text layout, so the arrow is drawn only between
        // two cards.
        if (!parts.arrow.isNull()) {
            painter->setPen(LoftPalette::secondaryText().resolve(appearance));
            painter->drawText(parts.arrow, Qt::AlignCenter, arrowText);
        }
        // The half-pixel inset puts a square path (radius 0) on pixel centres, so the antialiased
        // fill and focus ring stay crisp.
        const QPainterPath button = KitPainter::rounded(QRectF(parts.button).adjusted(0.5, 0.5, -0.5, -0.5), 0);
        // The pressed tint shows only while the mouse holds this row's button down.
        if (m_view->m_pressed == index.row())
            KitPainter::fill(*painter, button, AppTheme::withOpacity(TagSheetColors::primaryText().resolve(appearance), 0.12));
        const QPixmap trash = Icons::tinted(QStringLiteral("trash"), symbolSize, LoftPalette::secondaryText().resolve(appearance),
                                            m_view->devicePixelRatioF());
        if (!trash.isNull()) {
            // The 13-pixel icon is centred in the 30-pixel button at an offset of (30 - 13) / 2 =
            // 8.5 on each axis.
            painter->drawPixmap(QPointF(parts.button.left() + (buttonSize - symbolSize) / 2.0, parts.button.top() + (buttonSize - symbolSize) / 2.0),
                                trash);
        }
        // The focus ring marks the button that Space or Return will press, and only while the list
        // itself has focus.
        if (m_view->hasFocus() && m_view->currentIndex().row() == index.row())
            KitPainter::focusRing(*painter, button, appearance);
        painter->restore();
    }

    // The button's name takes priority; otherwise the full text of the card under the pointer is
    // shown, even when the painted text was cut.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= m_view->rows().size())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const WordListRows::Row& row = m_view->rows().at(index.row());
        const RowParts parts = rowParts(option.rect, row.texts.size());
        QString help;
        QRect place;
        if (parts.button.contains(event->pos())) {
            help = row.deleteName;
            place = parts.button;
        }
        for (qsizetype i = 0; help.isEmpty() && i < row.texts.size() && i < parts.cards.size(); ++i) {
            if (parts.cards.at(i).contains(event->pos())) {
                help = row.texts.at(i);
                place = parts.cards.at(i);
            }
        }
        // Over a gap, the arrow or the row's padding, any open tooltip is hidden, and returning
        // true keeps the base delegate from showing its own.
        if (help.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Passing place makes the tooltip close once the pointer leaves that rectangle.
        QToolTip::showText(event->globalPos(), help, view->viewport(), place);
        return true;
    }

private:
    WordListRows* m_view;
};

namespace {

// Where the row of `id` stands now; -1 once it (or the view) is gone.
int rowOf(const WordListRows* view, const QUuid& id)
{
    // The QPointer reads as null once the view is destroyed, which gives -1 and makes both
    // interfaces report themselves invalid.
    if (!view)
        return -1;
    const QList<WordListRows::Row>& rows = view->rows();
    const auto found = std::find_if(rows.cbegin(), rows.cend(), [&id](const WordListRows::Row& r) { return r.id == id; });
    return found == rows.cend() ? -1 : static_cast<int>(found - rows.cbegin());
}

// Screen readers: the list, its rows as list items named by their texts, and each row's delete
// button. The interfaces of a row are made once per row id and kept by the accessibility cache;
// they find their row again by that id, so they stay right while the rows change.
class DeleteAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DeleteAccessible(WordListRows* view, const QUuid& id)
        : m_view(view)
        , m_id(id)
    {
    }

    int row() const { return rowOf(m_view, m_id); }

    bool isValid() const override { return row() >= 0; }
    // The button has no QObject of its own because it is only painted by the delegate.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        QAccessibleInterface* list = m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
        const int index = row();
        // The parent is looked up through the list's interface on each call, so it follows the row
        // when its index changes.
        return list && index >= 0 ? list->child(index) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_view->rows().at(row()).deleteName : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_view->deleteButtonRect(row());
        // Accessibility rectangles are in screen coordinates, so the viewport-relative button
        // rectangle is mapped to global.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_view->isVisible();
        state.focusable = true;
        // This mirrors the condition under which the delegate draws the focus ring.
        state.focused = isValid() && m_view->hasFocus() && m_view->currentIndex().row() == row();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        // The press goes through pressDelete, so screen reader presses reach deleteRequested
        // queued, the same way a click does.
        if (name == pressAction() && isValid())
            m_view->pressDelete(row());
    }

private:
    QPointer<WordListRows> m_view;
    QUuid m_id;
};

class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(WordListRows* view, const QUuid& id)
        : m_view(view)
        , m_id(id)
    {
    }

    int row() const { return rowOf(m_view, m_id); }

    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* button = child(0);
        // The button is the only child, so a point inside the row but outside the button finds no
        // child.
        return button && button->rect().contains(x, y) ? button : nullptr;
    }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || !isValid())
            return nullptr;
        // The button's interface is made on first request and registered again if the
        // accessibility cache no longer knows the stored id.
        if (!m_button || !QAccessible::accessibleInterface(m_button))
            m_button = QAccessible::registerAccessibleInterface(new DeleteAccessible(m_view.data(), m_id));
        return QAccessible::accessibleInterface(m_button);
    }
    int childCount() const override { return isValid() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override { return child && child == this->child(0) ? 0 : -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->rows().at(row()).texts.join(QStringLiteral(" → "));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect local = m_view->visualRect(m_view->model()->index(row(), 0));
        // visualRect includes the gap below the row, so its height is trimmed to rowHeight as the
        // delegate does.
        local.setHeight(WordListRows::rowHeight);
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_view->isVisible();
        state.focusable = true;
        return state;
    }

private:
    QPointer<WordListRows> m_view;
    QUuid m_id;
    // It is mutable because the const child() fills this cache.
    mutable QAccessible::Id m_button = 0;
};

class RowsAccessible : public QAccessibleWidget {
public:
    explicit RowsAccessible(WordListRows* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    WordListRows* view() const { return static_cast<WordListRows*>(widget()); }

    int childCount() const override { return static_cast<int>(view()->rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const QUuid id = view()->rows().at(index).id;
        // The cache is keyed by row id, not by index, so a row keeps the same interface when other
        // rows are inserted or removed around it.
        QAccessible::Id& cached = m_rows[id];
        if (!cached || !QAccessible::accessibleInterface(cached))
            cached = QAccessible::registerAccessibleInterface(new RowAccessible(view(), id));
        return QAccessible::accessibleInterface(cached);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        // The index comes from the interface's own lookup by id, so it is -1 for interfaces of
        // other classes and for rows that are gone.
        return row ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // indexAt needs viewport coordinates, so the screen point is mapped from global first.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid())
            return nullptr;
        QAccessibleInterface* row = child(current.row());
        // Focus is reported on the current row's delete button, the part the keyboard acts on.
        return row ? row->child(0) : nullptr;
    }

private:
    mutable QHash<QUuid, QAccessible::Id> m_rows;
};

QAccessibleInterface* rowsAccessibleFactory(const QString& className, QObject* object)
{
    // The class name is matched as text, so this interface is created only for WordListRows
    // itself.
    if (className == QLatin1String("WordListRows"))
        return new RowsAccessible(static_cast<WordListRows*>(object));
    return nullptr;
}

} // namespace

WordListRows::WordListRows(const QString& accessibleName, QWidget* parent)
    : QListView(parent)
    , m_model(new Model(this))
{
    // A function-local static runs its initializer once per process, so the factory is installed
    // on the first construction only.
    static const bool accessibleRows = [] {
        QAccessible::installFactory(rowsAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRows);
    setAccessibleName(accessibleName);
    setModel(m_model);
    setItemDelegate(new WordListRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Nothing can be selected or edited; the current index only marks the keyboard's position.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are off and the vertical policy is Fixed, so the view takes the height of
    // its content and leaves scrolling to the page.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse tracking delivers moves with no button held, which mouseMoveEvent needs in order to
    // set the cursor.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

const QList<WordListRows::Row>& WordListRows::rows() const
{
    return m_model->rows();
}

void WordListRows::setRows(QList<Row> rows)
{
    // Identical rows skip the reset, so the current row, the press state and the accessibility
    // objects stay untouched.
    if (rows == m_model->rows())
        return;
    // The keyboard stays on the row it was on, or on the one that took its place.
    const QModelIndex current = currentIndex();
    // The id and row are read before the reset, because the old index is invalid afterwards.
    const QUuid currentId = current.isValid() ? m_model->rows().at(current.row()).id : QUuid();
    const int currentRow = current.isValid() ? current.row() : -1;
    // The press is cleared because the pressed index could name a different row after the reset.
    m_pressed = -1;
    m_model->setRows(std::move(rows));
    if (currentRow >= 0 && m_model->rowCount() > 0) {
        const int found = m_model->rowOf(currentId);
        // Example: current was row 3; if its id is gone and 2 rows remain, current becomes row
        // min(3, 1) = 1.
        setCurrentIndex(m_model->index(found >= 0 ? found : std::min(currentRow, m_model->rowCount() - 1)));
    }
    // The new height makes the layout ask for sizeHint again.
    updateGeometry();
}

int WordListRows::contentHeight() const
{
    const int count = m_model->rowCount();
    // n rows take n * 62 - 8; the zero case gives 0 rather than -8.
    return count == 0 ? 0 : count * (rowHeight + rowGap) - rowGap;
}

QSize WordListRows::sizeHint() const
{
    return QSize(minimumSizeHint().width(), contentHeight());
}

QSize WordListRows::minimumSizeHint() const
{
    // Each card keeps its padding and room for an ellipsis.
    const QFontMetrics metrics(textFont());
    // A card's minimum is its two paddings plus the width of one ellipsis.
    const int card = 2 * padding + metrics.horizontalAdvance(QStringLiteral("…"));
    const bool pairs = std::any_of(rows().cbegin(), rows().cend(), [](const Row& row) { return row.texts.size() > 1; });
    // These widths mirror rowParts: two minimal cards, the arrow, the button and three gaps for
    // pairs, or one card, one gap and the button otherwise.
    const int width = pairs ? 2 * card + metrics.horizontalAdvance(arrowText) + buttonSize + 3 * partGap : card + partGap + buttonSize;
    return QSize(width, contentHeight());
}

QRect WordListRows::deleteButtonRect(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    // Going through visualRect makes the rectangle follow the scroll position and the row's place.
    return rowParts(visualRect(m_model->index(row, 0)), rows().at(row).texts.size()).button;
}

QRect WordListRows::textRect(int row, int text) const
{
    if (row < 0 || row >= rows().size())
        return {};
    const QList<QRect> texts = rowParts(visualRect(m_model->index(row, 0)), rows().at(row).texts.size()).texts;
    // A text index out of range gives an empty rectangle; one-text rows have only index 0.
    return text >= 0 && text < texts.size() ? texts.at(text) : QRect();
}

void WordListRows::pressDelete(int row)
{
    if (row < 0 || row >= rows().size())
        return;
    // The id is captured instead of the row, so the signal still names the pressed row if the rows
    // change before the queued call runs.
    QMetaObject::invokeMethod(this, [this, id = rows().at(row).id] { emit deleteRequested(id); }, Qt::QueuedConnection);
}

int WordListRows::rowAtDeleteButton(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    // The result is -1 when the point is on a card, the arrow, a gap or outside all rows.
    return index.isValid() && deleteButtonRect(index.row()).contains(point) ? index.row() : -1;
}

void WordListRows::revealCurrent()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // The walk stops at the first scroll area whose content holds this view, which is the page's
    // scrolling column.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        // The point taken is the left edge of the current row at its vertical middle, in the
        // scrolled content's coordinates.
        const QPoint centre = viewport()->mapTo(area->widget(), visualRect(current).topLeft() + QPoint(0, rowHeight / 2));
        // A vertical margin of 27 + 8 = 35 around that middle point brings the whole row and the
        // gap after it into view.
        area->ensureVisible(centre.x(), centre.y(), 0, rowHeight / 2 + rowGap);
        return;
    }
}

void WordListRows::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Reveal happens only with focus, so current changes made by setRows while the user is
    // elsewhere do not scroll the page.
    if (hasFocus())
        revealCurrent();
}

void WordListRows::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no current row these keys fall through to QListView, as every other key does, for
        // example Up and Down.
        if (currentIndex().isValid()) {
            pressDelete(currentIndex().row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void WordListRows::mousePressEvent(QMouseEvent* event)
{
    // A press counts only with the left button on a delete button; any other press clears the
    // pressed row.
    m_pressed = event->button() == Qt::LeftButton ? rowAtDeleteButton(event->position().toPoint()) : -1;
    QListView::mousePressEvent(event);
    // The viewport is repainted to show or remove the pressed tint.
    viewport()->update();
}

void WordListRows::mouseMoveEvent(QMouseEvent* event)
{
    if (rowAtDeleteButton(event->position().toPoint()) >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QListView::mouseMoveEvent(event);
}

void WordListRows::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is cleared before the repaint, so the tint disappears on release.
    const int pressed = std::exchange(m_pressed, -1);
    QListView::mouseReleaseEvent(event);
    viewport()->update();
    // Deletion needs release over the same row's button that was pressed, so dragging off the
    // button cancels it.
    if (event->button() == Qt::LeftButton && pressed >= 0 && rowAtDeleteButton(event->position().toPoint()) == pressed)
        pressDelete(pressed);
}

void WordListRows::wheelEvent(QWheelEvent* event)
{
    // The rows never scroll by themselves: the page around them does.
    event->ignore();
}

void WordListRows::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Gaining focus with no current row picks the first one, so the keyboard always has a target.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    revealCurrent();
    viewport()->update();
}

void WordListRows::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // The repaint removes the focus ring.
    viewport()->update();
}

#include "moc_WordListRows.cpp"
