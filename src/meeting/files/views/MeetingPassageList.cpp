/*
 * Shows a meeting transcript as a list of passage rows, each with a heading of time span and
 * speaker, listen and download buttons, wrapped text and, for a passage without an audio link, a
 * note. The model keeps the rows and a map from passage id to row; the delegate wraps text with
 * WrappedTextMetrics, keeps line counts in a process-wide table per font and keeps shaped lines
 * for a bounded set of rows. The list sets each row's place itself from a table of row tops, makes
 * its own height that of all rows so the enclosing page scrolls it, and sends hover, clicks and
 * keys to the buttons. A read-only text box covers the hovered row's text so it can be selected,
 * and an accessibility factory gives one item per passage.
 */
#include "meeting/files/views/MeetingPassageList.h"

#include "meeting/files/MeetingFileOperations.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

QColor colour(const DynamicColor& color, const QWidget* widget, qreal opacity = 1.0)
{
    QColor resolved = color.resolve(KitPainter::appearance(widget));
    resolved.setAlphaF(resolved.alphaF() * opacity);
    return resolved;
}

// How many lines each passage's text takes at the width it was last measured at, by passage, for
// one font of the text: shared by the tab's openings in this process.
struct MeasuredLines {
    QString text;
    // -1 matches no width the delegate measures at, so a fresh entry fails textHeight's check and
    // is counted on first use.
    int width = -1;
    int lines = 1;
};
struct MeasuredPassages {
    // The font key the table was filled for; measuredPassages empties the table when asked for
    // another key.
    QString font;
    QHash<QUuid, MeasuredLines> passages;
};

// Enough for several long meetings; beyond it, the lines are counted afresh.
constexpr qsizetype keptMeasures = 100000;

// The rows whose text stays laid out for painting: several screens of rows in sight at the
// smallest window; beyond it, the rows are laid out afresh as they are painted.
constexpr qsizetype keptLaidOutRows = 400;

// One static table for the whole process; each request with a different font key drops every kept
// measure before returning the table.
QHash<QUuid, MeasuredLines>& measuredPassages(const QString& fontKey)
{
    static MeasuredPassages measured;
    if (measured.font != fontKey) {
        measured.font = fontKey;
        measured.passages.clear();
    }
    return measured.passages;
}

// Callers pass only listen or download; any other part gets the download text.
QString toolTipOf(MeetingPassageDelegate::Part part)
{
    return part == MeetingPassageDelegate::Part::listen ? QStringLiteral("Listen to passage") : QStringLiteral("Download passage");
}

} // namespace

// Wrapping.

WrappedTextMetrics::WrappedTextMetrics(const QFont& font)
    : m_metrics(font)
    , m_space(m_metrics.horizontalAdvance(QLatin1Char(' ')))
{
    // -1 marks an advance not yet measured; knownAdvance fills such entries on first use.
    m_latin.fill(-1);
    m_punctuation.fill(-1);
    // Only the printable ASCII characters are measured up front, since sumPrintableAscii reads
    // them without a check; the space and the rest of the first table are measured lazily.
    for (char16_t c = 0x21; c < 0x7f; ++c)
        m_latin[c] = m_metrics.horizontalAdvance(QChar(c));
}

// Answers a pointer into one of the two tables, measuring the entry first if it is still -1, or
// null for a character outside both ranges, which tells wrap to measure the whole word instead.
qreal* WrappedTextMetrics::knownAdvance(char16_t c) const
{
    qreal* known = c >= 0x20 && c < 0x300 ? &m_latin[c] : c >= 0x2010 && c < 0x2060 ? &m_punctuation[c - 0x2010] : nullptr;
    if (known && *known < 0)
        *known = m_metrics.horizontalAdvance(QChar(c));
    return known;
}

// Measures each distinct word once and answers later requests for the same string from m_advances.
qreal WrappedTextMetrics::wordAdvance(const QString& text, int start, int length) const
{
    const QString word = text.mid(start, length);
    const auto known = m_advances.constFind(word);
    if (known != m_advances.constEnd())
        return *known;
    const qreal width = m_metrics.horizontalAdvance(word);
    m_advances.insert(word, width);
    return width;
}

