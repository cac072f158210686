/*
 * Builds the assistant settings page as a two-page stack. The first page is a scrolling column
 * with a header, the provider row, the embedded tools list and a restore button. The second is a
 * detail view, built only while it is shown. Clicks on the row and on the restore button go to the
 * view model. The model's statusesChanged signal refreshes the row's configured mark, and its
 * isNavigatingChanged signal drives navigate(), which pushes or tears down the detail view.
 * Showing and hiding the page are forwarded to the model.
 */
#include "settings/providers/views/ProviderSettingsView.h"

#include "settings/providers/ProviderSettingsViewModel.h"
#include "settings/providers/views/ProviderColors.h"
#include "settings/providers/views/ProviderDetailView.h"
#include "settings/providers/views/ProviderRow.h"
#include "settings/providers/views/ProviderSymbol.h"
#include "settings/providers/views/SettingsToolsView.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/PaletteBinding.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A section heading: a title over a caption.
QWidget* heading(const QString& title, const QString& caption, QWidget* parent)
{
    // The block is returned unplaced, for the caller to add to its own layout. The title uses the
    // body size at demi-bold, and the caption wraps so a long line does not widen the page.
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(4, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new KitLabel(title, AppTheme::font(AppTheme::bodyTextSize(), QFont::DemiBold), ProviderColors::primaryText(), block));
    auto* text = new KitLabel(caption, AppTheme::captionFont(), ProviderColors::secondaryText(), block);
    text->setWordWrap(true);
    column->addWidget(text);
    return block;
}

} // namespace

