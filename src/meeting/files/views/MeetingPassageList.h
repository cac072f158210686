#pragma once

#include "meeting/files/MeetingRecordingSections.h"

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QListView>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <optional>

class QScrollArea;
class QTextEdit;

// Greedy word wrapping in one font that measures each character or word once: a long transcript
// is wrapped at any width for the cost of adding cached widths. A word of Latin letters and
// common punctuation is taken as the sum of its characters, a little widened so that kerning
// never makes it wider than measured; any other word is measured whole. Lines break at spaces; a
// word wider than the line is cut where it fills it; each new line starts a new paragraph.
class WrappedTextMetrics {
public:
    struct Line {
        int start = 0;
        int length = 0;
        bool operator==(const Line&) const = default;
    };

    explicit WrappedTextMetrics(const QFont& font);

    QList<Line> lines(const QString& text, qreal width) const;
    // How many lines lines() answers, without keeping them.
    int lineCount(const QString& text, qreal width) const;

private:
    // Calls onLine(start, length) for each line in turn.
    template<typename Emit>
    void wrap(const QString& text, qreal width, Emit onLine) const;
    // The advance of a character drawn from the tables, or null when a word holding it is
    // measured whole.
    qreal* knownAdvance(char16_t c) const;
    qreal wordAdvance(const QString& text, int start, int length) const;
    // The longest start of text[start, end) that fits the width, at least one character.
    int fittingPrefix(const QString& text, int start, int end, qreal width) const;

    QFontMetricsF m_metrics;
    qreal m_space;
    mutable QHash<QString, qreal> m_advances;
    // Advances of the characters up to U+02FF and of U+2010 to U+205F; negative until measured.
    mutable std::array<qreal, 0x300> m_latin;
    mutable std::array<qreal, 0x50> m_punctuation;
};

// One passage of the Transcripts tab's list and where its audio lies, if anywhere.
struct PassageRow {
    MeetingTranscriptSegment passage;
    std::optional<PassageAudioLink> link;

    bool operator==(const PassageRow&) const = default;
};
// Moved in memory as a whole when the list of rows grows: a passage arriving at the end of a long
// transcript then costs no copy of every row.
Q_DECLARE_TYPEINFO(PassageRow, Q_RELOCATABLE_TYPE);

// The passages the Transcripts tab lists, with what their rows show of the player and the
// controller: whether the passage can be listened to now and whether it is the one playing.
class MeetingPassageModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HeadingRole = Qt::UserRole + 1, ListenEnabledRole, PlayingRole };

    using QAbstractListModel::QAbstractListModel;

    // "00:05–00:09 · Microphone": the passage's times on the meeting timeline and its speaker.
    static QString heading(const MeetingTranscriptSegment& passage);

    // Shows these passages: new ones after the current list are inserted, a list that differs
    // otherwise replaces it.
    void setRows(QList<PassageRow> rows);
    // Inserts rows of passages that came after every listed one in the transcript, each at its
    // place by start time (after the listed rows that start at the same time): the order a stable
    // sort of the whole list gives. Their start times are numbers, as are those of the list.
    void insertInOrder(QList<PassageRow> rows);
    // Adds rows after the listed ones, as they are: for a list given a part at a time.
    void appendRows(QList<PassageRow> rows);
    // Makes room for this many rows, so that the list grows to them without moving its rows.
    void reserve(qsizetype rows);
    void setBusy(bool busy);
    // The id (upper-case UUID text) of the passage that is playing, or none.
    void setPlaying(const std::optional<QString>& id);

    const PassageRow& passageRow(int row) const { return m_rows[row]; }
    int rowOf(const QUuid& id) const { return m_index.value(id, -1); }
    bool canListen(int row) const { return m_rows[row].link.has_value() && !m_busy; }
    bool canDownloadAudio(int row) const { return canListen(row); }
    bool isPlaying(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void reindex(int from);

    QList<PassageRow> m_rows;
    QHash<QUuid, int> m_index;
    bool m_busy = false;
    std::optional<QUuid> m_playing;
};

