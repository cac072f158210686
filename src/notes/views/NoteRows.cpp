/*
 * Paints a note either as a card or as a list row, and turns clicks and tooltip requests on it
 * into actions. NoteRowDelegate reads each note from the model by row and holds the parts both
 * shapes share. A left-button release goes to the button under it, found by the subclass's
 * buttonRect, or else to the editor when opensEditor accepts the point. It also keeps a count of
 * copies per note, which timers count down, and a cache of tinted symbols. NotesCardRow and
 * NotesListRow place the same pieces at their own geometry. The list row derives its clickable
 * text block from the chip's left edge, which in turn follows from the button positions.
 */
#include "notes/views/NoteRows.h"

#include "notes/NotePreview.h"
#include "notes/views/NotesListModel.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Resolves the colour for the widget's light or dark appearance, then scales its alpha rather than
// replacing it: opacity 0.5 on a colour of alpha 0.8 gives 0.4.
QColor colour(const DynamicColor& color, const QWidget* widget, qreal opacity = 1.0)
{
    QColor resolved = color.resolve(KitPainter::appearance(widget));
    resolved.setAlphaF(resolved.alphaF() * opacity);
    return resolved;
}

// Built on first use and shared by chipRect and drawChip, so the width measured and the text drawn
// come from the same font.
const QFont& chipFont()
{
    static const QFont font = AppTheme::font(12);
    return font;
}

} // namespace

NoteRowDelegate::NoteRowDelegate(NotesListModel& model, std::function<QList<Tag>()> tags, Pasteboard& pasteboard,
                                 Scheduler& scheduler, qint64 copyConfirmationMs, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_tags(std::move(tags))
    , m_pasteboard(pasteboard)
    , m_scheduler(scheduler)
    , m_copyConfirmationMs(copyConfirmationMs)
{
    // Every refresh makes the notes anew: confirmations do not outlive it.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        m_copies.clear();
        // Any callback already scheduled captured the old generation and now returns at its check,
        // so a stale timer cannot count down an entry that clear() has just emptied.
        ++m_generation;
    });
}

void NoteRowDelegate::press(int row, Button button)
{
    // Rows outside the model are ignored, so a press that arrives after the model shrank does
    // nothing.
    if (row < 0 || row >= m_model.rowCount())
        return;
    switch (button) {
    case Button::copy: {
        const NoteItem& note = m_model.note(row);
        // A note without text copies nothing and shows no confirmation.
        if (note.noteText.isEmpty())
            return;
        m_pasteboard.setText(note.noteText);
        const QUuid id = note.id;
        // Counted per note id: two quick copies of one note give 2, and the checkmark stays until
        // both timers have fired.
        ++m_copies[id];
        emit repaintRequested();
        // Each copy ends its own confirmation; a later one neither cancels nor extends it.
        m_scheduler.callAfter(m_copyConfirmationMs, this, [this, id, generation = m_generation] {
            // The model was reset after this copy, so its count is already gone.
            if (generation != m_generation)
                return;
            // operator[] inserts an id that is missing, and the `<= 0` test removes it again. So
            // an entry remains only while its count is positive, and that entry is what
            // isShowingCopied looks for.
            if (--m_copies[id] <= 0)
                m_copies.remove(id);
            emit repaintRequested();
        });
        return;
    }
    // Bookmark and delete only emit; the delegate never changes the model itself.
    case Button::bookmark:
        emit bookmarkRequested(row);
        return;
    case Button::remove:
        emit deleteRequested(row);
        return;
    }
}

bool NoteRowDelegate::isShowingCopied(int row) const
{
    // Checks the row against the model before reading it, so a vanished row answers false.
    return row >= 0 && row < m_model.rowCount() && m_copies.contains(m_model.note(row).id);
}

QString NoteRowDelegate::toolTip(int row, Button button) const
{
    switch (button) {
    case Button::copy:
        // The copy tooltip reads "Copied!" only while that note's confirmation is showing; the
        // bookmark tooltip follows the note's current state.
        return isShowingCopied(row) ? tr("Copied!") : tr("Copy note text");
    case Button::bookmark:
        return m_model.note(row).isBookmarked ? tr("Remove bookmark") : tr("Add bookmark");
    case Button::remove:
        return tr("Delete note");
    }
    return {};
}