// Binary search for the longest prefix of text[start, end) that fits in `width`, never less than
// one character so the caller always moves on. With 8 characters of which 5 fit: low 1, high 8;
// middle 5 fits, low 5; middle 7 does not, high 6; middle 6 does not, high 5; answer 5.
int WrappedTextMetrics::fittingPrefix(const QString& text, int start, int end, qreal width) const
{
    int low = 1;
    int high = end - start;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (m_metrics.horizontalAdvance(text.mid(start, middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // Never between the halves of a surrogate pair.
    if (start + low < end && text[start + low - 1].isHighSurrogate())
        low = low > 1 ? low - 1 : low + 1;
    return low;
}

namespace {

// Adds the advances of the printable ASCII characters from `from` on to `sum`, which holds nearly
// every character of a transcript; answers where the run ends (a space, another character or
// `end`). The table holds the advances of those characters, measured up front.
int sumPrintableAscii(const QChar* chars, int from, int end, const qreal* table, qreal& sum)
{
    // Sums into a local and adds it once, so `sum` keeps any advances already added for earlier
    // runs of the word.
    qreal run = 0;
    int i = from;
    for (; i < end; ++i) {
        const char16_t c = chars[i].unicode();
        // The space (0x20) ends a run as well, which is where wrap looks for the end of the word.
        if (c < 0x21 || c >= 0x7f)
            break;
        run += table[c];
    }
    sum += run;
    return i;
}

} // namespace

// Breaks text into lines no wider than `width` and hands each to onLine as a start and a length in
// UTF-16 units; lines() and lineCount() share this one pass. Paragraphs end at '\n', words are
// separated by runs of plain spaces only, and words join a line greedily while the estimated width
// still fits.
template<typename Emit>
void WrappedTextMetrics::wrap(const QString& text, qreal width, Emit onLine) const
{
    const QChar* chars = text.constData();
    const int size = int(text.size());
    int paragraph = 0;
    while (true) {
        // The paragraph runs from `paragraph` up to the next newline, or to the end of the text.
        int end = int(text.indexOf(QLatin1Char('\n'), paragraph));
        if (end < 0)
            end = size;
        int lineStart = paragraph;
        int lineEnd = paragraph;
        qreal lineWidth = 0;
        bool hasWord = false;
        int i = paragraph;
        while (i < end) {
            const int spaceStart = i;
            while (i < end && chars[i].unicode() == u' ')
                ++i;
            // Spaces that end a paragraph form no word and never open a line of their own.
            if (i >= end)
                break;
            // The word and, in the same pass, the sum of its characters' advances.
            const int wordStart = i;
            qreal letters = 0;
            // Cleared once a character has neither a table nor a known advance; the scan still
            // goes on to find the word's end.
            bool summed = true;
            while (true) {
                i = sumPrintableAscii(chars, i, end, m_latin.data(), letters);
                if (i >= end || chars[i].unicode() == u' ')
                    break;
                if (summed) {
                    if (const qreal* known = knownAdvance(chars[i].unicode()))
                        letters += *known;
                    else
                        summed = false;
                }
                ++i;
            }
            const int wordEnd = i;
            // Kerning can make a word up to about 1 % wider than its letters.
            const qreal word = summed ? letters * 1.01 + 0.5 : wordAdvance(text, wordStart, wordEnd - wordStart);
            // The spaces before the word, each one space advance wide: two spaces at 4 are a gap
            // of 8.
            const qreal gap = (wordStart - spaceStart) * m_space;
            // The line ends at the previous word's end, so the spaces before the word that moves
            // down belong to neither line.
            if (hasWord && lineWidth + gap + word > width) {
                onLine(lineStart, lineEnd - lineStart);
                lineStart = wordStart;
                lineWidth = 0;
                hasWord = false;
            }
            // Spaces that open a paragraph are kept; those at a break are dropped.
            const qreal leading = hasWord || lineStart == paragraph ? gap : 0;
            // A word wider than a whole line is cut into pieces by fittingPrefix, each ending a
            // line; the last piece stays open as the current line so the following words can join
            // it.
            if (!hasWord && lineWidth + leading + word > width) {
                int pieceStart = wordStart;
                qreal used = leading;
                while (used + m_metrics.horizontalAdvance(text.mid(pieceStart, wordEnd - pieceStart)) > width) {
                    const int fit = fittingPrefix(text, pieceStart, wordEnd, std::max<qreal>(width - used, 0));
                    // The first piece's line starts at lineStart, which keeps any spaces opening
                    // the paragraph.
                    onLine(lineStart, pieceStart + fit - lineStart);
                    pieceStart += fit;
                    lineStart = pieceStart;
                    used = 0;
                    if (pieceStart >= wordEnd)
                        break;
                }
                // What remains of the word is measured exactly, since the estimate would not hold
                // for a piece.
                lineWidth = pieceStart < wordEnd ? used + m_metrics.horizontalAdvance(text.mid(pieceStart, wordEnd - pieceStart)) : 0;
                lineEnd = wordEnd;
                hasWord = pieceStart < wordEnd;
                // A word cut right to its end leaves nothing open; the next line starts after it.
                if (!hasWord)
                    lineStart = wordEnd;
                continue;
            }
            lineWidth += leading + word;
            lineEnd = wordEnd;
            hasWord = true;
        }
        // An empty paragraph is an empty line; a word cut to the end has ended its own.
        if (hasWord || lineStart == paragraph)
            onLine(lineStart, hasWord ? lineEnd - lineStart : 0);
        // Text ending in a newline gives a last, empty paragraph and so an empty last line: "a\n"
        // wraps to (0, 1) and (2, 0), and empty text to one empty line.
        if (end >= size)
            break;
        paragraph = end + 1;
    }
}

// Collects every line as a start and a length into the text, for laying out the lines to paint.
QList<WrappedTextMetrics::Line> WrappedTextMetrics::lines(const QString& text, qreal width) const
{
    QList<Line> result;
    wrap(text, width, [&](int start, int length) { result.append({start, length}); });
    return result;
}

// Counts the lines without keeping them, for row heights; empty text still counts one line.
int WrappedTextMetrics::lineCount(const QString& text, qreal width) const
{
    int count = 0;
    wrap(text, width, [&](int, int) { ++count; });
    return count;
}

// The model.

QString MeetingPassageModel::heading(const MeetingTranscriptSegment& passage)
{
    // The same string is the row's heading, the start of its accessible name and part of what
    // laidOut compares to notice a changed row.
    return meetingdownloads::formatPlaybackTime(passage.startTime) + QChar(0x2013) + meetingdownloads::formatPlaybackTime(passage.endTime)
           + QStringLiteral(" · ") + passage.speaker;
}

// Replaces the rows. When the new list keeps every shown passage in its place with the same
// presence of audio, only moved links are signalled and the extra rows are inserted; otherwise the
// model resets. With 3 rows shown and 5 given, the first 3 unchanged but row 1's link moved, it
// signals row 1's ListenEnabledRole and inserts rows 3 to 4.
void MeetingPassageModel::setRows(QList<PassageRow> rows)
{
    const qsizetype shown = m_rows.size();
    // The list grows in place when it keeps every passage shown, and each keeps or lacks audio
    // as before (which decides its height).
    bool grows = rows.size() >= shown;
    // Compares whole passages, so a passage whose text changed in place forces a reset.
    for (qsizetype i = 0; grows && i < shown; ++i)
        grows = rows[i].passage == m_rows[i].passage && rows[i].link.has_value() == m_rows[i].link.has_value();
    if (!grows) {
        beginResetModel();
        m_rows = std::move(rows);
        // The id map is rebuilt from scratch to match the new rows.
        m_index.clear();
        m_index.reserve(m_rows.size());
        reindex(0);
        endResetModel();
        return;
    }
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < shown; ++i) {
        // The signalled span runs from the first to the last changed row, including unchanged rows
        // between them.
        if (rows[i].link != m_rows[i].link) {
            m_rows[i].link = rows[i].link;
            first = first < 0 ? i : first;
            last = i;
        }
    }
    // Only where the audio lies changed, not whether there is any: no row changes its height.
    if (first >= 0)
        emit dataChanged(index(int(first)), index(int(last)), {ListenEnabledRole});
    if (rows.size() > shown) {
        beginInsertRows({}, int(shown), int(rows.size() - 1));
        m_index.reserve(rows.size());
        // An empty list takes the rows whole, without copying each.
        if (shown == 0)
            m_rows = std::move(rows);
        else
            m_rows.append(rows.mid(shown));
        reindex(int(shown));
        endInsertRows();
    }
}

// Sorts the new rows by start time, keeping equal starts in their given order. A batch starting no
// earlier than the last shown row is appended in one insert; otherwise each row goes after every
// shown row with an equal or earlier start, one insert per row. With starts 10, 20, 30 shown, a
// row at 25 goes to place 2.
void MeetingPassageModel::insertInOrder(QList<PassageRow> rows)
{
    const auto earlier = [](const PassageRow& a, const PassageRow& b) { return a.passage.startTime < b.passage.startTime; };
    std::stable_sort(rows.begin(), rows.end(), earlier);
    // Passages arriving in time order go to the end of the list together.
    if (!rows.isEmpty() && (m_rows.isEmpty() || !earlier(rows.first(), m_rows.last()))) {
        const qsizetype shown = m_rows.size();
        beginInsertRows({}, int(shown), int(shown + rows.size() - 1));
        m_rows.append(rows);
        reindex(int(shown));
        endInsertRows();
        return;
    }
    for (const PassageRow& row : std::as_const(rows)) {
        const int place = int(std::upper_bound(m_rows.cbegin(), m_rows.cend(), row, earlier) - m_rows.cbegin());
        beginInsertRows({}, place, place);
        m_rows.insert(place, row);
        // Every row from the insertion place down has moved by one, so its id map entry is written
        // again.
        reindex(place);
        endInsertRows();
    }
}

// Adds rows at the end with no check of their order; an empty list signals nothing.
void MeetingPassageModel::appendRows(QList<PassageRow> rows)
{
    if (rows.isEmpty())
        return;
    const qsizetype shown = m_rows.size();
    beginInsertRows({}, int(shown), int(shown + rows.size() - 1));
    m_rows.append(std::move(rows));
    reindex(int(shown));
    endInsertRows();
}

// Only ever grows the room for rows and ids; a smaller request is ignored.
void MeetingPassageModel::reserve(qsizetype rows)
{
    if (rows <= m_rows.capacity())
        return;
    m_rows.reserve(rows);
    m_index.reserve(rows);
}

// Maps each id from row `from` on to its row; rows above it kept their places. Of two rows with
// the same id, the later one is mapped.
void MeetingPassageModel::reindex(int from)
{
    for (int i = from; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].passage.id, i);
}

// Signals ListenEnabledRole over all rows; the list treats that role as changing no height, so no
// row is laid out again.
void MeetingPassageModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)), {ListenEnabledRole});
}

