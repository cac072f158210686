/*
 * Builds one card for a tool: an icon tile, its name and description, a switch, and, for the AI
 * edit tool only, a usage note. The switch never flips on its own. A click resets it to the tool's
 * recorded state and passes the requested value to the tools view model. refresh() then updates
 * the switch and the content's opacity whenever the tool emits isEnabledChanged.
 */
#include "settings/providers/views/SettingsToolRow.h"

#include "settings/Tool.h"
#include "settings/providers/SettingsToolsViewModel.h"
#include "settings/providers/views/ProviderCard.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/SymbolTile.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The tool and the tools model are both held by reference, the model inside the click lambda, so
// both must outlive the row.
SettingsToolRow::SettingsToolRow(Tool& tool, SettingsToolsViewModel& tools, QWidget* parent)
    : QWidget(parent)
    , m_tool(tool)
    , m_toggle(new AccentSwitchToggleStyle(tool.name(), this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("toolRow.") + tool.id());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new ProviderCard(LoftPalette::cardFill(), 1.0, LoftPalette::hairline(), 1.0, 8, this);
    outer->addWidget(card);

    auto* content = new QWidget(card);
    // The effect sits on the inner content, not on the card, so only the icon, texts and switch
    // dim while the card's fill and border stay solid.
    content->setGraphicsEffect(m_opacity);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->addWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 8, 0, 8);
    header->setSpacing(12);
    auto* tile = new SymbolTile(tool.icon(), 40, 6, 24, content);
    tile->setColors(NamedColor::accent(), NamedColor::accent(), 0.15);
    header->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new KitLabel(tool.name(), AppTheme::bodyBoldFont(), NamedColor::textPrimary(), content);
    name->setObjectName(QStringLiteral("toolRow.name"));
    texts->addWidget(name);
    auto* description = new KitLabel(tool.description(), AppTheme::captionFont(), NamedColor::textSecondary(), content);
    description->setObjectName(QStringLiteral("toolRow.description"));
    description->setWordWrap(true);
    // The description wraps within a width of 246 to descriptionMaxWidth (500) pixels instead of
    // following the whole row.
    description->setMinimumWidth(246);
    description->setMaximumWidth(descriptionMaxWidth);
    texts->addWidget(description);
    header->addLayout(texts, 1);
    m_toggle->setObjectName(QStringLiteral("toolRow.toggle"));
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(header);

    // Only the tool whose id equals Tool::aiEditId gets the note. The note's left inset of 52 is
    // the 40-pixel tile plus the 12-pixel header spacing, so its text starts under the name.
    if (tool.id() == QLatin1String(Tool::aiEditId)) {
        auto* note = new KitLabel(tr("Ideal for fast, intelligent refactoring directly in your workflow. Just highlight any text and say "
                                     "\"%1\", followed by your instruction (e.g., fix logic, reword, reformat).")
                                      .arg(QStringLiteral("talvo edit")),
                                  AppTheme::captionFont(), NamedColor::accent(), content);
        note->setObjectName(QStringLiteral("toolRow.usage"));
        note->setWordWrap(true);
        note->setMaximumWidth(descriptionMaxWidth);
        note->setContentsMargins(52, 0, 0, 0);
        column->addWidget(note);
    }

    // The switch shows the record; a flip asks the list, which may refuse it.
    connect(m_toggle, &QAbstractButton::clicked, this, [this, &tools](bool checked) {
        // The clicked signal arrives after the switch has already flipped. Setting it back first
        // means a refused request leaves it unchanged, and an accepted one shows up through
        // refresh().
        m_toggle->setChecked(m_tool.isEnabled());
        tools.setToolEnabled(&m_tool, checked);
    });
    connect(&tool, &Tool::isEnabledChanged, this, &SettingsToolRow::refresh);
    // The toggle is made checkable after the connections, and refresh() then sets it to the tool's
    // current state.
    m_toggle->setCheckable(true);
    refresh();
}

qreal SettingsToolRow::contentOpacity() const
{
    return m_opacity->opacity();
}

void SettingsToolRow::refresh()
{
    m_toggle->setChecked(m_tool.isEnabled());
    // A disabled tool is drawn at 0.7 opacity and an enabled one at 1.0; contentOpacity() reads
    // this value back.
    m_opacity->setOpacity(m_tool.isEnabled() ? 1.0 : 0.7);
}

#include "moc_SettingsToolRow.cpp"