QString NoteRowDelegate::categorySymbol(const QString& category) const
{
    // Asks the tags function afresh on each call and returns the first exact name match. An empty
    // or unknown category falls back to "tag".
    for (const Tag& tag : m_tags()) {
        if (tag.name == category)
            return tag.icon;
    }
    return QStringLiteral("tag");
}

bool NoteRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only a left-button release on a valid index acts. Presses and moves return false and go on
    // to the view, so it can still select and drag.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint point = mouse->position().toPoint();
    // Buttons are tested before the editor area, so a click on a button inside the card's rounded
    // shape does not also open the editor. Returning true consumes the click.
    for (const Button button : {Button::copy, Button::bookmark, Button::remove}) {
        if (buttonRect(option.rect, button).contains(point)) {
            press(index.row(), button);
            return true;
        }
    }
    if (opensEditor(option.rect, point, index.row())) {
        emit editRequested(index.row());
        return true;
    }
    return false;
}

bool NoteRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Over a button, the tooltip is tied to that button's rectangle, so it hides once the pointer
    // leaves the button.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        for (const Button button : {Button::copy, Button::bookmark, Button::remove}) {
            if (buttonRect(option.rect, button).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), toolTip(index.row(), button), view->viewport(), buttonRect(option.rect, button));
                return true;
            }
        }
        // Elsewhere on the note any tooltip is hidden, and returning true keeps the base class
        // from showing an item tooltip.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void NoteRowDelegate::drawSymbol(QPainter* painter, const QString& name, const QRectF& frame, int size, const QColor& color) const
{
    // The pixel ratio is part of the key, so the same symbol gets a separate pixmap on a screen of
    // another ratio. For example, opaque black trash at 17 points on a 2x screen is cached as
    // "trash/17/ff000000/2".
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + QString::number(color.rgba(), 16)
                      + QLatin1Char('/') + QString::number(ratio);
    auto cached = m_symbols.constFind(key);
    if (cached == m_symbols.constEnd()) {
        QPixmap pixmap = Icons::tinted(name, size, color, ratio);
        // An unknown symbol is drawn as "tag". A null result is cached too, so a missing icon is
        // not looked up again on every repaint, and nothing is drawn for it.
        if (pixmap.isNull() && name != QStringLiteral("tag"))
            pixmap = Icons::tinted(QStringLiteral("tag"), size, color, ratio);
        cached = m_symbols.insert(key, pixmap);
    }
    if (cached->isNull())
        return;
    // Centred by `size`, not by the pixmap's own size. A 16-point symbol in QRectF(16, 18, 20, 20)
    // has centre (26, 28) and so starts at (18, 20).
    const QPointF topLeft(frame.center().x() - size / 2.0, frame.center().y() - size / 2.0);
    painter->drawPixmap(topLeft, *cached);
}

void NoteRowDelegate::drawButtons(QPainter* painter, const QRect& item, int row, int copySize, const QWidget* widget) const
{
    const NoteItem& note = m_model.note(row);
    const bool copied = isShowingCopied(row);
    // During a copy confirmation the copy symbol turns into a filled checkmark in the primary
    // colour. The card passes 16 as copySize, the list row 15, and the other two symbols are
    // always 17.
    drawSymbol(painter, copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"), buttonRect(item, Button::copy),
               copySize, colour(copied ? LoftPalette::primaryText() : LoftPalette::secondaryText(), widget));
    drawSymbol(painter, note.isBookmarked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"), buttonRect(item, Button::bookmark),
               17, colour(note.isBookmarked ? LoftPalette::primaryText() : LoftPalette::secondaryText(), widget));
    drawSymbol(painter, QStringLiteral("trash"), buttonRect(item, Button::remove), 17, colour(LoftPalette::secondaryText(), widget));
}

QString NoteRowDelegate::chipText(const QString& voiceKey)
{
    return QStringLiteral("talvo insert note ") + voiceKey;
}

QRect NoteRowDelegate::chipRect(const QString& voiceKey, int left, int centreY) const
{
    const QFontMetrics metrics(chipFont());
    // Left padding 8, waveform 10, gap 4, the text, 2, and right padding 8: 32 plus the text's
    // advance, so a text 150 wide gives a chip 182 wide.
    const int width = 8 + 10 + 4 + metrics.horizontalAdvance(chipText(voiceKey)) + 2 + 8;
    const int height = metrics.height() + 8;
    return QRect(left, centreY - height / 2, width, height);
}