// An id that does not parse, or parses to the null id, counts as nothing playing. Only the rows
// that were and now are playing are repainted.
void MeetingPassageModel::setPlaying(const std::optional<QString>& id)
{
    std::optional<QUuid> playing;
    if (id) {
        const QUuid parsed = QUuid::fromString(*id);
        if (!parsed.isNull())
            playing = parsed;
    }
    if (playing == m_playing)
        return;
    const std::optional<QUuid> before = m_playing;
    m_playing = playing;
    for (const std::optional<QUuid>& changed : {before, playing}) {
        const int row = changed ? rowOf(*changed) : -1;
        if (row >= 0)
            emit dataChanged(index(row), index(row), {PlayingRole});
    }
}

// `row` must lie in range; it is not checked here.
bool MeetingPassageModel::isPlaying(int row) const
{
    return m_playing && m_rows[row].passage.id == *m_playing;
}

int MeetingPassageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeetingPassageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PassageRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.passage.text;
    case Qt::AccessibleTextRole:
        return heading(row.passage) + QStringLiteral(". ") + row.passage.text;
    case Qt::AccessibleDescriptionRole:
        // A passage with an audio link has an empty description.
        return row.link ? QString() : QStringLiteral("Audio link unavailable for this older passage.");
    case HeadingRole:
        return heading(row.passage);
    case ListenEnabledRole:
        return canListen(index.row());
    case PlayingRole:
        return isPlaying(index.row());
    default:
        return {};
    }
}

// The row.

