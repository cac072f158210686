/*
 * Shows the board's displayed tasks as a list of custom-drawn rows and turns clicks, drags and
 * keys on them into calls on the board. TaskListModel keeps a snapshot of displayedTasks(), which
 * changes only when refresh() runs. TaskRowLayout::of is the single source of a row's geometry:
 * the delegate paints with it and the view hit-tests with it. Both must pass the same rect, shrunk
 * by 2 at top and bottom, and the same badge font, or clicks would miss what is drawn. The mouse
 * handlers share the press row, press part, drag flag and drop row, and paintEvent reads the drop
 * row to draw the insertion line.
 */
#include "tasks/views/TaskRows.h"

#include "names/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "tasks/TaskStatus.h"
#include "tasks/board/TasksViewModel.h"
#include "ui/AppTheme.h"
#include "ui/DynamicColor.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Side of the square hit box for each of the copy, bookmark and remove actions; the icon inside is
// drawn at kActionSymbol points.
constexpr int kActionSize = 32;
constexpr int kActionSymbol = 16;

// Used by both paint() and layoutOf(), so the badge width, and with it the text rect, comes out
// the same when drawing and when hit-testing.
QFont badgeFont()
{
    return AppTheme::font(AppTheme::captionTextSize() - 1, QFont::Medium);
}

void drawSymbol(QPainter& painter, const QString& symbol, const QRect& box, int size, const QColor& color, qreal ratio)
{
    // Centres a size-by-size square in the box: for a 30-point box and a 14-point symbol the
    // offset is (30 - 14) / 2 = 8 on each axis.
    const QRect target(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2, size, size);
    painter.drawPixmap(target, Icons::tinted(symbol, size, color, ratio));
}

} // namespace

// TaskListModel -----------------------------------------------------------------------------------

TaskListModel::TaskListModel(TasksViewModel& board, QObject* parent)
    : QAbstractListModel(parent)
    , m_board(board)
{
    // Fills the snapshot at once, so rowCount() is valid before any later refresh().
    refresh();
}

void TaskListModel::refresh()
{
    // A full reset rather than row-level signals, because the whole list is replaced and existing
    // indexes cannot be mapped onto it.
    beginResetModel();
    m_tasks = m_board.displayedTasks();
    endResetModel();
}

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_tasks.size());
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    // Also rejects rows that are past the end of the current snapshot.
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const TaskItem& task = m_tasks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return task.title;
    case Qt::AccessibleDescriptionRole:
        // For example, the status's raw value followed by ", " and the description, or the raw
        // value alone when the description is empty.
        return TaskStatuses::rawValue(task.status) + (task.description.isEmpty() ? QString() : QStringLiteral(", ") + task.description);
    default:
        return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TaskListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                             int destinationChild)
{
    // Only top-level, non-empty ranges that lie inside the snapshot are accepted; destinationChild
    // is passed on unchecked.
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 || sourceRow + count > m_tasks.size())
        return false;
    // The moved rows as a consecutive list: sourceRow 2 with count 3 gives [2, 3, 4].
    QList<int> rows;
    for (int row = sourceRow; row < sourceRow + count; ++row)
        rows.append(row);
    // The board stores the new order and reloads, which shows the rows afresh.
    m_board.moveDisplayedTasks(rows, destinationChild);
    // No beginMoveRows/endMoveRows is emitted here, so this model's rows change only when
    // refresh() next reads displayedTasks().
    return true;
}

// TaskRowLayout ------------------------------------------------------------------------------------

QString TaskRowLayout::badgeText(std::optional<int> fullListIndex)
{
    // The badge number is 1-based: an index of 0 shows 1. Without an index the text is empty, and
    // of() then reserves no badge.
    return fullListIndex ? QStringLiteral("talvo insert task %1").arg(*fullListIndex + 1) : QString();
}

