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

#include <climits>

namespace {

constexpr int headerHeight = 18;
constexpr int lineGap = 2;

// Drawing a symbol renders its SVG; rows are painted on every scroll step, so each symbol is drawn
// once per colour, size and pixel ratio and kept.
QPixmap cachedSymbol(const QString& name, int size, const QColor& color, qreal ratio)
{
    static QHash<QString, QPixmap> cache;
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
    const QSize shown = symbol.deviceIndependentSize().toSize();
    painter.drawPixmap(rect.left() + (rect.width() - shown.width()) / 2, rect.top() + (rect.height() - shown.height()) / 2, symbol);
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
    return hasAudio ? 3 * controlWidth + 2 * controlSpacing : controlWidth;
}

QRect FullWidthTranscriptionCard::textRect(const QRect& row, int index) const
{
    const int left = row.left() + padding + iconSize + spacing;
    const int right = row.right() - padding - controlsWidth(index) - spacing;
    return QRect(left, row.top() + padding, std::max(40, right - left), row.height() - 2 * padding);
}

QRect FullWidthTranscriptionCard::controlRect(const QRect& row, int index, Control control) const
{
    const bool hasAudio = m_model.audioFileSize(index).has_value();
    if (control != Control::copy && !hasAudio)
        return {};
    const int slot = control == Control::copy ? 0 : (control == Control::playPause ? 1 : 2);
    const int left = row.right() - padding - controlsWidth(index) + 1 + slot * (controlWidth + controlSpacing);
    return QRect(left, row.top() + padding + (minimumContentHeight - controlHeight) / 2, controlWidth, controlHeight);
}

QSize FullWidthTranscriptionCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const QRect row(0, 0, width, 1000);
    const QRect text = textRect(row, index.row());
    const QFontMetrics metrics(AppTheme::font(13));
    const int textHeight = metrics.boundingRect(QRect(0, 0, text.width(), INT_MAX), Qt::TextWordWrap, m_model.entry(index.row()).text).height();
    const int content = std::max(minimumContentHeight, headerHeight + lineGap + textHeight);
    return QSize(width, content + 2 * padding);
}

const FullWidthTranscriptionCard::HeaderTexts& FullWidthTranscriptionCard::headerTexts(int row) const
{
    const LocalTranscription& entry = m_model.entry(row);
    const std::optional<qint64> size = m_model.audioFileSize(row);
    auto found = m_headerTexts.find(entry.id);
    // The same text (the very same string), date and recording size: the texts still hold.
    if (found != m_headerTexts.end() && found->text == entry.text.constData() && found->textSize == entry.text.size()
        && found->createdAt == entry.createdAt && found->audioFileSize == size)
        return *found;
    // The rows on screen are few; a long scroll leaves many behind.
    if (m_headerTexts.size() > 1024)
        m_headerTexts.clear();
    HeaderTexts texts{entry.text.constData(), entry.text.size(), entry.createdAt, size, TranscriptionRowText::dateText(entry.createdAt),
                      TranscriptionRowText::detailLine(entry, size)};
    return *m_headerTexts.insert(entry.id, std::move(texts));
}

int FullWidthTranscriptionCard::estimatedHeight(int width, int row) const
{
    if (!m_textMetrics) {
        m_textMetrics.emplace(AppTheme::font(13));
        const QString sample = QStringLiteral("the quick brown fox jumps over the lazy dog and sends the report tomorrow ");
        m_averageCharacterWidth = static_cast<double>(m_textMetrics->horizontalAdvance(sample)) / static_cast<double>(sample.size());
    }
    // The widest controls; which ones a row shows needs a look at the disk.
    const int textWidth = std::max(40, width - 2 * padding - iconSize - 2 * spacing - (3 * controlWidth + 2 * controlSpacing));
    const double textLength = static_cast<double>(m_model.entry(row).text.size()) * m_averageCharacterWidth;
    // Wrapping at word boundaries leaves part of each line empty.
    const int lines = std::max(1, static_cast<int>(textLength * 1.08 / textWidth) + 1);
    const int content = std::max(minimumContentHeight, headerHeight + lineGap + lines * m_textMetrics->lineSpacing());
    return content + 2 * padding;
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
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, LoftPalette::faintHairline().resolve(appearance));

    drawSymbol(*painter, QStringLiteral("waveform"), QRect(row.left() + padding, row.top() + padding, iconSize, iconSize), 18, softInk);

    const QRect text = textRect(row, index.row());
    const HeaderTexts& header = headerTexts(index.row());
    const QString& date = header.date;
    const QFont dateFont = AppTheme::font(14, QFont::DemiBold);
    painter->setFont(dateFont);
    painter->setPen(ink);
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date);
    painter->drawText(QRect(text.left(), text.top(), dateWidth + 1, headerHeight), Qt::AlignLeft | Qt::AlignBottom, date);
    const QFont detailFont = AppTheme::font(13);
    painter->setFont(detailFont);
    painter->setPen(softInk);
    const QRect detailRect(text.left() + dateWidth + 8, text.top(), std::max(0, text.width() - dateWidth - 8), headerHeight);
    const QString detail = QFontMetrics(detailFont).elidedText(header.detail, Qt::ElideRight, detailRect.width());
    painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignBottom, detail);
    painter->drawText(QRect(text.left(), text.top() + headerHeight + lineGap, text.width(), text.height() - headerHeight - lineGap),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, entry.text);

    drawSymbol(*painter, QStringLiteral("doc.on.doc"), controlRect(row, index.row(), Control::copy), 16, softInk);
    if (const QRect play = controlRect(row, index.row(), Control::playPause); !play.isEmpty()) {
        const bool playing = m_isPlaying && m_isPlaying(entry.id);
        const QColor accent = AppTheme::pick(appearance, AppTheme::accentDark(), AppTheme::accentLight());
        drawSymbol(*painter, playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), play, 16, accent);
        drawSymbol(*painter, QStringLiteral("arrow.down.to.line"), controlRect(row, index.row(), Control::save), 16, accent);
    }

    if (index.row() < m_model.rowCount() - 1) {
        painter->setPen(QPen(hairline, 1));
        painter->drawLine(row.left() + 16, row.bottom(), row.right() - 16, row.bottom());
    }
    painter->restore();
}

bool FullWidthTranscriptionCard::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    if (controlRect(option.rect, index.row(), Control::copy).contains(at)) {
        emit copyRequested(index.row());
        return true;
    }
    if (controlRect(option.rect, index.row(), Control::playPause).contains(at)) {
        emit playPauseRequested(index.row());
        return true;
    }
    if (controlRect(option.rect, index.row(), Control::save).contains(at)) {
        emit saveRequested(index.row());
        return true;
    }
    return false;
}