void NoteRowDelegate::drawChip(QPainter* painter, const QRect& chip, const QString& voiceKey, const QWidget* widget) const
{
    KitPainter::fill(*painter, KitPainter::capsule(chip), colour(LoftPalette::hairline(), widget));
    const QColor ink = colour(LoftPalette::secondaryText(), widget);
    drawSymbol(painter, QStringLiteral("waveform"), QRectF(chip.left() + 8, chip.top(), 10, chip.height()), 10, ink);
    painter->setFont(chipFont());
    painter->setPen(ink);
    // The text starts 22 in (8 + 10 + 4) and keeps 8 clear at the right. It is elided to the
    // chip's actual width, so a chip a caller has narrowed ends in an ellipsis.
    const QRect text(chip.left() + 22, chip.top(), chip.width() - 30, chip.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(chipFont()).elidedText(chipText(voiceKey), Qt::ElideRight, text.width()));
}

// The card.

void NotesCardRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const NoteItem& note = m_model.note(index.row());
    const QRect card = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    KitPainter::fill(*painter, KitPainter::rounded(card, radius), colour(LoftPalette::cardFill(), widget));
    KitPainter::innerStroke(*painter, card, radius, colour(LoftPalette::hairline(), widget));
    // The focus ring follows the card's rounded shape and the window's appearance.
    if (option.state & QStyle::State_HasFocus)
        KitPainter::focusRing(*painter, KitPainter::rounded(card, radius), KitPainter::appearance(widget));

    const QRect content = card.adjusted(padding, padding, -padding, -padding);
    const QColor secondary = colour(LoftPalette::secondaryText(), widget);

    // Header: category symbol and name, the buttons on the right.
    drawSymbol(painter, categorySymbol(note.category), QRectF(content.left(), content.top() + 2, 20, 20), 16, secondary);
    const QFont categoryFont = AppTheme::font(12, QFont::Medium);
    painter->setFont(categoryFont);
    painter->setPen(secondary);
    // The category name stops 8 short of the copy button. qMax keeps its width at zero rather than
    // negative on a very narrow card.
    const int categoryRight = buttonRect(card, Button::copy).left() - 8;
    const QRect categoryRect(content.left() + 28, content.top(), qMax(0, categoryRight - content.left() - 28), 24);
    painter->drawText(categoryRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(categoryFont).elidedText(note.category, Qt::ElideRight, categoryRect.width()));
    drawButtons(painter, card, index.row(), 16, widget);

    // The body starts below the 24-high header and an 8 gap.
    int y = content.top() + 24 + 8;
    // Without a description the text preview moves up into its place.
    if (!note.description.isEmpty()) {
        const QFont font = AppTheme::font(14, QFont::DemiBold);
        const QFontMetrics metrics(font);
        painter->setFont(font);
        painter->setPen(colour(LoftPalette::primaryText(), widget));
        painter->drawText(QRect(content.left(), y, content.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                          metrics.elidedText(note.description, Qt::ElideRight, content.width()));
        y += metrics.height() + 8;
    }

    // Three lines of the text at most, in a box about 45 high: as high as those lines need whole
    // as they are laid out, descenders included, since with the desktop's fonts three lines can
    // take a little more.
    const QFont textFont = AppTheme::font(13);
    const QFontMetrics textMetrics(textFont);
    // How many lines fit in 45, between 1 and 3: a line spacing of 16 gives 2, while 15 and 14
    // give 3. qMax(1, ...) guards a zero spacing and a spacing above 45.
    const int lines = qMax(1, qMin(3, 45 / qMax(1, textMetrics.lineSpacing())));
    const QString lineStack = QStringList(lines, QStringLiteral("X")).join(QLatin1Char('\n'));
    // Measures a stack of that many "X" lines at the content width, so the box is as high as the
    // laid-out lines really are.
    const int previewHeight = textMetrics.boundingRect(QRect(0, 0, content.width(), 1000), Qt::AlignLeft | Qt::AlignTop, lineStack).height();
    const QRect preview(content.left(), y, content.width(), previewHeight);
    painter->setFont(textFont);
    painter->setPen(secondary);
    // The clip cuts the word-wrapped preview at that height, so a fourth line never shows.
    painter->setClipRect(preview);
    painter->drawText(preview, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, NotePreview::cardText(note.noteText));
    painter->setClipping(false);

    // Footer: the voice key and the date.
    const QFont dateFont = AppTheme::font(12);
    const QFontMetrics dateMetrics(dateFont);
    // The footer band is as high as a chip, because both use a 12-point font plus 8. A chip
    // centred here therefore sits on the content's bottom edge.
    const int footerCentre = content.bottom() - (dateMetrics.height() + 8) / 2;
    const QString date = QLocale().toString(note.updatedAt.date(), QStringLiteral("MMM d, yyyy"));
    const int dateWidth = dateMetrics.horizontalAdvance(date);
    if (!note.voiceKey.isEmpty()) {
        QRect chip = chipRect(note.voiceKey, content.left(), footerCentre);
        // The chip gives way to the date: its right edge stays 8 left of the date, and its text
        // elides.
        chip.setRight(qMin(chip.right(), content.right() - dateWidth - 8));
        drawChip(painter, chip, note.voiceKey, widget);
    }
    painter->setFont(dateFont);
    painter->setPen(colour(LoftPalette::tertiaryText(), widget));
    // With a width one more than the advance, the rectangle's right edge is content.right(), so
    // the date ends flush with the content.
    painter->drawText(QRect(content.right() - dateWidth, footerCentre - dateMetrics.height() / 2, dateWidth + 1, dateMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, date);
    painter->restore();
}

QSize NotesCardRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The card width comes from setCardWidth, not from the option, so the grid decides how wide
    // every card is.
    return QSize(m_width, height);
}