// Paints a passage row: the header (times and speaker, the listen button, the download menu
// button), the wrapped text, the note of a passage without audio, and the divider under every
// row but the last. The lines of each passage's text are counted once for a width and kept for
// the process, so the tab, which is built afresh each time it is chosen, opens again without
// wrapping the whole transcript anew. The rows painted lately keep their text laid out (its
// lines shaped, the heading cut to fit) until their width or text changes, so that a scrolled
// view paints its rows without laying their text out again.
class MeetingPassageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int headerHeight = 30;
    static constexpr int spacing = 9;
    static constexpr int listenSize = 30;
    static constexpr int menuSize = 28;
    static constexpr int buttonGap = 6;
    static constexpr int textLineGap = 4;
    static constexpr int dividerPadding = 14;

    enum class Part { none, listen, download };

    explicit MeetingPassageDelegate(const MeetingPassageModel& model, QObject* parent = nullptr);

    void setWidth(int width) { m_width = width; }
    int width() const { return m_width; }
    QRect partRect(const QRect& item, Part part) const;
    // Where the passage text lies in a row drawn in `item`.
    QRect textRect(const QRect& item, int row) const;
    QList<WrappedTextMetrics::Line> textLines(int row) const;
    void setHovered(int row, Part part) { m_hovered = {row, part}; }
    // The passage whose text a selectable text box shows over its row: its text is not painted.
    void setTextShownElsewhere(const QUuid& passage) { m_textShownElsewhere = passage; }
    void setPressed(int row, Part part) { m_pressed = {row, part}; }
    // Before a layout over `passages` more rows: forgets the counted lines of earlier lists when
    // keeping them all would grow too large.
    void makeRoomFor(qsizetype passages);
    // How many passages' lines are kept counted.
    qsizetype measuredPassageCount() const;
    // How many times a row's text has been laid out for painting since the delegate was made.
    qsizetype textLayoutCount() const { return m_textLayouts; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A row's text as painted: its lines and its heading, for the text, heading and width they
    // were laid out for.
    struct LaidOutRow {
        QString text;
        QString heading;
        int width = -1;
        QList<QStaticText> lines;
        QString shownHeading;
    };

    int textHeight(int row) const;
    const LaidOutRow& laidOut(const PassageRow& passage) const;
    void drawSymbol(QPainter* painter, const QString& name, const QRect& frame, const QColor& color) const;
    void drawButton(QPainter* painter, const QRect& frame, const QString& symbol, bool enabled, bool hovered, bool pressed,
                    const QWidget* widget) const;

    const MeetingPassageModel& m_model;
    QFont m_headingFont;
    QFont m_textFont;
    QString m_textFontKey;
    QFont m_noteFont;
    int m_textLineSpacing;
    int m_noteHeight;
    WrappedTextMetrics m_wrap;
    int m_width = 400;
    std::pair<int, Part> m_hovered{-1, Part::none};
    std::pair<int, Part> m_pressed{-1, Part::none};
    QUuid m_textShownElsewhere;
    mutable QHash<QString, QPixmap> m_symbols;
    mutable QHash<QUuid, LaidOutRow> m_laidOut;
    mutable qsizetype m_textLayouts = 0;
    mutable QString m_shownNote;
    mutable int m_shownNoteWidth = -1;
};

// The list of passages of the Transcripts tab. It shows every row at its full height inside the
// tab's page, which does the scrolling: only the rows in sight are painted, and no row is a
// widget. The page scrolls to the current row as the keyboard moves it. Return or Space on a row
// listens to its passage and the menu key opens its download menu. The text of the passage under
// the pointer lies in a read-only text box, so that it can be selected and copied.
class MeetingPassageList : public QListView {
    Q_OBJECT
public:
    using Part = MeetingPassageDelegate::Part;

    MeetingPassageList(QScrollArea& page, QWidget* parent = nullptr);

    MeetingPassageModel& passages() { return *m_model; }
    const MeetingPassageModel& passages() const { return *m_model; }
    const MeetingPassageDelegate& rows() const { return *m_delegate; }
    // In viewport coordinates.
    QRect partRect(int row, Part part) const;
    // The download menu open now, if any.
    QMenu* downloadMenu() const { return m_menu; }
    // The selectable text of the passage the pointer last went over, if any.
    QTextEdit* selectableText() const { return m_selectable; }
    void openDownloadMenu(int row);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    // How many rows the list has laid out (taken the height of) since it was made: a passage
    // added at the end lays out its own row and the one above it, which gains a divider.
    qsizetype laidOutRows() const { return m_laidOutRows; }

signals:
    void listenRequested(const QUuid& passage);
    void downloadTextRequested(const QUuid& passage);
    void downloadAudioRequested(const QUuid& passage);

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
    std::pair<int, Part> partAt(const QPoint& point) const;
    bool isEnabled(int row, Part part) const;
    void setHovered(std::pair<int, Part> hovered);
    void forgetPointer();
    void activate(int row, Part part);
    void showSelectableText(int row);
    // Keeps the selectable text over its passage, or hides it when the passage is gone.
    void placeSelectableText();

    // Rows from `row` on are laid out again when next asked for.
    void invalidateFrom(int row) { m_dirtyFrom = std::min(m_dirtyFrom, std::max(0, row)); }
    // Lays out the rows that changed since the last time, at the delegate's width.
    void ensureLaidOut() const;
    // The row whose rectangle holds y, or -1.
    int rowAtY(int y) const;

    QScrollArea& m_page;
    // Where each row starts, and after the last one, the end of the list: every row at its full
    // height one under the other, kept by the list itself so that a change lays out only the rows
    // it touches.
    mutable QList<int> m_tops{0};
    mutable int m_dirtyFrom = 0;
    mutable int m_laidOutWidth = -1;
    mutable qsizetype m_laidOutRows = 0;
    MeetingPassageModel* m_model;
    MeetingPassageDelegate* m_delegate;
    bool m_pressing = false;
    std::pair<int, Part> m_hovered{-1, Part::none};
    std::pair<int, Part> m_pressed{-1, Part::none};
    QPointer<QMenu> m_menu;
    QTextEdit* m_selectable = nullptr;
    QUuid m_selectableID;
};
