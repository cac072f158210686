/*
 * Builds the dashboard page: a scrolling column with a page header, three figure cards (words,
 * transcriptions, time saved), a chart card and a controls card whose three buttons call the
 * callbacks passed to the constructor. Figures and chart get their content only from refresh,
 * which copies texts and chart data out of the DashboardViewModel once at construction and again
 * on every changed signal. The model is asked to reload only the first time the page is shown.
 * Widgets carry object names prefixed "dashboard." so they can be found by name.
 */
#include "activity/views/QuillvoiceDashboard.h"

#include "activity/DashboardViewModel.h"
#include "activity/views/ActivityDailyChart.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/GlassCapsuleButton.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One figure: the symbol tile beside the value over its title.
LoftGlassCard* figureCard(const QString& name, const QString& title, const QString& symbol, KitLabel** value)
{
    // The value label starts at "0" and is handed back through value so refresh can rewrite it
    // later; value must point at a writable pointer.
    auto* card = new LoftGlassCard(18, 16);
    // For name "words" this gives "dashboard.words" for the card and "dashboard.words.value" for
    // its label.
    card->setObjectName(QStringLiteral("dashboard.") + name);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new SymbolTile(symbol, 34, 10, 16, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    *value = new KitLabel(QStringLiteral("0"), AppTheme::roundedFont(20, QFont::DemiBold), LoftPalette::primaryText(), card);
    (*value)->setObjectName(QStringLiteral("dashboard.") + name + QStringLiteral(".value"));
    texts->addWidget(*value);
    auto* caption = new KitLabel(title, AppTheme::font(11, QFont::Medium), LoftPalette::secondaryText(), card);
    texts->addWidget(caption);
    // Stretch 1 gives the text column the row's spare width beside the tile.
    row->addLayout(texts, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace

// Any of the three callbacks may be empty; the button handlers check before calling.
QuillvoiceDashboard::QuillvoiceDashboard(std::unique_ptr<DashboardViewModel> model, std::function<void()> showHistory,
                                         std::function<void()> showAIEdit, std::function<void()> showSettings, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("dashboard"));
    setAccessibleName(tr("Activity"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboard.scroll"));
    scroll->setAccessibleName(tr("Activity"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and horizontal scrolling is off, so the grids must
    // fit the visible width rather than scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither viewport nor content paints a background, so whatever lies behind the page shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);

    stack->addWidget(new LoftPageHeader(tr("Activity"), tr("Your private, on-device dictation at a glance."), content));

    auto* figures = new AdaptiveGrid(165, 12, content);
    figures->setObjectName(QStringLiteral("dashboard.figures"));
    figures->addWidget(figureCard(QStringLiteral("words"), tr("Words"), QStringLiteral("text.word.spacing"), &m_words));
    figures->addWidget(figureCard(QStringLiteral("transcriptions"), tr("Transcriptions"), QStringLiteral("waveform"), &m_transcriptions));
    figures->addWidget(figureCard(QStringLiteral("timeSaved"), tr("Time saved"), QStringLiteral("clock"), &m_timeSaved));
    stack->addWidget(figures);

    auto* chartCard = new LoftGlassCard(22, 24, content);
    chartCard->setObjectName(QStringLiteral("dashboard.chartCard"));
    // The chart starts with no data; refresh supplies it from the model.
    m_chart = new ActivityDailyChart({}, DashboardViewModel::chartDays, false, 140, 30, chartCard);
    chartCard->contentLayout()->addWidget(m_chart);
    stack->addWidget(chartCard);

    auto* controls = new LoftGlassCard(22, 24, content);
    controls->setObjectName(QStringLiteral("dashboard.controls"));
    controls->contentLayout()->setSpacing(16);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new KitLabel(tr("Dictation controls"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), controls));
    auto* explanation = new KitLabel(tr("Review output, refine selected text, or adjust Quillvoice."), AppTheme::font(13),
                                     LoftPalette::secondaryText(), controls);
    explanation->setWordWrap(true);
    heading->addWidget(explanation);
    controls->contentLayout()->addLayout(heading);
    auto* buttons = new AdaptiveGrid(145, 12, controls);
    buttons->setObjectName(QStringLiteral("dashboard.buttons"));
    // The callbacks are moved into this table, so the constructor parameters are empty from here
    // on.
    const struct {
        const char* name;
        QString title;
        const char* symbol;
        std::function<void()> action;
    } entries[] = {{"history", tr("History"), "clock.arrow.circlepath", std::move(showHistory)},
                   {"aiEdit", tr("AI Edit"), "wand.and.sparkles", std::move(showAIEdit)},
                   {"settings", tr("Settings"), "slider.horizontal.3", std::move(showSettings)}};
    for (const auto& entry : entries) {
        auto* button = new GlassCapsuleButton(entry.title, QString::fromLatin1(entry.symbol));
        button->setObjectName(QStringLiteral("dashboard.") + QString::fromLatin1(entry.name));
        // Each button keeps its own copy of its callback, so it stays valid after the entries
        // table goes away at the end of the constructor.
        connect(button, &QAbstractButton::clicked, this, [action = entry.action] {
            if (action)
                action();
        });
        buttons->addWidget(button);
    }
    controls->contentLayout()->addWidget(buttons);
    stack->addWidget(controls);
    // The trailing stretch keeps the cards at the top when the content is shorter than the
    // viewport.
    stack->addStretch();

    // Set after the layout is filled; the scroll area then owns content.
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Connected before the first refresh, and after every label and the chart exist, since refresh
    // writes to all of them.
    connect(m_model.get(), &DashboardViewModel::changed, this, &QuillvoiceDashboard::refresh);
    refresh();
}

QuillvoiceDashboard::~QuillvoiceDashboard() = default;

void QuillvoiceDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show reloads; on later shows the figures stay current solely through the
    // changed signal.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        m_model->reload();
    }
}

void QuillvoiceDashboard::refresh()
{
    // Each call rewrites all three figures and the whole chart, so it is harmless to run it
    // repeatedly.
    m_words->setText(m_model->wordCountText());
    m_transcriptions->setText(m_model->transcriptionsText());
    m_timeSaved->setText(m_model->timeSavedText());
    m_chart->setData(m_model->dailyActivityData());
}

#include "moc_QuillvoiceDashboard.cpp"
