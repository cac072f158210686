/*
 * Paints the rows of saved meetings and turns pointer, keyboard and screen-reader input into open,
 * reveal and delete requests. MeetingRowDelegate lays each row out through rowParts, which
 * painting, tooltips and hit tests all share, so a click lands on the same menu button that was
 * drawn. MeetingLibraryList never keeps a selection. selectionCommand suppresses it, and any
 * selection that still arrives is cleared at once and turned into openRequested. A press and its
 * release are paired by row and by whether both hit the menu button. Across model resets the list
 * keeps the current meeting by id, falling back to its old row number.
 */
#include "meeting/workspace/views/MeetingLibraryList.h"

#include "meeting/workspace/MeetingLibraryListModel.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// Inset on every side of a row's content, and the side of the square menu button.
constexpr int padding = 16;
constexpr int menuButton = 28;

QFont titleFont() { return AppTheme::font(14, QFont::DemiBold); }
QFont detailFont() { return AppTheme::font(13); }
QFont pillFont() { return AppTheme::font(12, QFont::Medium); }

// Rectangles in the same coordinates as the item rect they were computed from.
struct RowParts {
    QRect symbol;
    QRect title;
    QRect detail;
    QRect pill;
    QRect arrow;
    QRect menu;
};

// Lays the row out from the right edge inward: the menu button, a 12 px gap, the 13 px arrow, 16
// px, the pill sized to the status text, 16 px, then title and detail, starting 16 px right of the
// 24 px symbol. For an 800 px item at x 0 the content spans 16 to 783. The menu then spans 756 to
// 783 and the arrow 731 to 743. A pill 46 px wide starts at 669, and the texts start at 56 and are
// 597 wide.
RowParts rowParts(const QRect& item, const QString& status)
{
    RowParts parts;
    const QRect content = item.adjusted(padding, padding, -padding, -padding);
    const int centre = content.top() + content.height() / 2;
    parts.menu = QRect(content.right() + 1 - menuButton, centre - menuButton / 2, menuButton, menuButton);
    const int openRight = parts.menu.left() - 12;
    parts.arrow = QRect(openRight - 13, centre - 6, 13, 13);
    const QFontMetrics pill(pillFont());
    const QSize pillSize(pill.horizontalAdvance(status) + 16, pill.height() + 8);
    parts.pill = QRect(QPoint(parts.arrow.left() - 16 - pillSize.width(), centre - pillSize.height() / 2), pillSize);
    parts.symbol = QRect(content.left(), centre - 12, 24, 24);
    const QFontMetrics title(titleFont());
    const QFontMetrics detail(detailFont());
    const int left = parts.symbol.right() + 1 + 16;
    // Clamped so a row too narrow for its pill gives the texts zero width, not a negative one.
    const int width = std::max(0, parts.pill.left() - 16 - left);
    // Centres the two stacked lines, with their 2 px gap, on the row's middle.
    const int top = centre - (title.height() + 2 + detail.height()) / 2;
    parts.title = QRect(left, top, width, title.height());
    parts.detail = QRect(left, top + title.height() + 2, width, detail.height());
    return parts;
}

Appearance appearanceOf(const QWidget* widget)
{
    // A light appearance stands in when the option carries no widget.
    return widget ? KitPainter::appearance(widget) : Appearance::light;
}

} // namespace

MeetingRowDelegate::MeetingRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QRect MeetingRowDelegate::menuButtonRect(const QRect& item)
{
    // The menu button's place does not depend on the pill, so any status gives the same rect.
    return rowParts(item, QString()).menu;
}

QRect MeetingRowDelegate::detailRect(const QRect& item, const QString& status)
{
    return rowParts(item, status).detail;
}

int MeetingRowDelegate::rowHeight()
{
    const int texts = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(detailFont()).height();
    const int pill = QFontMetrics(pillFont()).height() + 8;
    // The tallest of a 36 px minimum, the two text lines and the pill, plus padding above and
    // below. Every row gets this one height, which is why the list sets uniform item sizes.
    return 2 * padding + std::max({36, texts, pill});
}