MeetingPassageDelegate::MeetingPassageDelegate(const MeetingPassageModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_headingFont(AppTheme::font(12, QFont::DemiBold))
    , m_textFont(AppTheme::font(13))
    , m_textFontKey(m_textFont.key())
    , m_noteFont(AppTheme::font(11))
    , m_textLineSpacing(QFontMetrics(m_textFont).lineSpacing())
    , m_noteHeight(QFontMetrics(m_noteFont).height())
    , m_wrap(m_textFont)
{
}

// The download box sits at the right end of the delegate's width, centred in the header; the
// listen box lies buttonGap to its left, level with the row's top. Any other part gets an empty
// rect.
QRect MeetingPassageDelegate::partRect(const QRect& item, Part part) const
{
    const QRect download(item.left() + m_width - menuSize, item.top() + (headerHeight - menuSize) / 2, menuSize, menuSize);
    if (part == Part::download)
        return download;
    if (part == Part::listen)
        return QRect(download.left() - buttonGap - listenSize, item.top(), listenSize, listenSize);
    return {};
}

// Reads the line count from the shared table and counts it again when the width or the text
// differs from the kept entry. Height is the lines' spacing plus a gap between lines: 3 lines at a
// spacing of 18 with a gap of 4 give 54 + 8 = 62.
int MeetingPassageDelegate::textHeight(int row) const
{
    const MeetingTranscriptSegment& passage = m_model.passageRow(row).passage;
    // An unseen id gets a default entry here, whose width of -1 makes the next line measure it.
    MeasuredLines& measured = measuredPassages(m_textFontKey)[passage.id];
    if (measured.width != m_width || measured.text != passage.text)
        measured = {passage.text, m_width, std::max(1, m_wrap.lineCount(passage.text, m_width))};
    return measured.lines * m_textLineSpacing + (measured.lines - 1) * textLineGap;
}

// Clears the whole table when the new passages would take it past keptMeasures: with 99,990 kept
// and 20 coming, it is emptied, so the new list's rows never force a clear mid-layout.
void MeetingPassageDelegate::makeRoomFor(qsizetype passages)
{
    // Only ever between two layouts: the passages of one list, however many, are all kept.
    QHash<QUuid, MeasuredLines>& measured = measuredPassages(m_textFontKey);
    if (measured.size() + passages > keptMeasures)
        measured.clear();
}

qsizetype MeetingPassageDelegate::measuredPassageCount() const
{
    return measuredPassages(m_textFontKey).size();
}

QRect MeetingPassageDelegate::textRect(const QRect& item, int row) const
{
    return QRect(item.left(), item.top() + headerHeight + spacing, m_width, textHeight(row));
}

// Wraps afresh on each call; nothing is kept.
QList<WrappedTextMetrics::Line> MeetingPassageDelegate::textLines(int row) const
{
    return m_wrap.lines(m_model.passageRow(row).passage.text, m_width);
}

// Answers the shaped lines and shown heading for a passage, kept by id and reused while width,
// text and heading all match. A new id with the cache full clears it whole. Hold the returned
// reference only until the next call, which may insert or clear.
const MeetingPassageDelegate::LaidOutRow& MeetingPassageDelegate::laidOut(const PassageRow& passage) const
{
    const QString heading = MeetingPassageModel::heading(passage.passage);
    auto known = m_laidOut.find(passage.passage.id);
    if (known != m_laidOut.end() && known->width == m_width && known->text == passage.passage.text && known->heading == heading)
        return *known;
    if (known == m_laidOut.end() && m_laidOut.size() >= keptLaidOutRows) {
        m_laidOut.clear();
        known = m_laidOut.end();
    }
    if (known == m_laidOut.end())
        known = m_laidOut.insert(passage.passage.id, {});
    LaidOutRow& row = *known;
    row.text = passage.passage.text;
    row.heading = heading;
    row.width = m_width;
    row.lines.clear();
    // The same wrap as textHeight, so the painted lines match the height the row was given.
    for (const WrappedTextMetrics::Line& line : m_wrap.lines(row.text, m_width)) {
        QStaticText shaped(row.text.mid(line.start, line.length));
        shaped.setTextFormat(Qt::PlainText);
        row.lines.append(shaped);
    }
    // The heading gets the room left of the listen box less 8, the same width paint gives its
    // heading rect.
    const int headingWidth = std::max(0, partRect(QRect(0, 0, m_width, headerHeight), Part::listen).left() - 8);
    row.shownHeading = QFontMetrics(m_headingFont).elidedText(heading, Qt::ElideRight, headingWidth);
    ++m_textLayouts;
    return row;
}

// Header, spacing and text; a row without audio adds the note below, and every row but the last
// adds the divider with padding above and below. The option is not read and the width is always
// the delegate's.
QSize MeetingPassageDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int row = index.row();
    int height = headerHeight + spacing + textHeight(row);
    if (!m_model.passageRow(row).link)
        height += spacing + m_noteHeight;
    if (row + 1 < m_model.rowCount())
        height += 2 * dividerPadding + 1;
    return QSize(m_width, height);
}

void MeetingPassageDelegate::drawSymbol(QPainter* painter, const QString& name, const QRect& frame, const QColor& color) const
{
    constexpr int size = 14;
    // The device's pixel ratio is part of the key, so the same symbol on screens of different
    // density is tinted once for each.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = name + QLatin1Char('/') + QString::number(color.rgba(), 16) + QLatin1Char('/') + QString::number(ratio);
    auto cached = m_symbols.constFind(key);
    if (cached == m_symbols.constEnd())
        cached = m_symbols.insert(key, Icons::tinted(name, size, color, ratio));
    if (!cached->isNull())
        painter->drawPixmap(QPointF(frame.center().x() + 0.5 - size / 2.0, frame.center().y() + 0.5 - size / 2.0), *cached);
}

// A background shows only on an enabled button under the pointer or pressed; a disabled button
// draws its symbol in the tertiary colour.
void MeetingPassageDelegate::drawButton(QPainter* painter, const QRect& frame, const QString& symbol, bool enabled, bool hovered,
                                        bool pressed, const QWidget* widget) const
{
    if (enabled && (hovered || pressed))
        KitPainter::fill(*painter, KitPainter::rounded(frame, 7), colour(LoftPalette::hairline(), widget, pressed ? 2.0 : 1.0));
    drawSymbol(painter, symbol, frame, colour(enabled ? LoftPalette::primaryText() : LoftPalette::tertiaryText(), widget));
}

