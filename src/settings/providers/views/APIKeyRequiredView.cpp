/*
 * Builds the sheet as a window-modal dialog of fixed size: a LoftDialogChrome header whose close
 * action rejects, then a centred column with the message and two buttons. Cancel rejects. "Open
 * Providers Settings" accepts and then hands the provider id to
 * ProviderDeepLink::openProviderSettings along with the defaults and notification centre it was
 * given. The colours come from palette bindings and the button's Look, so they follow the
 * appearance copied from the parent.
 */
#include "settings/providers/views/APIKeyRequiredView.h"

#include "settings/providers/ProviderDeepLink.h"
#include "settings/providers/views/ProviderActionButton.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftDialogChrome.h"
#include "ui/kit/PaletteBinding.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

APIKeyRequiredView::APIKeyRequiredView(const QString& providerName, const QString& providerId, UserDefaults& defaults,
                                       NotificationCenter& notifications, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("apiKeyRequired"));
    setWindowTitle(tr("API Key Required"));
    // Window-modal, so only the parent window is blocked, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(420, 300);
    // A sheet is a window of its own: it takes the appearance of the window it covers.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* chrome = new LoftDialogChrome(tr("API Key Required"), tr("Connect OpenAI to use AI Edit."), QStringLiteral("key.fill"), false,
                                        [this] { reject(); }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);

    auto* content = new QWidget(chrome);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignHCenter);
    chrome->contentLayout()->addWidget(content);

    // The provider's name in bold; the rest as plain text.
    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("apiKeyRequired.message"));
    m_message->setTextFormat(Qt::RichText);
    // The name is escaped, so characters such as < or & show as text in the rich-text label.
    m_message->setText(tr("This feature requires a <b>%1</b> API key. Add your key in Providers to enable it.").arg(providerName.toHtmlEscaped()));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setFixedWidth(320);
    m_message->setFont(AppTheme::font(14));
    PaletteBinding::bind(m_message, QPalette::WindowText, LoftPalette::secondaryText());
    column->addWidget(m_message, 0, Qt::AlignHCenter);

    auto* buttons = new QWidget(content);
    buttons->setMaximumWidth(320);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(12);
    // Fields in order: fill, text, no border, disabled fill, disabled text, a radius of -1 for a
    // capsule, a vertical padding of 10, and the font. The disabled colours equal the enabled
    // ones.
    ProviderActionButton::Look ink{LoftPalette::primaryText(), LoftPalette::inverseText(), std::nullopt, LoftPalette::primaryText(),
                                   LoftPalette::inverseText(), -1, 10, AppTheme::font(14, QFont::Medium)};
    m_open = new ProviderActionButton(tr("Open Providers Settings"), ink, buttons);
    m_open->setObjectName(QStringLiteral("apiKeyRequired.openProviders"));
    buttonColumn->addWidget(m_open);

    m_cancel = new QPushButton(tr("Cancel"), buttons);
    m_cancel->setObjectName(QStringLiteral("apiKeyRequired.cancel"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(AppTheme::font(13));
    PaletteBinding::bind(m_cancel, QPalette::ButtonText, LoftPalette::secondaryText());
    buttonColumn->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // defaults and notifications are captured by reference, so both must stay alive for as long as
    // this button can be clicked.
    connect(m_open, &QAbstractButton::clicked, this, [this, providerId, &defaults, &notifications] {
        // The sheet is accepted before the deep link is written, so it has closed by the time the
        // settings are shown.
        accept();
        ProviderDeepLink::openProviderSettings(defaults, notifications, providerId);
    });
}

#include "moc_APIKeyRequiredView.cpp"
