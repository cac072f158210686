#pragma once

#include "meeting/model/MeetingSession.h"

#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QUuid>
#include <QStyledItemDelegate>

class MeetingLibraryListModel;
class QMenu;

// One meeting of the meetings page, painted: the symbol (a speech bubble for a draft, a waveform
// otherwise), the title and the detail line, the status pill, the arrow that says the row opens,
// and the "More actions" button at the end. A band in the hairline colour lies behind the row
// under the pointer, and a divider under every row but the last.
class MeetingRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MeetingRowDelegate(QObject* parent = nullptr);

    // The parts of a row drawn in `item`.
    static QRect menuButtonRect(const QRect& item);
    static QRect detailRect(const QRect& item, const QString& status);
    static int rowHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    QPixmap symbol(const QString& name, int size, const QColor& color, qreal ratio) const;
    mutable QHash<QString, QPixmap> m_symbols;
};

// The list of saved meetings: only the rows in sight are drawn, so hundreds of meetings cost no
// more than a screenful. A click on a row, or Return, Enter or Space on the current row, opens
// the meeting; the row's "More actions" button, a right click, the Menu key or Shift+F10 show its
// menu: "Open meeting", "Reveal saved files", "Delete meeting…". A screen reader reads each row by
// the meeting's title, with the detail line and status as its description, and its action on a
// row opens the meeting.
class MeetingLibraryList : public QListView {
    Q_OBJECT
public:
    explicit MeetingLibraryList(MeetingLibraryListModel& model, QWidget* parent = nullptr);

    // The meeting under that point of the viewport, and whether the point is on its menu button.
    int rowAt(const QPoint& point) const;
    bool isOnMenuButton(const QPoint& point) const;
    // Shows the menu of that row below its button; answers it (it deletes itself once closed).
    QMenu* showMenu(int row);
    QPoint hoverPoint() const { return m_hover; }
    // Whether the current row wears the focus ring: only once the keyboard moved in the list.
    bool showsKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openRequested(const MeetingSession& meeting);
    void revealRequested(const MeetingSession& meeting);
    void deleteRequested(const MeetingSession& meeting);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    MeetingLibraryListModel& m_model;
    QPoint m_hover{-1, -1};
    int m_pressedRow = -1;
    bool m_pressedOnMenu = false;
    bool m_keyboardFocus = false;
    int m_currentBeforeReset = -1;
    QUuid m_currentIdBeforeReset;
};