// Paints one row within the delegate's width: heading, both buttons, the text lines, the note for
// a passage without audio, the focus ring and, except on the last row, the divider.
void MeetingPassageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const int row = index.row();
    const PassageRow& passage = m_model.passageRow(row);
    const QRect item(option.rect.left(), option.rect.top(), m_width, option.rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect listen = partRect(item, Part::listen);
    const QRect download = partRect(item, Part::download);
    const LaidOutRow& laid = laidOut(passage);
    painter->setFont(m_headingFont);
    painter->setPen(colour(LoftPalette::secondaryText(), widget));
    const QRect heading(item.left(), item.top(), std::max(0, listen.left() - 8 - item.left()), headerHeight);
    painter->drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, laid.shownHeading);
    drawButton(painter, listen, m_model.isPlaying(row) ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), m_model.canListen(row),
               m_hovered == std::pair{row, Part::listen}, m_pressed == std::pair{row, Part::listen}, widget);
    drawButton(painter, download, QStringLiteral("arrow.down.to.line"), true, m_hovered == std::pair{row, Part::download},
               m_pressed == std::pair{row, Part::download}, widget);

    const QRect text = textRect(item, row);
    // The text box over this passage's row shows the text itself; painting it too would draw each
    // glyph twice.
    if (passage.passage.id != m_textShownElsewhere) {
        painter->setFont(m_textFont);
        painter->setPen(colour(LoftPalette::primaryText(), widget));
        // A laid-out line is placed by its top: its baseline lies at the font's exact ascent
        // below, where the whole pixels of the rounded ascent put each line's baseline.
        const qreal top = QFontMetrics(m_textFont).ascent() - QFontMetricsF(m_textFont).ascent();
        int y = text.top();
        for (const QStaticText& line : laid.lines) {
            painter->drawStaticText(QPointF(text.left(), y + top), line);
            // Each line moves down by the spacing plus the gap, the same sum textHeight counts.
            y += m_textLineSpacing + textLineGap;
        }
    }
    int bottom = text.bottom() + 1;
    if (!passage.link) {
        painter->setFont(m_noteFont);
        painter->setPen(colour(LoftPalette::secondaryText(), widget));
        const QRect note(item.left(), bottom + spacing, m_width, m_noteHeight);
        // The shortened note is kept for one width and made again only when the width changes.
        if (m_shownNoteWidth != m_width) {
            m_shownNote = QFontMetrics(m_noteFont).elidedText(QStringLiteral("Audio link unavailable for this older passage."), Qt::ElideRight,
                                                              m_width);
            m_shownNoteWidth = m_width;
        }
        painter->drawText(note, Qt::AlignLeft | Qt::AlignVCenter, m_shownNote);
        bottom = note.bottom() + 1;
    }
    // The ring spans from the header to the text or note, leaving out the divider below.
    if (option.state & QStyle::State_HasFocus)
        KitPainter::focusRing(*painter, KitPainter::rounded(QRectF(item.left() + 1, item.top() + 1, m_width - 2, bottom - item.top() - 2), 8),
                              KitPainter::appearance(widget));
    if (row + 1 < m_model.rowCount()) {
        // The one-pixel divider is drawn without antialiasing so it fills whole pixels.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(QRect(item.left(), bottom + dividerPadding, m_width, 1), colour(LoftPalette::hairline(), widget));
    }
    painter->restore();
}

// What a screen reader finds of the list: one item per passage, read out as its heading and
// text, with the note of a passage without audio as its description. An item of a list that is
// not shown (its tab is not in front) is invisible; one outside the part of the page in sight is
// offscreen. Items are made when asked for and forgotten when the rows change.

namespace {

// Whether any of `rect`, in the coordinates of `widget`, lies inside it and inside each widget
// around it up to the window: the page that scrolls the list clips it.
bool inSight(const QWidget& widget, QRect rect)
{
    // Intersects the rect with each widget's own rect, moving it into the parent's coordinates, up
    // to the window. An item at y 900 in a list whose scrolling page shows only its first 600
    // pixels ends empty, and so offscreen.
    for (const QWidget* around = &widget; around; around = around->parentWidget()) {
        rect &= around->rect();
        if (rect.isEmpty() || around->isWindow())
            break;
        rect.translate(around->pos());
    }
    return !rect.isEmpty();
}

// An accessible item for one row of the list, known by its row number; it has no object of its
// own.
class PassageItemAccessible : public QAccessibleInterface {
public:
    PassageItemAccessible(MeetingPassageList& list, int row)
        : m_list(&list)
        , m_row(row)
    {
    }

