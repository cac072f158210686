/*
 * Shows one SettingsToolRow for each tool in its own view model. The rows sit either directly in
 * the widget (embedded) or under a page header inside a scroll area. The model's apiKeyRequired
 * signal opens an API key sheet, at most one at a time. Each show of the view calls the model's
 * appear().
 */
#include "settings/providers/views/SettingsToolsView.h"

#include "settings/Tool.h"
#include "settings/providers/SettingsToolsViewModel.h"
#include "settings/providers/views/APIKeyRequiredView.h"
#include "settings/providers/views/SettingsToolRow.h"
#include "ui/kit/LoftPageHeader.h"

#include <QScrollArea>
#include <QVBoxLayout>

SettingsToolsView::SettingsToolsView(const ProviderPageServices& services, AuthService& authService, bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_authService(authService)
    , m_embedded(embedded)
    , m_model(new SettingsToolsViewModel(services.toolSettings, services.connection, this))
{
    setObjectName(QStringLiteral("settingsTools"));
    // The rows are built in their own container first, so the same widget can go into either
    // layout below.
    auto* rows = new QWidget(this);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(12);
    for (Tool* tool : m_model->tools()) {
        auto* row = new SettingsToolRow(*tool, *m_model, rows);
        m_rows.append(row);
        rowColumn->addWidget(row);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (embedded) {
        outer->addWidget(rows);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("settingsTools.scroll"));
        scroll->setAccessibleName(tr("Tools"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        auto* page = new QWidget(scroll);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        auto* header = new LoftPageHeader(tr("AI Edit"), tr("Rewrite selected text with OpenAI using a spoken instruction."), page);
        header->setObjectName(QStringLiteral("settingsTools.header"));
        column->addWidget(header);
        // Standalone, the rows gain a 16-pixel bottom margin under the last card; embedded, they
        // keep zero margins.
        rowColumn->setContentsMargins(0, 0, 0, 16);
        column->addWidget(rows);
        column->addStretch(1);
        scroll->setWidget(page);
        // The scroll area fills what it is given; the backdrop behind the page shows through instead.
        page->setAutoFillBackground(false);
        outer->addWidget(scroll);
    }

    // The sheet is opened in response to the model's signal, not to a switch click directly.
    connect(m_model, &SettingsToolsViewModel::apiKeyRequired, this, &SettingsToolsView::showAPIKeySheet);
}

void SettingsToolsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

void SettingsToolsView::showAPIKeySheet(const QString& providerName, const QString& providerId)
{
    // A request that arrives while a sheet is open is dropped, so repeated refused toggles cannot
    // stack sheets.
    if (m_sheet)
        return;
    m_sheet = new APIKeyRequiredView(providerName, providerId, m_services.defaults, m_services.notifications, this);
    // Any close deletes the sheet later rather than at once, since finished is emitted from inside
    // the dialog. Clearing m_sheet lets the next request open a new sheet.
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    // open() shows the sheet window-modal and returns at once, so this slot does not block.
    m_sheet->open();
}

#include "moc_SettingsToolsView.cpp"
