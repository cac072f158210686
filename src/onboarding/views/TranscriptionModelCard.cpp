/*
 * Builds the model card: a title and status line with a badge on the right, over a stack of four
 * 48-high strips. The card background and a 48-pixel status tile are painted by the card itself.
 * setState is the entry point: it stores the status, text and progress, switches the badge and the
 * visible strip, then refreshColours recolours the line, percent label and bar. statusColor maps
 * completed to green, failed to orange and the rest to download blue, and both refreshColours and
 * paintEvent draw from it. Of the strips, only the retry strip's click is connected, and it is
 * forwarded as retryRequested.
 */
#include "onboarding/views/TranscriptionModelCard.h"

#include "onboarding/views/EnhancedRowCard.h"
#include "onboarding/views/StatusBadge.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// This is the status colour for pending and downloading, and the start of the pending strip's
// gradient.
const QColor kDownloadBlue = QColor::fromRgbF(0.16f, 0.43f, 0.98f);
const QColor kDeepBlue = QColor::fromRgbF(0.11f, 0.32f, 0.96f);

// One full-width strip of the card: a symbol and a text on a rounded gradient, 48 high.
class ModelStrip : public QAbstractButton {
public:
    // The gradient runs from start to end along the diagonal. An invalid rim draws no inner
    // stroke. The ink colours both the symbol and the text.
    ModelStrip(QString symbol, QString text, QColor start, QColor end, QColor rim, QColor ink, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
        , m_start(std::move(start))
        , m_end(std::move(end))
        , m_rim(std::move(rim))
        , m_ink(std::move(ink))
    {
        setText(std::move(text));
        setAccessibleName(this->text());
        setFixedHeight(48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(area.topLeft(), area.bottomRight());
        fill.setColorAt(0, m_start);
        fill.setColorAt(1, m_end);
        painter.fillPath(KitPainter::rounded(area, 18), fill);
        if (m_rim.isValid())
            KitPainter::innerStroke(painter, area, 18, m_rim);
        const QFont font = AppTheme::font(16, QFont::DemiBold);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        // The 16-pixel symbol, a 12-pixel gap and the text are centred as one group. For example,
        // with the centre at 200 and text 120 wide, x = 200 − 74 = 126 and the text starts at 154.
        const qreal x = area.center().x() - (16 + 12 + textWidth) / 2.0;
        painter.drawPixmap(QPointF(x, area.center().y() - 8), Icons::tinted(m_symbol, 16, m_ink, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(m_ink);
        painter.drawText(QRectF(x + 28, area.top(), textWidth + 2, area.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_symbol;
    QColor m_start;
    QColor m_end;
    QColor m_rim;
    QColor m_ink;
};

} // namespace

TranscriptionModelCard::TranscriptionModelCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeView.modelCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    // This space is left empty because paintEvent draws the 48-pixel tile there.
    row->addSpacing(48 + 18); // the painted tile and the row's spacing
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(new KitLabel(QStringLiteral("Transcription Model"), AppTheme::font(16, QFont::DemiBold), NamedColor::textPrimary(), this));
    m_line = new KitLabel(QString(), AppTheme::font(13), NamedColor::textSecondary(), this, 0.92);
    m_line->setObjectName(QStringLiteral("welcomeView.modelStatusLine"));
    m_line->setWordWrap(true);
    // At a fixed 180 wide, longer status lines wrap and make the row taller. That moves the
    // painted tile, which is centred on the line's bottom.
    m_line->setFixedWidth(180);
    text->addWidget(m_line);
    row->addLayout(text, 1);
    row->addSpacing(10); // with the row spacing, the 28 before the badge
    m_badge = new StatusBadge(this);
    row->addWidget(m_badge);
    column->addLayout(row);

    m_strips = new QStackedWidget(this);
    m_strips->setFixedHeight(48);
    m_pendingStrip = new ModelStrip(QStringLiteral("arrow.down.circle"), QStringLiteral("Download Pending"), AppTheme::withOpacity(kDownloadBlue, 0.9),
                                    AppTheme::withOpacity(kDeepBlue, 0.8), AppTheme::withOpacity(Qt::white, 0.15), AppTheme::withOpacity(Qt::white, 0.9), this);
    // The pending and ready strips are disabled: they only display and never emit clicked.
    m_pendingStrip->setEnabled(false);
    m_progressStrip = new QWidget(this);
    auto* progress = new QVBoxLayout(m_progressStrip);
    progress->setContentsMargins(20, 4, 20, 4);
    progress->setSpacing(6);
    m_progressBar = new QProgressBar(m_progressStrip);
    m_progressBar->setObjectName(QStringLiteral("welcomeView.downloadProgress"));
    // The range 0 to 1000 gives tenth-of-a-percent steps. setState maps a fraction of 0.25 to 250.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(4);
    m_percent = new QLabel(m_progressStrip);
    m_percent->setObjectName(QStringLiteral("welcomeView.downloadPercent"));
    m_percent->setFont(AppTheme::font(13, QFont::Medium));
    m_percent->setAlignment(Qt::AlignCenter);
    progress->addWidget(m_progressBar);
    progress->addWidget(m_percent);
    m_readyStrip = new ModelStrip(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Model Ready"), AppTheme::withOpacity(EnhancedRowCard::green(), 0.8),
                                  AppTheme::withOpacity(EnhancedRowCard::green(), 0.6), AppTheme::withOpacity(Qt::white, 0.18), Qt::white, this);
    m_readyStrip->setEnabled(false);
    m_retry = new ModelStrip(QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("Retry Download"), AppTheme::withOpacity(EnhancedRowCard::orange(), 0.9),
                             AppTheme::withOpacity(EnhancedRowCard::orange(), 0.7), QColor(), Qt::black, this);
    m_retry->setObjectName(QStringLiteral("welcomeView.retryDownload"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // The strip's clicked signal is forwarded directly as the card's signal.
    connect(m_retry, &QAbstractButton::clicked, this, &TranscriptionModelCard::retryRequested);
    // setState selects strips by pointer, so the order here only sets their stack indices.
    for (QWidget* strip : {m_pendingStrip, m_progressStrip, m_readyStrip, static_cast<QWidget*>(m_retry)})
        m_strips->addWidget(strip);
    column->addWidget(m_strips);

    // The card starts pending with an empty percent text and an empty bar.
    setState(ModelDownloadStatus::pending, QStringLiteral("Preparing download..."), 0, QString());
}

QString TranscriptionModelCard::statusLine() const
{
    return m_line->text();
}

// The appearance is not used: each status has one fixed colour, with pending and downloading both
// falling through to blue.
QColor TranscriptionModelCard::statusColor(Appearance) const
{
    switch (m_status) {
    case ModelDownloadStatus::completed:
        return EnhancedRowCard::green();
    case ModelDownloadStatus::failed:
        return EnhancedRowCard::orange();
    case ModelDownloadStatus::pending:
    case ModelDownloadStatus::downloading:
        break;
    }
    return kDownloadBlue;
}

void TranscriptionModelCard::setState(ModelDownloadStatus status, const QString& statusLine, double progress, const QString& percentText)
{
    m_status = status;
    m_line->setText(statusLine);
    // The fraction is scaled to the bar's 0 to 1000 range and truncated by int().
    m_progressBar->setValue(int(progress * 1000));
    m_percent->setText(percentText);
    switch (status) {
    case ModelDownloadStatus::pending:
        m_badge->showPending();
        m_strips->setCurrentWidget(m_pendingStrip);
        break;
    case ModelDownloadStatus::downloading:
        m_badge->showProgress(DynamicColor::fixed(kDownloadBlue));
        m_strips->setCurrentWidget(m_progressStrip);
        break;
    case ModelDownloadStatus::completed:
        m_badge->showSymbol(QStringLiteral("checkmark.circle.fill"), EnhancedRowCard::statusSymbol(EnhancedRowCard::green(), 0.9));
        m_strips->setCurrentWidget(m_readyStrip);
        break;
    case ModelDownloadStatus::failed:
        m_badge->showSymbol(QStringLiteral("xmark.octagon.fill"), EnhancedRowCard::statusSymbol(EnhancedRowCard::red(), 0.85));
        m_strips->setCurrentWidget(m_retry);
        break;
    }
    // This runs after m_status is updated, because refreshColours reads it.
    refreshColours();
}

// Every colour here is resolved once into a fixed value, so this must run again whenever the
// status or the palette changes.
void TranscriptionModelCard::refreshColours()
{
    const Appearance appearance = KitPainter::appearance(this);
    QColor line;
    switch (m_status) {
    case ModelDownloadStatus::pending:
        line = AppTheme::withOpacity(NamedColor::textSecondary().resolve(appearance), 0.92);
        break;
    case ModelDownloadStatus::downloading:
        line = AppTheme::withOpacity(statusColor(appearance), 0.9);
        break;
    case ModelDownloadStatus::completed:
        line = AppTheme::withOpacity(EnhancedRowCard::green(), 0.82);
        break;
    case ModelDownloadStatus::failed:
        line = AppTheme::withOpacity(EnhancedRowCard::red(), 0.85);
        break;
    }
    m_line->setColor(DynamicColor::fixed(line));
    QPalette palette = m_percent->palette();
    palette.setColor(QPalette::WindowText, AppTheme::withOpacity(statusColor(appearance), 1.0));
    m_percent->setPalette(palette);
    QPalette bar = m_progressBar->palette();
    // The bar's Highlight role carries the status colour, giving blue while downloading.
    bar.setColor(QPalette::Highlight, statusColor(appearance));
    m_progressBar->setPalette(bar);
    update();
}

void TranscriptionModelCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
    QWidget::changeEvent(event);
}

void TranscriptionModelCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QColor status = statusColor(appearance);
    const bool pending = m_status == ModelDownloadStatus::pending;
    const QColor card = NamedColor::cardBackground().resolve(appearance);

    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(area.topLeft(), area.bottomRight());
    fill.setColorAt(0, AppTheme::withOpacity(card, 0.75));
    fill.setColorAt(1, AppTheme::withOpacity(card, 0.60));
    painter.fillPath(KitPainter::rounded(area, 22), fill);
    KitPainter::innerStroke(painter, area, 22,
                            AppTheme::withOpacity(pending ? NamedColor::cardBorder().resolve(appearance) : status, 0.45));

    // The tile sits at the left margin, 24, and is centred vertically between the top margin, 22,
    // and the status line's bottom. For example, a line bottom of 82 gives y = 22 + (82 − 22 − 48)
    // / 2 = 28.
    const QRectF tile(24, 22 + (m_line->geometry().bottom() - 22 - 48) / 2.0, 48, 48);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomRight());
    tileFill.setColorAt(0, AppTheme::withOpacity(status, pending ? 0.24 : 0.36));
    tileFill.setColorAt(1, AppTheme::withOpacity(status, 0.20));
    // A faint copy of the tile, shifted down 6 pixels and painted first, acts as its shadow.
    painter.fillPath(KitPainter::rounded(tile.translated(0, 6), 14), AppTheme::withOpacity(status, pending ? 0.10 : 0.12));
    painter.fillPath(KitPainter::rounded(tile, 14), tileFill);
    KitPainter::innerStroke(painter, tile, 14, AppTheme::withOpacity(status, pending ? 0.35 : 0.55));
    // Pending and downloading share the down arrow; only completed and failed change the symbol.
    QString symbol = QStringLiteral("arrow.down.circle.fill");
    if (m_status == ModelDownloadStatus::completed)
        symbol = QStringLiteral("checkmark.circle.fill");
    else if (m_status == ModelDownloadStatus::failed)
        symbol = QStringLiteral("exclamationmark.triangle.fill");
    // The 20-pixel icon is centred in the tile. It is slightly translucent white only while
    // pending.
    painter.drawPixmap(QPointF(tile.center().x() - 10, tile.center().y() - 10),
                       Icons::tinted(symbol, 20, pending ? AppTheme::withOpacity(Qt::white, 0.92) : QColor(Qt::white), devicePixelRatioF()));
}

#include "moc_TranscriptionModelCard.cpp"