QPixmap MeetingRowDelegate::symbol(const QString& name, int size, const QColor& color, qreal ratio) const
{
    // Keyed by all four inputs, so a change of appearance, or a move to a screen with another
    // pixel ratio, renders fresh pixmaps instead of reusing ones of the wrong colour or density.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(name).arg(size).arg(color.rgba()).arg(ratio);
    auto found = m_symbols.constFind(key);
    if (found != m_symbols.constEnd())
        return *found;
    const QPixmap pixmap = Icons::tinted(name, size, color, ratio);
    m_symbols.insert(key, pixmap);
    return pixmap;
}

void MeetingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const MeetingLibraryList*>(option.widget);
    const Appearance appearance = appearanceOf(option.widget);
    const QColor primary = LoftPalette::primaryText().resolve(appearance);
    const QColor secondary = LoftPalette::secondaryText().resolve(appearance);
    const QColor hairline = LoftPalette::hairline().resolve(appearance);
    // Falls back to a ratio of 1 when the painter has no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRect item = option.rect;
    const QString status = index.data(MeetingLibraryListModel::StatusRole).toString();
    const RowParts parts = rowParts(item, status);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The hover state reaches here because the viewport has WA_Hover set.
    if (option.state & QStyle::State_MouseOver) {
        // The band stays inside the list's rounded corners.
        QPainterPath band;
        band.addRect(QRectF(item));
        if (list)
            band = band.intersected(KitPainter::rounded(QRectF(list->rect()).adjusted(-0.5, -0.5, 0.5, 0.5), 18));
        QColor fill = hairline;
        fill.setAlphaF(fill.alphaF() * 0.5);
        painter->fillPath(band, fill);
    }
    // Drawn on each row's bottom pixel row except the last, inset by the padding on both sides.
    if (index.row() < index.model()->rowCount() - 1)
        painter->fillRect(QRect(item.left() + padding, item.bottom(), item.width() - 2 * padding, 1), hairline);

    const bool draft = status == QLatin1String(MeetingSession::statusDraft);
    const QPixmap mark = symbol(draft ? QStringLiteral("text.bubble") : QStringLiteral("waveform"), 18, secondary, ratio);
    const QSizeF markSize = mark.deviceIndependentSize();
    // Centred by the pixmap's device-independent size, so a pixmap rendered at ratio 2 is still
    // placed as an 18 px glyph.
    painter->drawPixmap(QPointF(parts.symbol.center().x() + 0.5 - markSize.width() / 2, parts.symbol.center().y() + 0.5 - markSize.height() / 2),
                        mark);

    painter->setFont(titleFont());
    painter->setPen(primary);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, parts.title.width()));
    painter->setFont(detailFont());
    painter->setPen(secondary);
    const QString detail = index.data(MeetingLibraryListModel::DetailRole).toString();
    painter->drawText(parts.detail, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(detailFont()).elidedText(detail, Qt::ElideRight, parts.detail.width()));

    QColor pillFill = hairline;
    pillFill.setAlphaF(pillFill.alphaF() * 0.55);
    KitPainter::fill(*painter, KitPainter::capsule(QRectF(parts.pill)), pillFill);
    painter->setFont(pillFont());
    // Only the status "Live" is drawn in the primary colour; every other status uses the secondary
    // colour.
    painter->setPen(status == QLatin1String("Live") ? primary : secondary);
    painter->drawText(parts.pill, Qt::AlignCenter, status);

    const QPixmap arrow = symbol(QStringLiteral("arrow.up.right"), 13, secondary, ratio);
    painter->drawPixmap(parts.arrow.topLeft(), arrow);

    // hoverPoint is in viewport coordinates, like the item rect, and is reset when the pointer
    // leaves. The underMouse check stops a stale point from lighting a button.
    if (list && list->viewport()->underMouse() && parts.menu.contains(list->hoverPoint())) {
        QColor fill = hairline;
        fill.setAlphaF(fill.alphaF() * 0.8);
        KitPainter::fill(*painter, KitPainter::rounded(QRectF(parts.menu), 6), fill);
    }
    const QPixmap more = symbol(QStringLiteral("ellipsis"), 16, primary, ratio);
    // The 16 px ellipsis is centred on the button by offsetting half its size.
    painter->drawPixmap(QPointF(parts.menu.center().x() + 0.5 - 8, parts.menu.center().y() + 0.5 - 8), more);

    // The ring appears only after keyboard use in the list (see showsKeyboardFocus), not after a
    // click.
    if ((option.state & QStyle::State_HasFocus) && list && list->showsKeyboardFocus())
        KitPainter::focusRing(*painter, KitPainter::rounded(QRectF(item).adjusted(3, 3, -3, -3), 12), appearance);
    painter->restore();
}