QRect NotesCardRow::buttonRect(const QRect& item, Button button) const
{
    // One past the content's right edge. Places are counted from the right: remove 1, bookmark 2,
    // copy 3, each 24 wide with 4 between. With right at 344, remove starts at 320, bookmark at
    // 292 and copy at 264.
    const int right = item.right() - padding + 1;
    const int top = item.top() + padding;
    const int place = button == Button::remove ? 1 : button == Button::bookmark ? 2 : 3;
    return QRect(right - place * 24 - (place - 1) * 4, top, 24, 24);
}

bool NotesCardRow::opensEditor(const QRect& item, const QPoint& point, int) const
{
    // Any point inside the rounded card opens it. Points in the cut corners do not, and the
    // buttons were already handled by editorEvent.
    return KitPainter::rounded(item, radius).contains(point);
}

// The list row.

QRect NotesListRow::buttonRect(const QRect& item, Button button) const
{
    // Buttons 32 square, the top 15 above the row's centre. Neighbours overlap by 2: with right at
    // 384, remove starts at 352, bookmark at 322 and copy at 292. In the overlap, editorEvent's
    // order (copy, bookmark, remove) decides which button a click reaches.
    const int right = item.right() - padding + 1;
    const int top = item.center().y() - 15;
    const int place = button == Button::remove ? 1 : button == Button::bookmark ? 2 : 3;
    return QRect(right - place * 32 + (place - 1) * 2, top, 32, 32);
}

int NotesListRow::textLeft(const QRect& item)
{
    // Padding, the 26-wide drag handle, the 24-wide category symbol and an 8 gap. This matches
    // where paint draws those symbols.
    return item.left() + padding + 26 + 24 + 8;
}

int NotesListRow::chipLeft(const QRect& item, int row) const
{
    const int buttonsLeft = buttonRect(item, Button::copy).left() - 8;
    const QString& voiceKey = m_model.note(row).voiceKey;
    // Without a voice key the text may extend up to the buttons' margin.
    if (voiceKey.isEmpty())
        return buttonsLeft;
    // A long voice key gives way to the description and the text: its chip takes at most two
    // fifths of the room between the category symbol and the buttons, its text cut short.
    const int room = qMax(0, buttonsLeft - 2 - textLeft(item));
    // With buttons starting at 300 and text at 58, room is 240 and the chip gets at most 96, so it
    // starts at 202 even when its natural width is 182.
    return buttonsLeft - 2 - qMin(chipRect(voiceKey, 0, 0).width(), room * 2 / 5);
}