    // The list is held through a QPointer, so an item outlives a destroyed list only as invalid.
    bool isValid() const override { return m_list && m_row < m_list->passages().rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    // The list's interface, which passageListAccessible makes for it.
    QAccessibleInterface* parent() const override { return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_list->passages().index(m_row);
        if (kind == QAccessible::Name)
            return index.data(Qt::AccessibleTextRole).toString();
        if (kind == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    // The row's rect in global coordinates, read off the list's row tops.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect item = m_list->visualRect(m_list->passages().index(m_row));
        return QRect(m_list->viewport()->mapToGlobal(item.topLeft()), item.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const MeetingPassageList& list = *m_list;
        // Items are focusable only while the list takes focus, which it does only with rows.
        state.focusable = list.focusPolicy() != Qt::NoFocus;
        state.focused = list.hasFocus() && list.currentIndex().row() == m_row;
        if (!list.isVisible()) {
            state.invisible = true;
            state.offscreen = true;
        } else if (!inSight(*list.viewport(), list.visualRect(list.passages().index(m_row)))) {
            state.offscreen = true;
        }
        return state;
    }

    int row() const { return m_row; }

private:
    QPointer<MeetingPassageList> m_list;
    int m_row;
};

// The list's accessible interface: items are made on request, registered with QAccessible and kept
// by row. The kept items are deleted when the model resets, removes or moves rows or changes its
// layout.
class PassageListAccessible : public QAccessibleWidget {
public:
    explicit PassageListAccessible(MeetingPassageList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
        const QAbstractItemModel* model = &list->passages();
        const auto forget = [this] { forgetItems(); };
        // Each connection uses the list as its context, so it also ends with the list.
        m_connections = {QObject::connect(model, &QAbstractItemModel::modelReset, list, forget),
                         QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, forget),
                         QObject::connect(model, &QAbstractItemModel::rowsMoved, list, forget),
                         QObject::connect(model, &QAbstractItemModel::layoutChanged, list, forget)};
    }

    ~PassageListAccessible() override
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        // Deletes the registered items, which QAccessible would otherwise keep.
        forgetItems();
    }

    int childCount() const override
    {
        const MeetingPassageList* shown = list();
        return shown ? shown->passages().rowCount() : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        MeetingPassageList* shown = list();
        if (!shown || index < 0 || index >= shown->passages().rowCount())
            return nullptr;
        // A row already asked for answers its registered item rather than a new one.
        const auto known = m_items.constFind(index);
        if (known != m_items.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* item = new PassageItemAccessible(*shown, index);
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const PassageItemAccessible*>(child);
        // Answers a row only for a valid item of this list.
        return item && item->isValid() && item->parent() == this ? item->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const MeetingPassageList* shown = list();
        if (!shown)
            return nullptr;
        // Screen coordinates go into the viewport's before finding the row under them.
        const QModelIndex index = shown->indexAt(shown->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    // Null once the widget behind this interface is gone.
    MeetingPassageList* list() const { return qobject_cast<MeetingPassageList*>(object()); }

    void forgetItems()
    {
        // The map is emptied before the deletions, so it never names a deleted id.
        const QHash<int, QAccessible::Id> items = std::exchange(m_items, {});
        for (const QAccessible::Id id : items)
            QAccessible::deleteAccessibleInterface(id);
    }

    mutable QHash<int, QAccessible::Id> m_items;
    QList<QMetaObject::Connection> m_connections;
};

// Answers an interface only for objects whose class name is MeetingPassageList.
QAccessibleInterface* passageListAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("MeetingPassageList") && object && object->isWidgetType())
        return new PassageListAccessible(static_cast<MeetingPassageList*>(object));
    return nullptr;
}

} // namespace

// The list.

MeetingPassageList::MeetingPassageList(QScrollArea& page, QWidget* parent)
    : QListView(parent)
    , m_page(page)
    , m_model(new MeetingPassageModel(this))
    , m_delegate(new MeetingPassageDelegate(*m_model, this))
{
    // Installs the accessibility factory once per process, at the first list made.
    static const bool accessible = (QAccessible::installFactory(passageListAccessible), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("meeting.files.passages"));
    setAccessibleName(QStringLiteral("Transcript"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    // The list never scrolls itself; it takes the height of all its rows and the page scrolls it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setUniformItemSizes(false);
    // Rows are placed by ensureLaidOut; resizeEvent lays them out again when the width changes.
    setResizeMode(Fixed);
    setLayoutMode(SinglePass);
    setSpacing(0);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Zero height until updateGeometries sets the height of the rows.
    setFixedHeight(0);
    // No focus until rows exist; updateGeometries changes it.
    setFocusPolicy(Qt::NoFocus);
    // A reset brings a whole new list, so the measure table makes room for all its rows at once.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_delegate->makeRoomFor(m_model->rowCount()); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int) {
        // The row above the removed ones may lose its divider if they were the last rows.
        invalidateFrom(first - 1);
        updateGeometries();
        viewport()->update();
    });
    // Rows move when the list changes: no button stays lit or pressed under the pointer.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &MeetingPassageList::forgetPointer);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &MeetingPassageList::forgetPointer);
}

// Clears hover and press in both the list and its delegate, so no button keeps a lit or pressed
// look.
void MeetingPassageList::forgetPointer()
{
    setHovered({-1, Part::none});
    m_pressed = {-1, Part::none};
    m_delegate->setPressed(-1, Part::none);
}

// A button's rect in the viewport's coordinates.
QRect MeetingPassageList::partRect(int row, Part part) const
{
    return m_delegate->partRect(visualRect(m_model->index(row)), part);
}

// Answers the row and button under the point, the row with no part when the point is elsewhere in
// a row, or -1 outside all rows.
std::pair<int, MeetingPassageList::Part> MeetingPassageList::partAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, Part::none};
    const QRect item = visualRect(index);
    for (const Part part : {Part::listen, Part::download}) {
        if (m_delegate->partRect(item, part).contains(point))
            return {index.row(), part};
    }
    return {index.row(), Part::none};
}

bool MeetingPassageList::isEnabled(int row, Part part) const
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    // Download is enabled for any row in range; listen only where the model allows it.
    return part == Part::download || (part == Part::listen && m_model->canListen(row));
}

// A hover with no part is stored as row -1, so any two hovers off the buttons compare equal and
// cause no repaint. Only the old and new buttons are repainted; the pointing hand shows only over
// an enabled button.
void MeetingPassageList::setHovered(std::pair<int, Part> hovered)
{
    if (hovered.second == Part::none)
        hovered.first = -1;
    if (hovered == m_hovered)
        return;
    for (const auto& [row, part] : {m_hovered, hovered}) {
        if (row >= 0 && row < m_model->rowCount())
            viewport()->update(partRect(row, part));
    }
    m_hovered = hovered;
    m_delegate->setHovered(hovered.first, hovered.second);
    if (isEnabled(hovered.first, hovered.second))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// Listen asks for playback by passage id; download opens the menu.
void MeetingPassageList::activate(int row, Part part)
{
    if (!isEnabled(row, part))
        return;
    if (part == Part::listen)
        emit listenRequested(m_model->passageRow(row).passage.id);
    else if (part == Part::download)
        openDownloadMenu(row);
}

// Closes any open menu first. The actions capture the passage id, not the row, so a request names
// the right passage even if rows move while the menu is open. The menu deletes itself on close and
// pops up under the download button.
void MeetingPassageList::openDownloadMenu(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_menu)
        m_menu->close();
    const QUuid id = m_model->passageRow(row).passage.id;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("meeting.files.passage.download"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Download passage text")), &QAction::triggered, this, [this, id] { emit downloadTextRequested(id); });
    QAction* audio = menu->addAction(QStringLiteral("Download passage audio"));
    // The audio entry is shown but disabled when the model gives no audio to download.
    audio->setEnabled(m_model->canDownloadAudio(row));
    connect(audio, &QAction::triggered, this, [this, id] { emit downloadAudioRequested(id); });
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(partRect(row, Part::download).bottomLeft()));
}

bool MeetingPassageList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        // A tooltip over a button names it; anywhere else hides any tooltip. Either way the event
        // is consumed.
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, part] = partAt(help->pos());
        if (part != Part::none)
            QToolTip::showText(help->globalPos(), toolTipOf(part), viewport(), partRect(row, part));
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::Leave:
        // Leaving the viewport clears the hover, then the event goes on to the list view.
        setHovered({-1, Part::none});
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

// A left press on a button is accepted even when the button is disabled, so the list view never
// makes that row current. Download acts on press; listen waits for release over the same button.
void MeetingPassageList::mousePressEvent(QMouseEvent* event)
{
    const auto [row, part] = partAt(event->position().toPoint());
    if (part != Part::none && event->button() == Qt::LeftButton) {
        if (isEnabled(row, part)) {
            m_pressed = {row, part};
            m_delegate->setPressed(row, part);
            viewport()->update(partRect(row, part));
            // The menu opens as the button goes down.
            if (part == Part::download) {
                m_pressed = {-1, Part::none};
                m_delegate->setPressed(-1, Part::none);
                activate(row, part);
            }
        }
        event->accept();
        return;
    }
    // A click makes the row current without moving the page under the pointer.
    m_pressing = true;
    QListView::mousePressEvent(event);
    m_pressing = false;
}