QSize MeetingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // At least 200 px wide, so a list that is not yet laid out still reports a usable width.
    return QSize(std::max(option.rect.width(), 200), rowHeight());
}

bool MeetingRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only tooltips on valid rows are handled here; other help events keep the default behaviour.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The detail line, which may be cut short, in full while the pointer is over it.
    if (detailRect(option.rect, index.data(MeetingLibraryListModel::StatusRole).toString()).contains(event->pos()))
        QToolTip::showText(event->globalPos(), index.data(MeetingLibraryListModel::DetailRole).toString(), view);
    else
        QToolTip::hideText();
    // Returning true even when hiding stops the base handler from showing a tooltip of its own.
    return true;
}

MeetingLibraryList::MeetingLibraryList(MeetingLibraryListModel& model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("meeting.library.rows"));
    setAccessibleName(QStringLiteral("Saved meetings"));
    setModel(&m_model);
    setItemDelegate(new MeetingRowDelegate(this));
    // Safe because rowHeight is the same for every row, and it lets the view skip measuring each
    // one.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Nothing is ever shown selected: the pointer and the keys only move the current row (see
    // selectionCommand). A screen reader's action on a row ("Toggle", what it offers for a list
    // item) selects it; that opens the meeting, as a click does.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Needed so the delegate is told which row is under the pointer (State_MouseOver).
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    // Maximum lets the list shrink below sizeHint but never grow past it, so a short library
    // leaves no empty band.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // A search or a changed library keeps the keyboard's place: the same meeting, else the row
    // where it was.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Stores both the row and the meeting's id, since the reset invalidates every index.
        const QModelIndex current = currentIndex();
        m_currentBeforeReset = current.isValid() ? current.row() : -1;
        m_currentIdBeforeReset = current.isValid() ? m_model.meeting(current.row()).id : QUuid();
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The row count may have changed, and sizeHint follows it.
        updateGeometry();
        if (m_currentBeforeReset < 0 || m_model.rowCount() == 0)
            return;
        int row = m_model.rowOf(m_currentIdBeforeReset);
        if (row < 0)
            row = std::min(m_currentBeforeReset, m_model.rowCount() - 1);
        setCurrentIndex(m_model.index(row));
    });
    // This path is reached only by a selection made from outside the pointer and keys, such as a
    // screen reader's action.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        if (selected.isEmpty())
            return;
        const int row = selected.indexes().constFirst().row();
        // Clearing fires selectionChanged again with an empty selection, which the early return
        // above ignores.
        selectionModel()->clearSelection();
        if (row >= 0 && row < m_model.rowCount())
            emit openRequested(MeetingSession(m_model.meeting(row)));
    });
}

QItemSelectionModel::SelectionFlags MeetingLibraryList::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // No pointer or key action ever selects; they only move the current row.
    return QItemSelectionModel::NoUpdate;
}

int MeetingLibraryList::rowAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

bool MeetingLibraryList::isOnMenuButton(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() && MeetingRowDelegate::menuButtonRect(visualRect(index)).contains(point);
}

