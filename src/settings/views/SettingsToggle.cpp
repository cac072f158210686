/*
 * Lays out a title and a wrapping description beside a switch whose state comes from a get/set
 * binding rather than from the row. A click passes the new value to the setter, if there is one,
 * and then re-reads the getter through refresh. refresh also runs on construction and each time
 * the row is shown.
 */
#include "settings/views/SettingsToggle.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

SettingsToggle::SettingsToggle(const QString& title, const QString& description, Binding isOn, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_description(description)
    , m_isOn(std::move(isOn))
    , m_titleLabel(new KitLabel(title, AppTheme::bodyMediumFont(), NamedColor::textPrimary(), this))
    , m_descriptionLabel(new KitLabel(description, AppTheme::captionFont(), NamedColor::textSecondary(), this))
    , m_toggle(new AccentSwitchToggleStyle(title, this))
{
    m_titleLabel->setObjectName(QStringLiteral("settingsToggle.title"));
    m_descriptionLabel->setObjectName(QStringLiteral("settingsToggle.description"));
    m_descriptionLabel->setWordWrap(true);
    m_toggle->setObjectName(QStringLiteral("settingsToggle.switch"));
    m_toggle->setAccessibleDescription(description);
    // StrongFocus lets the switch be reached with Tab as well as by clicking.
    m_toggle->setFocusPolicy(Qt::StrongFocus);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_descriptionLabel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(texts, 1);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);

    // The switch flips itself on a click; the binding decides what it shows afterwards.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) {
        // Without a setter the click stores nothing, and refresh turns the switch back to the
        // getter's value.
        if (m_isOn.set)
            m_isOn.set(checked);
        refresh();
    });
    refresh();
}

bool SettingsToggle::isOn() const
{
    // A missing getter reads as off.
    return m_isOn.get && m_isOn.get();
}

void SettingsToggle::refresh()
{
    const bool on = isOn();
    if (m_toggle->isChecked() != on)
        m_toggle->setChecked(on);
}

void SettingsToggle::showEvent(QShowEvent* event)
{
    // Refreshing on every show picks up a value that changed while the row was hidden.
    refresh();
    QWidget::showEvent(event);
}

#include "moc_SettingsToggle.cpp"
