#pragma once

#include "storage/Tag.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUuid>

#include <functional>

class NotesListModel;
class Pasteboard;
class Scheduler;
struct NoteItem;

// What a note's card and its list row have in common: the category symbol from the tags, and the
// three buttons (copy the text, flip the bookmark, delete) with their tooltips and the short copy
// confirmation. A click on a button acts through the button's signal; a click on the rest of the
// note asks for the editor. The confirmations start afresh whenever the model is reset.
class NoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { copy, bookmark, remove };

    NoteRowDelegate(NotesListModel& model, std::function<QList<Tag>()> tags, Pasteboard& pasteboard, Scheduler& scheduler,
                    qint64 copyConfirmationMs, QObject* parent = nullptr);

    // Where the button sits in a note drawn in `item`.
    virtual QRect buttonRect(const QRect& item, Button button) const = 0;
    // Whether a click at `point` of the note in `item` opens the editor.
    virtual bool opensEditor(const QRect& item, const QPoint& point, int row) const = 0;

    // Does what a click on the button does.
    void press(int row, Button button);
    bool isShowingCopied(int row) const;
    QString toolTip(int row, Button button) const;
    // The symbol of the note's category: the icon of the first tag of that exact name, else "tag".
    QString categorySymbol(const QString& category) const;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

signals:
    void editRequested(int row);
    void deleteRequested(int row);
    void bookmarkRequested(int row);
    // A confirmation began or ended: the view redraws.
    void repaintRequested();

protected:
    // The symbol in one colour, centred in `frame` at `size` pixels; kept once drawn.
    void drawSymbol(QPainter* painter, const QString& name, const QRectF& frame, int size, const QColor& color) const;
    void drawButtons(QPainter* painter, const QRect& item, int row, int copySize, const QWidget* widget) const;
    // The voice-key chip ("talvo insert note" and the key) with its left edge at `left`, centred
    // on `centreY`; answers its rectangle.
    QRect chipRect(const QString& voiceKey, int left, int centreY) const;
    void drawChip(QPainter* painter, const QRect& chip, const QString& voiceKey, const QWidget* widget) const;
    static QString chipText(const QString& voiceKey);

    NotesListModel& m_model;

private:
    std::function<QList<Tag>()> m_tags;
    Pasteboard& m_pasteboard;
    Scheduler& m_scheduler;
    qint64 m_copyConfirmationMs;
    // Copies whose confirmation is still showing, by note.
    QHash<QUuid, int> m_copies;
    quint64 m_generation = 0;
    mutable QHash<QString, QPixmap> m_symbols;
};

// A note of the card grid: category, buttons, description, three lines of the text, the voice
// key and the date of the last change, on a glass card 144 points high inside its padding.
class NotesCardRow : public NoteRowDelegate {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int contentHeight = 144;
    static constexpr int height = contentHeight + 2 * padding;
    static constexpr qreal radius = 18;

    using NoteRowDelegate::NoteRowDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect buttonRect(const QRect& item, Button button) const override;
    bool opensEditor(const QRect& item, const QPoint& point, int row) const override;

    void setCardWidth(int width) { m_width = width; }
    int cardWidth() const { return m_width; }

private:
    int m_width = 360;
};

// A note of the list layout, 68 points high: drag handle, category, description and text, the
// voice key and the buttons; a band in the hairline colour behind it while the pointer is over it,
// and a divider under every row but the last.
class NotesListRow : public NoteRowDelegate {
    Q_OBJECT
public:
    static constexpr int height = 68;
    static constexpr int padding = 16;

    using NoteRowDelegate::NoteRowDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect buttonRect(const QRect& item, Button button) const override;
    bool opensEditor(const QRect& item, const QPoint& point, int row) const override;
    // The clickable text block with the 20 points after it.
    QRect textBlockRect(const QRect& item, int row) const;

private:
    // Where the description and the text start.
    static int textLeft(const QRect& item);
    int chipLeft(const QRect& item, int row) const;
};