QRect NotesListRow::textBlockRect(const QRect& item, int row) const
{
    const NoteItem& note = m_model.note(row);
    const int left = textLeft(item);
    // Twenty points are kept free before the chip, and they are added back to the width below.
    const int available = qMax(0, chipLeft(item, row) - left - 20);
    // The natural width is the wider of the list description and the text's first line, measured
    // in the fonts paint draws them with.
    const int natural = qMax(QFontMetrics(AppTheme::font(14, QFont::DemiBold)).horizontalAdvance(NotePreview::listDescription(note.description)),
                             QFontMetrics(AppTheme::font(13)).horizontalAdvance(note.noteText.section(QLatin1Char('\n'), 0, 0)));
    // So a short note opens the editor only on and just after its text, not anywhere in the empty
    // middle of the row.
    return QRect(left, item.top() + padding, qMin(natural + 2, available) + 20, item.height() - 2 * padding);
}

bool NotesListRow::opensEditor(const QRect& item, const QPoint& point, int row) const
{
    return textBlockRect(item, row).contains(point);
}

QSize NotesListRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Takes the view's width, or 400 while the option carries no width yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, height);
}

void NotesListRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const int row = index.row();
    const NoteItem& note = m_model.note(row);
    const QRect item = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The hover band is the hairline colour at half opacity.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(item, colour(LoftPalette::hairline(), widget, 0.5));
    if (option.state & QStyle::State_HasFocus)
        KitPainter::focusRing(*painter, KitPainter::rounded(item.adjusted(2, 2, -2, -2), 10), KitPainter::appearance(widget));

    const int centre = item.center().y();
    const QColor secondary = colour(LoftPalette::secondaryText(), widget);
    drawSymbol(painter, QStringLiteral("line.3.horizontal"), QRectF(item.left() + padding, centre - 13, 26, 26), 16,
               colour(LoftPalette::tertiaryText(), widget));
    drawSymbol(painter, categorySymbol(note.category), QRectF(item.left() + padding + 26, centre - 12, 24, 24), 18, secondary);

    // Takes off the 20 clickable points, so the text is drawn only within its natural or available
    // width.
    const QRect block = textBlockRect(item, row).adjusted(0, 0, -20, 0);
    const QFont titleFont = AppTheme::font(14, QFont::DemiBold);
    const QFont textFont = AppTheme::font(13);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics textMetrics(textFont);
    // Title, a gap of 2 and one line of text, centred as one block on the row's middle.
    const int blockHeight = titleMetrics.height() + 2 + textMetrics.height();
    const int top = centre - blockHeight / 2;
    painter->setFont(titleFont);
    painter->setPen(colour(LoftPalette::primaryText(), widget));
    painter->drawText(QRect(block.left(), top, block.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(NotePreview::listDescription(note.description), Qt::ElideRight, block.width()));
    painter->setFont(textFont);
    painter->setPen(secondary);
    painter->drawText(QRect(block.left(), top + titleMetrics.height() + 2, block.width(), textMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      textMetrics.elidedText(note.noteText.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, block.width()));

    if (!note.voiceKey.isEmpty()) {
        QRect chip = chipRect(note.voiceKey, chipLeft(item, row), centre);
        // Here chip.right() lies past this limit only when chipLeft capped the chip below its
        // natural width. The limit trims the chip to that capped width, and its text elides.
        chip.setRight(qMin(chip.right(), buttonRect(item, Button::copy).left() - 8 - 3));
        drawChip(painter, chip, note.voiceKey, widget);
    }
    drawButtons(painter, item, row, 15, widget);

    // A divider under every row but the last. It is drawn half a pixel into the bottom row so a
    // one-pixel line stays sharp with antialiasing on, and it is inset 16 on the left and 15 on
    // the right.
    if (row < m_model.rowCount() - 1) {
        painter->setPen(QPen(colour(LoftPalette::hairline(), widget), 1));
        painter->drawLine(QPointF(item.left() + 16, item.bottom() + 0.5), QPointF(item.right() - 15, item.bottom() + 0.5));
    }
    painter->restore();
}

#include "moc_NoteRows.cpp"