TaskRowLayout TaskRowLayout::of(const QRect& row, const QString& badgeText, const QFont& font)
{
    // Boxes are placed from the left (handle, status, tag icon) and from the right (actions,
    // badge), and the text takes the gap between them. For a 400-wide row at x 0: handle at 4,
    // status at 47, tag icon at 85, text from 115; remove spans 364–395, bookmark 334–365, copy
    // 304–335, so the text ends at 296, or 8 points left of the badge when there is one.
    TaskRowLayout layout;
    const int centre = row.center().y();
    int x = row.left() + 4;
    layout.handle = QRect(x, row.top(), 35, row.height());
    x += 35 + 8;
    layout.status = QRect(x, centre - 15, 30, 30);
    x += 30 + 8;
    layout.tagIcon = QRect(x, centre - 11, 22, 22);
    x += 22 + 8;
    int right = row.right() - 4;
    layout.remove = QRect(right - kActionSize + 1, centre - kActionSize / 2, kActionSize, kActionSize);
    // Adjacent action boxes overlap by 2 points; partAt() tests copy before bookmark before
    // remove, so the shared columns belong to the box on the left.
    layout.bookmark = layout.remove.translated(-(kActionSize - 2), 0);
    layout.copy = layout.bookmark.translated(-(kActionSize - 2), 0);
    right = layout.copy.left() - 8;
    if (!badgeText.isEmpty()) {
        // Padding 6, waveform icon 12, gap 4, text, padding 6. These are the same offsets paint()
        // uses to place the icon and the text.
        const int width = 6 + 12 + 4 + QFontMetrics(font).horizontalAdvance(badgeText) + 6;
        // Drawn 3 points lower than its place, as the badge sits on the text's baseline.
        layout.badge = QRect(right - width, centre - 10 + 3, width, 20);
        right = layout.badge.left() - 8;
    }
    // Clamped so a narrow row gives an empty text rect rather than a negative width.
    layout.text = QRect(x, row.top() + 6, std::max(0, right - x), row.height() - 12);
    return layout;
}

// TaskRowDelegate ----------------------------------------------------------------------------------

