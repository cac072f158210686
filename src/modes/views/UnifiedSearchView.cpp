/*
 * Builds the application picker: a card holding a magnifier and the text field, a scroll area of
 * result rows beneath it, and a loading line. Each edit of the field goes to the service's search.
 * The service's results signal rebuilds the rows, and its loading signal, like every local state
 * change, runs updateVisibility. The drop-down shows only while m_showSearch is set and the
 * service holds results, so an empty field or an empty result list hides it. Clicking a row runs
 * choose, which hands the name to the callback and resets the search.
 */
#include "modes/views/UnifiedSearchView.h"

#include "modes/UnifiedSearchService.h"
#include "modes/views/StyleControls.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/StylableTextField.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One result: its icon (16 square; the generic application symbol without one) and its name.
class ResultRow : public QAbstractButton {
public:
    // The icon path is only read when the row paints; a missing path or a file that fails to load
    // both end in the generic symbol.
    ResultRow(const QString& name, const std::optional<QString>& iconFile, QWidget* parent)
        : QAbstractButton(parent)
        , m_iconFile(iconFile)
    {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setFont(AppTheme::bodyFont());
        setAccessibleName(name);
        // Expanding sideways so every row spans the drop-down's width, fixed upright at sizeHint's
        // height.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool hasIcon() const { return m_iconFile.has_value(); }

    // The height is the taller of the 16-pixel icon and the font's line, plus 12 of padding: a
    // 14-pixel font gives 16 + 12 = 28. The width of 200 is only a hint that the size policy
    // stretches.
    QSize sizeHint() const override { return QSize(200, std::max(16, fontMetrics().height()) + 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // The hover and pressed fill; enterEvent and leaveEvent repaint so that it follows the
        // pointer.
        if (underMouse() || isDown())
            KitPainter::fill(painter, KitPainter::rounded(rect(), 6), NamedColor::formBackground().resolve(appearance));
        // A 16-square slot 8 pixels from the left, centred vertically; the text starts at 32,
        // which is the slot plus 8 more pixels.
        const QRect iconRect(8, (height() - 16) / 2, 16, 16);
        QPixmap icon;
        if (m_iconFile)
            icon = QPixmap(*m_iconFile).scaled(16 * devicePixelRatioF(), 16 * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Reached both with no icon file and when loading the file fails, since a failed load
        // leaves a null pixmap.
        if (icon.isNull())
            icon = Icons::tinted(QStringLiteral("app"), 12, NamedColor::textSecondary().resolve(appearance), devicePixelRatioF());
        icon.setDevicePixelRatio(devicePixelRatioF());
        // Centring uses the logical size because the fallback symbol is 12 wide, not 16, so both
        // kinds land in the slot's middle.
        const QSizeF logical = icon.deviceIndependentSize();
        painter.drawPixmap(QPointF(iconRect.center().x() + 0.5 - logical.width() / 2, iconRect.center().y() + 0.5 - logical.height() / 2), icon);
        painter.setPen(NamedColor::textPrimary().resolve(appearance));
        painter.setFont(font());
        painter.drawText(rect().adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::optional<QString> m_iconFile;
};

} // namespace

// The service is held by reference and must outlive the view; the callback may be empty, which
// choose checks.
UnifiedSearchView::UnifiedSearchView(UnifiedSearchService& service, std::function<void(const QString&)> onAddApp, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_onAddApp(std::move(onAddApp))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_field = new StylableTextField;
    m_field->setObjectName(QStringLiteral("applicationSearch.field"));
    m_field->setAccessibleName(tr("Search applications and websites"));
    m_field->setPlaceholderText(tr("Search applications..."));
    m_field->setFont(AppTheme::bodyFont());
    PaletteBinding::bind(m_field, QPalette::Text, NamedColor::textPrimary());
    PaletteBinding::bind(m_field, QPalette::PlaceholderText, NamedColor::textSecondary());
    auto* card = new OutlinedCard(14, 12, this);
    auto* glass = new TintedSymbol(QStringLiteral("magnifyingglass"), 12, NamedColor::textSecondary(), card);
    card->contentLayout()->setSpacing(6);
    card->contentLayout()->addWidget(glass);
    card->contentLayout()->addWidget(m_field, 1);
    column->addWidget(card);

    m_dropDown = new QScrollArea(this);
    m_dropDown->setObjectName(QStringLiteral("applicationSearch.results"));
    m_dropDown->setFrameShape(QFrame::NoFrame);
    m_dropDown->setWidgetResizable(true);
    // Past 300 pixels the rows scroll: 12 rows of 28 with 2 of spacing and 8 of margins come to
    // 366.
    m_dropDown->setMaximumHeight(300);
    m_dropDown->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rowsHolder = new QWidget;
    m_rowsHolder->setAutoFillBackground(true);
    PaletteBinding::bind(m_rowsHolder, QPalette::Window, NamedColor::formBackground());
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(4, 4, 4, 4);
    m_rowsLayout->setSpacing(2);
    m_dropDown->setWidget(m_rowsHolder);
    column->addWidget(m_dropDown);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("applicationSearch.loading"));
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 4, 0, 4);
    loadingRow->setSpacing(6);
    auto* spinner = new QProgressBar(m_loading);
    // A range of 0 to 0 turns the progress bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(12, 12);
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(new KitLabel(tr("Loading applications..."), AppTheme::captionFont(), NamedColor::textSecondary(), m_loading));
    loadingRow->addStretch(1);
    column->addWidget(m_loading);

    // textChanged also fires on programmatic changes, so clearing the field in clear() or choose()
    // runs textEdited as well.
    connect(m_field, &QLineEdit::textChanged, this, &UnifiedSearchView::textEdited);
    connect(&m_service, &UnifiedSearchService::searchResultsChanged, this, &UnifiedSearchView::rebuildRows);
    connect(&m_service, &UnifiedSearchService::isLoadingChanged, this, &UnifiedSearchView::updateVisibility);
    // Builds rows for any results the service already holds and sets the first visibility.
    rebuildRows();
}

void UnifiedSearchView::clear()
{
    m_field->clear();
    // Reset here as well, because clearing a field that is already empty emits no textChanged.
    m_showSearch = false;
    updateVisibility();
}

void UnifiedSearchView::textEdited(const QString& text)
{
    // An empty field clears the service's search and hides the drop-down. Any other text searches
    // and shows the drop-down once results arrive.
    if (text.isEmpty()) {
        m_showSearch = false;
        m_service.search(QString());
    } else {
        m_service.search(text);
        m_showSearch = true;
    }
    updateVisibility();
}

void UnifiedSearchView::rebuildRows()
{
    for (QAbstractButton* row : std::as_const(m_rows)) {
        // Hidden at once but deleted later: a row may be the sender of the click that led here,
        // and deleting it at once would destroy it mid-signal.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QList<UnifiedSearchService::SearchResult>& results = m_service.searchResults();
    // At most maxRows rows: 30 results give 12 rows, and the rest are not shown.
    for (qsizetype i = 0; i < results.size() && i < maxRows; ++i) {
        auto* row = new ResultRow(results.at(i).name, results.at(i).icon, m_rowsHolder);
        // The name is copied into the lambda, so the click still reports it after the results
        // change.
        const QString name = results.at(i).name;
        connect(row, &QAbstractButton::clicked, this, [this, name] { choose(name); });
        m_rowsLayout->insertWidget(static_cast<int>(i), row);
        m_rows.append(row);
    }
    updateVisibility();
}

void UnifiedSearchView::updateVisibility()
{
    // The loading line does not depend on m_showSearch; it shows whenever the service is loading,
    // even with an empty field.
    m_dropDown->setVisible(m_showSearch && !m_service.searchResults().isEmpty());
    m_loading->setVisible(m_service.isLoading());
}

void UnifiedSearchView::choose(const QString& name)
{
    // Without a callback, a click only resets the search.
    if (m_onAddApp)
        m_onAddApp(name);
    m_field->clear();
    m_showSearch = false;
    m_service.search(QString());
    updateVisibility();
}

#include "moc_UnifiedSearchView.cpp"
