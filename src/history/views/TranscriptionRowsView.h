#pragma once

#include "history/views/EntryTable.h"

#include <QAbstractItemView>
#include <QBasicTimer>
#include <QHash>
#include <QUuid>

#include <vector>

class FullWidthTranscriptionCard;
class TranscriptionListModel;

// The scrolling rows of the history list, laid out lazily: a row is measured when it comes into
// view, or a few at a time while the application is idle, and until then holds an estimate made
// from the length of its text. Scrolling, opening and refreshing therefore lay out the rows on
// screen and never the whole history; a fresh list costs one estimate per row. Measured heights
// are kept per entry with the width and text they were measured for, so a search that brings an
// entry back takes the kept height instead of laying the text out again; a row takes it when it is
// measured, like any other. The scroll position follows the first row on screen when rows above
// it turn out taller or shorter than estimated.
class TranscriptionRowsView : public QAbstractItemView {
    Q_OBJECT

public:
    // The longest stretch one idle pass spends measuring rows, in nanoseconds: short enough to
    // share a frame with a repaint.
    static constexpr qint64 idleMeasureBudgetNs = 2'000'000;

    TranscriptionRowsView(TranscriptionListModel& model, FullWidthTranscriptionCard& card, QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    TranscriptionListModel& transcriptions() const { return m_model; }
    FullWidthTranscriptionCard& card() const { return m_card; }

    // Which button of the current row the keyboard is on (its place in the row), or -1 for the row
    // itself. Right and Left move along the buttons; Space or Return presses the one in focus.
    int focusedControl() const { return m_focusedControl; }

    // Whether every row has been measured at the current width.
    bool isFullyMeasured() const { return m_unmeasured == 0; }

public slots:
    void reset() override;

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int rowCount() const { return static_cast<int>(m_heights.size()); }
    int rowTop(int row) const;
    int totalHeight() const;
    // The row at a content position; -1 past the last row.
    int rowAtContent(int y) const;
    QUuid idOf(int row) const;
    // Measures the row when it still holds an estimate; answers the change of its height.
    int measure(int row);
    // Measures the rows that fill the viewport from the scroll position down.
    void measureVisibleRows();
    void rebuildFromModel();
    // The width rows are laid out at.
    int layoutWidth() const;
    // Rows first to last hold an estimate and wait to be measured.
    void estimateRows(int first, int last);
    void forgetHeights();
    void scheduleIdleMeasuring();
    void updateScrollRange();

    TranscriptionListModel& m_model;
    FullWidthTranscriptionCard& m_card;
    std::vector<int> m_heights;
    std::vector<bool> m_measured;
    int m_unmeasured = 0;
    // The top of every row and, last, the end of the list; rebuilt when a height changed.
    mutable std::vector<int> m_tops;
    mutable bool m_topsValid = false;
    // Measured heights by entry, with the width and the text each was measured for: an entry
    // whose text changed while it was not listed is measured again when it comes back.
    struct KnownHeight {
        int width = 0;
        int height = 0;
        qsizetype textSize = 0;
        size_t textHash = 0;
    };
    EntryTable<KnownHeight> m_knownHeights;
    int m_width = 0;
    int m_idleCursor = 0;
    QBasicTimer m_idleTimer;
    QPersistentModelIndex m_hovered;
    int m_focusedControl = -1;
};