TaskRowDelegate::TaskRowDelegate(TasksViewModel& board, TaskListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_board(board)
    , m_model(model)
{
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Each row has the same fixed height, which matches setUniformItemSizes(true) on the view.
    return QSize(option.rect.width(), TaskRowLayout::height);
}

void TaskRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Guards against an index that no longer fits the model's snapshot.
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const TaskItem& task = m_model.task(index.row());
    const QWidget* widget = option.widget;
    // Without a widget the painter falls back to the app-wide appearance and a device pixel ratio
    // of 1.
    const Appearance appearance = widget ? KitPainter::appearance(widget) : currentAppearance();
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    const std::optional<int> number = m_board.fullListIndex(task.id);
    const QString badge = TaskRowLayout::badgeText(number);
    const QFont smallFont = badgeFont();
    // The 2-point inset at top and bottom leaves a gap between rows; layoutOf() applies the same
    // inset so hit boxes match.
    const QRect rowRect = option.rect.adjusted(0, 2, 0, -2);
    const TaskRowLayout layout = TaskRowLayout::of(rowRect, badge, smallFont);
    const QColor accent = NamedColor::accent().resolve(appearance);
    const QColor primary = NamedColor::textPrimary().resolve(appearance);
    const QColor secondary = NamedColor::textSecondary().resolve(appearance);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The surface is lit for the task added last or for the current row while the list has focus;
    // the view uses no selection.
    const bool highlighted = m_board.lastAddedTaskId() == task.id;
    const bool focused = (option.state & QStyle::State_HasFocus) && widget && widget->hasFocus();
    KitPainter::fill(*painter, KitPainter::rounded(QRectF(rowRect), 8), AppTheme::rowSurface(highlighted || focused, appearance));

    drawSymbol(*painter, QStringLiteral("line.3.horizontal"), layout.handle, 14, secondary, ratio);

    // The status circle: the number on the accent, or a ring with a check mark once done.
    const QRectF circle = QRectF(layout.status).adjusted(1, 1, -1, -1);
    // A done task shows an accent ring at 80% opacity with a check mark. Opacity is reset
    // afterwards so later parts draw opaque.
    if (task.status == TaskStatus::done) {
        painter->setOpacity(0.8);
        painter->setPen(QPen(accent, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(circle);
        drawSymbol(*painter, QStringLiteral("checkmark"), layout.status, 14, accent, ratio);
        painter->setOpacity(1.0);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::withOpacity(accent, 0.8));
        painter->drawEllipse(circle);
        QFont numberFont = AppTheme::font(14, QFont::Medium);
        // The task's 1-based place in the full list, or "-" when the board gives it none.
        const QString text = number ? QString::number(*number + 1) : QStringLiteral("-");
        // Shrinks the font one pixel at a time until the text fits 6 points inside the circle, for
        // example 24 of 30. It stops at 7 pixels even if the text is still too wide.
        while (QFontMetrics(numberFont).horizontalAdvance(text) > layout.status.width() - 6 && numberFont.pixelSize() > 7)
            numberFont.setPixelSize(numberFont.pixelSize() - 1);
        painter->setFont(numberFont);
        // Dark text on the dark appearance and white text otherwise, for contrast with the accent
        // fill.
        painter->setPen(appearance == Appearance::dark ? Qt::black : Qt::white);
        painter->drawText(layout.status, Qt::AlignCenter, text);
    }

    const Tag tag = m_board.displayTag(task.id);
    drawSymbol(*painter, tag.icon, layout.tagIcon, 18, DynamicColor::of(tag.displayColor()).resolve(appearance), ratio);

    // Title and description, one line each, cut at their ends.
    const QFont titleFont = AppTheme::bodyMediumFont();
    const QFont descriptionFont = AppTheme::captionFont();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics descriptionMetrics(descriptionFont);
    // Line breaks become spaces so the elided title stays on one line.
    const QString title = titleMetrics.elidedText(QString(task.title).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight,
                                                  layout.text.width());
    if (task.description.isEmpty()) {
        painter->setFont(titleFont);
        painter->setPen(primary);
        painter->drawText(layout.text, Qt::AlignVCenter | Qt::AlignLeft, title);
    } else {
        // Title, a 2-point gap and the description are stacked as one block, centred vertically in
        // the text rect.
        const int total = titleMetrics.height() + 2 + descriptionMetrics.height();
        const int top = layout.text.center().y() - total / 2;
        painter->setFont(titleFont);
        painter->setPen(primary);
        painter->drawText(QRect(layout.text.left(), top, layout.text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        const QString description = descriptionMetrics.elidedText(QString(task.description).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                                   Qt::ElideRight, layout.text.width());
        painter->setFont(descriptionFont);
        painter->setPen(secondary);
        painter->drawText(QRect(layout.text.left(), top + titleMetrics.height() + 2, layout.text.width(), descriptionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, description);
    }

    // The badge rect is only set by of() when there is badge text.
    if (!layout.badge.isEmpty()) {
        KitPainter::fill(*painter, KitPainter::rounded(QRectF(layout.badge), 4), AppTheme::withOpacity(accent, 0.1));
        painter->drawPixmap(QRect(layout.badge.left() + 6, layout.badge.center().y() - 6, 12, 12),
                            Icons::tinted(QStringLiteral("waveform"), 12, accent, ratio));
        painter->setFont(smallFont);
        painter->setPen(accent);
        painter->drawText(layout.badge.adjusted(6 + 12 + 4, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, badge);
    }

    // A copied task swaps the copy icon for an accent check mark; the tooltip text follows the
    // same flag.
    const bool copied = m_board.isCopied(task.id);
    drawSymbol(*painter, copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"), layout.copy, kActionSymbol,
               copied ? accent : primary, ratio);
    drawSymbol(*painter, task.isBookmarked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"), layout.bookmark, kActionSymbol,
               primary, ratio);
    drawSymbol(*painter, QStringLiteral("trash"), layout.remove, kActionSymbol, primary, ratio);
    // Pairs with save() above, so the opacity, pen, brush and font set here do not carry over to
    // the next item.
    painter->restore();
}

// TaskListView -------------------------------------------------------------------------------------

TaskListView::TaskListView(TasksViewModel& board, NotificationCenter& notifications, QWidget* parent)
    : QListView(parent)
    , m_board(board)
    , m_notifications(notifications)
    , m_model(new TaskListModel(board, this))
{
    setObjectName(QStringLiteral("taskBoard.list"));
    setAccessibleName(QStringLiteral("Tasks"));
    setModel(m_model);
    setItemDelegate(new TaskRowDelegate(board, *m_model, this));
    // Rows all share the delegate's fixed height, which lets the view skip measuring each one.
    setUniformItemSizes(true);
    // Selection is off; the lit row comes from focus and the last-added task instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse tracking also delivers moves with no button held; mouseMoveEvent hands those to
    // QListView.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

TaskRowLayout TaskListView::layoutOf(int row) const
{
    // Applies the same inset and badge font as paint(), so hit-testing uses the drawn geometry.
    const QRect rect = visualRect(m_model->index(row)).adjusted(0, 2, 0, -2);
    const TaskItem& task = m_model->task(row);
    return TaskRowLayout::of(rect, TaskRowLayout::badgeText(m_board.fullListIndex(task.id)), badgeFont());
}

// Returns the part under the point and, through rowOut, its row, or -1 when no row is hit. Status
// is tested first, and the handle last.
TaskListView::Part TaskListView::partAt(const QPoint& point, int* rowOut) const
{
    const QModelIndex index = indexAt(point);
    if (rowOut)
        *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return Part::none;
    const TaskRowLayout layout = layoutOf(index.row());
    if (layout.status.contains(point))
        return Part::status;
    if (layout.copy.contains(point))
        return Part::copy;
    if (layout.bookmark.contains(point))
        return Part::bookmark;
    if (layout.remove.contains(point))
        return Part::remove;
    if (layout.text.contains(point))
        return Part::text;
    if (layout.handle.contains(point))
        return Part::handle;
    return Part::none;
}

QPoint TaskListView::centreOf(int row, Part part) const
{
    const TaskRowLayout layout = layoutOf(row);
    switch (part) {
    case Part::handle: return layout.handle.center();
    case Part::status: return layout.status.center();
    case Part::text: return layout.text.center();
    case Part::copy: return layout.copy.center();
    case Part::bookmark: return layout.bookmark.center();
    case Part::remove: return layout.remove.center();
    case Part::none: break;
    }
    // Part::none falls back to the centre of the whole row.
    return visualRect(m_model->index(row)).center();
}

void TaskListView::activate(int row, Part part)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Taken as a copy, so it stays valid even if a board call below leads refresh() to replace the
    // model's list.
    const TaskItem task = m_model->task(row);
    switch (part) {
    case Part::status: {
        TaskItem changed = task;
        changed.status = task.status == TaskStatus::done ? TaskStatus::todo : TaskStatus::done;
        changed.updatedAt = QDateTime::currentDateTime();
        m_board.changeStatus(changed);
        break;
    }
    case Part::copy:
        m_board.copyTask(task);
        break;
    case Part::bookmark:
        m_board.toggleBookmark(task.id);
        break;
    case Part::remove:
        // Deletion is not done here; the task is posted with the notification for whoever shows
        // the delete sheet.
        m_notifications.post(QString::fromLatin1(NotificationNames::showTaskDeleteSheet), QVariant::fromValue(task));
        break;
    case Part::text:
        // Clicking the text emits activated(), the same path that Return, Enter and Space take.
        emit activated(m_model->index(row));
        break;
    case Part::handle:
    case Part::none:
        break;
    }
}

// Gives an insertion index from 0 to rowCount(). Off the rows, a point above the top gives 0 and
// any other gives the end. On a row, the upper half inserts before it and the lower half after it:
// for a row 3 whose centre is at y 229, y 220 gives 3 and y 240 gives 4.
int TaskListView::dropRowAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return point.y() < 0 ? 0 : m_model->rowCount();
    const QRect rect = visualRect(index);
    return point.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void TaskListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // The left press is fully handled here and QListView's own press handling is not run; row and
    // part are kept for the release.
    m_pressPart = partAt(event->position().toPoint(), &m_pressRow);
    m_pressPos = event->position().toPoint();
    m_dragging = false;
    // Making the pressed row current gives it the focus highlight and lets keys act on it.
    if (m_pressRow >= 0)
        setCurrentIndex(m_model->index(m_pressRow));
    setFocus(Qt::MouseFocusReason);
}

void TaskListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // A drag starts only after the platform's drag distance and only from the handle, the text or
    // an empty spot, never from an action or the status circle.
    if (!m_dragging && (point - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
        && m_pressPart != Part::status && m_pressPart != Part::copy && m_pressPart != Part::bookmark && m_pressPart != Part::remove)
        m_dragging = true;
    if (m_dragging) {
        // The drop row is recomputed on every move, and the viewport repaints to move the
        // insertion line.
        m_dropRow = dropRowAt(point);
        viewport()->update();
    }
}

void TaskListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // The press state is copied and cleared before acting, so the insertion line goes away and the
    // next press starts clean on every return path.
    const int row = m_pressRow;
    const Part part = m_pressPart;
    const bool dragged = m_dragging;
    const int destination = m_dropRow;
    m_pressRow = -1;
    m_pressPart = Part::none;
    m_dragging = false;
    m_dropRow = -1;
    viewport()->update();
    if (row < 0)
        return;
    if (dragged) {
        if (destination >= 0)
            m_model->moveRows(QModelIndex(), row, 1, QModelIndex(), destination);
        return;
    }
    int releasedRow = -1;
    // A click fires only if the release lands on the same part of the same row as the press;
    // releasing elsewhere cancels it.
    if (partAt(event->position().toPoint(), &releasedRow) == part && releasedRow == row)
        activate(row, part);
}

void TaskListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Return, Enter and Space act like a click on the current row's text; other keys keep
    // QListView's navigation.
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate(current.row(), Part::text);
        return;
    }
    QListView::keyPressEvent(event);
}

bool TaskListView::viewportEvent(QEvent* event)
{
    // Tooltips are shown only for the copy, bookmark and remove actions, and hidden elsewhere. The
    // event is always consumed so QListView shows no tooltip of its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const Part part = partAt(help->pos(), &row);
        QString tip;
        if (row >= 0) {
            const TaskItem& task = m_model->task(row);
            switch (part) {
            case Part::copy: tip = m_board.isCopied(task.id) ? QStringLiteral("Copied!") : QStringLiteral("Copy title and description"); break;
            case Part::bookmark: tip = task.isBookmarked ? QStringLiteral("Remove bookmark") : QStringLiteral("Add bookmark"); break;
            case Part::remove: tip = QStringLiteral("Delete task"); break;
            default: break;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void TaskListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // The insertion line is drawn only while a drag has set a drop row.
    if (m_dropRow < 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int rows = m_model->rowCount();
    int y = 0;
    if (rows > 0)
        y = m_dropRow < rows ? visualRect(m_model->index(m_dropRow)).top() : visualRect(m_model->index(rows - 1)).bottom();
    painter.setPen(QPen(NamedColor::accent().resolve(KitPainter::appearance(this)), 2));
    // A 2-point accent line inset 8 points from each side of the viewport.
    painter.drawLine(QPoint(8, y), QPoint(viewport()->width() - 8, y));
}

#include "moc_TaskRows.cpp"