// The meeting is held by value in each action, so the menu acts on the meeting it was opened for
// even if the model resets while it is open.
QMenu* MeetingLibraryList::showMenu(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return nullptr;
    const MeetingSession meeting = m_model.meeting(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("meeting.library.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open meeting"), this, [this, meeting] { emit openRequested(meeting); });
    menu->addAction(QStringLiteral("Reveal saved files"), this, [this, meeting] { emit revealRequested(meeting); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete meeting…"), this, [this, meeting] { emit deleteRequested(meeting); });
    const QModelIndex index = m_model.index(row);
    scrollTo(index);
    // Scrolling first brings the row into view, so visualRect gives a position inside the viewport
    // for the popup.
    setCurrentIndex(index);
    menu->popup(viewport()->mapToGlobal(MeetingRowDelegate::menuButtonRect(visualRect(index)).bottomLeft()));
    return menu;
}

QSize MeetingLibraryList::sizeHint() const
{
    // As tall as every row; the page's layout gives it less and it scrolls.
    const qint64 rows = m_model.rowCount();
    // Computed in 64 bits and clamped, so a very large library cannot overflow the height; for
    // example 100 rows of 72 px ask for 7200 px.
    return QSize(QListView::sizeHint().width(), int(std::min<qint64>(rows * MeetingRowDelegate::rowHeight(), QWIDGETSIZE_MAX)));
}

QSize MeetingLibraryList::minimumSizeHint() const
{
    // One row's height, or less for an empty list, whose sizeHint height is 0.
    return QSize(0, std::min(sizeHint().height(), MeetingRowDelegate::rowHeight()));
}

void MeetingLibraryList::mousePressEvent(QMouseEvent* event)
{
    // Any mouse press hides the focus ring until the keyboard is used again.
    m_keyboardFocus = false;
    const QPoint point = event->position().toPoint();
    // Only a left press records a row, so a release after any other button fails the row match
    // below.
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(point) : -1;
    m_pressedOnMenu = isOnMenuButton(point);
    QListView::mousePressEvent(event);
}

void MeetingLibraryList::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    // Acts only when the release lands on the row that was pressed, and on the same part of it. A
    // drag from a row onto its menu button, or onto another row, does nothing.
    if (event->button() != Qt::LeftButton || row < 0 || row != pressed || isOnMenuButton(point) != m_pressedOnMenu)
        return;
    if (m_pressedOnMenu)
        showMenu(row);
    else
        emit openRequested(MeetingSession(m_model.meeting(row)));
}

void MeetingLibraryList::mouseMoveEvent(QMouseEvent* event)
{
    // The old point is kept so the row it lit can be repainted after the move.
    const QPoint before = m_hover;
    m_hover = event->position().toPoint();
    // Only the rows under the old and the new point are drawn again (the menu button's fill).
    const QModelIndex was = indexAt(before);
    const QModelIndex now = indexAt(m_hover);
    if (was.isValid())
        viewport()->update(visualRect(was));
    if (now.isValid() && now != was)
        viewport()->update(visualRect(now));
    QListView::mouseMoveEvent(event);
}

void MeetingLibraryList::leaveEvent(QEvent* event)
{
    const QModelIndex was = indexAt(m_hover);
    // (-1, -1) lies outside every row, so no menu button stays lit.
    m_hover = QPoint(-1, -1);
    if (was.isValid())
        viewport()->update(visualRect(was));
    QListView::leaveEvent(event);
}

void MeetingLibraryList::focusInEvent(QFocusEvent* event)
{
    // Only Tab, Backtab and shortcuts count as keyboard focus, so a click that focuses the list
    // shows no ring.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason || event->reason() == Qt::ShortcutFocusReason)
        m_keyboardFocus = true;
    QListView::focusInEvent(event);
    // Ensures Return or the arrow keys always have a row to act on.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
}

void MeetingLibraryList::keyPressEvent(QKeyEvent* event)
{
    m_keyboardFocus = true;
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is ignored, so holding Return opens the meeting once.
        if (current.isValid() && !event->isAutoRepeat()) {
            emit openRequested(MeetingSession(m_model.meeting(current.row())));
            return;
        }
        break;
    case Qt::Key_F10:
        // Only Shift alone with F10 counts; other modifier combinations fall through to the
        // default handling.
        if (event->modifiers() == Qt::ShiftModifier && current.isValid()) {
            showMenu(current.row());
            return;
        }
        break;
    default:
        break;
    }
    // Repaints so the focus ring appears at once, then lets the base class move the current row.
    viewport()->update();
    QListView::keyPressEvent(event);
}

void MeetingLibraryList::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse request uses the row under the pointer; the Menu key uses the current row.
    const int row = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos()) : currentIndex().row();
    if (row >= 0)
        showMenu(row);
    // Accepted even when no row applies, so the request does not pass to the parent.
    event->accept();
}

#include "moc_MeetingLibraryList.cpp"