void MeetingPassageList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const auto hovered = partAt(point);
    setHovered(hovered);
    // The text box moves to the hovered row only while no button is held, so a selection being
    // dragged is not replaced.
    if (event->buttons() == Qt::NoButton && hovered.first >= 0
        && m_delegate->textRect(visualRect(m_model->index(hovered.first)), hovered.first).contains(point))
        showSelectableText(hovered.first);
    QListView::mouseMoveEvent(event);
}

// A held button acts only when released over the same row and part; moving off it first cancels
// the press.
void MeetingPassageList::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed.second != Part::none && event->button() == Qt::LeftButton) {
        const std::pair<int, Part> pressed = m_pressed;
        m_pressed = {-1, Part::none};
        m_delegate->setPressed(-1, Part::none);
        // Rows may have gone while the button was held, so the repaint is skipped for a row past
        // the end.
        if (pressed.first < m_model->rowCount())
            viewport()->update(partRect(pressed.first, pressed.second));
        if (partAt(event->position().toPoint()) == pressed)
            activate(pressed.first, pressed.second);
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void MeetingPassageList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const int key = event->key();
        // The keypad flag is ignored, so the keypad's Enter counts as Enter.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && modifiers == Qt::NoModifier) {
            activate(current.row(), Part::listen);
            event->accept();
            return;
        }
        // The menu key or Shift+F10 opens the current row's download menu.
        if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            openDownloadMenu(current.row());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void MeetingPassageList::wheelEvent(QWheelEvent* event)
{
    // The page scrolls, not the list.
    event->ignore();
}

// The width is floored at 100: a viewport 80 wide lays rows out at 100. A changed width wraps
// every row again.
void MeetingPassageList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (std::max(viewport()->width(), 100) != m_delegate->width()) {
        // Rows wrap again at the new width.
        m_delegate->setWidth(std::max(viewport()->width(), 100));
        invalidateFrom(0);
        doItemsLayout();
    }
}

// Layout. The list places its rows itself instead of through the list view's own layout, which
// takes the height of every row again whenever a row is added or the list is shown.

void MeetingPassageList::ensureLaidOut() const
{
    // m_tops holds the top of each row plus one entry for the bottom of the last, so row i's
    // height is m_tops[i + 1] - m_tops[i]. Entries above m_dirtyFrom are kept; the rest are
    // measured again. With tops [0, 40, 90, 130] and row 1 dirty, they become [0, 40] and rows 1
    // and 2 are measured again.
    const int rows = m_model->rowCount();
    if (m_delegate->width() != m_laidOutWidth)
        m_dirtyFrom = 0;
    // The start is kept within the rows and the entries kept, so m_tops.last() is always the top
    // of the first row measured.
    const int from = std::clamp(m_dirtyFrom, 0, std::min(rows, int(m_tops.size()) - 1));
    // Every row is already measured at this width.
    if (from == rows && m_tops.size() == rows + 1)
        return;
    m_tops.resize(from + 1);
    m_tops.reserve(rows + 1);
    const QStyleOptionViewItem option;
    for (int row = from; row < rows; ++row)
        m_tops.append(m_tops.last() + m_delegate->sizeHint(option, m_model->index(row)).height());
    // Counts the rows measured, across all calls.
    m_laidOutRows += rows - from;
    m_laidOutWidth = m_delegate->width();
    m_dirtyFrom = rows;
}

// The first top greater than y, less one, is the row holding y: with tops [0, 40, 90], y 40 gives
// row 1, and y 90 lies past the last row and gives -1.
int MeetingPassageList::rowAtY(int y) const
{
    ensureLaidOut();
    if (y < 0 || y >= m_tops.last())
        return -1;
    return int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), y) - m_tops.cbegin()) - 1;
}

void MeetingPassageList::doItemsLayout()
{
    ensureLaidOut();
    QAbstractItemView::doItemsLayout();
}

void MeetingPassageList::reset()
{
    invalidateFrom(0);
    QAbstractItemView::reset();
}

void MeetingPassageList::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The measure table makes room before the new rows' heights are taken.
    m_delegate->makeRoomFor(end - start + 1);
    // The row above the new ones may gain its divider.
    invalidateFrom(start - 1);
    QAbstractItemView::rowsInserted(parent, start, end);
    // A hidden list waits to be shown so its rows are measured at the width it is shown at.
    if (isVisible()) {
        updateGeometries();
        // What lies under the row above the new ones moved; the rows over it did not.
        const int top = m_tops[std::clamp(start - 1, 0, int(m_tops.size()) - 1)];
        viewport()->update(QRect(0, top, viewport()->width(), std::max(0, viewport()->height() - top)));
    } else {
        // Laid out once shown, at the width it is shown at.
        scheduleDelayedItemsLayout();
    }
}

void MeetingPassageList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

