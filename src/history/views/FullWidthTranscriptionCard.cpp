/*
 * Item delegate that paints a history row and reports its height. Row geometry comes from textRect
 * and controlRect, which depend on whether the model knows a recording size for the row: with one,
 * the row shows copy, play/pause and save; without one, copy alone. Costly per-row work is kept by
 * entry id in two bounded caches, one for the header texts and one for the laid-out body. A cached
 * value is reused only while the entry's text buffer and length, and its date, size or width,
 * still match. estimateHeights guesses heights from text length before rows are measured.
 */
#include "history/views/FullWidthTranscriptionCard.h"

#include "history/TranscriptionRowText.h"
#include "history/views/TranscriptionListModel.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractItemView>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int headerHeight = 18;
constexpr int lineGap = 2;

// Drawing a symbol renders its SVG; rows are painted on every scroll step, so each symbol is drawn
// once per colour, size and pixel ratio and kept.
QPixmap cachedSymbol(const QString& name, int size, const QColor& color, qreal ratio)
{
    // This cache is a function-local static, so all delegates share it and nothing is ever
    // removed; each new colour, size or pixel ratio adds one pixmap.
    static QHash<QString, QPixmap> cache;
    // The key joins the symbol name, the size, the ARGB hex colour and the pixel ratio with '/',
    // so each combination gets its own pixmap.
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name(QColor::HexArgb) + QLatin1Char('/')
        + QString::number(ratio);
    auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QPixmap symbol = Icons::tinted(name, size, color, ratio);
    cache.insert(key, symbol);
    return symbol;
}

void drawSymbol(QPainter& painter, const QString& name, const QRect& rect, int size, const QColor& color)
{
    const QPixmap symbol = cachedSymbol(name, size, color, painter.device()->devicePixelRatioF());
    // Centring uses the pixmap's logical size: a 16-pixel symbol at ratio 2 sits 2 pixels in from
    // each side of a 20-wide rect.
    const QSize shown = symbol.deviceIndependentSize().toSize();
    painter.drawPixmap(rect.left() + (rect.width() - shown.width()) / 2, rect.top() + (rect.height() - shown.height()) / 2, symbol);
}

constexpr size_t maximumKeptHeaders = 1024;
constexpr size_t maximumKeptLayouts = 256;

// Notes a new key of a bounded cache and lets the oldest one go when the cache is full.
template <typename Value>
void remember(QHash<QUuid, Value>& cache, std::deque<QUuid>& order, const QUuid& id, size_t limit)
{
    // This is called only for ids not yet in the cache, so each id appears once in the order. With
    // a limit of 256, noting the 257th id removes the oldest one.
    order.push_back(id);
    if (order.size() > limit) {
        cache.remove(order.front());
        order.pop_front();
    }
}

// Lays the text out as QPainter::drawText does with Qt::TextWordWrap (lines broken at words, at
// whole-pixel positions, the font's leading between them) and answers its height.
int layOutWrapped(QTextLayout& layout, int width)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(layout.font()).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Empty text creates no lines and leaves the height at minus the leading, which is clamped to
    // 0.
    return static_cast<int>(std::ceil(std::max<qreal>(0, height)));
}

} // namespace

FullWidthTranscriptionCard::FullWidthTranscriptionCard(TranscriptionListModel& model, std::function<bool(const QUuid&)> isPlaying, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_isPlaying(std::move(isPlaying))
{
}

int FullWidthTranscriptionCard::controlsWidth(int row) const
{
    const bool hasAudio = m_model.audioFileSize(row).has_value();
    // With a recording the controls take 3 × 20 + 2 × 12 = 84 pixels; without one they take 20.
    return hasAudio ? 3 * controlWidth + 2 * controlSpacing : controlWidth;
}

QRect FullWidthTranscriptionCard::textRect(const QRect& row, int index) const
{
    const int left = row.left() + padding + iconSize + spacing;
    const int right = row.right() - padding - controlsWidth(index) - spacing;
    // The text column never gets narrower than 40 pixels, even when the row is too narrow for the
    // padding, icon and controls.
    return QRect(left, row.top() + padding, std::max(40, right - left), row.height() - 2 * padding);
}

QRect FullWidthTranscriptionCard::controlRect(const QRect& row, int index, Control control) const
{
    const bool hasAudio = m_model.audioFileSize(index).has_value();
    if (control != Control::copy && !hasAudio)
        return {};
    const int slot = control == Control::copy ? 0 : (control == Control::playPause ? 1 : 2);
    // The controls sit right-aligned before the right padding. For a row from 0 to 599 with a
    // recording, copy starts at 599 − 16 − 84 + 1 = 500, play at 532 and save at 564, and save
    // ends at 584.
    const int left = row.right() - padding - controlsWidth(index) + 1 + slot * (controlWidth + controlSpacing);
    // Each control is centred within the minimum content height: top + 16 + (36 − 24) / 2 = top +
    // 22.
    return QRect(left, row.top() + padding + (minimumContentHeight - controlHeight) / 2, controlWidth, controlHeight);
}

QSize FullWidthTranscriptionCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Until the view gives a width, the row is measured as 600 wide. The height of 1000 does not
    // matter, because only the text width is used here.
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const QRect row(0, 0, width, 1000);
    const QRect text = textRect(row, index.row());
    const int textHeight = bodyHeight(index.row(), text.width());
    // For example, a body 17 pixels high gives max(36, 18 + 2 + 17) = 37, plus 32 of padding, for
    // a row 69 high.
    const int content = std::max(minimumContentHeight, headerHeight + lineGap + textHeight);
    return QSize(width, content + 2 * padding);
}