// The view model is parented to this widget, so it lives exactly as long as the page. m_stack is
// set in the initialiser list because the scroll area below is parented to it.
ProviderSettingsView::ProviderSettingsView(const ProviderPageServices& services, AuthService& authService, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(new ProviderSettingsViewModel(services.connection, services.defaults, services.notifications, this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("providerSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    // The scroll area is the stack's first widget, index 0, which navigate() returns to when the
    // detail page is dropped.
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("providerSettings.scroll"));
    scroll->setAccessibleName(tr("AI Assistant"));
    // Resizable content makes the page follow the viewport's width, so wrapping labels reflow
    // instead of forcing horizontal scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    // The scroll area fills what it is given; the card behind the page shows through instead.
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(24);

    // 1. Header.
    auto* header = new QWidget(page);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 16, 0, 0);
    headerColumn->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Symbol and title share a row at 22 pixels, and the trailing stretch keeps them at the
    // leading edge.
    titleRow->addWidget(new ProviderSymbol(QStringLiteral("wand.and.sparkles"), 22, NamedColor::accent(), header));
    titleRow->addWidget(new KitLabel(tr("AI Assistant"), AppTheme::font(22, QFont::Bold), ProviderColors::primaryText(), header));
    titleRow->addStretch(1);
    headerColumn->addLayout(titleRow);
    auto* intro = new KitLabel(tr("Connect OpenAI, then switch on AI Edit to rewrite selected text with a spoken instruction. Local dictation "
                                  "works without an API key."),
                               AppTheme::bodyFont(), ProviderColors::secondaryText(), header);
    intro->setWordWrap(true);
    intro->setContentsMargins(10, 10, 0, 0);
    headerColumn->addWidget(intro);
    auto* lockRow = new QHBoxLayout;
    lockRow->setContentsMargins(10, 4, 0, 0);
    lockRow->setSpacing(6);
    auto* lock = new ProviderSymbol(QStringLiteral("lock.shield"), 12, NamedColor::accent(), header);
    // AlignTop keeps the 12-pixel lock beside the first line when the text wraps. Stretch 1 lets
    // the text take all remaining width.
    lockRow->addWidget(lock, 0, Qt::AlignTop);
    auto* lockText = new KitLabel(tr("API keys are stored securely in your desktop's keyring. You may be asked to unlock it to allow access."),
                                  AppTheme::captionFont(), LoftPalette::secondaryText(), header);
    lockText->setWordWrap(true);
    lockRow->addWidget(lockText, 1);
    headerColumn->addLayout(lockRow);
    column->addWidget(header);

    // 2. The provider.
    auto* providerSection = new QVBoxLayout;
    providerSection->setSpacing(12);
    // The heading title is a literal rather than passed through tr(), so it reads the same in
    // every language.
    providerSection->addWidget(heading(QStringLiteral("OpenAI"), tr("Add your API key here. It is used only for AI editing and assistant commands."), page));
    m_row = new ProviderRow(ProviderType::openAI, page);
    providerSection->addWidget(m_row);
    column->addLayout(providerSection);

    // 3. AI Edit.
    auto* toolsSection = new QVBoxLayout;
    toolsSection->setSpacing(12);
    toolsSection->addWidget(heading(tr("AI Edit"), tr("Highlight text in any app and speak an instruction to rewrite it with OpenAI. Requires the key above."), page));
    // Passing true picks the embedded layout: the tools view adds its rows without its own header
    // or scroll area, because this page already scrolls.
    m_tools = new SettingsToolsView(services, authService, true, page);
    toolsSection->addWidget(m_tools);
    column->addLayout(toolsSection);

    // 4. Restore.
    m_restore = new QPushButton(tr("Restore OpenAI Key"), page);
    m_restore->setObjectName(QStringLiteral("providerSettings.restore"));
    m_restore->setAccessibleName(tr("Restore OpenAI Key"));
    m_restore->setToolTip(tr("Check the keyring for existing keys if you reinstalled the app."));
    m_restore->setFlat(true);
    m_restore->setCursor(Qt::PointingHandCursor);
    m_restore->setFont(AppTheme::captionFont());
    PaletteBinding::bind(m_restore, QPalette::ButtonText, NamedColor::accent());
    // The stretch after the centred button pushes all sections to the top when the page is taller
    // than its contents.
    column->addWidget(m_restore, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // m_model is the context object, so these connections end when the model is destroyed. The
    // captured this outlives the model because it owns it.
    connect(m_row, &QAbstractButton::clicked, m_model, [this] { m_model->openDetail(ProviderType::openAI); });
    connect(m_restore, &QAbstractButton::clicked, m_model, [this] { m_model->restoreOpenAIKey(); });
    // The row's mark is only set when the model reports a status change; the constructor never
    // sets it directly.
    connect(m_model, &ProviderSettingsViewModel::statusesChanged, this,
            [this] { m_row->setConfigured(m_model->isConfigured(ProviderType::openAI)); });
    // True pushes the detail page; false pops it.
    connect(m_model, &ProviderSettingsViewModel::isNavigatingChanged, this, &ProviderSettingsView::navigate);
}

void ProviderSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // appear() runs on every show and disappear() on every hide, so each may be called many times
    // over the page's life.
    m_model->appear();
}

void ProviderSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->disappear();
}

void ProviderSettingsView::navigate(bool toDetail)
{
    // Both branches test m_detail, so a repeated true builds no second detail page and a repeated
    // false does nothing.
    if (toDetail && !m_detail) {
        // A fresh detail view is built from the stored services on every push, so it never carries
        // state from an earlier visit.
        m_detail = new ProviderDetailView(m_services.connection, m_services.defaults, m_services.scheduler, m_stack);
        // Back leaves the stack alone and only asks the model to stop navigating; the pop itself
        // happens in navigate().
        connect(m_detail, &ProviderDetailView::backRequested, m_model, [this] { m_model->setNavigating(false); });
        m_stack->addWidget(m_detail);
        m_stack->setCurrentWidget(m_detail);
    } else if (!toDetail && m_detail) {
        // The list is made current before the detail view is removed. deleteLater defers
        // destruction, so a back click still running inside the detail view is not cut off. The
        // pointer is cleared at once, so detail() returns null and the next push builds anew.
        m_stack->setCurrentIndex(0);
        m_stack->removeWidget(m_detail);
        m_detail->deleteLater();
        m_detail = nullptr;
    }
}

#include "moc_ProviderSettingsView.cpp"