// Roles that name neither ListenEnabledRole nor PlayingRole, an empty list of roles included, lay
// rows out again from the first changed row.
void MeetingPassageList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Whether a passage has audio decides whether its row shows the note; the listen button's
    // state and the playing mark change no height.
    const bool heights = !roles.contains(MeetingPassageModel::ListenEnabledRole) && !roles.contains(MeetingPassageModel::PlayingRole);
    if (heights && topLeft.isValid()) {
        invalidateFrom(topLeft.row());
        updateGeometries();
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

QRect MeetingPassageList::visualRect(const QModelIndex& index) const
{
    // An index of another model answers an empty rect.
    const int row = index.isValid() && index.model() == m_model ? index.row() : -1;
    ensureLaidOut();
    if (row < 0 || row + 1 >= m_tops.size())
        return {};
    // Rows lie in the viewport at their tops, with no scroll offset, since the list never scrolls
    // itself.
    return QRect(0, m_tops[row], m_delegate->width(), m_tops[row + 1] - m_tops[row]);
}

QModelIndex MeetingPassageList::indexAt(const QPoint& point) const
{
    // Points outside the delegate's width hit no row.
    if (point.x() < 0 || point.x() >= m_delegate->width())
        return {};
    const int row = rowAtY(point.y());
    return row >= 0 ? m_model->index(row) : QModelIndex();
}

QRegion MeetingPassageList::visualRegionForSelection(const QItemSelection&) const
{
    return {};
}

void MeetingPassageList::setSelection(const QRect&, QItemSelectionModel::SelectionFlags)
{
    // Rows are not selected.
}

// Paints only the rows that reach into the area to repaint, from the row at its top down to the
// first row starting below it. The focus state goes only to the current row, and only while the
// list or its viewport has focus.
void MeetingPassageList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = event->rect();
    ensureLaidOut();
    const int rows = int(m_tops.size()) - 1;
    for (int row = std::max(0, rowAtY(std::max(0, area.top()))); row < rows && m_tops[row] <= area.bottom(); ++row) {
        const QModelIndex index = m_model->index(row);
        option.rect = visualRect(index);
        // The state is set again for each row so the focus of the current row does not carry over
        // to the next.
        option.state = state;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        m_delegate->paint(&painter, option, index);
    }
}

void MeetingPassageList::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    ensureLaidOut();
    // The list is as tall as its rows, so the page scrolls through them; an empty list takes no
    // height.
    const int height = m_model->rowCount() > 0 ? m_tops.last() : 0;
    if (height != this->height())
        setFixedHeight(height);
    // An empty list takes no turn in the focus chain.
    setFocusPolicy(m_model->rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    // Rows may have moved, so the text box follows its row.
    placeSelectableText();
}

// Puts a read-only text box over a row's text so it can be selected, and tells the delegate to
// leave that row's text unpainted. The box is made once, on first use, as a child of the viewport;
// asking again for the passage it already shows does nothing.
void MeetingPassageList::showSelectableText(int row)
{
    const MeetingTranscriptSegment& passage = m_model->passageRow(row).passage;
    if (m_selectable && m_selectable->isVisible() && passage.id == m_selectableID)
        return;
    if (!m_selectable) {
        m_selectable = new QTextEdit(viewport());
        m_selectable->setObjectName(QStringLiteral("meeting.files.passage.text"));
        m_selectable->setReadOnly(true);
        m_selectable->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_selectable->setFrameShape(QFrame::NoFrame);
        m_selectable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_selectable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_selectable->setAutoFillBackground(false);
        m_selectable->viewport()->setAutoFillBackground(false);
        m_selectable->document()->setDocumentMargin(0);
        // The same font size as the delegate's painted text, so the box's lines match the painted
        // ones.
        m_selectable->setFont(AppTheme::font(13));
        m_selectable->setAccessibleName(QStringLiteral("Transcript"));
        PaletteBinding::bind(m_selectable, QPalette::Text, LoftPalette::primaryText());
    }
    // The text box stands in for the painted text of the row, line spacing included.
    m_selectableID = passage.id;
    m_selectable->setPlainText(passage.text);
    QTextCursor cursor(m_selectable->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // Adds textLineGap between lines, as the painted rows do.
    format.setLineHeight(MeetingPassageDelegate::textLineGap, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    m_delegate->setTextShownElsewhere(passage.id);
    placeSelectableText();
    m_selectable->show();
    viewport()->update();
}

// Moves the text box onto its row's text. It hides the box and lets the delegate paint the text
// again when the passage has gone or its text has changed.
void MeetingPassageList::placeSelectableText()
{
    if (!m_selectable)
        return;
    const int row = m_selectableID.isNull() ? -1 : m_model->rowOf(m_selectableID);
    if (row < 0 || m_model->passageRow(row).passage.text != m_selectable->toPlainText()) {
        m_selectable->hide();
        m_selectableID = QUuid();
        m_delegate->setTextShownElsewhere(QUuid());
        return;
    }
    const QRect text = m_delegate->textRect(visualRect(m_model->index(row)), row);
    m_selectable->document()->setTextWidth(text.width());
    // The box's height is at least that of the row's text, grown to the document's height when
    // that is larger.
    m_selectable->setGeometry(text.left(), text.top(), text.width(), std::max(text.height(), int(std::ceil(m_selectable->document()->size().height()))));
}

// Scrolls the page rather than the list: the row's centre comes into view with half the row's
// height as margin above and below, so a row no taller than the page shows whole. Nothing happens
// while a click is being handled or while the list is hidden.
void MeetingPassageList::scrollTo(const QModelIndex& index, ScrollHint)
{
    QWidget* content = m_page.widget();
    if (!index.isValid() || m_pressing || !content || !isVisible())
        return;
    const QRect rect = visualRect(index);
    const QPoint centre = viewport()->mapTo(content, rect.center());
    m_page.ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2);
}

QModelIndex MeetingPassageList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action == MovePageUp || action == MovePageDown) && current.isValid()) {
        // A page is what the tab's page shows, not the list's full height.
        const int step = std::max(1, m_page.viewport()->height());
        const QRect rect = visualRect(current);
        // The target point stays within the list's height.
        const int y = std::clamp(action == MovePageDown ? rect.top() + step : rect.top() - step, 0, std::max(0, viewport()->height() - 1));
        const QModelIndex target = indexAt(QPoint(1, y));
        if (target.isValid())
            return target;
        // No row at the point sends Page Down to the last row and Page Up to the first.
        return m_model->index(action == MovePageDown ? m_model->rowCount() - 1 : 0);
    }
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    // With no current row, any move goes to the first row.
    if (!current.isValid())
        return m_model->index(0);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return m_model->index(std::max(0, current.row() - 1));
    case MoveDown:
    case MoveNext:
        return m_model->index(std::min(rows - 1, current.row() + 1));
    case MoveHome:
        return m_model->index(0);
    case MoveEnd:
        return m_model->index(rows - 1);
    default:
        // Any other move keeps the current row.
        Q_UNUSED(modifiers);
        return current;
    }
}


#include "moc_MeetingPassageList.cpp"