FullWidthTranscriptionCard::HeaderTexts& FullWidthTranscriptionCard::headerTexts(int row) const
{
    const LocalTranscription& entry = m_model.entry(row);
    const std::optional<qint64> size = m_model.audioFileSize(row);
    auto found = m_headerTexts.find(entry.id);
    // The same text (the very same string), date and recording size: the texts still hold.
    if (found != m_headerTexts.end() && found->text == entry.text.constData() && found->textSize == entry.text.size()
        && found->createdAt == entry.createdAt && found->audioFileSize == size)
        return *found;
    // Only a new id is noted in the order. A stale value is overwritten in place, so its position
    // in the order does not move.
    if (found == m_headerTexts.end())
        remember(m_headerTexts, m_headerOrder, entry.id, maximumKeptHeaders);
    HeaderTexts texts;
    texts.text = entry.text.constData();
    texts.textSize = entry.text.size();
    texts.createdAt = entry.createdAt;
    texts.audioFileSize = size;
    texts.date = TranscriptionRowText::dateText(entry.createdAt);
    texts.detail = TranscriptionRowText::detailLine(entry, size);
    texts.dateWidth = QFontMetrics(AppTheme::font(14, QFont::DemiBold)).horizontalAdvance(texts.date);
    // The caller gets a reference to the stored copy, and elidedDetail writes its shortened text
    // into that copy.
    return *m_headerTexts.insert(entry.id, std::move(texts));
}

QString FullWidthTranscriptionCard::elidedDetail(int row, int width) const
{
    HeaderTexts& header = headerTexts(row);
    // The detail is shortened again only when the drawn width changes. A freshly built HeaderTexts
    // starts at -1, so it is shortened on its first use.
    if (header.elidedWidth != width) {
        header.elidedDetail = QFontMetrics(AppTheme::font(13)).elidedText(header.detail, Qt::ElideRight, width);
        header.elidedWidth = width;
    }
    return header.elidedDetail;
}

const FullWidthTranscriptionCard::BodyLayout& FullWidthTranscriptionCard::bodyLayout(int row, int width) const
{
    const LocalTranscription& entry = m_model.entry(row);
    auto found = m_bodyLayouts.find(entry.id);
    if (found != m_bodyLayouts.end() && found->text == entry.text.constData() && found->textSize == entry.text.size() && found->width == width)
        return *found;
    if (found == m_bodyLayouts.end())
        remember(m_bodyLayouts, m_bodyOrder, entry.id, maximumKeptLayouts);
    // QTextLayout cannot be copied, so BodyLayout holds it through a shared pointer and stays
    // copyable as a QHash value.
    auto layout = std::make_shared<QTextLayout>(entry.text, AppTheme::font(13));
    const int height = layOutWrapped(*layout, width);
    return *m_bodyLayouts.insert(entry.id, BodyLayout{entry.text.constData(), entry.text.size(), width, height, std::move(layout)});
}

int FullWidthTranscriptionCard::bodyHeight(int row, int width) const
{
    const LocalTranscription& entry = m_model.entry(row);
    // A kept layout is reused only when paint has already built one for this exact text buffer,
    // length and width.
    const auto found = m_bodyLayouts.constFind(entry.id);
    if (found != m_bodyLayouts.cend() && found->text == entry.text.constData() && found->textSize == entry.text.size() && found->width == width)
        return found->height;
    // Measuring a row that is not drawn keeps nothing.
    QTextLayout layout(entry.text, AppTheme::font(13));
    return layOutWrapped(layout, width);
}

int FullWidthTranscriptionCard::estimatedHeight(int width, int row) const
{
    int height = 0;
    estimateHeights(width, row, row, &height);
    return height;
}

void FullWidthTranscriptionCard::estimateHeights(int width, int first, int last, int* heights) const
{
    if (!m_textMetrics) {
        m_textMetrics.emplace(AppTheme::font(13));
        // The average advance over a sample of ordinary words stands in for real glyph widths. It
        // is worked out on first use and kept in mutable members, because this method is const.
        const QString sample = QStringLiteral("the quick brown fox jumps over the lazy dog and sends the report tomorrow ");
        m_averageCharacterWidth = static_cast<double>(m_textMetrics->horizontalAdvance(sample)) / static_cast<double>(sample.size());
    }
    // The widest controls; which ones a row shows needs a look at the disk.
    const int textWidth = std::max(40, width - 2 * padding - iconSize - 2 * spacing - (3 * controlWidth + 2 * controlSpacing));
    const int lineSpacing = m_textMetrics->lineSpacing();
    // Wrapping at word boundaries leaves part of each line empty.
    const double widthPerCharacter = m_averageCharacterWidth * 1.08 / textWidth;
    const QList<LocalTranscription>& entries = m_model.entries();
    for (int row = first; row <= last; ++row) {
        const double textLines = static_cast<double>(entries.at(row).text.size()) * widthPerCharacter;
        // Truncating and then adding one rounds up, and it also gives an empty text one line.
        const int lines = std::max(1, static_cast<int>(textLines) + 1);
        const int content = std::max(minimumContentHeight, headerHeight + lineGap + lines * lineSpacing);
        // The heights array must have room for last − first + 1 values, and every row from first
        // to last must exist in the model's entries.
        heights[row - first] = content + 2 * padding;
    }
}

void FullWidthTranscriptionCard::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Appearance appearance = KitPainter::appearance(option.widget);
    const QColor ink = LoftPalette::primaryText().resolve(appearance);
    const QColor softInk = LoftPalette::secondaryText().resolve(appearance);
    const QColor hairline = LoftPalette::hairline().resolve(appearance);
    const LocalTranscription& entry = m_model.entry(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The hover highlight is painted first, so the symbols and text are drawn on top of it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, LoftPalette::faintHairline().resolve(appearance));

    drawSymbol(*painter, QStringLiteral("waveform"), QRect(row.left() + padding, row.top() + padding, iconSize, iconSize), 18, softInk);

    const QRect text = textRect(row, index.row());
    const HeaderTexts& header = headerTexts(index.row());
    const int dateWidth = header.dateWidth;
    painter->setFont(AppTheme::font(14, QFont::DemiBold));
    painter->setPen(ink);
    // The date and the detail are both aligned to the bottom of the 18-pixel header band.
    painter->drawText(QRect(text.left(), text.top(), dateWidth + 1, headerHeight), Qt::AlignLeft | Qt::AlignBottom, header.date);
    painter->setFont(AppTheme::font(13));
    painter->setPen(softInk);
    // The detail starts 8 pixels after the date and takes the rest of the text width, never a
    // negative width.
    const QRect detailRect(text.left() + dateWidth + 8, text.top(), std::max(0, text.width() - dateWidth - 8), headerHeight);
    painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignBottom, elidedDetail(index.row(), detailRect.width()));
    // The body starts below the header and the 2-pixel gap, the same 20 pixels that sizeHint adds
    // above the text height.
    bodyLayout(index.row(), text.width()).layout->draw(painter, QPointF(text.left(), text.top() + headerHeight + lineGap));

    drawSymbol(*painter, QStringLiteral("doc.on.doc"), controlRect(row, index.row(), Control::copy), 16, softInk);
    // An empty rect means the row has no recording, so the play and save symbols are skipped.
    if (const QRect play = controlRect(row, index.row(), Control::playPause); !play.isEmpty()) {
        // An empty isPlaying function counts as not playing, so the play symbol is shown.
        const bool playing = m_isPlaying && m_isPlaying(entry.id);
        const QColor accent = AppTheme::pick(appearance, AppTheme::accentDark(), AppTheme::accentLight());
        drawSymbol(*painter, playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), play, 16, accent);
        drawSymbol(*painter, QStringLiteral("arrow.down.to.line"), controlRect(row, index.row(), Control::save), 16, accent);
    }

    // A one-pixel hairline on the row's last pixel line, filled rather than stroked.
    if (index.row() < m_model.rowCount() - 1)
        painter->fillRect(QRect(row.left() + 16, row.bottom(), row.width() - 32, 1), hairline);
    painter->restore();
}

bool FullWidthTranscriptionCard::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only the release of a left click acts on a control; every other event is reported as not
    // handled.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    for (Control control : {Control::copy, Control::playPause, Control::save}) {
        // A control the row does not show has an empty rect, which contains no point, and the
        // three rects never overlap.
        if (controlRect(option.rect, index.row(), control).contains(at)) {
            press(index.row(), control);
            return true;
        }
    }
    return false;
}

QList<FullWidthTranscriptionCard::Control> FullWidthTranscriptionCard::controls(int row) const
{
    // This is the same left-to-right order as the slots in controlRect.
    if (m_model.audioFileSize(row).has_value())
        return {Control::copy, Control::playPause, Control::save};
    return {Control::copy};
}

void FullWidthTranscriptionCard::press(int row, Control control)
{
    // Each control maps to exactly one signal carrying the row; the list page decides what the
    // request does.
    switch (control) {
    case Control::copy:
        emit copyRequested(row);
        break;
    case Control::playPause:
        emit playPauseRequested(row);
        break;
    case Control::save:
        emit saveRequested(row);
        break;
    }
}

#include "moc_FullWidthTranscriptionCard.cpp"
